// The hotkey capture dialog: a small tool window with a hotkey entry, OK and Cancel, in which the
// user presses a new combination for one button or clears it. OpenHotkeyDialog (hotkeys.h) shows
// it modally; the class is the dialog itself, which tests also drive without the modal loop.
#pragma once
#include <windows.h>

#include "hotkey_entry.h"
#include "hotkeys.h"
#include "win_window.h"

namespace hotkeys {

class HotkeyDialog {
 public:
  static constexpr const char* kClassName = "SfxHotkeyDialog";
  static constexpr int kWidth = 301;
  static constexpr int kHeight = 119;
  static constexpr int kOkId = IDOK;
  static constexpr int kCancelId = IDCANCEL;
  static constexpr int kEntryId = 100;
  static constexpr int kLabelId = 101;

  // target: the effect button or the stop button whose binding is edited.
  HotkeyDialog(HotkeyHost& host, HWND target);
  ~HotkeyDialog();
  HotkeyDialog(const HotkeyDialog&) = delete;
  HotkeyDialog& operator=(const HotkeyDialog&) = delete;

  // Makes the window, owned by the main window, still hidden; its entry is filled in.
  bool Create();
  // Shows it with the main window disabled and runs its loop until it closes.
  void RunModal();

  HWND Handle() const { return window_; }
  HWND Entry() const { return entry_; }
  bool IsOpen() const { return window_ != nullptr; }
  const CapturedHotkey& Captured() const { return captured_; }

 private:
  friend LRESULT CALLBACK win::ObjectWindowProc<HotkeyDialog>(HWND, UINT, WPARAM, LPARAM);
  void OnWindowCreating(HWND window) { window_ = window; }
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreated();
  void OnOkClicked();
  void OnCancelClicked();
  // Esc anywhere in the dialog is a close request.
  bool OnEscapeKey(const MSG& message);
  void Close();

  HotkeyHost& host_;
  HWND target_;
  HWND window_ = nullptr;
  HWND entry_ = nullptr;
  bool ownerDisabled_ = false;
  CapturedHotkey captured_;
};

}  // namespace hotkeys
