// Drives a modal dialog from a helper thread while the test's own thread is inside it: waits for
// the dialog by title (polling with a deadline), lets the test look at it and answer it. If the
// dialog never shows, or the test's steps leave it open, the driver closes it, so no test hangs.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace customtest {

inline std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

inline std::string TextOf(HWND window) {
  const int length = static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(SendMessageA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]))));
  return text;
}

inline BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Every descendant of a window, depth first.
inline std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

inline HWND DescendantOf(HWND parent, const std::string& className, const std::string& text) {
  for (HWND child : Descendants(parent))
    if (ClassOf(child) == className && TextOf(child) == text) return child;
  return nullptr;
}

// The visible dialog (#32770) with this title among a thread's top-level windows.
inline HWND FindDialog(DWORD thread, const std::string& title) {
  std::vector<HWND> windows;
  EnumThreadWindows(thread, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  for (HWND window : windows)
    if (IsWindowVisible(window) && ClassOf(window) == "#32770" && TextOf(window) == title) return window;
  return nullptr;
}

inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 15000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

// Presses a dialog's button the way its click reaches the dialog: WM_COMMAND with the button's id.
inline void PressButton(HWND dialog, HWND button) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A key pressed in a control, as the keyboard would post it.
inline void PressKey(HWND control, WPARAM key) {
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

class DialogDriver {
 public:
  using Steps = std::function<void(HWND dialog, std::vector<std::string>* problems)>;

  // Starts waiting for the dialog titled title on the calling thread; steps run once it shows.
  DialogDriver(const std::string& title, Steps steps)
      : thread_(GetCurrentThreadId()), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    helper_ = std::thread([this, title, steps] {
      Drive(title, steps);
      SetEvent(done_);
    });
  }
  ~DialogDriver() {
    Finish();
    CloseHandle(done_);
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Waits for the helper, answering what it sends to this thread's windows meanwhile; returns
  // what it found wrong.
  const std::vector<std::string>& Finish() {
    while (MsgWaitForMultipleObjects(1, &done_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG message;
      PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    if (helper_.joinable()) helper_.join();
    return problems_;
  }

 private:
  void Drive(const std::string& title, const Steps& steps) {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = FindDialog(thread_, title)) != nullptr; })) {
      problems_.push_back("no dialog \"" + title + "\" appeared");
      return;
    }
    steps(dialog, &problems_);
    if (!WaitFor([&] { return !IsWindow(dialog); })) {
      problems_.push_back("dialog \"" + title + "\" stayed open");
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  }

  DWORD thread_;
  HANDLE done_;
  std::vector<std::string> problems_;
  std::thread helper_;
};

}  // namespace customtest
