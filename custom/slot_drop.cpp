#include "slot_drop.h"

#include "slot_text.h"
#include "win_handles.h"

namespace custom {

namespace {

struct DropTraits {
  using Value = HDROP;
  static HDROP None() { return nullptr; }
  static bool Valid(HDROP h) { return h != nullptr; }
  static void Free(HDROP h) { DragFinish(h); }
};
// A drop's block, released when the reading is done, on every path.
using DropBlock = win::Owner<DropTraits>;

}  // namespace

Drop TakeDrop(HDROP handle) {
  const DropBlock owner(handle);
  Drop drop;
  if (!handle) return drop;
  drop.fileCount = DragQueryFileA(handle, 0xFFFFFFFF, nullptr, 0);
  drop.inClientArea = DragQueryPoint(handle, &drop.point) != FALSE;
  if (drop.fileCount == 0) return drop;
  // Asked for its length first: a path may be longer than MAX_PATH.
  const UINT length = DragQueryFileA(handle, 0, nullptr, 0);
  std::string file(static_cast<size_t>(length) + 1, '\0');
  file.resize(DragQueryFileA(handle, 0, &file[0], length + 1));
  drop.firstFile = file;
  return drop;
}

HWND SlotAt(const SlotHost& host, POINT point) {
  HWND main = host.MainWindow();
  // Slots are children of the main window; those of the pages not shown are hidden, so the
  // control that shows at the point is the one the pointer was over.
  HWND child = ChildWindowFromPointEx(main, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
  if (!child || child == main) return nullptr;
  return SlotNumber(host.NameOf(child)) > 0 ? child : nullptr;
}

void AssignDroppedFile(SlotHost& host, const Drop& drop) { AssignDroppedFile(host, drop, TheSlotDialogs()); }

void AssignDroppedFile(SlotHost& host, const Drop& drop, SlotDialogs& dialogs) {
  // A disabled window has a modal dialog of its own open; a second one on top would nest them.
  if (drop.firstFile.empty() || !drop.inClientArea || !IsWindowEnabled(host.MainWindow())) return;
  if (HWND slot = SlotAt(host, drop.point)) AssignChosenFile(host, slot, drop.firstFile, dialogs);
}

}  // namespace custom
