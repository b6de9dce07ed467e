/*
 * Fills the output combo box with library devices and opens the library on the chosen one. At
 * start-up, SetupOutputChannel opens the engine on its default, lists up to kMostListedDevices
 * device names when a device above 0 is current (otherwise the fixed names), gives each entry its
 * own position as item data, selects the stored choice, then frees the library and opens it again
 * on that entry's number. Afterwards, OnOutputSelectionChanged frees the library, opens the
 * selected number, and stores it only when that succeeds.
 */
#include "output_channel.h"

#include <algorithm>

#include "settings.h"

namespace audio {

namespace {

// The three library calls the output list makes itself, beside the engine's.
int LibraryCurrentDevice() {
  // Looked up once, on the first call, and kept in the function-local static for every later call.
  static const auto BASS_GetDevice = LibraryFunction<DWORD(WINAPI*)()>("BASS_GetDevice");
  return static_cast<int>(BASS_GetDevice());
}

bool LibraryDeviceName(int device, std::string* name) {
  static const auto BASS_GetDeviceInfo = LibraryFunction<BOOL(WINAPI*)(DWORD, DeviceInfo*)>("BASS_GetDeviceInfo");
  DeviceInfo info{};
  // On failure the name is left untouched and the caller lists no entry for that device.
  if (!BASS_GetDeviceInfo(static_cast<DWORD>(device), &info)) return false;
  *name = info.name ? info.name : "";
  return true;
}

void LibraryFree() {
  static const auto BASS_Free = LibraryFunction<BOOL(WINAPI*)()>("BASS_Free");
  BASS_Free();
}

void AddEntry(HWND list, const char* text) { SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

int EntryCount(HWND list) { return static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)); }

// A number past the last entry selects the last one, as the list's own selection does not.
void SelectEntry(HWND list, int entry) {
  const int count = EntryCount(list);
  // With 3 entries, entry 7 becomes 2; with none, the number goes to the list unchanged.
  if (count > 0 && entry >= count) entry = count - 1;
  SendMessageA(list, CB_SETCURSEL, entry, 0);
}

// The device number the selected entry stands for, or -1 when nothing is selected.
int SelectedDevice(HWND list) {
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return -1;
  // The item data is the position set in SetupOutputChannel, so this equals the entry's index.
  return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, selected, 0));
}

std::string SelectedText(HWND list) {
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return "";
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, selected, 0);
  if (length == CB_ERR) return "";
  // One byte more for the terminating null the list writes, trimmed off after.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

const std::vector<const char*>& FixedOutputEntries() {
  static const std::vector<const char*> entries = {kNoOutputEntry, "系统音源", "4/5", "6/7", "8/9"};
  return entries;
}

int DeviceFormEntry(int stored, int entryCount) {
  // With 4 entries: stored 2 gives 2, stored 4 gives 3, and 0, negatives or 9 give 1.
  if (stored >= 1 && stored < entryCount) return stored;
  if (stored == entryCount) return entryCount - 1;
  return 1;
}

int FixedFormEntry(int stored, int entryCount) {
  // With 5 entries: stored 7 gives 4, stored 0 or below gives 1.
  if (stored <= 0) return 1;
  return std::min(stored, entryCount - 1);
}

void SetupOutputChannel(AudioEngine& engine, HWND list, int stored) {
  engine.Init();
  AddEntry(list, kNoOutputEntry);
  // A current device above 0 is taken to mean engine.Init() opened a real default device.
  const bool defaultDeviceOpened = LibraryCurrentDevice() > 0;
  if (defaultDeviceOpened) {
    for (int device = 1; device <= kMostListedDevices; ++device) {
      std::string name;
      if (LibraryDeviceName(device, &name)) AddEntry(list, name.c_str());
    }
  } else {
    const auto& fixed = FixedOutputEntries();
    for (size_t i = 1; i < fixed.size(); ++i) AddEntry(list, fixed[i]);
  }
  // Every entry stands for the library device of its own position.
  const int count = EntryCount(list);
  for (int entry = 0; entry < count; ++entry) SendMessageA(list, CB_SETITEMDATA, entry, entry);
  SelectEntry(list, defaultDeviceOpened ? DeviceFormEntry(stored, count) : FixedFormEntry(stored, count));

  // The library is released first so the next Init can open the selected device.
  LibraryFree();
  const int device = SelectedDevice(list);
  if (device >= 0) engine.Init(device);
}

void OnOutputSelectionChanged(AudioEngine& engine, HWND list, const std::string& settingsPath) {
  LibraryFree();  // the sounding clip stops; every stream handle held elsewhere is stale now
  const int device = SelectedDevice(list);
  if (device < 0 || !engine.Init(device)) {
    MessageBoxA(nullptr, "设备初始化失败！", "失败", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    return;
  }
  // The device number equals the entry's position, so this also restores the selection at the next
  // start.
  settings::Write(settingsPath, settings::PassageKey(), std::to_string(device));
  MessageBoxA(nullptr, OutputOpenedText(SelectedText(list)).c_str(), "信息：", MB_OK | MB_TASKMODAL);
}

std::string OutputOpenedText(const std::string& entry) { return "设备" + entry + "初始化成功！"; }

}  // namespace audio
