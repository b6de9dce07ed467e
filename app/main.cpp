// sfxpanel: the sound-effects panel. Start-up, message loop and exit.
#include <windows.h>
#include <ole2.h>

#include <cstdlib>

#include "handlers.h"
#include "hotkeys.h"
#include "preload.h"
#include "main_window.h"
#include "process_objects.h"

namespace {

void ReleaseGlobalsAtExit() { app::ReleaseGlobals(); }

int RunMessageLoop(app::MainWindow& window) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (window.HandleEscape(message)) continue;
    window.OnMouseButtonMessage(message);
    hotkeys::RelayToTooltip(message);
    if (window.Handle() && IsDialogMessageA(window.Handle(), &message)) continue;  // Tab between controls
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // OLE first, and the program folder as the current directory so relative paths resolve there.
  OleInitialize(nullptr);
  SetCurrentDirectoryA(app::ExecutableFolder().c_str());
  audio::PrepareAudioInBackground(app::ExecutableFolder());

  app::BuildProcessObjects();
  std::atexit(ReleaseGlobalsAtExit);
  app::Process().windowSkin->StartUp(instance);

  app::MainWindow& window = app::TheMainWindow();
  if (!window.Create(instance, app::Process().windowSkin->Icon(), app::Process().windowSkin->SmallIcon())) return 1;
  app::MainWindowCreated();
  window.Show();
  return RunMessageLoop(window);
}
