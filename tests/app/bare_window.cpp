// The yardstick for start-up time: a bare Win32 window of the panel's size with the same number
// of plain child controls at the same places, no skin and no settings.
#include <windows.h>

#include "layout.h"

namespace {

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = BareWindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "BareButtonsWindow";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "BareButtonsWindow", "", WS_POPUP | WS_MINIMIZEBOX, 0, 0, layout::kMainWidth,
                                layout::kMainHeight, nullptr, nullptr, instance, nullptr);
  for (const layout::Control& spec : layout::MainWindowControls()) {
    if (spec.kind == layout::Kind::Component) continue;
    const DWORD visible = spec.visible && spec.page <= 1 ? WS_VISIBLE : 0;
    CreateWindowExA(0, "Button", spec.text.c_str(), WS_CHILD | visible | BS_PUSHBUTTON, spec.rect.left, spec.rect.top,
                    spec.rect.width, spec.rect.height, window, nullptr, instance, nullptr);
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
