// bass.dll bound by name at run time, the way the panel binds it: a missing or decorated
// export fails the load.
#pragma once
#include <windows.h>

#include <string>

#include "bass.h"

namespace basstest {

struct BassApi {
#define BASS_FN(name) decltype(&::name) name = nullptr;
#include "bass_functions.inc"
#undef BASS_FN
  HMODULE module = nullptr;
  std::string missing;  // the first function not found

  bool Load(const char* path) {
    module = LoadLibraryA(path);
    if (!module) return missing = std::string("the library ") + path, false;
#define BASS_FN(name)                                                                              \
  name = reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module, #name))); \
  if (!name && missing.empty()) missing = #name;
#include "bass_functions.inc"
#undef BASS_FN
    return missing.empty();
  }
};

}  // namespace basstest
