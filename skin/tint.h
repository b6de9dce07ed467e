// Laying a colour over part of a picture at a fixed opacity: the caption band and the translucent
// panels of the backdrop. Plain pixel arithmetic, without a window or a device context.
#pragma once
#include <cstdint>

namespace skin {

// A 32-bit picture, rows top-down with no gap between them, each pixel 0x00RRGGBB.
struct PixelRows {
  std::uint32_t* pixels;
  int width;
  int height;
};

// Blends rgb (0x00RRGGBB) at opacity 0-255 over the pixels [left, right) x [top, bottom), clipped
// to the picture: each channel becomes (colour * opacity + old * (255 - opacity) + 127) / 255, as
// the system's constant-opacity blend rounds it.
void TintRect(PixelRows picture, int left, int top, int right, int bottom, std::uint32_t rgb, int opacity);

}  // namespace skin
