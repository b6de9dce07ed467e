/*
 * Draws a row of page tabs over an existing label by hooking its window procedure. The hook's
 * owner pointer leads back to State, which holds painting, hit-testing, hover tracking and
 * selection. Tabs are numbered from 1, and 0 means none. Attach replaces any earlier attachment.
 * Choosing a tab redraws the strip, asks the frame to dress its hidden buttons, then calls the
 * callback. Each paint is built on an off-screen canvas over the frame's backdrop, then copied
 * once.
 */
#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "button_face.h"
#include "frame.h"
#include "gdiplus_session.h"
#include "skin.h"
#include "window_hook.h"

namespace skin {

namespace {

// The tabs occupy the label's bottom 28 rows.
constexpr int kTabHeight = 28;
// Alpha of an unselected tab's fill; the selected tab is opaque.
constexpr BYTE kIdleAlpha = 90;
constexpr BYTE kHotAlpha = 150;
constexpr COLORREF kLightText = RGB(236, 238, 255);
constexpr COLORREF kDarkText = RGB(28, 24, 60);

bool IsLight(COLORREF colour) {
  // A weighted channel sum scaled by 1000. White gives 255 * 1000 = 255000 > 140000, so it is
  // light; pure blue gives 255 * 114 = 29070, so it is dark.
  return GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114 > 140 * 1000;
}

// A tab: rounded upper corners, square lower edge.
void AddTabShape(Gdiplus::GraphicsPath& path, const RECT& rect, int radius) {
  const float left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
  const float right = static_cast<float>(rect.right), bottom = static_cast<float>(rect.bottom);
  // A radius of zero or less gives a plain rectangle.
  if (radius <= 0) {
    path.AddRectangle(Gdiplus::RectF(left, top, right - left, bottom - top));
    return;
  }
  const float d = 2.0f * radius;
  // The path climbs the left side, arcs over both upper corners, and descends the right side.
  // CloseFigure then draws the square bottom edge.
  path.AddLine(left, bottom, left, top + radius);
  path.AddArc(left, top, d, d, 180, 90);
  path.AddArc(right - d, top, d, d, 270, 90);
  path.AddLine(right, top + radius, right, bottom);
  path.CloseFigure();
}

}  // namespace

// The strip paints the whole label; the label keeps its window and text, and only its paint and
// mouse handling change.
struct PageStrip::State {
  HWND label = nullptr;
  int tabWidth = 60;
  int gap = 3;
  COLORREF colour = kAccentColour;
  BYTE highlight = kHighlightOpacity;
  int cornerRadius = 1;
  int accentBar = 3;
  bool baseLine = true;
  std::vector<std::string> titles;
  int selected = 0;
  int hot = 0;
  bool trackingLeave = false;
  Callback callback = nullptr;
  std::unique_ptr<CaptionFonts> fonts;
  std::unique_ptr<WindowHook> hook;

