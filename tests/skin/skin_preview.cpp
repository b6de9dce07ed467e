// Shows the skinned test window until it is closed (Esc or the close button), for screenshots.
#include <windows.h>

#include "test_host.h"

namespace {

void ShowPage(int) {}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  skintest::TestHost host;
  host.Skin(ShowPage);
  host.Show();
  MSG message;
  while (IsWindow(host.main) && GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) DestroyWindow(host.main);
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (host.log.closeRequests > 0) DestroyWindow(host.main);
  }
  return 0;
}
