#include "settings.h"

#include <windows.h>

#include <vector>

namespace settings {

namespace {

// Leading space and control characters (codes 1..32) are not part of a path, section or key.
std::string SkipLeadingBlanks(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 1 && static_cast<unsigned char>(text[i]) <= 32) ++i;
  return text.substr(i);
}

std::string WithoutTrailingBackslash(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

std::string MusicPath(const std::string& programFolder) {
  return WithoutTrailingBackslash(programFolder) + "/" + kFileName;
}

std::string HotkeyPath(const std::string& programFolder) { return programFolder + "\\" + kFileName; }

std::string ReadSetting(const std::string& path, const std::string& section, const std::string& key,
                        const char* defaultValue) {
  const std::string p = SkipLeadingBlanks(path);
  const std::string s = SkipLeadingBlanks(section);
  const std::string k = SkipLeadingBlanks(key);
  if (p.empty() || s.empty() || k.empty()) return "";
  const char* fallback = (defaultValue && *defaultValue) ? defaultValue : nullptr;
  std::vector<char> buffer(kReadBufferBytes, '\0');
  const DWORD length =
      GetPrivateProfileStringA(s.c_str(), k.c_str(), fallback, buffer.data(), kReadBufferBytes, p.c_str());
  return std::string(buffer.data(), length < static_cast<DWORD>(kReadBufferBytes) ? length : kReadBufferBytes - 1);
}

bool WriteSetting(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

bool DeleteSetting(const std::string& path, const std::string& section, const std::string& key) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, path.c_str()) != FALSE;
}

Key PassageKey() { return {"music", "passage", "1"}; }
Key VolumeKey() { return {"music", "volume", "100"}; }
Key SlotNameKey(int slot) { return {"music", "name" + std::to_string(slot), "自定义"}; }
Key SlotFileKey(int slot) { return {"music", "file" + std::to_string(slot), nullptr}; }
Key EffectHotkeyKey(int number) { return {"hotkey", "btn" + std::to_string(number), nullptr}; }
Key StopHotkeyKey() { return {"hotkey", "btn_stop", nullptr}; }
Key WriteFileKey() { return {"init", "writeFile", nullptr}; }

std::string Read(const std::string& path, const Key& key) {
  return ReadSetting(path, key.section, key.name, key.defaultValue);
}

bool Write(const std::string& path, const Key& key, const std::string& value) {
  return WriteSetting(path, key.section, key.name, value);
}

}  // namespace settings
