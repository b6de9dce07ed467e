// A stand-in for the main window as the hotkeys see it: a real top-level window with real push
// buttons named and ordered like the control table, tag texts, recorded routes and playback, and
// a program folder of its own holding the settings file.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hotkeys.h"

namespace hotkeystest {

struct ButtonSpec {
  const char* name;  // layout name
  const char* caption;
};

// A few controls of the program's table, in the table's order: effect buttons 44, 7, 123, 12, 1
// (so 44 comes before 7 and 123 before 12), a custom slot, then the stop button.
extern const std::vector<ButtonSpec> kPanelButtons;

// A fresh folder under the temporary folder, removed with its settings file at the end.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& Path() const { return path_; }  // with a trailing "\"
  std::string SettingsFile() const { return path_ + "qoKxConfig.ini"; }
  // The whole settings file (CR LF lines), "" when missing.
  std::string Read() const;
  void Write(const std::string& text) const;

 private:
  std::string path_;
};

class TestPanel : public hotkeys::HotkeyHost {
 public:
  TestPanel(const TestFolder& folder, const std::vector<ButtonSpec>& buttons = kPanelButtons, bool shown = false);
  ~TestPanel() override;
  TestPanel(const TestPanel&) = delete;
  TestPanel& operator=(const TestPanel&) = delete;

  HWND MainWindow() const override { return window_; }
  std::string ProgramFolder() const override { return folder_; }
  std::vector<HWND> ButtonsNamed(const std::string& prefix) const override;
  HWND Find(const std::string& layoutName) const override;
  std::string NameOf(HWND control) const override;
  std::string Tag(HWND control) const override;
  void SetTag(HWND control, const std::string& tag) override { tags_[control] = tag; }
  void RouteEvents(HWND from, HWND to) override { routes.emplace_back(NameOf(from), NameOf(to)); }
  void PlayEffectButton(HWND button) override;
  void StopClip() override { ++stops; }

  HWND operator[](const std::string& name) const { return Find(name); }
  // The button's tooltip text, or none when it is no tool of the tooltip control.
  std::optional<std::string> Tooltip(HWND button) const;
  HWND TooltipWindow() const;

  std::vector<std::pair<std::string, std::string>> routes;  // (from, to)
  std::vector<std::string> played;                          // captions, as a click would play them
  int stops = 0;
  int hotkeyMessages = 0;  // WM_HOTKEY seen by the window

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::string folder_;
  HWND window_ = nullptr;
  std::vector<std::pair<std::string, HWND>> buttons_;
  std::map<HWND, std::string> tags_;
};

// Whether a combination is registered by anyone: the probe's own attempt is refused.
bool CombinationTaken(int vk, int modifiers);

// Runs the thread's pending messages until condition holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);
void Pump();

}  // namespace hotkeystest
