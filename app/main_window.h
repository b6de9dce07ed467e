// The main window: made from the layout table, its controls found by layout name, each with a
// tag text. The window procedure only routes events to the handlers named for them.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout.h"
#include "skin.h"
#include "win_window.h"

namespace app {

// The events a control raises (every other event is ignored).
enum class Event {
  Click,  // push button
  RightButtonDown,
  RightButtonUp,
  LeftButtonDown,
  SelectionChanged,  // combo box
  PositionChanged,   // slider
  Notification,      // the hotkey label: detail is the hotkey id
};

// A handler acts on the control that raised the event (the sender), which may be a control whose
// events were routed to the one that carries the handler.
using Handler = void (*)(HWND sender, int detail);

struct HandlerRow {
  const char* control;  // layout name of the control that carries the handler
  Event event;
  Handler handler;
};

class MainWindow {
 public:
  static constexpr const char* kClassName = "SfxPanelMainWindow";

  // Creates the window hidden, centred, with every control of the layout table; its class carries
  // the icon and the small icon.
  bool Create(HINSTANCE instance, HICON icon, HICON smallIcon);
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

  // The handlers the controls carry, by layout name (a constant table of the program's).
  void SetHandlers(const HandlerRow* rows, size_t count);
  // From now on every event of from runs the handlers of to, still reporting from as the sender.
  void RouteEvents(HWND from, HWND to);
  // Runs the handler for an event of a control, if it (or the control it is routed to) has one.
  void Raise(HWND control, Event event, int detail = 0);
  // Mouse-button presses and releases on the controls come through the message loop here; they
  // raise their events and are then dispatched as usual.
  void OnMouseButtonMessage(const MSG& message);

  // The push buttons whose layout names begin with prefix, in control-table order.
  std::vector<HWND> ButtonsNamed(const std::string& prefix) const;
  // Every push button, in control-table order.
  std::vector<HWND> PushButtons() const { return ButtonsNamed(""); }
  // The layout name of a control, empty for a window that is none of ours.
  const std::string& NameOf(HWND control) const;

 private:
  friend LRESULT CALLBACK win::ObjectWindowProc<MainWindow>(HWND, UINT, WPARAM, LPARAM);
  void OnWindowCreating(HWND window) { window_ = window; }
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  // Files dropped from the Explorer: the first goes to the custom slot under the pointer.
  void OnDropFiles(HDROP drop);
  void CreateControls(HINSTANCE instance);
  HWND CreateControl(HINSTANCE instance, const layout::Control& spec, int id);

  HWND window_ = nullptr;
  skin::Font controlFont_;
  skin::Font labelFont_;  // a size smaller, so the labels' texts fit their fixed widths
  skin::Bitmap contactPicture_;
  std::vector<std::pair<const layout::Control*, HWND>> controls_;
  std::map<std::string, HWND> byName_;
  std::unordered_map<HWND, std::string> tags_;
  std::unordered_map<HWND, const std::string*> names_;
  std::unordered_map<HWND, HWND> routedTo_;
  const HandlerRow* handlers_ = nullptr;
  size_t handlerCount_ = 0;
};

MainWindow& TheMainWindow();

}  // namespace app
