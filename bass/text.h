// Text conversions at the system boundary (the library's texts are ANSI).
#pragma once
#include <windows.h>

#include <string>

namespace bassengine {

inline std::string WideToAnsi(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string out(size_t(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  out.resize(size_t(bytes - 1));
  return out;
}

}  // namespace bassengine
