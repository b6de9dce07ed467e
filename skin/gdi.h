// The skin's drawing helpers: the shared GDI owners, an off-screen surface and a colour blend.
#pragma once
#include <windows.h>

#include "win_gdi.h"

namespace skin {

// The shared owners, under the names the skin has always used.
using win::Bitmap;
using win::Brush;
using win::Font;
using win::GdiObject;
using win::MemoryDc;
using win::PaintDc;
using win::Selection;
using win::WindowDc;

// The description of 32-bit pixels in rows top-down with no gap between them (0x00RRGGBB each):
// for making such a bitmap, and for reading any bitmap's pixels that way with GetDIBits.
inline BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A DIB section of TopDownInfo's pixels; *bits gets them, for code that works on them directly.
inline Bitmap TopDownBitmap(int width, int height, void** bits) {
  const BITMAPINFO info = TopDownInfo(width, height);
  return Bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

// An off-screen 32-bit surface of a given size: a memory DC with its own bitmap selected.
class Canvas {
 public:
  Canvas(HDC compatible, int width, int height)
      : width_(width),
        height_(height),
        dc_(compatible),
        bitmap_(CreateCompatibleBitmap(compatible, width > 0 ? width : 1, height > 0 ? height : 1)),
        selection_(dc_.Get(), bitmap_.Get()) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Dc() const { return dc_.Get(); }
  HBITMAP Bitmap() const { return bitmap_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void CopyTo(HDC target, int x = 0, int y = 0) const {
    BitBlt(target, x, y, width_, height_, dc_.Get(), 0, 0, SRCCOPY);
  }

 private:
  // Declared in the order they are made; the bitmap is put out of the DC before either goes.
  int width_;
  int height_;
  win::MemoryDc dc_;
  skin::Bitmap bitmap_;
  win::Selection selection_;
};

// Blends a solid colour over a rectangle of a DC at the given opacity (0..255).
void BlendColour(HDC dc, const RECT& rect, COLORREF colour, BYTE opacity);

}  // namespace skin
