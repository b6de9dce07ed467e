// The settings file qoKxConfig.ini beside the executable: read when a value is needed, written at
// the moment of each change. Nothing is cached between reads: a walk over many keys of one section
// (every button's hotkey, every custom slot) reads that section once, looks its keys up in the
// copy, and drops it. All texts are in the ANSI code page.
#pragma once
#include <string>
#include <utility>
#include <vector>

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
Key LoudnessKey();                // [music] loudness, "1" while even loudness is on; absent: off
Key SlotNameKey(int slot);        // [music] name<slot>, "自定义"
Key SlotFileKey(int slot);        // [music] file<slot>, no default
Key EffectHotkeyKey(int number);  // [hotkey] btn<number>, no default
Key StopHotkeyKey();              // [hotkey] btn_stop, no default
Key WriteFileKey();               // [init] writeFile, no default

std::string Read(const std::string& path, const Key& key);
bool Write(const std::string& path, const Key& key, const std::string& value);

// One section as it stood when read, for a walk that reads many of its keys: opening the file for
// each of 219 keys was a tenth of the program's start. Get gives what Read gives for the same key.
class Section {
 public:
  static Section Read(const std::string& path, const std::string& section);
  // The "key=value" lines as the system returns a section ("\0" after each line).
  static Section FromLines(const std::string& name, const std::string& lines);

  std::string Get(const Key& key) const;

 private:
  std::string name_;
  std::vector<std::pair<std::string, std::string>> entries_;  // in file order
};

}  // namespace settings
