/*
 * Paints the skin's buttons: an antialiased rounded face for each state, a centred caption in the
 * largest of the font sizes that fits, and a progress bar. GDI+ paints each face twice, on black
 * and on white, and the two readings give a premultiplied-alpha bitmap. FaceCache keeps these
 * bitmaps by width, height and state, and alpha-blends them onto the target. Wide faces are not
 * repainted: a 33-column face is painted once and its middle column repeated. CaptionFonts chooses
 * one face name per process and remembers which size fitted each caption and width.
 */
#include "button_face.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gdiplus_session.h"
#include "playing_mark.h"
#include "skin.h"

namespace skin {

namespace {

// CaptionFonts makes one font from each entry by index, and Fit tries them largest first.
constexpr int kFontHeights[] = {12, 11, 10, 9};
constexpr int kCaptionMargin = 2;  // pixels kept free on each side of a caption
constexpr int kCornerRadius = 4;

// Any match is enough: returning 0 stops the enumeration at the first font found.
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
  // DEFAULT_CHARSET asks for the face in every character set, so it is found whatever scripts it
  // covers.
  EnumFontFamiliesExA(screen.Get(), &wanted, NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

void AddRoundRect(Gdiplus::GraphicsPath& path, Gdiplus::RectF box, float radius) {
  // d is the corner's diameter; the four 90-degree arcs run clockwise from the top-left, and
  // CloseFigure joins them with the straight edges.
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

// Checked in order, so a disabled button ignores press and hover, and a pressed one ignores hover.
FacePalette PaletteFor(const ButtonLook& look) {
  // Violet glass faces that stand out from the dark backdrop; the accent ring marks hover and press.
  if (look.disabled) return {RGB(84, 84, 100), RGB(62, 62, 76), RGB(100, 100, 118), RGB(150, 150, 165), 190};
  if (look.pressed) return {RGB(36, 28, 80), RGB(62, 50, 124), kAccentColour, RGB(255, 255, 255), 245};
  if (look.hot) return {RGB(112, 96, 196), RGB(66, 52, 134), kAccentColour, RGB(255, 255, 255), 245};
  return {RGB(88, 72, 160), RGB(50, 40, 108), RGB(130, 118, 200), RGB(238, 240, 255), 235};
}

int LookKey(const ButtonLook& look) {
  // One bit per state gives keys 0 to 15; the cache tells faces apart by this key together with
  // the size.
  return (look.hot ? 1 : 0) | (look.pressed ? 2 : 0) | (look.focused ? 4 : 0) | (look.disabled ? 8 : 0);
}

constexpr size_t kMaxFaces = 64;
// The columns kept at each end of a face, around its rounded corners (the corners, gloss and focus
// ring reach about six columns in, antialiasing included); the columns between are alike.
constexpr int kFaceEnd = 16;
// 33 columns: both 16-column ends plus the single middle column that WidenedFace repeats.
constexpr int kNarrowWidth = 2 * kFaceEnd + 1;

// The face of a button of the given size, at 0,0.
void PaintFace(Gdiplus::Graphics& graphics, float width, float height, const ButtonLook& look) {
  const FacePalette palette = PaletteFor(look);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // Inset by half a pixel so the 1-pixel border lies on pixel centres inside the bitmap.
  Gdiplus::RectF box(0.5f, 0.5f, width - 1.5f, height - 1.5f);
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
  // The focus ring is drawn two pixels inside the border, and only on enabled buttons.
  if (look.focused && !look.disabled) {
    Gdiplus::RectF ring(box.X + 2, box.Y + 2, box.Width - 4, box.Height - 4);
    Gdiplus::GraphicsPath ringPath;
    AddRoundRect(ringPath, ring, kCornerRadius - 1.0f);
    Gdiplus::Pen ringPen(Argb(150, kAccentColour), 1.0f);
    graphics.DrawPath(&ringPen, &ringPath);
  }
}

}  // namespace

Font MakeFont(int pixelHeight) {
  LOGFONTA font{};
  // A negative height asks for that character height in pixels rather than cell height.
  font.lfHeight = -pixelHeight;
  font.lfWeight = FW_NORMAL;
  // GB2312, so the font mapper still picks a face with Chinese glyphs when the chosen name is
  // empty.
  font.lfCharSet = GB2312_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynA(font.lfFaceName, CaptionFonts::FaceName(), LF_FACESIZE);
  return Font(CreateFontIndirectA(&font));
}

const char* CaptionFonts::FaceName() {
  // Asked once: each question enumerates the system's fonts.
  static const char* const chosen = [] {
    static const char* const kCandidates[] = {"Microsoft YaHei", "WenQuanYi Micro Hei", "SimSun"};
    for (const char* face : kCandidates) {
      if (FaceInstalled(face)) return face;
    }
    return "";  // the font mapper's choice for GB2312
  }();
  return chosen;
}

CaptionFonts::CaptionFonts() {
  for (size_t i = 0; i < fonts_.size(); ++i) fonts_[i] = MakeFont(kFontHeights[i]);
}

HFONT CaptionFonts::Fit(HDC dc, const char* text, int maxWidth) const {
  auto key = std::make_pair(std::string(text), maxWidth);
  const auto known = fitted_.find(key);
  // The cache stores an index into fonts_, not a handle.
  if (known != fitted_.end()) return fonts_[known->second].Get();
  const int length = static_cast<int>(key.first.size());
  // If even the last and smallest font is too wide, it is used anyway.
  size_t chosen = fonts_.size() - 1;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    Selection select(dc, fonts_[i].Get());
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    if (size.cx <= maxWidth) {
      chosen = i;
      break;
    }
  }
  // Clearing everything at 512 entries bounds the cache; dropped captions are measured again on
  // their next use.
  if (fitted_.size() >= 512) fitted_.clear();  // captions renamed over and over
  fitted_.emplace(std::move(key), chosen);
  return fonts_[chosen].Get();
}

// For example, a 60-pixel button leaves 56 pixels for its caption.
int CaptionRoom(int buttonWidth) { return buttonWidth - 2 * kCaptionMargin; }

void DrawCentredCaption(HDC dc, const RECT& rect, const char* text, COLORREF colour, const CaptionFonts& fonts) {
  RECT box = rect;
  Selection select(dc, fonts.Fit(dc, text, CaptionRoom(rect.right - rect.left)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void DrawButtonFace(HDC dc, const RECT& rect, const ButtonLook& look, const char* caption, const CaptionFonts& fonts,
                    FaceCache& faces) {
  faces.Draw(dc, rect, look);
  RECT textBox = rect;
  // A pressed caption moves one pixel right and down with the pressed face.
  if (look.pressed) OffsetRect(&textBox, 1, 1);
  DrawCentredCaption(dc, textBox, caption, PaletteFor(look).text, fonts);
}

void DrawPlayingMark(HDC dc, const RECT& rect, double fraction) {
  const MarkBar bar = MarkBarOf(rect.right - rect.left, rect.bottom - rect.top, fraction);
  const RECT filled{rect.left + bar.left, rect.top + bar.top, rect.left + bar.fillRight, rect.top + bar.bottom};
  const RECT rest{filled.right, filled.top, rect.left + bar.right, filled.bottom};
  // The unfilled part is drawn first, blended in the accent colour with weight 80, so it shows
  // even when nothing is filled.
  BlendColour(dc, rest, kAccentColour, 80);
  if (IsRectEmpty(&filled)) return;
  Brush accent(CreateSolidBrush(kAccentColour));
  FillRect(dc, &filled, accent.Get());
}

// The face is painted by GDI+ onto a black and onto a white surface like the ones buttons are
// painted on (so it is rasterised exactly as it would be in place); the difference between the two
// gives each pixel's opacity, the black one its premultiplied colour.
Bitmap PaintedFace(HDC compatible, int width, int height, const ButtonLook& look) {
  // An empty size gives an empty bitmap, which Keep refuses to store.
  if (width <= 0 || height <= 0) return Bitmap();
  const size_t count = static_cast<size_t>(width) * height;
  std::vector<RGBQUAD> onBlack(count), onWhite(count);
  const RECT all{0, 0, width, height};
  // Each pass paints on a fresh canvas filled with one stock brush, then reads it back top-down
  // into its vector.
  for (auto [pixels, brush] : {std::pair{&onBlack, BLACK_BRUSH}, std::pair{&onWhite, WHITE_BRUSH}}) {
    Canvas canvas(compatible, width, height);
    FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(brush)));
    {
      // The Graphics ends with this scope, so its drawing is flushed before GetDIBits reads the
      // canvas.
      Gdiplus::Graphics graphics(canvas.Dc());
      PaintFace(graphics, static_cast<float>(width), static_cast<float>(height), look);
    }
    BITMAPINFO read = TopDownInfo(width, height);
    if (!GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, height, pixels->data(), &read, DIB_RGB_COLORS)) return Bitmap();
  }
  void* bits = nullptr;
  Bitmap face = TopDownBitmap(width, height, &bits);
  if (!face || !bits) return Bitmap();
  auto* out = static_cast<RGBQUAD*>(bits);
  for (size_t i = 0; i < count; ++i) {
    const RGBQUAD& b = onBlack[i];
    const RGBQUAD& w = onWhite[i];
    // For a pixel of opacity a, white minus black is 255 - a in each channel. An opaque pixel
    // gives (0 + 1) / 3 = 0 and alpha 255, a clear one (765 + 1) / 3 = 255 and alpha 0, a half one
    // 127 and alpha 128.
    const int spread = (w.rgbRed - b.rgbRed + w.rgbGreen - b.rgbGreen + w.rgbBlue - b.rgbBlue + 1) / 3;
    const BYTE alpha = static_cast<BYTE>(std::clamp(255 - spread, 0, 255));
    // On black each channel already is colour times opacity; capping it at alpha keeps the
    // premultiplied form AC_SRC_ALPHA blending needs, even where rounding pushed a channel above
    // alpha.
    out[i] = RGBQUAD{std::min(b.rgbBlue, alpha), std::min(b.rgbGreen, alpha), std::min(b.rgbRed, alpha), alpha};
  }
  return face;
}

namespace {

// A narrow face (kNarrowWidth columns) made as wide as width by repeating its middle column.
Bitmap WidenedFace(HBITMAP narrow, int width, int height) {
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION only for a DIB section, whose pixels can then be read
  // directly.
  if (GetObject(narrow, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return Bitmap();
  const auto* from = static_cast<const RGBQUAD*>(section.dsBm.bmBits);
  void* bits = nullptr;
  Bitmap face = TopDownBitmap(width, height, &bits);
  if (!face || !bits) return Bitmap();
  GdiFlush();  // the narrow face's pixels are all there before they are read
  auto* to = static_cast<RGBQUAD*>(bits);
  for (int y = 0; y < height; ++y) {
    // 32-bit rows need no padding, so each row of the narrow face starts kNarrowWidth pixels after
    // the last.
    const RGBQUAD* source = from + static_cast<size_t>(y) * kNarrowWidth;
    RGBQUAD* row = to + static_cast<size_t>(y) * width;
    std::copy(source, source + kFaceEnd, row);
    // For width 100: columns 0-15 come from the narrow face, columns 16-83 repeat its column 16,
    // and columns 84-99 take its columns 17-32.
    std::fill(row + kFaceEnd, row + width - kFaceEnd, source[kFaceEnd]);
    std::copy(source + kFaceEnd + 1, source + kNarrowWidth, row + width - kFaceEnd);
  }
  return face;
}

}  // namespace

HBITMAP FaceCache::Find(int width, int height, int look) const {
  for (const Face& face : faces_) {
    if (face.width == width && face.height == height && face.look == look) return face.pixels.Get();
  }
  return nullptr;
}

HBITMAP FaceCache::Keep(int width, int height, int look, Bitmap pixels) {
  // A failed paint stores nothing and passes the null on.
  if (!pixels) return nullptr;
  faces_.push_back(Face{width, height, look, std::move(pixels)});
  return faces_.back().pixels.Get();
}

HBITMAP FaceCache::FaceFor(HDC compatible, int width, int height, const ButtonLook& look) {
  const int key = LookKey(look);
  if (HBITMAP known = Find(width, height, key)) return known;
  // A miss can store two faces, the narrow one and the widened one, hence the + 2.
  if (faces_.size() + 2 > kMaxFaces) faces_.clear();  // buttons resized over and over
  // Faces no wider than 33 columns are painted directly.
  if (width <= kNarrowWidth) return Keep(width, height, key, PaintedFace(compatible, width, height, look));
  HBITMAP narrow = Find(kNarrowWidth, height, key);
  // The narrow face is kept under its own size, so later widths at this height and look reuse it.
  if (!narrow) narrow = Keep(kNarrowWidth, height, key, PaintedFace(compatible, kNarrowWidth, height, look));
  if (!narrow) return nullptr;
  return Keep(width, height, key, WidenedFace(narrow, width, height));
}

void FaceCache::Draw(HDC dc, const RECT& rect, const ButtonLook& look) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  // The target DC also serves as the compatible DC when a new face has to be painted.
  HBITMAP face = FaceFor(dc, width, height, look);
  if (!face) return;
  MemoryDc source(dc);
  Selection select(source.Get(), face);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Source and destination sizes match, so the face is copied pixel for pixel and only its alpha
  // mixes it with what lies below.
  GdiAlphaBlend(dc, rect.left, rect.top, width, height, source.Get(), 0, 0, width, height, blend);
}

}  // namespace skin
