// How many GDI objects this process holds, for leak checks.
#pragma once
#include <windows.h>

#include <algorithm>

namespace gdicount {

// GetGuiResources answers 0 on systems that keep no per-process count (Wine 8), and a GDI handle's
// low word is its place in the handle table, which GetObjectType accepts on its own there. So the
// live places are counted too and the larger figure is taken; stock objects are in both, so compare
// two figures, never one with an absolute number. The table has at most 65536 places.
inline DWORD ObjectsInUse() {
  DWORD live = 0;
  for (ULONG_PTR place = 1; place <= 0xFFFF; ++place) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(place)) != 0) ++live;
  }
  return std::max(live, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

}  // namespace gdicount
