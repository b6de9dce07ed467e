// introplayer: shows the 2.3-second intro animation in a per-pixel transparent window, then ends.
// It takes no command line and reads no environment.
#include <cstdlib>

#include "intro_window.h"

namespace {

// The program's one renderer: made before any window, destroyed by the exit routine.
intro::PngLayerWindow* theRenderer = nullptr;

void DestroyRenderer() {
  delete theRenderer;
  theRenderer = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  theRenderer = new intro::PngLayerWindow;
  std::atexit(DestroyRenderer);
  intro::PngLayerWindow::StartUp();
  intro::IntroPlayer player(instance, *theRenderer, intro::EmbeddedFrame);
  if (!player.Create()) return 1;
  int code = intro::RunMessageLoop();
  // The intro is over: end now. The windows go with the process; destroying them one by one first
  // only delays the end (Wine without a window manager waits up to 2 s per mapped window).
  std::exit(code);
}
