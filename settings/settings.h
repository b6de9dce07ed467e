// The settings file qoKxConfig.ini beside the executable: read when a value is needed, written at
// the moment of each change. Nothing is cached. All texts are in the ANSI code page.
#pragma once
#include <string>

namespace settings {

constexpr const char* kFileName = "qoKxConfig.ini";
constexpr int kReadBufferBytes = 10240;

// "<folder>/qoKxConfig.ini" (used for [music] and [init]); folder has no trailing backslash.
std::string MusicPath(const std::string& programFolder);
// "<ProgramFolder>\qoKxConfig.ini" (used for [hotkey]); both forms name the same file.
std::string HotkeyPath(const std::string& programFolder);

// defaultValue nullptr (or empty) means "no default": a missing key then reads as "".
std::string ReadSetting(const std::string& path, const std::string& section, const std::string& key,
                        const char* defaultValue = nullptr);
bool WriteSetting(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value);
bool DeleteSetting(const std::string& path, const std::string& section, const std::string& key);

// One row of the key table.
struct Key {
  std::string section;
  std::string name;
  const char* defaultValue;  // nullptr: no default
};

Key PassageKey();                 // [music] passage, "1"
Key VolumeKey();                  // [music] volume, "100"
Key SlotNameKey(int slot);        // [music] name<slot>, "自定义"
Key SlotFileKey(int slot);        // [music] file<slot>, no default
Key EffectHotkeyKey(int number);  // [hotkey] btn<number>, no default
Key StopHotkeyKey();              // [hotkey] btn_stop, no default
Key WriteFileKey();               // [init] writeFile, no default

std::string Read(const std::string& path, const Key& key);
bool Write(const std::string& path, const Key& key, const std::string& value);

}  // namespace settings
