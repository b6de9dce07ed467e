// Our skin layer: the borderless look of the main window. It dresses windows and controls that
// the program has already created with their standard classes; it never changes what they are,
// only how they look (so automation still sees real buttons, labels, a combo box and a slider).
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "gdi.h"
#include "playing_mark.h"

namespace skin {

// The look defaults of the skin layer.
constexpr COLORREF kAccentColour = 0x00DDCA22;
constexpr BYTE kHighlightOpacity = 160;
constexpr int kCaptionHeight = 25;

struct GdiplusEntryPoints;  // gdiplus_session.h

// A GB2312 font of this pixel height in the Chinese face chosen on this system.
Font MakeFont(int pixelHeight);

// How SkinTopLevel dresses a window.
struct FrameOptions {
  const void* jpeg = nullptr;  // the background picture in memory; none: a plain dark backdrop
  size_t jpegBytes = 0;
  int captionHeight = kCaptionHeight;  // at least kCaptionHeight
  bool accentEdge = false;             // outline the window in the accent colour instead of a dark edge
  // The window's push buttons, when the caller has them at hand: the skin draws these and looks for
  // no others. Left empty, the skin finds the plain push buttons among the window's children.
  std::vector<HWND> pushButtons;
};

// How a PageStrip draws its tabs.
struct StripOptions {
  int tabWidth = 60;  // pixels, more than 0
  int gap = 3;        // pixels between tabs, at least 0
  COLORREF colour = kAccentColour;
  BYTE highlightOpacity = kHighlightOpacity;  // of the white highlight over a tab under the mouse
  int cornerRadius = 1;
  int accentBarHeight = 3;  // the bar on the selected tab; 0 for none
  bool baseLine = true;     // a line joining the strip to the page below
};

// Owns GDI+ (started by StartUp, shut down by the destructor), the application icon and every
// window the skin has dressed.
class WindowSkin {
 public:
  WindowSkin();
  // Tests hand in recorders of GDI+ start-up and shut-down.
  explicit WindowSkin(const GdiplusEntryPoints& gdiplus);
  ~WindowSkin();
  WindowSkin(const WindowSkin&) = delete;
  WindowSkin& operator=(const WindowSkin&) = delete;

  // The skin layer's own initialisation: starts GDI+ once and loads the application icon
  // (resource 129, else the icon group "DEFAULT_ICON"). Safe to call more than once.
  void StartUp(HINSTANCE instance);
  HICON Icon() const;
  // The icon at the system's small-icon size (the big one when there is no other).
  HICON SmallIcon() const;

  // Dresses a top-level window: a caption bar drawn by the skin with the caption buttons the
  // window's styles allow (minimise, close), dragging by the caption bar, the background picture,
  // owner-drawn push buttons, skinned children.
  bool SkinTopLevel(HWND window, const FrameOptions& options);
  // Paints a translucent panel of the colour over the container's rectangle (opacity 0..255).
  bool AddTranslucentPanel(HWND container, COLORREF colour, BYTE opacity);
  // Draws a label's text straight onto the skin background.
  bool MakeLabelTransparent(HWND label);
  // The playing mark on a dressed push button, filled to fraction (0..1); the button that held it
  // before loses it. nullptr: no button holds it. Only the bars are repainted, and only when
  // their look changes.
  void ShowPlayingMark(HWND button, double fraction);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A strip of page tabs drawn on a label; clicking a tab selects it and calls the callback with
// its 1-based number.
class PageStrip {
 public:
  using Callback = void (*)(int item);
  PageStrip();
  ~PageStrip();
  PageStrip(const PageStrip&) = delete;
  PageStrip& operator=(const PageStrip&) = delete;

  bool Attach(HWND label, const StripOptions& options);
  // Adds a tab; the first tab added is the selected one.
  void AddTab(const char* title);
  void SetCallback(Callback callback);
  int SelectedItem() const;  // 1-based, 0 when there are no tabs
  int ItemCount() const;
  // Selects an item as if it had been clicked (calls the callback).
  void Select(int item);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Scratch state the skin layer uses only while it initialises itself.
class SkinScratch {
 public:
  SkinScratch() = default;
  SkinScratch(const SkinScratch&) = delete;
  SkinScratch& operator=(const SkinScratch&) = delete;
};

// The embedded background picture (a JPEG of 470 x 610), linked in by the skin library.
const void* BackgroundJpeg(size_t* bytes);

}  // namespace skin
