// The output list 组合框1: which library device the clips sound on. Filled once at start from the
// devices the library reports (or a fixed list when the default device does not open), opened on
// the stored choice, and opened again on each choice of the user's.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "audio_engine.h"

namespace audio {

constexpr const char* kNoOutputEntry = "不输出音效";
constexpr int kMostListedDevices = 5;

// The entries of the fixed list, used when the default device did not open at start.
const std::vector<const char*>& FixedOutputEntries();

// Which entry a stored value selects in a list of entryCount entries (entry 0 included). In the
// device form a value from 1 to entryCount - 1 selects its entry, entryCount the last one and
// anything else entry 1; in the fixed form a value above 0 selects its entry or the last one.
int DeviceFormEntry(int stored, int entryCount);
int FixedFormEntry(int stored, int entryCount);

// Start-up: fills the list, selects the stored choice and opens the library on it. Silent.
void SetupOutputChannel(AudioEngine& engine, HWND list, int stored);

// The user picked an entry: the library is released and opened on that device. Success stores
// the choice under [music] passage and says so; failure says so and stores nothing.
void OnOutputSelectionChanged(AudioEngine& engine, HWND list, const std::string& settingsPath);

// The success box's text for an entry: "设备" + entry + "初始化成功！".
std::string OutputOpenedText(const std::string& entry);

}  // namespace audio
