// Figures, printed (not asserted): a hotkey press to the clip's first samples in the device buffer,
// beside a click's road (the same PlayClip without the key), on a window with all 218 effect
// buttons in control-table order. The pressed binding is held by the last button of the table,
// so every press scans all of them.
//   hotkey_bench <program folder, with "\"> <caption of the clip> [presses]
//   hotkey_bench startup <program folder, with "\"> [rounds]   the start-up walk over the 219 buttons
// The clip must be <program folder>data\music\<caption>.mp3 and bass.dll in <program folder>plugins.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "binding.h"
#include "hotkeys.h"
#include "layout.h"
#include "playback.h"
#include "settings.h"

namespace {

struct OutputInfo {
  char backend[16];
  DWORD rate;
  DWORD channels;
  DWORD periodFrames;
  DWORD latencyFrames;
};

double Now() {
  static LARGE_INTEGER frequency{};
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

// The panel as the hotkeys see it, with the program's own playback path behind it.
class BenchPanel : public hotkeys::HotkeyHost {
 public:
  BenchPanel(std::string folder, audio::AudioEngine& engine) : folder_(std::move(folder)), engine_(engine) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "HotkeyBenchPanel";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 472, 610, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (const layout::Control& spec : layout::MainWindowControls()) {
      if (spec.kind != layout::Kind::Button) continue;
      HWND button = CreateWindowExA(0, "Button", spec.text.c_str(), WS_CHILD | BS_PUSHBUTTON, 0, 0, 64, 32, window_,
                                    nullptr, windowClass.hInstance, nullptr);
      buttons_.emplace_back(spec.name, button);
    }
  }
  ~BenchPanel() override { DestroyWindow(window_); }

  HWND MainWindow() const override { return window_; }
  std::string ProgramFolder() const override { return folder_; }
  std::vector<HWND> ButtonsNamed(const std::string& prefix) const override {
    std::vector<HWND> found;
    for (const auto& [name, button] : buttons_)
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(button);
    return found;
  }
  HWND Find(const std::string& layoutName) const override {
    for (const auto& [name, button] : buttons_)
      if (name == layoutName) return button;
    return nullptr;
  }
  std::string NameOf(HWND control) const override {
    for (const auto& [name, button] : buttons_)
      if (button == control) return name;
    return "";
  }
  std::string Tag(HWND control) const override {
    const auto found = tags_.find(control);
    return found == tags_.end() ? "" : found->second;
  }
  void SetTag(HWND control, const std::string& tag) override { tags_[control] = tag; }
  void RouteEvents(HWND, HWND) override {}
  // What the program's click handler does: the clip named by the caption, at the slider's level.
  void PlayEffectButton(HWND button) override {
    char caption[256] = "";
    GetWindowTextA(button, caption, sizeof caption);
    audio::PlayClip(engine_, audio::EffectClipPath(folder_, caption), 100);
    played = Now();
  }
  void StopClip() override { audio::StopClip(engine_); }

  double played = 0;  // when PlayClip returned

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = reinterpret_cast<BenchPanel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (panel && message == WM_HOTKEY) {
      const int id = static_cast<int>(wParam);
      if (hotkeys::IsIssuedId(id)) hotkeys::DispatchHotkey(*panel, id);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  std::string folder_;
  audio::AudioEngine& engine_;
  HWND window_ = nullptr;
  std::vector<std::pair<std::string, HWND>> buttons_;
  std::map<HWND, std::string> tags_;
};

void PressCtrlShift(WORD vk) {
  INPUT inputs[6]{};
  const WORD keys[] = {VK_CONTROL, VK_SHIFT, vk};
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = inputs[5 - i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = inputs[5 - i].ki.wVk = keys[i];
    inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(6, inputs, sizeof(INPUT));
}

// Milliseconds from `start` to the first samples in the device buffer, or negative when none came.
double ToFirstSamples(double start, double played) {
  static const auto startDelay = audio::LibraryFunction<double(WINAPI*)(DWORD)>("SFXBASS_GetStartDelay");
  double delay = -1;
  for (int wait = 0; wait < 1000 && (delay = startDelay(audio::CurrentStream())) < 0; ++wait) Sleep(1);
  return delay < 0 ? -1 : (played - start) + delay;
}

void Print(const char* what, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("%s: no press reached the device\n", what);
    return;
  }
  std::printf("%s over %zu presses: median %.2f ms, p95 %.2f ms, max %.2f ms\n", what, values.size(),
              Percentile(values, 0.5), Percentile(values, 0.95), Percentile(values, 1.0));
}

// The start-up walk on a fresh window each round, with the settings file in folder; beside it,
// reading each button's key on its own (one file read per key), which the walk's one read of the
// section replaces.
int Startup(const std::string& folder, int rounds) {
  audio::AudioEngine engine;  // not opened: the walk plays nothing
  std::vector<double> walk, reads;
  for (int i = 0; i < rounds; ++i) {
    BenchPanel panel(folder, engine);
    const double start = Now();
    hotkeys::RegisterStoredHotkeys(panel);
    walk.push_back(Now() - start);
    const std::string path = settings::HotkeyPath(folder);
    const double readStart = Now();
    for (HWND button : panel.ButtonsNamed(hotkeys::kEffectButtonPrefix))
      settings::Read(path, *hotkeys::HotkeySettingOf(panel.NameOf(button)));
    settings::Read(path, settings::StopHotkeyKey());
    reads.push_back(Now() - readStart);
  }
  std::printf(
      "start-up walk (219 buttons: read, register, tooltip, route) over %d rounds: median %.2f ms, max %.2f ms\n",
      rounds, Percentile(walk, 0.5), Percentile(walk, 1.0));
  std::printf("beside it, the 219 keys read one by one: median %.2f ms\n", Percentile(reads, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "startup") return Startup(argv[2], argc > 3 ? std::atoi(argv[3]) : 20);
  if (argc < 3) {
    std::printf("usage: hotkey_bench <program folder\\> <clip caption> [presses]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string caption = argv[2];
  const int presses = argc > 3 ? std::atoi(argv[3]) : 100;
  audio::SetLibraryFolders(folder + "plugins", folder);
  audio::AudioEngine engine;
  if (!engine.Init(-1, 44100, 0, nullptr)) {
    std::printf("the default device could not be opened\n");
    return 1;
  }
  OutputInfo out{};
  audio::LibraryFunction<BOOL(WINAPI*)(OutputInfo*)>("SFXBASS_GetOutputInfo")(&out);
  const double periodMs = 1000.0 * out.periodFrames / (out.rate ? out.rate : 1);
  std::printf("output: %s, period %.2f ms; budget: median at most %.2f ms\n", out.backend, periodMs, periodMs + 2);

  BenchPanel panel(folder, engine);
  std::vector<HWND> effects = panel.ButtonsNamed(hotkeys::kEffectButtonPrefix);
  HWND last = effects.back();
  SetWindowTextA(last, caption.c_str());
  const int id = hotkeys::RegisterHotkey(panel, 'K', hotkeys::kCtrl | hotkeys::kShift);
  if (!id) {
    std::printf("Ctrl+Shift+K is taken\n");
    return 1;
  }
  panel.SetTag(last, hotkeys::HeldText(id, "75", "3"));
  const std::string lastName = panel.NameOf(last);
  std::printf("%zu effect buttons; the pressed one is number %s, last in the table\n", effects.size(),
              lastName.substr(std::string(hotkeys::kEffectButtonPrefix).size()).c_str());

  std::vector<double> hotkey, click, scan;
  srand(1);
  for (int i = 0; i < presses; ++i) {
    Sleep(5 + rand() % 20);  // land at different points of the device period
    panel.played = 0;
    const double pressed = Now();
    PressCtrlShift('K');
    MSG message;
    while (panel.played == 0 && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    const double ms = ToFirstSamples(pressed, panel.played);
    if (ms >= 0) hotkey.push_back(ms);

    Sleep(5 + rand() % 20);
    const double clicked = Now();
    panel.PlayEffectButton(last);
    const double clickMs = ToFirstSamples(clicked, panel.played);
    if (clickMs >= 0) click.push_back(clickMs);

    // The scan alone: an id nobody holds goes through every button.
    const double scanStart = Now();
    hotkeys::DispatchHotkey(panel, id + 1);
    scan.push_back(Now() - scanStart);
  }
  audio::StopClip(engine);
  Print("hotkey press -> first samples in the device buffer", hotkey);
  Print("click (PlayEffectButton) -> first samples in the device buffer", click);
  std::printf("dispatch scan of %zu buttons: median %.3f ms, max %.3f ms\n", effects.size(), Percentile(scan, 0.5),
              Percentile(scan, 1.0));
  engine.Free();
  return 0;
}
