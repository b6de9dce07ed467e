// Turns a top-level window into a layered window whose whole look is a PNG picture with per-pixel alpha.
#pragma once

#include <cstddef>

#include "win_gdiplus.h"

namespace intro {

class PngLayerWindow {
 public:
  // Once per process, before any window: starts GDI+ (never shut down) and parses the time frame dimension.
  static bool StartUp();

  // Makes `window` layered: its extended style becomes exactly WS_EX_LAYERED. False if it is not a window.
  bool Attach(HWND window);

  // Decodes the PNG bytes and makes them the window's whole picture. False if undecodable or detached.
  bool ShowPng(const void* bytes, std::size_t size);

  // An image that no longer needs the bytes it came from, or null.
  static win::GdipImage DecodePng(const void* bytes, std::size_t size);

  // Takes the image over: it becomes the window's background, and the one before it is released.
  bool SetBackImage(win::GdipImage image);

  // Composes the background stretched to the window's outer size and presents it.
  void Redraw();

  // A new width x height bitmap with `back` (if any) drawn stretched over it; null if GDI+ fails.
  static win::GdipImage Compose(Gdiplus::GpImage* back, int width, int height);

  // Makes the composite, at its own size, the layered window's picture.
  static void Present(HWND window, Gdiplus::GpBitmap* composite);

  // The image held by the window's background property, or null.
  static Gdiplus::GpImage* BackImage(HWND window);

  // True where the window shows nothing: the background's pixel under the screen point has alpha 0.
  static bool IsTransparentAt(HWND window, POINT screenPoint);

  // Frees the window's background image; for the window's last message, so nothing outlives it.
  static void ReleaseBackImage(HWND window);

  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace intro
