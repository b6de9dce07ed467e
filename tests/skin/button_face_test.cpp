// Button faces from the cache: a wide face is a narrow one with its middle column repeated, and it
// must come out exactly as the face painted at its own width would.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "button_face.h"
#include "gdiplus_session.h"

namespace {

using skin::ButtonLook;

// The pixels of a width x height surface of the screen's kind, filled with a backdrop colour,
// after draw has painted on it.
template <typename Draw>
std::vector<std::uint32_t> PixelsAfter(int width, int height, Draw draw) {
  HDC screen = GetDC(nullptr);
  skin::Canvas canvas(screen, width, height);
  ReleaseDC(nullptr, screen);
  const RECT all{0, 0, width, height};
  skin::Brush backdrop(CreateSolidBrush(RGB(40, 30, 90)));
  FillRect(canvas.Dc(), &all, backdrop.Get());
  draw(canvas.Dc());
  BITMAPINFO info = skin::TopDownInfo(width, height);
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

TEST(FaceCache, AWideFaceIsThePaintedFaceOfItsWidth) {
  skin::GdiplusSession gdiplus(skin::GdiplusEntryPoints::System());
  ASSERT_TRUE(gdiplus.Start());
  struct Look {
    const char* name;
    ButtonLook look;
  };
  const Look looks[] = {{"at rest", {}},
                        {"hot", {true, false, false, false}},
                        {"pressed", {true, true, false, false}},
                        {"focused", {false, false, true, false}},
                        {"disabled", {false, false, false, true}}};
  // The program's buttons are 32, 36 and 56 pixels high and 61 to 112 wide; 20 and 33 are painted
  // at their own width, the rest widened.
  const int heights[] = {32, 36, 56};
  const int widths[] = {20, 33, 34, 61, 64, 96, 112, 300};
  skin::FaceCache faces;
  for (const Look& look : looks) {
    for (int height : heights) {
      for (int width : widths) {
        const RECT rect{0, 0, width, height};
        const auto cached = PixelsAfter(width, height, [&](HDC dc) { faces.Draw(dc, rect, look.look); });
        const auto painted = PixelsAfter(width, height, [&](HDC dc) {
          skin::Bitmap face = skin::PaintedFace(dc, width, height, look.look);
          ASSERT_TRUE(face);
          skin::MemoryDc source(dc);
          skin::Selection select(source.Get(), face.Get());
          const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
          GdiAlphaBlend(dc, 0, 0, width, height, source.Get(), 0, 0, width, height, blend);
        });
        const auto bare = PixelsAfter(width, height, [](HDC) {});
        ASSERT_NE(bare[0], 0u) << "the backdrop colour is read back";
        ASSERT_NE(cached, bare) << look.name << " " << width << "x" << height << ": a face is drawn";
        int differing = 0;
        for (size_t i = 0; i < cached.size(); ++i) differing += cached[i] != painted[i];
        EXPECT_EQ(differing, 0) << look.name << " " << width << "x" << height;
        // Drawn a second time from the cache, the same again.
        EXPECT_EQ(PixelsAfter(width, height, [&](HDC dc) { faces.Draw(dc, rect, look.look); }), cached)
            << look.name << " " << width << "x" << height << " from the cache";
      }
    }
  }
}

}  // namespace
