// Direct subclassing for the skin's windows. comctl32's SetWindowSubclass keeps its data in a
// window property, and under Wine reading a property is a server round-trip, paid on every
// message a dressed window gets. A hook here swaps the window procedure itself and is found
// again in an in-process table keyed by window and procedure.
#pragma once
#include <windows.h>

namespace skin {

class WindowHook {
 public:
  // Makes procedure the window's procedure; procedure finds the hook's owner with Find.
  WindowHook(HWND window, WNDPROC procedure, void* owner);
  // Puts the previous procedure back if ours is still the window's; if something has hooked the
  // window over us, ours stays in its chain and only passes messages on until the window goes.
  ~WindowHook();
  WindowHook(const WindowHook&) = delete;
  WindowHook& operator=(const WindowHook&) = delete;

  // What a hooking procedure finds for its window: the owner (null once it has let go) and the
  // procedure to pass messages on to.
  struct Found {
    void* owner;
    WNDPROC previous;
  };
  static Found Find(HWND window, WNDPROC procedure);
  static LRESULT CallPrevious(const Found& found, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // For a static control, which paints at once when its text, state or font changes: the change
  // goes through, then the hooked look is painted back over it.
  static LRESULT CallPreviousThenRepaint(const Found& found, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The end of every hooking procedure: passes the message on and, once the window has passed on
  // WM_NCDESTROY, drops what is left of its hook.
  static LRESULT PassOn(const Found& found, WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static void Forget(HWND window, WNDPROC procedure);

  HWND window_;
  WNDPROC procedure_;
  void* owner_;
};

}  // namespace skin
