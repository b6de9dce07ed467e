// The main window as the hotkeys and the custom slots see it: its controls by layout name and in
// control-table order, their tag texts, event routing, and playback.
#pragma once
#include "custom_slots.h"
#include "hotkeys.h"
#include "main_window.h"

namespace app {

class MainWindowHost : public hotkeys::HotkeyHost, public custom::SlotHost {
 public:
  explicit MainWindowHost(app::MainWindow& window) : window_(window) {}

  HWND MainWindow() const override { return window_.Handle(); }
  std::string ProgramFolder() const override;
  std::vector<HWND> ButtonsNamed(const std::string& prefix) const override { return window_.ButtonsNamed(prefix); }
  HWND Find(const std::string& layoutName) const override { return window_.FindControl(layoutName); }
  std::string NameOf(HWND control) const override { return window_.NameOf(control); }
  std::string Tag(HWND control) const override { return window_.Tag(control); }
  void SetTag(HWND control, const std::string& tag) override { window_.SetTag(control, tag); }
  void RouteEvents(HWND from, HWND to) override { window_.RouteEvents(from, to); }
  void PlayEffectButton(HWND button) override;
  void StopClip() override;
  void PlayClip(const std::string& path) override;

 private:
  app::MainWindow& window_;
};

}  // namespace app
