// The main window: made from the layout table, its controls found by layout name, each with a
// tag text. The window procedure only routes events to the handlers named for them.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "gdi.h"
#include "layout.h"

namespace app {

class MainWindow {
 public:
  static constexpr const char* kClassName = "SfxPanelMainWindow";

  // Creates the window hidden, centred, with every control of the layout table.
  bool Create(HINSTANCE instance, HICON icon);
  void Show();
  HWND Handle() const { return window_; }

  // The control with this layout name, or nullptr.
  HWND FindControl(const std::string& name) const;
  const std::string& Tag(HWND control) const;
  void SetTag(HWND control, const std::string& tag);

  // Shows the controls of one page of the tab control (0-based) and hides the others.
  void ShowEffectPage(int pageIndex);

  // Whether a key message belongs to this window (Esc closes it from the window or any control).
  bool HandleEscape(const MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(HINSTANCE instance);
  HWND CreateControl(HINSTANCE instance, const layout::Control& spec, int id);

  HWND window_ = nullptr;
  skin::Font controlFont_;
  skin::Font labelFont_;  // a size smaller, so the labels' texts fit their fixed widths
  std::vector<std::pair<const layout::Control*, HWND>> controls_;
  std::map<std::string, HWND> byName_;
  std::map<HWND, std::string> tags_;
};

MainWindow& TheMainWindow();

}  // namespace app
