/*
 * Constructing a HotkeyEntry loads the common controls' hotkey class and records whether that
 * succeeded.
 */
#include "hotkey_entry.h"

#include <commctrl.h>

namespace hotkeys {

HotkeyEntry::HotkeyEntry() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;  // 8 bytes
  controls.dwICC = ICC_HOTKEY_CLASS;
  classRegistered_ = InitCommonControlsEx(&controls) != FALSE;
}

}  // namespace hotkeys
