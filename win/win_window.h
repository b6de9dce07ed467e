// The window procedure of a class whose every window belongs to one C++ object.
#pragma once
#include <windows.h>

namespace win {

// The object comes in CreateWindowEx's last argument and is kept in GWLP_USERDATA from
// WM_NCCREATE to WM_NCDESTROY. The owner provides
//   void OnWindowCreating(HWND window);  // at WM_NCCREATE, before its first message
//   LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// and sees every message from WM_NCCREATE to WM_NCDESTROY, both included.
template <typename Owner>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    if (created) created->OnWindowCreating(window);
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!owner) return DefWindowProcA(window, message, wParam, lParam);
  const LRESULT result = owner->OnMessage(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return result;
}

}  // namespace win