  static LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
  void OnPaint(HDC target);
  void OnLButtonDown(POINT point);
  void OnMouseMove(POINT point);
  void OnMouseLeave();
  void OnNcDestroy();
  void Detach();
  RECT TabRect(int index) const;
  int ItemAt(POINT point) const;
  void Choose(int item);
  void Redraw() const {
    if (label) InvalidateRect(label, nullptr, FALSE);
  }
};

RECT PageStrip::State::TabRect(int index) const {
  RECT client{};
  GetClientRect(label, &client);
  // Tab i starts at i * (tabWidth + gap). With width 60 and gap 3, index 2 spans 126..186.
  const int left = index * (tabWidth + gap);
  // When the label is shorter than a tab, the top is clamped to 0.
  return RECT{left, std::max<LONG>(0, client.bottom - kTabHeight), left + tabWidth, client.bottom};
}

// Returns the 1-based tab under the point, or 0 when no tab is there.
int PageStrip::State::ItemAt(POINT point) const {
  for (size_t i = 0; i < titles.size(); ++i) {
    const RECT rect = TabRect(static_cast<int>(i));
    if (PtInRect(&rect, point)) return static_cast<int>(i) + 1;
  }
  return 0;
}

void PageStrip::State::Choose(int item) {
  // Out-of-range numbers are ignored, including the 0 that a miss gives. Re-choosing the current
  // tab still redraws and calls the callback.
  if (item < 1 || item > static_cast<int>(titles.size())) return;
  selected = item;
  Redraw();
  // The buttons of the page about to show were left plain while hidden.
  if (Frame* frame = Frame::Of(label)) frame->DressHiddenButtons();
  // The callback comes last, after the strip and the buttons are ready.
  if (callback) callback(item);
}

void PageStrip::State::OnPaint(HDC target) {
  RECT client{};
  GetClientRect(label, &client);
  Canvas canvas(target, client.right, client.bottom);
  HDC dc = canvas.Dc();
  // Without a frame, the strip falls back to the button-face colour.
  if (const Frame* frame = Frame::Of(label)) {
    frame->PaintBackdropUnder(label, dc);
  } else {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    for (size_t i = 0; i < titles.size(); ++i) {
      const int item = static_cast<int>(i) + 1;
      const RECT rect = TabRect(static_cast<int>(i));
      Gdiplus::GraphicsPath shape;
      AddTabShape(shape, rect, cornerRadius);
      const BYTE alpha = item == selected ? 255 : item == hot ? kHotAlpha : kIdleAlpha;
      Gdiplus::SolidBrush fill(Argb(alpha, colour));
      graphics.FillPath(&fill, &shape);
      // Only the selected tab gets the gloss and the accent bar.
      if (item != selected) continue;
      if (highlight > 0) {
        const float top = static_cast<float>(rect.top);
        const float middle = (rect.top + rect.bottom) / 2.0f;
        // Fades from the highlight opacity at the top to clear at the tab's middle.
        Gdiplus::LinearGradientBrush gloss(Gdiplus::PointF(0, top - 1), Gdiplus::PointF(0, middle),
                                           Gdiplus::Color(highlight, 255, 255, 255), Gdiplus::Color(0, 255, 255, 255));
        graphics.FillRectangle(&gloss, Gdiplus::RectF(static_cast<float>(rect.left), top,
                                                      static_cast<float>(rect.right - rect.left), middle - top));
      }
      if (accentBar > 0) {
        Gdiplus::SolidBrush bar(Argb(255, kAccentColour));
        // Inset by 1 + radius at each end so the bar clears the rounded corners. A 60-wide tab
        // with radius 1 gets a bar 56 wide.
        graphics.FillRectangle(
            &bar, Gdiplus::RectF(rect.left + 1.0f + cornerRadius, static_cast<float>(rect.top),
                                 rect.right - rect.left - 2.0f - 2 * cornerRadius, static_cast<float>(accentBar)));
      }
    }
  }
  if (baseLine) {
    const RECT line{0, client.bottom - 1, client.right, client.bottom};
    BlendColour(dc, line, colour, 255);
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    const int item = static_cast<int>(i) + 1;
    RECT rect = TabRect(static_cast<int>(i));
    // The selected title drops half the accent bar's height so it clears the bar.
    rect.top += item == selected ? accentBar / 2 : 0;
    // Dark text appears only on a selected tab of a light colour. The other tabs are translucent
    // over the backdrop and keep light text.
    const COLORREF text = item == selected && IsLight(colour) ? kDarkText : kLightText;
    DrawCentredCaption(dc, rect, titles[i].c_str(), text, *fonts);
  }
  canvas.CopyTo(target);
}

void PageStrip::State::OnLButtonDown(POINT point) { Choose(ItemAt(point)); }

void PageStrip::State::OnMouseMove(POINT point) {
  const int item = ItemAt(point);
  if (item != hot) {
    hot = item;
    Redraw();
  }
  // Leave tracking must be asked for again after each WM_MOUSELEAVE, which clears the flag.
  if (!trackingLeave) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, label, 0};
    trackingLeave = TrackMouseEvent(&track) != FALSE;
  }
}

