// Drawing of the skin's owner-drawn parts: push-button faces and caption texts that must fit.
#pragma once
#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gdi.h"
#include "skin.h"  // MakeFont

namespace skin {

// Caption fonts in a Chinese-capable face, from 12 pixels down to 9, so that a caption of six
// Chinese characters still fits a 64-pixel button.
class CaptionFonts {
 public:
  CaptionFonts();
  // The largest font whose single line of text is at most maxWidth pixels wide (the smallest
  // when none fits).
  HFONT Fit(HDC dc, const char* text, int maxWidth) const;
  HFONT Largest() const { return fonts_[0].Get(); }
  static const char* FaceName();  // the face chosen on this system

 private:
  std::array<Font, 4> fonts_;
  // Measuring a caption takes a font selection and an extent per size tried; the answer depends
  // only on the text and the room, so it is kept.
  mutable std::map<std::pair<std::string, int>, size_t> fitted_;
};

struct ButtonLook {
  bool hot = false;
  bool pressed = false;
  bool focused = false;
  bool disabled = false;
};

// The horizontal room a caption may use inside a button of the given width.
int CaptionRoom(int buttonWidth);

// A button face without its caption, painted with GDI+ at the given size into a premultiplied
// 32-bit top-down DIB, for alpha-blending over what lies under the button.
Bitmap PaintedFace(HDC compatible, int width, int height, const ButtonLook& look);

// Button faces without their captions, painted once per height and look and alpha-blended over
// the backdrop after that: antialiased paths cost far more than a blend. A face's columns differ
// only near its rounded ends, so a wider face is a narrow one with its middle column repeated.
class FaceCache {
 public:
  // Blends the face of a button of rect's size and the given look over the DC at rect.
  void Draw(HDC dc, const RECT& rect, const ButtonLook& look);

 private:
  struct Face {
    int width;
    int height;
    int look;
    Bitmap pixels;
  };
  HBITMAP FaceFor(HDC compatible, int width, int height, const ButtonLook& look);
  HBITMAP Find(int width, int height, int look) const;
  HBITMAP Keep(int width, int height, int look, Bitmap pixels);

  std::vector<Face> faces_;
};

// Draws a push button's face and centred caption over what the DC already holds at rect.
void DrawButtonFace(HDC dc, const RECT& rect, const ButtonLook& look, const char* caption, const CaptionFonts& fonts,
                    FaceCache& faces);

// Draws the playing mark over a button face drawn at rect: the bar along its bottom edge, filled
// to fraction in the accent colour, the rest of it a faint trace of that colour.
void DrawPlayingMark(HDC dc, const RECT& rect, double fraction);

// Draws text centred in rect on one line, in the fitted font, transparent background.
void DrawCentredCaption(HDC dc, const RECT& rect, const char* text, COLORREF colour, const CaptionFonts& fonts);

}  // namespace skin
