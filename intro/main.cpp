// introplayer: shows the 2.3-second intro animation in a per-pixel transparent window, then ends.
// It takes no command line and reads no environment.
#include "intro_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  intro::PngLayerWindow renderer;  // lives until the program ends, before any window exists
  intro::PngLayerWindow::StartUp();
  intro::IntroPlayer player(instance, renderer, intro::EmbeddedFrame);
  if (!player.Create()) return 1;
  return intro::RunMessageLoop();
}
