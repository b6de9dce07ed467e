#include "button_face.h"

#include <cstring>

#include "gdiplus_session.h"

namespace skin {

namespace {

constexpr int kFontHeights[] = {12, 11, 10, 9};
constexpr int kCaptionMargin = 2;  // pixels kept free on each side of a caption
constexpr int kCornerRadius = 4;

int CALLBACK NoteFaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(const char* face) {
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  WindowDc screen(nullptr);
  EnumFontFamiliesExA(screen.Get(), &wanted, NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

Font MakeFont(int pixelHeight) {
  LOGFONTA font{};
  font.lfHeight = -pixelHeight;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = GB2312_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynA(font.lfFaceName, CaptionFonts::FaceName(), LF_FACESIZE);
  return Font(CreateFontIndirectA(&font));
}

Gdiplus::Color Argb(BYTE alpha, COLORREF colour) {
  return Gdiplus::Color(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void AddRoundRect(Gdiplus::GraphicsPath& path, Gdiplus::RectF box, float radius) {
  const float d = radius * 2;
  path.AddArc(box.X, box.Y, d, d, 180, 90);
  path.AddArc(box.X + box.Width - d, box.Y, d, d, 270, 90);
  path.AddArc(box.X + box.Width - d, box.Y + box.Height - d, d, d, 0, 90);
  path.AddArc(box.X, box.Y + box.Height - d, d, d, 90, 90);
  path.CloseFigure();
}

struct FacePalette {
  COLORREF top, bottom, border, text;
  BYTE alpha;
};

FacePalette PaletteFor(const ButtonLook& look) {
  // Violet glass faces that stand out from the dark backdrop; the accent ring marks hover and press.
  if (look.disabled) return {RGB(84, 84, 100), RGB(62, 62, 76), RGB(100, 100, 118), RGB(150, 150, 165), 190};
  if (look.pressed) return {RGB(36, 28, 80), RGB(62, 50, 124), RGB(0x22, 0xCA, 0xDD), RGB(255, 255, 255), 245};
  if (look.hot) return {RGB(112, 96, 196), RGB(66, 52, 134), RGB(0x22, 0xCA, 0xDD), RGB(255, 255, 255), 245};
  return {RGB(88, 72, 160), RGB(50, 40, 108), RGB(130, 118, 200), RGB(238, 240, 255), 235};
}

}  // namespace

const char* CaptionFonts::FaceName() {
  static const char* const kCandidates[] = {"Microsoft YaHei", "WenQuanYi Micro Hei", "SimSun"};
  for (const char* face : kCandidates) {
    if (FaceInstalled(face)) return face;
  }
  return "";  // the font mapper's choice for GB2312
}

CaptionFonts::CaptionFonts() {
  for (size_t i = 0; i < fonts_.size(); ++i) fonts_[i] = MakeFont(kFontHeights[i]);
}

HFONT CaptionFonts::Fit(HDC dc, const char* text, int maxWidth) const {
  const int length = static_cast<int>(std::strlen(text));
  for (const Font& font : fonts_) {
    Selection select(dc, font.Get());
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    if (size.cx <= maxWidth) return font.Get();
  }
  return fonts_.back().Get();
}

int CaptionRoom(int buttonWidth) { return buttonWidth - 2 * kCaptionMargin; }

void DrawCentredCaption(HDC dc, const RECT& rect, const char* text, COLORREF colour,
                        const CaptionFonts& fonts) {
  RECT box = rect;
  Selection select(dc, fonts.Fit(dc, text, CaptionRoom(rect.right - rect.left)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void DrawButtonFace(HDC dc, const RECT& rect, const ButtonLook& look, const char* caption,
                    const CaptionFonts& fonts) {
  const FacePalette palette = PaletteFor(look);
  const float width = static_cast<float>(rect.right - rect.left);
  const float height = static_cast<float>(rect.bottom - rect.top);
  {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::RectF box(rect.left + 0.5f, rect.top + 0.5f, width - 1.5f, height - 1.5f);
    Gdiplus::GraphicsPath path;
    AddRoundRect(path, box, kCornerRadius);
    Gdiplus::LinearGradientBrush fill(Gdiplus::PointF(0, box.Y), Gdiplus::PointF(0, box.Y + box.Height),
                                      Argb(palette.alpha, palette.top), Argb(palette.alpha, palette.bottom));
    graphics.FillPath(&fill, &path);
    if (!look.pressed && !look.disabled) {
      // A soft gloss on the upper half.
      Gdiplus::RectF gloss(box.X + 1, box.Y + 1, box.Width - 2, box.Height / 2 - 1);
      Gdiplus::GraphicsPath glossPath;
      AddRoundRect(glossPath, gloss, kCornerRadius - 1.0f);
      Gdiplus::SolidBrush glossBrush(Gdiplus::Color(look.hot ? 40 : 28, 255, 255, 255));
      graphics.FillPath(&glossBrush, &glossPath);
    }
    Gdiplus::Pen border(Argb(255, palette.border), 1.0f);
    graphics.DrawPath(&border, &path);
    if (look.focused && !look.disabled) {
      Gdiplus::RectF ring(box.X + 2, box.Y + 2, box.Width - 4, box.Height - 4);
      Gdiplus::GraphicsPath ringPath;
      AddRoundRect(ringPath, ring, kCornerRadius - 1.0f);
      Gdiplus::Pen ringPen(Gdiplus::Color(150, 0x22, 0xCA, 0xDD), 1.0f);
      graphics.DrawPath(&ringPen, &ringPath);
    }
  }
  RECT textBox = rect;
  if (look.pressed) OffsetRect(&textBox, 1, 1);
  DrawCentredCaption(dc, textBox, caption, palette.text, fonts);
}

}  // namespace skin
