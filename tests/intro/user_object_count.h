// How many USER objects this process holds, for leak checks.
#pragma once
#include <windows.h>

#include <algorithm>

namespace usercount {

namespace detail {

inline BOOL CALLBACK CountProperty(HWND, LPSTR, HANDLE, ULONG_PTR counted) {
  ++*reinterpret_cast<DWORD*>(counted);
  return TRUE;
}

// The window and each property it holds (the renderer keeps its image in one).
inline void CountWindow(HWND window, DWORD* counted) {
  ++*counted;
  EnumPropsExA(window, CountProperty, reinterpret_cast<LPARAM>(counted));
}

inline BOOL CALLBACK CountChild(HWND child, LPARAM counted) {
  CountWindow(child, reinterpret_cast<DWORD*>(counted));
  return TRUE;
}

// A window of this process, with all of its descendants (EnumChildWindows walks the whole tree).
inline void CountTree(HWND window, DWORD* counted) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return;
  CountWindow(window, counted);
  EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(counted));
}

inline BOOL CALLBACK CountTopLevel(HWND window, LPARAM counted) {
  CountTree(window, reinterpret_cast<DWORD*>(counted));
  return TRUE;
}

}  // namespace detail

// The windows of this process (top-level, message-only and their children) and the properties
// they hold. GetGuiResources answers 0 on systems that keep no per-process count (Wine 8), so
// the larger of the two figures is taken. Wine keeps windows of its own in the process, so
// compare two figures, never one with an absolute number.
inline DWORD ObjectsInUse() {
  DWORD counted = 0;
  EnumWindows(detail::CountTopLevel, reinterpret_cast<LPARAM>(&counted));
  // Message-only windows are not top-level windows as EnumWindows sees them.
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) {
    detail::CountTree(w, &counted);
  }
  return std::max(counted, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}

}  // namespace usercount
