#include "settings.h"

#include <windows.h>

#include <algorithm>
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
Key LoudnessKey() { return {"music", "loudness", nullptr}; }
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

namespace {

// Keys match without regard to ASCII case, as the system matches them.
bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Blanks around a key or a value are not part of it (the system may hand a section's lines back
// as written).
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f\x1a";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A value in matching quotes loses them, as a read of one key gives it ("" "x" 'x'; a lone " stays).
std::string WithoutQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

Section Section::Read(const std::string& path, const std::string& section) {
  const std::string p = SkipLeadingBlanks(path);
  const std::string s = SkipLeadingBlanks(section);
  if (p.empty() || s.empty()) return FromLines(s, "");
  // The system says a buffer was too small by filling it to two less than its size.
  for (DWORD size = 16384;; size *= 2) {
    std::vector<char> buffer(size, '\0');
    const DWORD length = GetPrivateProfileSectionA(s.c_str(), buffer.data(), size, p.c_str());
    if (length + 2 < size || size >= (1u << 26)) return FromLines(s, std::string(buffer.data(), length));
  }
}

Section Section::FromLines(const std::string& name, const std::string& lines) {
  Section section;
  section.name_ = name;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\0', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    start = end + 1;
    // A line without "=" names no value: a read of it gives the default, as for a missing key.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    section.entries_.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
  }
  return section;
}

std::string Section::Get(const Key& key) const {
  const std::string k = SkipLeadingBlanks(key.name);
  if (!k.empty() && SameKey(SkipLeadingBlanks(key.section), name_)) {
    for (const auto& [name, value] : entries_) {
      if (!SameKey(name, k)) continue;
      std::string text = WithoutQuotes(value);
      if (text.size() >= static_cast<size_t>(kReadBufferBytes)) text.resize(kReadBufferBytes - 1);
      return text;
    }
  }
  return key.defaultValue ? key.defaultValue : "";
}

}  // namespace settings
