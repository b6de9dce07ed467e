// The skin of one top-level window: its backdrop (picture, caption band, translucent panels),
// the caption bar with its buttons, and the children it paints. The window and the children it
// dresses are hooked (window_hook.h), and the main window's hook leads child painters to it.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "button_face.h"
#include "gdi.h"
#include "window_hook.h"

namespace skin {

enum class CaptionButton { None, Minimise, Close };

class Frame {
 public:
  // Takes the decoded background picture (may be null: a plain dark backdrop then).
  // pushButtons: the buttons to draw; empty, the frame finds them among the window's children.
  // smallIcon is the one for the caption bar and the task bar (the big one where there is no other).
  Frame(HWND window, int captionHeight, Bitmap picture, HICON icon, HICON smallIcon, bool accentEdge,
        const std::vector<HWND>& pushButtons);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // The frame of the top-level window that holds a window, or null.
  static Frame* Of(HWND window);

  HWND Window() const { return window_; }
  void AddPanel(HWND container, COLORREF colour, BYTE opacity);
  void AddTransparentLabel(HWND label);

  // Dresses the push buttons that were hidden when the window was dressed; the page strip calls
  // this before the program shows another page.
  void DressHiddenButtons();

  // The playing mark on one of the window's push buttons (nullptr or another window's: none).
  void SetPlayingMark(HWND button, double fraction);

  // Copies the backdrop under a descendant's client area into dc (at 0,0).
  void PaintBackdropUnder(HWND child, HDC dc) const;
  // The caption buttons the window's styles allow, right to left, in client coordinates.
  struct CaptionButtonPlace {
    CaptionButton button;
    RECT rect;
  };
  std::vector<CaptionButtonPlace> CaptionButtons() const;

 private:
  struct Panel {
    HWND container;
    COLORREF colour;
    BYTE opacity;
    std::unique_ptr<WindowHook> hook;
  };
  struct Label {
    HWND window;
    std::unique_ptr<WindowHook> hook;
  };
  struct Button {
    HWND window;
    std::unique_ptr<WindowHook> hook;
    bool hot;  // under the mouse
  };

  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);

  // Main window.
  void OnPaint();
  bool OnCaptionBar(LPARAM screenPoint) const;
  void OnMouseMove(POINT);
  void OnMouseLeave();
  bool OnLButtonDown(POINT);
  bool OnLButtonUp(POINT);
  bool OnDrawItem(const DRAWITEMSTRUCT&);
  HBRUSH OnCtlColorStatic(HDC, HWND child);  // null: left to the window
  void OnCaptureChanged(HWND newCapture);
  void OnSize();
  void OnNcDestroy();
  // Children.
  void OnPanelPaint(HWND panel, HDC target);
  void OnLabelPaint(HWND label, HDC target, const WindowHook::Found& hook);
  void OnButtonMouseMove(HWND button);
  void OnButtonMouseLeave(HWND button);

  void DressButtons(const std::vector<HWND>& pushButtons);
  void DressButton(HWND button);
  void Undress(HWND child);
  void EnsureBackdrop() const;
  void DrawCaption(HDC dc) const;
  CaptionButton ButtonAt(POINT) const;
  void SetCaptionState(CaptionButton hot, CaptionButton pressed);
  void InvalidateCaption();
  bool IsTransparentLabel(HWND) const;
  bool IsDressedButton(HWND window) const { return FindButton(window) != nullptr; }
  Button* FindButton(HWND);
  const Button* FindButton(HWND) const;

  HWND window_;
  int captionHeight_;
  bool accentEdge_;
  HICON icon_;
  HICON smallIcon_;
  Bitmap picture_;
  SIZE pictureSize_{};
  CaptionFonts fonts_;
  FaceCache faces_;
  std::unique_ptr<WindowHook> hook_;
  std::vector<Panel> panels_;
  std::vector<Label> labels_;
  std::vector<Button> buttons_;
  std::vector<HWND> hiddenButtons_;  // plain push buttons waiting to be dressed
  // The backdrop: picture, caption band and panels at client size, and a pattern brush of it for
  // controls that fill their background with the brush their parent gives them. Built on first use.
  mutable bool backdropStale_ = true;
  mutable MemoryDc backdropDc_;
  mutable Bitmap backdrop_;
  mutable std::unique_ptr<Selection> backdropSelection_;  // of backdrop_ into backdropDc_, gone before either
  mutable Brush backdropBrush_;
  std::unique_ptr<Canvas> buttonCanvas_;
  CaptionButton hotButton_ = CaptionButton::None;
  CaptionButton pressedButton_ = CaptionButton::None;
  bool trackingLeave_ = false;
  // The button that shows the playing mark (dressed or still waiting to be), how far its bar is
  // filled, and the filled pixels last asked for, so an unchanged bar is not repainted.
  HWND markButton_ = nullptr;
  double markFraction_ = 0;
  int markFillRight_ = -1;
};

}  // namespace skin
