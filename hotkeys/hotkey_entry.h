// Pieces of the hotkey capture: the value being captured and the entry control's window class.
#pragma once
#include <windows.h>

namespace hotkeys {

// The hotkey the capture dialog holds while it is open, as the entry control gives it: virtual-key
// code and the entry's modifier flags (HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4,
// HOTKEYF_EXT 8). Zeroed when made.
struct CapturedHotkey {
  UINT virtualKey = 0;
  UINT modifiers = 0;
};

// The hotkey entry control ("msctls_hotkey32"). Making the object registers the control's window
// class with the common controls library.
class HotkeyEntry {
 public:
  HotkeyEntry();
  HotkeyEntry(const HotkeyEntry&) = delete;
  HotkeyEntry& operator=(const HotkeyEntry&) = delete;
  bool ClassRegistered() const { return classRegistered_; }

 private:
  bool classRegistered_ = false;
};

}  // namespace hotkeys
