// Owners for GDI+ objects made through the flat interface.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "win_handles.h"

namespace win {

struct GdipImageTraits {
  using Value = Gdiplus::GpImage*;
  static Value None() { return nullptr; }
  static bool Valid(Value image) { return image != nullptr; }
  static void Free(Value image) { Gdiplus::DllExports::GdipDisposeImage(image); }
};
// An image or bitmap, disposed with GdipDisposeImage.
using GdipImage = Owner<GdipImageTraits>;

struct GdipGraphicsTraits {
  using Value = Gdiplus::GpGraphics*;
  static Value None() { return nullptr; }
  static bool Valid(Value graphics) { return graphics != nullptr; }
  static void Free(Value graphics) { Gdiplus::DllExports::GdipDeleteGraphics(graphics); }
};
// A drawing surface, deleted with GdipDeleteGraphics.
using GdipGraphics = Owner<GdipGraphicsTraits>;

}  // namespace win
