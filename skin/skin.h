// Our skin layer: the borderless look of the main window. It dresses windows and controls that
// the program has already created with their standard classes; it never changes what they are,
// only how they look (so automation still sees real buttons, labels, a combo box and a slider).
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>

namespace skin {

// The look defaults of the skin layer.
constexpr COLORREF kAccentColour = 0x00DDCA22;
constexpr BYTE kHighlightOpacity = 160;
constexpr int kCaptionHeight = 25;

struct GdiplusEntryPoints;  // gdiplus_session.h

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

  // Dresses a top-level window: caption bar of captionHeight (0 = minimum of 25) drawn by the skin
  // with the caption buttons the window's styles allow (minimise, close), dragging by the caption
  // bar, the background picture (a JPEG in memory), owner-drawn push buttons, skinned children.
  // style and option are the numeric options the program passes (3 and 0).
  bool SkinTopLevel(HWND window, int captionHeight, const void* jpeg, size_t jpegBytes, int style,
                    int option);
  // Paints a translucent panel of the colour over the container's rectangle (opacity 0..255).
  bool AddTranslucentPanel(HWND container, COLORREF colour, BYTE opacity);
  // Draws a label's text straight onto the skin background.
  bool MakeLabelTransparent(HWND label);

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

  // tabWidth in pixels, gap between tabs, tab colour, white highlight opacity, and three numeric
  // style options (the program passes 2, 2, 1).
  bool Attach(HWND label, int tabWidth, int gap, COLORREF colour, BYTE highlightOpacity, int optionA,
              int optionB, int optionC);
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
