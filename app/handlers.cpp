#include "handlers.h"

#include <windows.h>
#include <commctrl.h>

#include "audio_engine.h"
#include "custom_slots.h"
#include "slot_drop.h"
#include "hotkeys.h"
#include "integer_rule.h"
#include "layout.h"
#include "loudness_leveller.h"
#include "main_window.h"
#include "main_window_host.h"
#include "output_channel.h"
#include "page_tabs.h"
#include "playback.h"
#include "process_objects.h"
#include "settings.h"
#include "shortcut.h"
#include "support_links.h"

namespace app {

namespace {

MainWindowHost& Host() {
  static MainWindowHost host(TheMainWindow());
  return host;
}

audio::AudioEngine& Engine() { return *Process().audioEngine; }

std::string SettingsPath() { return settings::MusicPath(ProgramFolder()); }

int SliderPosition() {
  return static_cast<int>(SendMessageA(TheMainWindow().FindControl("滑块条1"), TBM_GETPOS, 0, 0));
}

std::string CaptionOf(HWND control) {
  const int length = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, &text[0], length + 1)));
  return text;
}

// The playing mark follows the clip of a button: it shows on the button when the clip starts,
// and a timer fills it as the clip plays and takes it away once the clip is over. The timer runs
// only while a button's clip sounds, and wakes when the bar has a column to gain (at most every
// 30 ms, at least once a second). Without a mark holder (before the process objects are built,
// after they are released) there is no mark.
constexpr UINT_PTR kMarkTimerId = 0x4D41;
constexpr UINT kMarkTickMs = 30;
constexpr UINT kMarkLongestTickMs = 1000;

void CALLBACK OnMarkTimerTicked(HWND, UINT, UINT_PTR, DWORD);

// When the bar of `button`, `fraction` filled, gains its next column.
UINT NextMarkTickMs(HWND button, double fraction) {
  RECT client{};
  GetClientRect(button, &client);
  const skin::MarkBar bar = skin::MarkBarOf(client.right, client.bottom, 0.0);
  const double lengthMs = audio::ClipLengthMs(Engine());
  return skin::MarkNextTickMs(bar.right - bar.left, fraction * lengthMs, lengthMs, kMarkTickMs, kMarkLongestTickMs);
}

void ShowPlayingMark() {
  skin::MarkHolder<HWND>& holder = *Process().playingMark;
  if (holder.Held() && !audio::ClipSounding(Engine())) holder.ClipOver();
  HWND button = holder.Holder();
  const double fraction = button ? audio::ClipPlayedFraction(Engine()) : 0.0;
  Process().windowSkin->ShowPlayingMark(button, fraction);
  if (button) {
    SetTimer(TheMainWindow().Handle(), kMarkTimerId, NextMarkTickMs(button, fraction), OnMarkTimerTicked);
  } else {
    KillTimer(TheMainWindow().Handle(), kMarkTimerId);
  }
}

void CALLBACK OnMarkTimerTicked(HWND, UINT, UINT_PTR, DWORD) {
  if (Process().playingMark) ShowPlayingMark();
}

// A clip was started from a button (nullptr: from none); the mark moves with it.
void MarkClipStarted(HWND from) {
  if (!Process().playingMark) return;
  Process().playingMark->ClipStarted(from, audio::CurrentStream() != 0);
  ShowPlayingMark();
}

// Even loudness: while it is on, a clip's own gain (1 until it is measured); otherwise 1.
double ClipGain(const std::string& path) {
  ProcessObjects& objects = Process();
  return objects.evenLoudness && objects.leveller ? objects.leveller->GainFor(path) : 1.0;
}

// Every clip starts here, from a button or from none.
void PlayClipOf(HWND button, const std::string& path) {
  audio::PlayClip(Engine(), path, SliderPosition(), ClipGain(path));
  MarkClipStarted(button);
}

// Every clip a click can play: the effect buttons' files, then the assigned slots'.
std::vector<std::string> EveryClipPath() {
  MainWindow& window = TheMainWindow();
  std::vector<std::string> paths;
  for (HWND button : window.ButtonsNamed("按钮_音效"))
    paths.push_back(audio::EffectClipPath(ProgramFolder(), CaptionOf(button)));
  for (HWND slot : window.ButtonsNamed("按钮_自定义音效_")) {
    if (!window.Tag(slot).empty()) paths.push_back(window.Tag(slot));
  }
  return paths;
}

// Measuring starts once the window has shown itself and has nothing else to do: a zero timer
// fires only when no other message waits, after the first paint.
constexpr UINT_PTR kMeasureTimerId = 0x4C55;

void CALLBACK OnMeasureTimerTicked(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (Process().evenLoudness && Process().leveller) Process().leveller->Measure(EveryClipPath());
}

// A slot was given a file (chosen or dropped): measured before the rest.
void MeasureNewSlotFile(const std::string& before, const std::string& after) {
  if (Process().evenLoudness && Process().leveller && after != before) Process().leveller->MeasureFirst(after);
}

