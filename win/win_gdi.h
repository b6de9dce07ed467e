// Owners for GDI objects and device contexts.
#pragma once
#include <windows.h>

#include "win_handles.h"

namespace win {

template <typename GdiHandle>
struct GdiObjectTraits {
  using Value = GdiHandle;
  static GdiHandle None() { return nullptr; }
  static bool Valid(GdiHandle h) { return h != nullptr; }
  static void Free(GdiHandle h) { DeleteObject(h); }
};
// A GDI object (bitmap, brush, font, pen, region) deleted with DeleteObject.
template <typename GdiHandle>
using GdiObject = Owner<GdiObjectTraits<GdiHandle>>;

using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;
using Pen = GdiObject<HPEN>;
using Region = GdiObject<HRGN>;

struct MemoryDcTraits {
  using Value = HDC;
  static HDC None() { return nullptr; }
  static bool Valid(HDC h) { return h != nullptr; }
  static void Free(HDC h) { DeleteDC(h); }
};
// A DC from CreateCompatibleDC, deleted with DeleteDC.
class MemoryDc : public Owner<MemoryDcTraits> {
 public:
  MemoryDc() = default;  // none yet
  explicit MemoryDc(HDC compatible) : Owner(CreateCompatibleDC(compatible)) {}
};

// Selects an object into a DC and puts the previous one back; must end before the object does.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// BeginPaint / EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintDc() { EndPaint(window_, &paint_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC Get() const { return dc_; }
  const RECT& Dirty() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// GetDC / ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() { ReleaseDC(window_, dc_); }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace win
