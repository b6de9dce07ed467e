// System-wide hotkeys of the effect buttons and the stop button: their bindings, the start-up
// walk that registers them, the dispatch of a pressed hotkey and the dialog that captures a new one.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace hotkeys {

// What the hotkeys need of the main window; the program's main window provides it.
class HotkeyHost {
 public:
  virtual ~HotkeyHost() = default;
  virtual HWND MainWindow() const = 0;
  // "<ProgramFolder>": the executable's folder followed by "\".
  virtual std::string ProgramFolder() const = 0;
  // The push buttons whose layout names begin with prefix, in control-table order.
  virtual std::vector<HWND> ButtonsNamed(const std::string& prefix) const = 0;
  virtual HWND Find(const std::string& layoutName) const = 0;
  virtual std::string NameOf(HWND control) const = 0;
  virtual std::string Tag(HWND control) const = 0;
  virtual void SetTag(HWND control, const std::string& tag) = 0;
  // From now on every event of from runs the handlers of to, with from as the sender.
  virtual void RouteEvents(HWND from, HWND to) = 0;
  // Playback: plays an effect button's clip as a click on it would, or stops the current clip.
  virtual void PlayEffectButton(HWND button) = 0;
  virtual void StopClip() = 0;
};

// Start-up: registers every stored binding, sets the tooltips and routes every effect button's
// events to the handlers of 按钮_音效1.
void RegisterStoredHotkeys(HotkeyHost& host);
// Right-button release on an effect button or the stop button: the modal capture dialog.
void OpenHotkeyDialog(HotkeyHost& host, HWND button);
// Whether a WM_HOTKEY id is one this program handed out (33001 up to the last one).
bool IsIssuedId(int id);
// The notification of 标签_热键: plays the button that holds id, or stops for the stop button's.
void DispatchHotkey(HotkeyHost& host, int id);

// The operations the start-up walk and the capture dialog share.
// Registers the combination for the main window under the next id; that id, or 0 when the system
// refuses it (the id is used up either way).
int RegisterHotkey(HotkeyHost& host, int vk, int modifiers);
// Releases an id of the main window; 0 releases nothing.
void UnregisterHotkey(HotkeyHost& host, int id);
// The button's text in the one tooltip control of the main window, made on first use.
void SetButtonTooltip(HotkeyHost& host, HWND button, const std::string& text);
// The tooltip learns where the mouse is from the message loop: each mouse message for a button
// that has a tooltip is passed on to it before it is dispatched.
void RelayToTooltip(const MSG& message);
// The last id handed out, 0 before the first.
int LastIssuedId();

}  // namespace hotkeys
