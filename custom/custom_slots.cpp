#include "custom_slots.h"

#include "settings.h"
#include "slot_text.h"

namespace custom {

namespace {

// The slot's file, looked up the way a click expects it: an existing file, not a folder.
bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string SettingsPath(const SlotHost& host) { return settings::MusicPath(host.ProgramFolder()); }

}  // namespace

void LoadCustomSlots(SlotHost& host) {
  const std::string path = SettingsPath(host);
  const std::vector<HWND> slots = host.ButtonsNamed(kSlotPrefix);
  // Slot 1 carries the handlers; it comes late in control-table order, so it is found first.
  HWND carrier = nullptr;
  for (HWND slot : slots) {
    if (host.NameOf(slot) == std::string(kSlotPrefix) + "1") carrier = slot;
  }
  const settings::Section music = settings::Section::Read(path, "music");
  for (HWND slot : slots) {
    const int number = SlotNumber(host.NameOf(slot));
    host.SetTag(slot, music.Get(settings::SlotFileKey(number)));
    SetWindowTextA(slot, music.Get(settings::SlotNameKey(number)).c_str());
    if (carrier && slot != carrier) host.RouteEvents(slot, carrier);
  }
}

void AssignCustomSlot(SlotHost& host, HWND slot) { AssignCustomSlot(host, slot, TheSlotDialogs()); }

void AssignCustomSlot(SlotHost& host, HWND slot, SlotDialogs& dialogs) {
  const int number = SlotNumber(host.NameOf(slot));
  if (number == 0) return;
  std::string file;
  if (!dialogs.ChooseClipFile(host.MainWindow(), &file)) return;
  AssignChosenFile(host, slot, file, dialogs);
}

void AssignChosenFile(SlotHost& host, HWND slot, const std::string& file, SlotDialogs& dialogs) {
  const int number = SlotNumber(host.NameOf(slot));
  if (number == 0) return;
  std::string name;
  if (!dialogs.AskSlotName(host.MainWindow(), ProposedName(file), &name)) return;
  // The name is written before the file, then the button shows both.
  const std::string path = SettingsPath(host);
  settings::Write(path, settings::SlotNameKey(number), name);
  settings::Write(path, settings::SlotFileKey(number), file);
  host.SetTag(slot, file);
  SetWindowTextA(slot, name.c_str());
}

void PlayCustomSlot(SlotHost& host, HWND slot) {
  const std::string file = host.Tag(slot);
  // A missing file is passed over in silence, and the clip that sounds goes on.
  if (FileExists(file)) host.PlayClip(file);
}

}  // namespace custom
