// Files dropped on the main window from the Explorer: the first goes to the custom slot under the
// pointer, exactly as if the open-file dialog had returned it; a drop anywhere else does nothing.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "custom_slots.h"

namespace custom {

// What a drop carries, read out of its block.
struct Drop {
  std::string firstFile;  // in the system code page, as the open-file dialog gives paths
  unsigned fileCount = 0;
  POINT point{};  // where it was let go, in the client area of the window that took it
  bool inClientArea = false;
};

// Reads a drop and releases its block (DragFinish), whatever it holds, so nothing keeps it while
// the input box is open.
Drop TakeDrop(HDROP drop);

// The custom slot that shows at a point of the main window's client area, or nullptr: hidden
// slots (another page is shown) and every other control do not count.
HWND SlotAt(const SlotHost& host, POINT point);

// A drop on the main window: the first file is assigned to the slot under the pointer. Nothing
// happens elsewhere, for an empty drop, or while a dialog of the panel holds the window disabled.
void AssignDroppedFile(SlotHost& host, const Drop& drop);
// The same with the dialogs given.
void AssignDroppedFile(SlotHost& host, const Drop& drop, SlotDialogs& dialogs);

}  // namespace custom
