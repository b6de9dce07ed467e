#include "handlers.h"

#include <windows.h>
#include <commctrl.h>

#include "audio_engine.h"
#include "integer_rule.h"
#include "layout.h"
#include "main_window.h"
#include "process_objects.h"
#include "settings.h"
#include "shortcut.h"

namespace app {

namespace {

// The clip opened last; owned by playback, read here once when the window closes.
audio::StreamHandle& CurrentStream() {
  static audio::StreamHandle stream = 0;
  return stream;
}

void SkinMainWindow(MainWindow& window) {
  skin::WindowSkin& windowSkin = *Process().windowSkin;
  skin::PageStrip& strip = *Process().pageStrip;
  size_t jpegBytes = 0;
  const void* jpeg = skin::BackgroundJpeg(&jpegBytes);
  windowSkin.SkinTopLevel(window.Handle(), 0, jpeg, jpegBytes, 3, 0);
  windowSkin.AddTranslucentPanel(window.FindControl(layout::kTabName), GetSysColor(COLOR_BTNFACE), 100);
  strip.Attach(window.FindControl("标签1"), 70, 3, GetSysColor(COLOR_BTNFACE), 0, 2, 2, 1);
  for (const char* title : layout::PageTitles()) strip.AddTab(title);
  strip.SetCallback(SelectEffectPage);
  windowSkin.MakeLabelTransparent(window.FindControl("标签4"));
  windowSkin.MakeLabelTransparent(window.FindControl("标签12"));
  windowSkin.AddTranslucentPanel(window.FindControl("分组框1"), GetSysColor(COLOR_BTNFACE), 30);
}

}  // namespace

void MainWindowCreated() {
  MainWindow& window = TheMainWindow();
  SkinMainWindow(window);

  const std::string exeFolder = ExecutableFolder();
  Process().programFolder = std::make_unique<std::string>(exeFolder + "\\");
  audio::SetLibraryFolders(ProgramFolder() + "plugins", exeFolder);

  const std::string settingsPath = settings::MusicPath(ProgramFolder());
  // The output list reads the stored output choice ([music] passage) when it is set up here.
  const int volume = settings::ParseInteger(settings::Read(settingsPath, settings::VolumeKey()));
  SendMessageA(window.FindControl("滑块条1"), TBM_SETPOS, TRUE, volume);

  CreateFirstRunShortcut(exeFolder, ExecutableName(), settingsPath);
}

void MainWindowCloseRequested() {
  audio::AudioEngine& engine = *Process().audioEngine;
  engine.FreeStream(CurrentStream());
  engine.Free();
}

void SelectEffectPage(int item) { TheMainWindow().ShowEffectPage(item - 1); }

}  // namespace app