void PageStrip::State::OnMouseLeave() {
  trackingLeave = false;
  if (hot != 0) {
    hot = 0;
    Redraw();
  }
}

// The window is going away. Clearing label makes later Redraw and Detach calls do nothing.
void PageStrip::State::OnNcDestroy() {
  hook.reset();
  label = nullptr;
}

void PageStrip::State::Detach() {
  if (!label) return;
  hook.reset();
  // Repaints with erasing so the label's own painting replaces the tabs.
  InvalidateRect(label, nullptr, TRUE);
  label = nullptr;
}

// The strip is found through its hook; once it has let go, messages only pass through.
LRESULT CALLBACK PageStrip::State::LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The owner is null once the strip has let go, and then every message passes through.
  const WindowHook::Found hook = WindowHook::Find(window, LabelProc);
  if (State* state = static_cast<State*>(hook.owner)) {
    switch (message) {
      case WM_NCHITTEST: return HTCLIENT;  // a plain label lets clicks fall through to what lies beneath it
      // The background is not erased, since OnPaint covers the whole client area.
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: {
        PaintDc paint(window);
        state->OnPaint(paint.Get());
        return 0;
      }
      case WM_PRINTCLIENT: state->OnPaint(reinterpret_cast<HDC>(wParam)); return 0;
      case WM_LBUTTONDOWN:
      // A double click selects like a single click, so quick clicks are not lost.
      case WM_LBUTTONDBLCLK: state->OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_MOUSEMOVE: state->OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_MOUSELEAVE: state->OnMouseLeave(); return 0;
      case WM_SETTEXT:
      case WM_ENABLE:
      // The label handles these itself first. It is then repainted, because the strip draws over
      // it.
      case WM_SETFONT: return WindowHook::CallPreviousThenRepaint(hook, window, message, wParam, lParam);
      // Break rather than return, so the previous procedure still sees the message.
      case WM_NCDESTROY: state->OnNcDestroy(); break;
    }
  }
  return WindowHook::PassOn(hook, LabelProc, window, message, wParam, lParam);
}

PageStrip::PageStrip() : state_(std::make_unique<State>()) {}

// Unhooks so the label no longer leads to a State being freed.
PageStrip::~PageStrip() { state_->Detach(); }

bool PageStrip::Attach(HWND label, const StripOptions& options) {
  // A bad label or bad sizes are rejected, and the current attachment is left as it was.
  if (!IsWindow(label) || options.tabWidth <= 0 || options.gap < 0) return false;
  // Reattaching drops the earlier hook first.
  state_->Detach();
  state_->label = label;
  state_->tabWidth = options.tabWidth;
  state_->gap = options.gap;
  state_->colour = options.colour;
  state_->highlight = options.highlightOpacity;
  state_->cornerRadius = std::max(options.cornerRadius, 0);
  state_->accentBar = std::max(options.accentBarHeight, 0);
  state_->baseLine = options.baseLine;
  // The fonts are made once and kept across reattachments.
  if (!state_->fonts) state_->fonts = std::make_unique<CaptionFonts>();
  // The State sits behind a unique_ptr, so the owner pointer stays valid for the strip's life.
  state_->hook = std::make_unique<WindowHook>(label, State::LabelProc, state_.get());
  state_->Redraw();
  return true;
}

void PageStrip::AddTab(const char* title) {
  // A null title becomes an empty tab.
  state_->titles.emplace_back(title ? title : "");
  // The first tab is selected without calling the callback.
  if (state_->selected == 0) state_->selected = 1;
  state_->Redraw();
}

void PageStrip::SetCallback(Callback callback) { state_->callback = callback; }

int PageStrip::SelectedItem() const { return state_->selected; }

int PageStrip::ItemCount() const { return static_cast<int>(state_->titles.size()); }

// Going through Choose also dresses hidden buttons and calls the callback.
void PageStrip::Select(int item) { state_->Choose(item); }

}  // namespace skin
