#include "frame.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "gdiplus_session.h"
#include "playing_mark.h"
#include "skin.h"
#include "tint.h"

namespace skin {

namespace {

constexpr int kCaptionButtonWidth = 32;
constexpr COLORREF kBaseColour = RGB(12, 14, 36);
constexpr COLORREF kLabelTextColour = RGB(232, 236, 255);
constexpr COLORREF kTitleColour = RGB(240, 242, 255);
constexpr COLORREF kDarkFrameColour = RGB(6, 6, 20);

bool IsClass(HWND window, const char* className) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return lstrcmpiA(name, className) == 0;
}

bool IsPlainPushButton(HWND window) {
  if (!IsClass(window, "Button")) return false;
  const LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

POINT PointFrom(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// A child's rectangle in the client coordinates of another window.
RECT RectIn(HWND child, HWND window) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string WindowText(HWND window) {
  // Most texts are short: one WM_GETTEXT into a buffer, and the length asked only for longer ones.
  char shortText[128];
  const int length = GetWindowTextA(window, shortText, sizeof shortText);
  if (length < static_cast<int>(sizeof shortText) - 1) return std::string(shortText, length);
  std::string text(GetWindowTextLengthA(window) + 1, '\0');
  text.resize(GetWindowTextA(window, &text[0], static_cast<int>(text.size())));
  return text;
}

void DrawCaptionGlyph(HDC dc, const RECT& rect, CaptionButton button) {
  Gdiplus::Graphics graphics(dc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  Gdiplus::Pen pen(Argb(255, kTitleColour), 1.3f);
  const float cx = (rect.left + rect.right) / 2.0f;
  const float cy = (rect.top + rect.bottom) / 2.0f;
  if (button == CaptionButton::Close) {
    graphics.DrawLine(&pen, cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f);
    graphics.DrawLine(&pen, cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f);
  } else {
    graphics.DrawLine(&pen, cx - 5.0f, cy + 0.5f, cx + 5.0f, cy + 0.5f);
  }
}

// A colour as a pixel of a 32-bit picture (0x00RRGGBB).
std::uint32_t PixelOf(COLORREF colour) {
  return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

}  // namespace

void BlendColour(HDC dc, const RECT& rect, COLORREF colour, BYTE opacity) {
  if (IsRectEmpty(&rect) || opacity == 0) return;
  void* bits = nullptr;
  Bitmap dot = TopDownBitmap(1, 1, &bits);
  if (!dot) return;
  *static_cast<std::uint32_t*>(bits) = PixelOf(colour);
  MemoryDc source(dc);
  Selection select(source.Get(), dot.Get());
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, 0};
  GdiAlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source.Get(), 0, 0, 1, 1,
                blend);
}

Frame::Frame(HWND window, int captionHeight, Bitmap picture, HICON icon, HICON smallIcon, bool accentEdge,
             const std::vector<HWND>& pushButtons)
    : window_(window),
      captionHeight_(std::max(captionHeight, kCaptionHeight)),
      accentEdge_(accentEdge),
      icon_(icon),
      smallIcon_(smallIcon),
      picture_(std::move(picture)) {
  if (picture_) {
    BITMAP info{};
    GetObject(picture_.Get(), sizeof info, &info);
    pictureSize_ = SIZE{info.bmWidth, info.bmHeight};
  }
  // The skin draws the whole frame, so the system's frame goes.
  const LONG style = GetWindowLongA(window_, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window_, GWL_EXSTYLE);
  const LONG bareStyle = style & ~(WS_CAPTION | WS_THICKFRAME);
  const LONG bareExStyle = exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE);
  if (bareStyle != style || bareExStyle != exStyle) {
    SetWindowLongA(window_, GWL_STYLE, bareStyle);
    SetWindowLongA(window_, GWL_EXSTYLE, bareExStyle);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A window whose class carries these very icons shows them already; setting them on the window
  // too only has the system convert them for the title bar and task bar a second time.
  const bool classHasIcons = reinterpret_cast<HICON>(GetClassLongPtrA(window_, GCLP_HICON)) == icon_ &&
                             reinterpret_cast<HICON>(GetClassLongPtrA(window_, GCLP_HICONSM)) == smallIcon_;
  if (icon_ && !classHasIcons) SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  if (smallIcon_ && !classHasIcons) SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  hook_ = std::make_unique<WindowHook>(window_, WindowProc, this);
  DressButtons(pushButtons);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

Frame::~Frame() {
  panels_.clear();  // their hooks put the children's procedures back
  labels_.clear();
  while (!buttons_.empty()) Undress(buttons_.back().window);
  hook_.reset();
  if (window_) {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

Frame* Frame::Of(HWND window) {
  if (!window) return nullptr;
  HWND top = GetAncestor(window, GA_ROOT);
  return top ? static_cast<Frame*>(WindowHook::Find(top, WindowProc).owner) : nullptr;
}

void Frame::AddPanel(HWND container, COLORREF colour, BYTE opacity) {
  Undress(container);
  panels_.push_back(Panel{container, colour, opacity, std::make_unique<WindowHook>(container, PanelProc, this)});
  backdropStale_ = true;
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Frame::AddTransparentLabel(HWND label) {
  Undress(label);
  labels_.push_back(Label{label, std::make_unique<WindowHook>(label, LabelProc, this)});
  InvalidateRect(label, nullptr, TRUE);
}

// Push buttons become owner-drawn; their text stays their caption and their clicks stay theirs.
// Hidden ones (the other pages' many buttons) are left for when they are about to show. Walking the
// children asks the system for each next sibling in turn, a round trip each under Wine, so a caller
// that made the buttons hands them in.
void Frame::DressButtons(const std::vector<HWND>& pushButtons) {
  std::vector<HWND> children;
  if (pushButtons.empty()) {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      children.push_back(child);
  }
  for (HWND child : pushButtons.empty() ? children : pushButtons) {
    if (GetParent(child) != window_ || !IsPlainPushButton(child)) continue;
    if (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) {
      DressButton(child);
    } else {
      hiddenButtons_.push_back(child);
    }
  }
}

void Frame::DressButton(HWND button) {
  const LONG style = GetWindowLongA(button, GWL_STYLE);
  SetWindowLongA(button, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
  buttons_.push_back(Button{button, std::make_unique<WindowHook>(button, ButtonProc, this), false});
}

void Frame::DressHiddenButtons() {
  std::vector<HWND> waiting;
  waiting.swap(hiddenButtons_);
  for (HWND button : waiting) {
    // Still ours and still plain (it may have gone, or been changed, while it waited).
    if (IsWindow(button) && GetParent(button) == window_ && !IsDressedButton(button) && IsPlainPushButton(button)) {
      DressButton(button);
      InvalidateRect(button, nullptr, FALSE);
    }
  }
}

// Erasing a child's entry drops its hook, which puts its procedure back.
void Frame::Undress(HWND child) {
  panels_.erase(
      std::remove_if(panels_.begin(), panels_.end(), [child](const Panel& panel) { return panel.container == child; }),
      panels_.end());
  labels_.erase(
      std::remove_if(labels_.begin(), labels_.end(), [child](const Label& label) { return label.window == child; }),
      labels_.end());
  const auto button = std::find_if(buttons_.begin(), buttons_.end(),
                                   [child](const Button& dressed) { return dressed.window == child; });
  if (child == markButton_) {
    markButton_ = nullptr;
    markFillRight_ = -1;
  }
  if (button != buttons_.end()) {
    buttons_.erase(button);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    SetWindowLongA(child, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_PUSHBUTTON);
  }
}

bool Frame::IsTransparentLabel(HWND window) const {
  return std::any_of(labels_.begin(), labels_.end(), [window](const Label& label) { return label.window == window; });
}

Frame::Button* Frame::FindButton(HWND window) {
  const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                  [window](const Button& button) { return button.window == window; });
  return found == buttons_.end() ? nullptr : &*found;
}

const Frame::Button* Frame::FindButton(HWND window) const { return const_cast<Frame*>(this)->FindButton(window); }

// The backdrop is built when something first paints with it, not on every change before that:
// the program adds its panels one by one while the window is still hidden.
void Frame::EnsureBackdrop() const {
  if (!backdropStale_) return;
  backdropStale_ = false;
  RECT client{};
  GetClientRect(window_, &client);
  WindowDc screen(window_);
  if (!backdropDc_) backdropDc_ = MemoryDc(screen.Get());
  backdropSelection_.reset();  // the old bitmap out of the DC before it goes
  // Pixels of our own, so the band and the panels are tinted in place (TintRect) rather than by
  // a stretched one-pixel blend per area, which took half of building the backdrop.
  const int width = std::max<LONG>(client.right, 1);
  const int height = std::max<LONG>(client.bottom, 1);
  void* bits = nullptr;
  backdrop_ = TopDownBitmap(width, height, &bits);
  backdropSelection_ = std::make_unique<Selection>(backdropDc_.Get(), backdrop_.Get());
  HDC dc = backdropDc_.Get();

  Brush base(CreateSolidBrush(kBaseColour));
  FillRect(dc, &client, base.Get());
  if (picture_) {
    MemoryDc source(dc);
    Selection select(source.Get(), picture_.Get());
    BitBlt(dc, (client.right - pictureSize_.cx) / 2, 0, pictureSize_.cx, pictureSize_.cy, source.Get(), 0, 0, SRCCOPY);
  }
  if (bits) {
    GdiFlush();  // what GDI drew above is in the pixels before they are touched
    const PixelRows pixels{static_cast<std::uint32_t*>(bits), width, height};
    TintRect(pixels, 0, 0, client.right, captionHeight_, 0x000000, 110);
    TintRect(pixels, 0, captionHeight_ - 1, client.right, captionHeight_, PixelOf(kAccentColour), 80);
    for (const Panel& panel : panels_) {
      const RECT area = RectIn(panel.container, window_);
      TintRect(pixels, area.left, area.top, area.right, area.bottom, PixelOf(panel.colour), panel.opacity);
    }
  }
  // Option 0 keeps a quiet dark edge; other values outline the window in the accent colour.
  Brush edge(CreateSolidBrush(accentEdge_ ? kAccentColour : kDarkFrameColour));
  FrameRect(dc, &client, edge.Get());

  backdropBrush_.Reset(CreatePatternBrush(backdrop_.Get()));
}

namespace {

// A button's bar area, repainted when the mark comes or goes; while it fills, only the pixels from
// the old end of the fill to the new one (often a single column).
void InvalidateMarkBar(HWND button, int fromX = -1, int toX = -1) {
  RECT client{};
  GetClientRect(button, &client);
  const MarkBar bar = MarkBarOf(client.right, client.bottom, 0);
  RECT area{bar.left, bar.top, bar.right, bar.bottom};
  if (fromX >= 0 && toX >= 0) {
    area.left = std::min(fromX, toX);
    area.right = std::max(fromX, toX);
  }
  InvalidateRect(button, &area, FALSE);
}

}  // namespace

void Frame::SetPlayingMark(HWND button, double fraction) {
  if (button && (!IsWindow(button) || GetParent(button) != window_)) button = nullptr;
  RECT client{};
  if (button) GetClientRect(button, &client);
  const int fillRight = button ? MarkBarOf(client.right, client.bottom, fraction).fillRight : -1;
  if (button == markButton_ && fillRight == markFillRight_) {
    markFraction_ = fraction;
    return;
  }
  const bool sameButton = button == markButton_;
  if (markButton_ && !sameButton && IsWindow(markButton_)) InvalidateMarkBar(markButton_);
  if (button && sameButton) {
    InvalidateMarkBar(button, markFillRight_, fillRight);
  } else if (button) {
    InvalidateMarkBar(button);
  }
  markButton_ = button;
  markFraction_ = fraction;
  markFillRight_ = fillRight;
}

void Frame::PaintBackdropUnder(HWND child, HDC dc) const {
  EnsureBackdrop();
  POINT origin{0, 0};
  MapWindowPoints(child, window_, &origin, 1);
  RECT client{};
  GetClientRect(child, &client);
  BitBlt(dc, 0, 0, client.right, client.bottom, backdropDc_.Get(), origin.x, origin.y, SRCCOPY);
}

std::vector<Frame::CaptionButtonPlace> Frame::CaptionButtons() const {
  std::vector<CaptionButtonPlace> places;
  RECT client{};
  GetClientRect(window_, &client);
  RECT rect{client.right - 1 - kCaptionButtonWidth, 0, client.right - 1, captionHeight_ - 1};
  if (!(GetClassLongA(window_, GCL_STYLE) & CS_NOCLOSE)) {
    places.push_back({CaptionButton::Close, rect});
    OffsetRect(&rect, -kCaptionButtonWidth, 0);
  }
  if (GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZEBOX) places.push_back({CaptionButton::Minimise, rect});
  return places;
}

CaptionButton Frame::ButtonAt(POINT point) const {
  for (const CaptionButtonPlace& place : CaptionButtons()) {
    if (PtInRect(&place.rect, point)) return place.button;
  }
  return CaptionButton::None;
}

void Frame::DrawCaption(HDC dc) const {
  const int iconTop = (captionHeight_ - 16) / 2;
  if (smallIcon_) DrawIconEx(dc, 6, iconTop, smallIcon_, 16, 16, 0, nullptr, DI_NORMAL);
  const std::vector<CaptionButtonPlace> buttons = CaptionButtons();
  const std::string title = WindowText(window_);
  if (!title.empty()) {
    RECT room{28, 0, buttons.empty() ? 0 : buttons.back().rect.left, captionHeight_};
    Selection select(dc, fonts_.Largest());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTitleColour);
    DrawTextA(dc, title.c_str(), -1, &room, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  for (const CaptionButtonPlace& place : buttons) {
    const bool pressed = pressedButton_ == place.button && hotButton_ == place.button;
    const bool hot = hotButton_ == place.button;
    if (place.button == CaptionButton::Close && (hot || pressed)) {
      BlendColour(dc, place.rect, pressed ? RGB(150, 18, 30) : RGB(220, 30, 45), 235);
    } else if (hot || pressed) {
      BlendColour(dc, place.rect, RGB(255, 255, 255), pressed ? 80 : 45);
    }
    DrawCaptionGlyph(dc, place.rect, place.button);
  }
}

void Frame::SetCaptionState(CaptionButton hot, CaptionButton pressed) {
  if (hot == hotButton_ && pressed == pressedButton_) return;
  hotButton_ = hot;
  pressedButton_ = pressed;
  InvalidateCaption();
}

void Frame::InvalidateCaption() {
  RECT client{};
  GetClientRect(window_, &client);
  const RECT caption{0, 0, client.right, captionHeight_};
  InvalidateRect(window_, &caption, FALSE);
}

void Frame::OnPaint() {
  EnsureBackdrop();
  PaintDc paint(window_);
  RECT client{};
  GetClientRect(window_, &client);
  // Below the caption bar the window shows the backdrop as it is; only the bar is composed.
  BitBlt(paint.Get(), 0, captionHeight_, client.right, client.bottom - captionHeight_, backdropDc_.Get(), 0,
         captionHeight_, SRCCOPY);
  Canvas canvas(paint.Get(), client.right, captionHeight_);
  BitBlt(canvas.Dc(), 0, 0, client.right, captionHeight_, backdropDc_.Get(), 0, 0, SRCCOPY);
  DrawCaption(canvas.Dc());
  canvas.CopyTo(paint.Get());
}

// The caption bar, less its buttons, drags the window.
bool Frame::OnCaptionBar(LPARAM screenPoint) const {
  POINT point = PointFrom(screenPoint);
  ScreenToClient(window_, &point);
  RECT client{};
  GetClientRect(window_, &client);
  return PtInRect(&client, point) && point.y < captionHeight_ && ButtonAt(point) == CaptionButton::None;
}

void Frame::OnMouseMove(POINT point) {
  const CaptionButton hot = ButtonAt(point);
  SetCaptionState(hot, pressedButton_);
  if (hot != CaptionButton::None && !trackingLeave_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
}

void Frame::OnMouseLeave() {
  trackingLeave_ = false;
  if (GetCapture() != window_) SetCaptionState(CaptionButton::None, pressedButton_);
}

bool Frame::OnLButtonDown(POINT point) {
  const CaptionButton button = ButtonAt(point);
  if (button == CaptionButton::None) return false;
  SetCapture(window_);
  SetCaptionState(button, button);
  return true;
}

// A caption button acts when the press and the release are both on it, like the system's.
bool Frame::OnLButtonUp(POINT point) {
  const CaptionButton pressed = pressedButton_;
  if (pressed == CaptionButton::None) return false;
  const CaptionButton released = ButtonAt(point);
  SetCaptionState(CaptionButton::None, CaptionButton::None);
  if (GetCapture() == window_) ReleaseCapture();
  if (released != pressed) return true;
  if (pressed == CaptionButton::Close) {
    SendMessageA(window_, WM_CLOSE, 0, 0);
  } else {
    SendMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
  return true;
}

void Frame::OnCaptureChanged(HWND newCapture) {
  if (newCapture != window_ && pressedButton_ != CaptionButton::None) {
    SetCaptionState(hotButton_, CaptionButton::None);
  }
}

bool Frame::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const Button* button = item.CtlType == ODT_BUTTON ? FindButton(item.hwndItem) : nullptr;
  if (!button) return false;
  const RECT& rect = item.rcItem;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // One scratch surface for every button, made again only when a bigger button comes.
  if (!buttonCanvas_ || buttonCanvas_->Width() < width || buttonCanvas_->Height() < height) {
    buttonCanvas_ = std::make_unique<Canvas>(item.hDC, std::max(width, buttonCanvas_ ? buttonCanvas_->Width() : 0),
                                             std::max(height, buttonCanvas_ ? buttonCanvas_->Height() : 0));
  }
  const Canvas& canvas = *buttonCanvas_;
  // Only what this paint shows is composed: a filling bar repaints a column or two of a button.
  RECT shown{};
  const int savedCanvas = SaveDC(canvas.Dc());
  if (GetClipBox(item.hDC, &shown) != ERROR) {
    IntersectClipRect(canvas.Dc(), shown.left - rect.left, shown.top - rect.top, shown.right - rect.left,
                      shown.bottom - rect.top);
  }
  PaintBackdropUnder(item.hwndItem, canvas.Dc());
  ButtonLook look;
  look.hot = button->hot;
  look.pressed = (item.itemState & ODS_SELECTED) != 0;
  look.focused = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
  look.disabled = (item.itemState & ODS_DISABLED) != 0;
  const RECT face{0, 0, width, height};
  DrawButtonFace(canvas.Dc(), face, look, WindowText(item.hwndItem).c_str(), fonts_, faces_);
  if (item.hwndItem == markButton_) DrawPlayingMark(canvas.Dc(), face, markFraction_);
  RestoreDC(canvas.Dc(), savedCanvas);
  BitBlt(item.hDC, rect.left, rect.top, width, height, canvas.Dc(), 0, 0, SRCCOPY);
  return true;
}

HBRUSH Frame::OnCtlColorStatic(HDC dc, HWND child) {
  if (IsTransparentLabel(child)) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kLabelTextColour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  if (!IsClass(child, TRACKBAR_CLASSA)) return nullptr;
  EnsureBackdrop();
  if (!backdropBrush_) return nullptr;
  // The slider fills its background with this brush; align the backdrop with the slider.
  POINT origin{0, 0};
  MapWindowPoints(child, window_, &origin, 1);
  SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
  return backdropBrush_.Get();
}

void Frame::OnSize() {
  backdropStale_ = true;
  InvalidateRect(window_, nullptr, FALSE);
}

void Frame::OnNcDestroy() {
  hook_.reset();
  window_ = nullptr;
}

// Panels draw nothing of their own: only the backdrop (which holds the panel's tint), leaving the
// siblings that lie over them alone whatever their z-order.
void Frame::OnPanelPaint(HWND panel, HDC target) {
  const int saved = SaveDC(target);
  // A panel that clips its siblings has those above it clipped already; only the ones below it
  // (and, without the style, all of them) are left to exclude.
  const bool clipsSiblings = (GetWindowLongA(panel, GWL_STYLE) & WS_CLIPSIBLINGS) != 0;
  HWND first = clipsSiblings ? GetWindow(panel, GW_HWNDNEXT) : GetWindow(GetParent(panel), GW_CHILD);
  RECT area{};
  GetClientRect(panel, &area);
  for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling == panel || !IsWindowVisible(sibling)) continue;
    const RECT rect = RectIn(sibling, panel);
    RECT overlap{};
    if (IntersectRect(&overlap, &rect, &area)) ExcludeClipRect(target, rect.left, rect.top, rect.right, rect.bottom);
  }
  PaintBackdropUnder(panel, target);
  RestoreDC(target, saved);
}

// The label paints itself (through the parent's null brush) onto a copy of the backdrop.
void Frame::OnLabelPaint(HWND label, HDC target, const WindowHook::Found& hook) {
  RECT client{};
  GetClientRect(label, &client);
  Canvas canvas(target, client.right, client.bottom);
  PaintBackdropUnder(label, canvas.Dc());
  WindowHook::CallPrevious(hook, label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  canvas.CopyTo(target);
}

void Frame::OnButtonMouseMove(HWND window) {
  Button* button = FindButton(window);
  if (!button || button->hot) return;
  button->hot = true;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
  TrackMouseEvent(&track);
  InvalidateRect(window, nullptr, FALSE);
}

void Frame::OnButtonMouseLeave(HWND window) {
  if (Button* button = FindButton(window)) button->hot = false;
  InvalidateRect(window, nullptr, FALSE);
}

// Each procedure finds its frame through its hook; once the frame has let go (another hook over
// ours kept it in the chain) messages only pass through. What the frame leaves goes to the
// procedure the window had before, and the hook's last trace goes with the window.
LRESULT CALLBACK Frame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowHook::Found hook = WindowHook::Find(window, WindowProc);
  if (Frame* frame = static_cast<Frame*>(hook.owner)) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: frame->OnPaint(); return 0;
      case WM_NCHITTEST:
        if (frame->OnCaptionBar(lParam)) return HTCAPTION;
        break;
      case WM_MOUSEMOVE: frame->OnMouseMove(PointFrom(lParam)); break;
      case WM_MOUSELEAVE: frame->OnMouseLeave(); break;
      case WM_LBUTTONDOWN:
        if (frame->OnLButtonDown(PointFrom(lParam))) return 0;
        break;
      case WM_LBUTTONUP:
        if (frame->OnLButtonUp(PointFrom(lParam))) return 0;
        break;
      case WM_CAPTURECHANGED: frame->OnCaptureChanged(reinterpret_cast<HWND>(lParam)); break;
      case WM_DRAWITEM:
        if (frame->OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        break;
      case WM_CTLCOLORBTN:
        // A button left plain while hidden is painting: it was shown some other way than by the
        // page strip. Dress the waiting ones; this one paints again, owner-drawn.
        if (std::find(frame->hiddenButtons_.begin(), frame->hiddenButtons_.end(), reinterpret_cast<HWND>(lParam)) !=
            frame->hiddenButtons_.end()) {
          frame->DressHiddenButtons();
        }
        break;
      case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = frame->OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
        break;
      case WM_SETTEXT: {
        const LRESULT result = WindowHook::CallPrevious(hook, window, message, wParam, lParam);
        frame->InvalidateCaption();
        return result;
      }
      case WM_SIZE: frame->OnSize(); break;
      case WM_NCDESTROY: frame->OnNcDestroy(); break;
    }
  }
  return WindowHook::PassOn(hook, WindowProc, window, message, wParam, lParam);
}

LRESULT CALLBACK Frame::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowHook::Found hook = WindowHook::Find(window, PanelProc);
  if (Frame* frame = static_cast<Frame*>(hook.owner)) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: {
        PaintDc paint(window);
        frame->OnPanelPaint(window, paint.Get());
        return 0;
      }
      case WM_PRINTCLIENT: frame->PaintBackdropUnder(window, reinterpret_cast<HDC>(wParam)); return 0;
      case WM_NCDESTROY: frame->Undress(window); break;
    }
  }
  return WindowHook::PassOn(hook, PanelProc, window, message, wParam, lParam);
}

LRESULT CALLBACK Frame::LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowHook::Found hook = WindowHook::Find(window, LabelProc);
  if (Frame* frame = static_cast<Frame*>(hook.owner)) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: {
        PaintDc paint(window);
        frame->OnLabelPaint(window, paint.Get(), hook);
        return 0;
      }
      case WM_SETTEXT:
      case WM_ENABLE:
      case WM_SETFONT: return WindowHook::CallPreviousThenRepaint(hook, window, message, wParam, lParam);
      case WM_NCDESTROY: frame->Undress(window); break;
    }
  }
  return WindowHook::PassOn(hook, LabelProc, window, message, wParam, lParam);
}

LRESULT CALLBACK Frame::ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowHook::Found hook = WindowHook::Find(window, ButtonProc);
  if (Frame* frame = static_cast<Frame*>(hook.owner)) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_MOUSEMOVE: frame->OnButtonMouseMove(window); break;
      case WM_MOUSELEAVE: frame->OnButtonMouseLeave(window); break;
      case WM_LBUTTONDBLCLK:
        // Owner-drawn buttons report a quick second click as a double click; a host tapping an
        // effect twice expects two clicks.
        return WindowHook::CallPrevious(hook, window, WM_LBUTTONDOWN, wParam, lParam);
      case WM_NCDESTROY: frame->Undress(window); break;
    }
  }
  return WindowHook::PassOn(hook, ButtonProc, window, message, wParam, lParam);
}

}  // namespace skin
