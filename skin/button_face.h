// Drawing of the skin's owner-drawn parts: push-button faces and caption texts that must fit.
#pragma once
#include <windows.h>

#include <array>

#include "gdi.h"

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
};

struct ButtonLook {
  bool hot = false;
  bool pressed = false;
  bool focused = false;
  bool disabled = false;
};

// The horizontal room a caption may use inside a button of the given width.
int CaptionRoom(int buttonWidth);

// Draws a push button's face and centred caption over what the DC already holds at rect.
void DrawButtonFace(HDC dc, const RECT& rect, const ButtonLook& look, const char* caption,
                    const CaptionFonts& fonts);

// Draws text centred in rect on one line, in the fitted font, transparent background.
void DrawCentredCaption(HDC dc, const RECT& rect, const char* text, COLORREF colour,
                        const CaptionFonts& fonts);

}  // namespace skin
