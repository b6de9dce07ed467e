// Tinting part of the backdrop in place: the rounding, the clipping, and the same look as the
// system's constant-opacity blend that it replaced.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gdi.h"
#include "tint.h"

namespace {

using skin::PixelRows;
using skin::TintRect;

TEST(Tint, EachChannelIsBlendedAndRounded) {
  struct Case {
    std::uint32_t old, colour;
    int opacity;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0xFFFFFF, 0x000000, 110, 0x919191},  // the caption band over white: 255 * 145 / 255
      {0x000000, 0x000000, 110, 0x000000}, {0x123456, 0xFFFFFF, 255, 0xFFFFFF},  // fully opaque: the colour
      {0x123456, 0xFFFFFF, 0, 0x123456},                                         // fully clear: unchanged
      {0x640000, 0xC80000, 128, 0x960000},  // red (200 * 128 + 100 * 127 + 127) / 255 = 150
      {0x00FF00, 0x0000FF, 1, 0x00FE01},    // each channel on its own
      {0x010203, 0xF0F0F0, 80, 0x4C4D4D},   // (240 * 80 + 1 * 175 + 127) / 255 = 76, 77, 77
      {0xABCDEF, 0xABCDEF, 37, 0xABCDEF},   // a colour over itself stays
  };
  for (const Case& c : cases) {
    std::uint32_t pixel = c.old;
    TintRect(PixelRows{&pixel, 1, 1}, 0, 0, 1, 1, c.colour, c.opacity);
    EXPECT_EQ(pixel, c.expected) << std::hex << c.colour << " at " << std::dec << c.opacity << " over " << std::hex
                                 << c.old;
  }
}

TEST(Tint, OnlyTheRectangleWithinThePictureChanges) {
  struct Case {
    const char* name;
    int left, top, right, bottom;
    int changedLeft, changedTop, changedRight, changedBottom;  // empty: nothing changes
  };
  const Case cases[] = {
      {"inside", 1, 1, 3, 2, 1, 1, 3, 2},
      {"over the top left corner", -5, -5, 2, 2, 0, 0, 2, 2},
      {"over the bottom right corner", 3, 2, 40, 40, 3, 2, 5, 4},
      {"the whole picture and more", -1, -1, 6, 5, 0, 0, 5, 4},
      {"empty", 2, 2, 2, 3, 0, 0, 0, 0},
      {"turned inside out", 3, 3, 1, 1, 0, 0, 0, 0},
      {"wholly outside", 5, 0, 9, 4, 0, 0, 0, 0},
  };
  constexpr int kWidth = 5, kHeight = 4;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0x808080);
    TintRect(PixelRows{pixels.data(), kWidth, kHeight}, c.left, c.top, c.right, c.bottom, 0xFFFFFF, 255);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= c.changedLeft && x < c.changedRight && y >= c.changedTop && y < c.changedBottom;
        EXPECT_EQ(pixels[y * kWidth + x], inside ? 0xFFFFFFu : 0x808080u) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// The backdrop once had its areas blended by GDI (a one-pixel source stretched over the area at a
// constant opacity). Every old value of every channel, for the backdrop's colours and opacities:
// the tint must look the same. Systems may round the last bit differently, so one step is allowed;
// the exact rounding is pinned above.
TEST(Tint, LooksAsTheSystemsBlendDid) {
  struct Case {
    COLORREF colour;
    BYTE opacity;
  };
  const Case cases[] = {{RGB(0, 0, 0), 110},      {RGB(90, 200, 255), 80}, {RGB(240, 240, 240), 100},
                        {RGB(240, 240, 240), 30}, {RGB(17, 99, 201), 255}, {RGB(255, 255, 255), 1}};
  constexpr int kWidth = 256;
  const BITMAPINFO info = skin::TopDownInfo(kWidth, 1);
  for (const Case& c : cases) {
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(target && bits);
    auto* systemPixels = static_cast<std::uint32_t*>(bits);
    std::vector<std::uint32_t> ours(kWidth);
    for (int x = 0; x < kWidth; ++x) ours[x] = systemPixels[x] = (x << 16) | ((255 - x) << 8) | ((x * 7) & 0xFF);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, target);
    const BITMAPINFO dotInfo = skin::TopDownInfo(1, 1);
    void* dotBits = nullptr;
    HBITMAP dot = CreateDIBSection(dc, &dotInfo, DIB_RGB_COLORS, &dotBits, nullptr, 0);
    ASSERT_TRUE(dot && dotBits);
    *static_cast<std::uint32_t*>(dotBits) =
        (GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previousDot = SelectObject(source, dot);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.opacity, 0};
    ASSERT_TRUE(GdiAlphaBlend(dc, 0, 0, kWidth, 1, source, 0, 0, 1, 1, blend));
    GdiFlush();
    SelectObject(source, previousDot);
    DeleteDC(source);
    DeleteObject(dot);

    TintRect(PixelRows{ours.data(), kWidth, 1}, 0, 0, kWidth, 1,
             (GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour), c.opacity);
    for (int x = 0; x < kWidth; ++x) {
      for (int shift : {0, 8, 16}) {
        const int system = (systemPixels[x] >> shift) & 0xFF;
        const int tinted = (ours[x] >> shift) & 0xFF;
        EXPECT_LE(std::abs(system - tinted), 1) << "colour " << std::hex << c.colour << std::dec << " opacity "
                                                << int(c.opacity) << " pixel " << x << " channel at bit " << shift;
      }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(target);
  }
}

}  // namespace
