/*
 * Blends a colour over a clipped rectangle of a picture. A 256-entry table per channel holds each
 * blended value already shifted into place, so each pixel becomes three lookups ORed together.
 */
#include "tint.h"

#include <algorithm>

namespace skin {

void TintRect(PixelRows picture, int left, int top, int right, int bottom, std::uint32_t rgb, int opacity) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, picture.width);
  bottom = std::min(bottom, picture.height);
  opacity = std::clamp(opacity, 0, 255);
  if (left >= right || top >= bottom || opacity == 0) return;
  // Each channel's result for every old value, worked out once: a panel covers many thousand pixels.
  std::uint32_t table[3][256];
  for (int channel = 0; channel < 3; ++channel) {
    // Channel 0 is the low byte (blue). For example, colour 255 at opacity 128 over old 0 gives
    // (32640 + 127) / 255 = 128.
    const std::uint32_t colour = (rgb >> (8 * channel)) & 0xFF;
    for (std::uint32_t old = 0; old < 256; ++old)
      table[channel][old] = ((colour * opacity + old * (255 - opacity) + 127) / 255) << (8 * channel);
  }
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = picture.pixels + static_cast<std::size_t>(y) * picture.width;
    for (int x = left; x < right; ++x) {
      const std::uint32_t old = row[x];
      // The top byte always comes out zero.
      row[x] = table[0][old & 0xFF] | table[1][(old >> 8) & 0xFF] | table[2][(old >> 16) & 0xFF];
    }
  }
}

}  // namespace skin
