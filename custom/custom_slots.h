// The thirty custom effect slots: loaded at start-up, assigned with a right-button press (a file
// and a name), played with a click.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "slot_dialogs.h"

namespace custom {

// What the slots need of the main window; the program's main window provides it.
class SlotHost {
 public:
  virtual ~SlotHost() = default;
  virtual HWND MainWindow() const = 0;
  // "<ProgramFolder>": the executable's folder followed by "\".
  virtual std::string ProgramFolder() const = 0;
  // The push buttons whose layout names begin with prefix, in control-table order.
  virtual std::vector<HWND> ButtonsNamed(const std::string& prefix) const = 0;
  virtual std::string NameOf(HWND control) const = 0;
  virtual std::string Tag(HWND control) const = 0;
  virtual void SetTag(HWND control, const std::string& tag) = 0;
  // From now on every event of from runs the handlers of to, with from as the sender.
  virtual void RouteEvents(HWND from, HWND to) = 0;
  // Plays a file as the one current clip, at the slider's volume.
  virtual void PlayClip(const std::string& path) = 0;
};

// Start-up: every slot's caption and file from the settings file, and every slot's events routed
// to the handlers of 按钮_自定义音效_1.
void LoadCustomSlots(SlotHost& host);
// Right-button press on a slot: a file and a name through the program's dialogs.
void AssignCustomSlot(SlotHost& host, HWND slot);
// The same with the dialogs given.
void AssignCustomSlot(SlotHost& host, HWND slot, SlotDialogs& dialogs);
// What follows once a file is chosen for a slot, by the file dialog or by a drop: the proposed name
// in the input box, then the name and the file written in that order and shown on the button.
void AssignChosenFile(SlotHost& host, HWND slot, const std::string& file, SlotDialogs& dialogs);
// Click on a slot.
void PlayCustomSlot(SlotHost& host, HWND slot);

}  // namespace custom