// Even loudness turned on or off from the slider's menu: stored at once, and the sounding clip
// takes its new gain.
void SetEvenLoudness(bool on) {
  ProcessObjects& objects = Process();
  objects.evenLoudness = on;
  settings::Write(SettingsPath(), settings::LoudnessKey(), on ? "1" : "0");
  if (!objects.leveller) return;
  if (on) {
    objects.leveller->Measure(EveryClipPath());
  } else {
    objects.leveller->Stop();
  }
  audio::ApplyClipGain(Engine(), SliderPosition(), ClipGain(audio::CurrentClipPath()));
}

struct MenuTraits {
  using Value = HMENU;
  static HMENU None() { return nullptr; }
  static bool Valid(HMENU h) { return h != nullptr; }
  static void Free(HMENU h) { DestroyMenu(h); }
};
using PopupMenu = win::Owner<MenuTraits>;

constexpr UINT kEvenLoudnessItem = 1;

// The clip was stopped, or went with the library (a change of output, the close).
void MarkClipOver() {
  if (!Process().playingMark) return;
  Process().playingMark->ClipOver();
  ShowPlayingMark();
}

// Handlers, named for the control and the event they handle.

// A button that plays a clip is pressed: measuring stands aside until the clip has started, so the
// click has the machine to itself.
void OnClipButtonPressed(HWND, int) {
  if (Process().evenLoudness && Process().leveller) Process().leveller->StandAside();
}

void OnEffectButtonClicked(HWND sender, int) {
  if (IsWindow(sender)) PlayEffectButton(sender);
}

void OnEffectButtonRightButtonUp(HWND sender, int) { hotkeys::OpenHotkeyDialog(Host(), sender); }

void OnStopButtonClicked(HWND, int) { StopClip(); }

void OnStopButtonRightButtonUp(HWND sender, int) { hotkeys::OpenHotkeyDialog(Host(), sender); }

void OnHotkeyLabelNotified(HWND, int id) {
  if (hotkeys::IsIssuedId(id)) hotkeys::DispatchHotkey(Host(), id);
}

void OnCustomSlotClicked(HWND sender, int) {
  // The slot plays its file through the host's PlayClip, which cannot tell which slot asked: a new
  // stream after the call is this slot's clip. (A slot whose file is gone plays nothing, and the
  // clip before sounds on with its mark.)
  const audio::StreamHandle before = audio::CurrentStream();
  custom::PlayCustomSlot(Host(), sender);
  if (audio::CurrentStream() != before) MarkClipStarted(sender);
}

void OnCustomSlotRightButtonDown(HWND sender, int) {
  const std::string before = TheMainWindow().Tag(sender);
  custom::AssignCustomSlot(Host(), sender);
  MeasureNewSlotFile(before, TheMainWindow().Tag(sender));
}

void OnOutputListSelectionChanged(HWND sender, int) {
  // The library is released and opened again whatever the outcome: the clip goes with it.
  MarkClipOver();
  audio::OnOutputSelectionChanged(Engine(), sender, SettingsPath());
  // A clip being measured when the library was released is measured again on the new one.
  if (Process().evenLoudness && Process().leveller) Process().leveller->Measure(EveryClipPath());
}

void OnVolumeSliderPositionChanged(HWND sender, int) {
  const int position = static_cast<int>(SendMessageA(sender, TBM_GETPOS, 0, 0));
  settings::Write(SettingsPath(), settings::VolumeKey(), std::to_string(position));
  audio::ApplyVolume(Engine(), position);
}

// A small menu at the pointer with the one switch, even loudness, ticked while it is on.
void OnVolumeSliderRightButtonUp(HWND, int) {
  const PopupMenu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuA(menu.Get(), MF_STRING | (Process().evenLoudness ? MF_CHECKED : MF_UNCHECKED), kEvenLoudnessItem,
              "响度均衡");
  const DWORD at = GetMessagePos();
  const UINT chosen =
      TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, static_cast<short>(LOWORD(at)),
                     static_cast<short>(HIWORD(at)), 0, TheMainWindow().Handle(), nullptr);
  if (chosen == kEvenLoudnessItem) SetEvenLoudness(!Process().evenLoudness);
}

void OnShopButtonClicked(HWND, int) { links::OnShopButtonClicked(); }
void OnWebsiteButtonClicked(HWND, int) { links::OnWebsiteButtonClicked(); }
void OnTutorialButtonClicked(HWND, int) { links::OnTutorialButtonClicked(); }
void OnContactPictureLeftButtonDown(HWND, int) { links::OnContactPicturePressed(); }

// Only these controls carry handlers. Every other effect button is routed to 按钮_音效1 and every
// other custom slot to 按钮_自定义音效_1 at start-up.
const HandlerRow kHandlers[] = {
    {"按钮_音效1", Event::Click, OnEffectButtonClicked},
    {"按钮_音效1", Event::RightButtonUp, OnEffectButtonRightButtonUp},
    {"按钮_音效1", Event::LeftButtonDown, OnClipButtonPressed},
    {"按钮_停止播放", Event::Click, OnStopButtonClicked},
    {"按钮_停止播放", Event::RightButtonUp, OnStopButtonRightButtonUp},
    {"标签_热键", Event::Notification, OnHotkeyLabelNotified},
    {"按钮_自定义音效_1", Event::Click, OnCustomSlotClicked},
    {"按钮_自定义音效_1", Event::RightButtonDown, OnCustomSlotRightButtonDown},
    {"按钮_自定义音效_1", Event::LeftButtonDown, OnClipButtonPressed},
    {"组合框1", Event::SelectionChanged, OnOutputListSelectionChanged},
    {"滑块条1", Event::PositionChanged, OnVolumeSliderPositionChanged},
    {"滑块条1", Event::RightButtonUp, OnVolumeSliderRightButtonUp},
    {"按钮1", Event::Click, OnShopButtonClicked},
    {"按钮3", Event::Click, OnWebsiteButtonClicked},
    {"按钮4", Event::Click, OnTutorialButtonClicked},
    {"图片框3", Event::LeftButtonDown, OnContactPictureLeftButtonDown},
};

// The page tabs: the colour of the panel under them, no highlight, slightly rounded, a thin accent bar.
void SkinMainWindow(MainWindow& window) {
  skin::WindowSkin& windowSkin = *Process().windowSkin;
  skin::PageStrip& strip = *Process().pageStrip;
  skin::FrameOptions frame;
  frame.jpeg = skin::BackgroundJpeg(&frame.jpegBytes);
  frame.pushButtons = window.PushButtons();
  windowSkin.SkinTopLevel(window.Handle(), frame);
  windowSkin.AddTranslucentPanel(window.FindControl(layout::kTabName), GetSysColor(COLOR_BTNFACE), 100);
  strip.Attach(window.FindControl("标签1"), PageTabs());
  for (const char* title : layout::PageTitles()) strip.AddTab(title);
  strip.SetCallback(SelectEffectPage);
  windowSkin.MakeLabelTransparent(window.FindControl("标签4"));
  windowSkin.MakeLabelTransparent(window.FindControl("标签12"));
  windowSkin.AddTranslucentPanel(window.FindControl("分组框1"), GetSysColor(COLOR_BTNFACE), 30);
}

}  // namespace

std::string MainWindowHost::ProgramFolder() const { return app::ProgramFolder(); }
void MainWindowHost::PlayEffectButton(HWND button) { app::PlayEffectButton(button); }
void MainWindowHost::StopClip() { app::StopClip(); }
void MainWindowHost::PlayClip(const std::string& path) { app::PlayClip(path); }

void PlayEffectButton(HWND button) { PlayClipOf(button, audio::EffectClipPath(ProgramFolder(), CaptionOf(button))); }

void PlayClip(const std::string& path) { PlayClipOf(nullptr, path); }

void StopClip() {
  audio::StopClip(Engine());
  MarkClipOver();
}

void FilesDropped(HDROP drop) {
  const custom::Drop dropped = custom::TakeDrop(drop);
  HWND slot = custom::SlotAt(Host(), dropped.point);
  const std::string before = slot ? TheMainWindow().Tag(slot) : std::string();
  custom::AssignDroppedFile(Host(), dropped);
  if (slot) MeasureNewSlotFile(before, TheMainWindow().Tag(slot));
}

void MainWindowCreated() {
  MainWindow& window = TheMainWindow();
  window.SetHandlers(kHandlers, sizeof kHandlers / sizeof kHandlers[0]);
  SkinMainWindow(window);

  const std::string exeFolder = ExecutableFolder();
  Process().programFolder = std::make_unique<std::string>(exeFolder + "\\");
  audio::SetLibraryFolders(ProgramFolder() + "plugins", exeFolder);

  const std::string settingsPath = SettingsPath();
  const int passage = settings::ParseInteger(settings::Read(settingsPath, settings::PassageKey()));
  audio::SetupOutputChannel(Engine(), window.FindControl("组合框1"), passage);
  const int volume = settings::ParseInteger(settings::Read(settingsPath, settings::VolumeKey()));
  SendMessageA(window.FindControl("滑块条1"), TBM_SETPOS, TRUE, volume);

  hotkeys::RegisterStoredHotkeys(Host());
  custom::LoadCustomSlots(Host());

  Process().leveller = std::make_unique<audio::LoudnessLeveller>(Engine(), ProgramFolder() + "loudness.cache");
  Process().evenLoudness = settings::ParseInteger(settings::Read(settingsPath, settings::LoudnessKey())) != 0;
  if (Process().evenLoudness) {
    Process().leveller->LoadCache();
    SetTimer(window.Handle(), kMeasureTimerId, 0, OnMeasureTimerTicked);
  }

  CreateFirstRunShortcut(exeFolder, ExecutableName(), settingsPath);
}

void MainWindowCloseRequested() {
  // Measuring ends first (within one read), so closing never waits on it.
  if (Process().leveller) Process().leveller->Stop();
  MarkClipOver();
  audio::AudioEngine& engine = Engine();
  engine.FreeStream(audio::CurrentStream());
  engine.Free();
}

void SelectEffectPage(int item) { TheMainWindow().ShowEffectPage(item - 1); }

}  // namespace app
