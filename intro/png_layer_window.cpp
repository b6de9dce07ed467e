/*
 * Gives a top-level window a look made entirely of one decoded PNG with per-pixel alpha. StartUp
 * fills process-wide GDI+ state before any decode, and Attach records the window and makes it
 * layered. ShowPng decodes bytes into a self-contained 32-bit ARGB bitmap and stores it as a
 * window property. Redraw then stretches it over a fresh bitmap of the window's outer size and
 * hands that to UpdateLayeredWindow. The property owns the image until the next SetBackImage or
 * ReleaseBackImage, and IsTransparentAt reads its alpha for hit testing.
 */
#include "png_layer_window.h"

#include <cstring>

#include "win_com.h"
#include "win_gdi.h"

namespace intro {
namespace {

namespace gp = Gdiplus::DllExports;

// The window property holding the GpImage pointer; SetBackImage, BackImage and ReleaseBackImage
// all go through it.
const char kBackImageProperty[] = "PngControl_BackImage";
const char kFrameDimensionTimeText[] = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";

// Process-wide GDI+ state: set once by StartUp and kept until the process ends.
struct GdiplusState {
  ULONG_PTR token = 0;
  GUID frameDimensionTime = {};
};
GdiplusState& TheGdiplus() {
  static GdiplusState state;
  return state;
}

struct WindowSize {
  int width = 0;
  int height = 0;
};

bool OuterSize(HWND window, WindowSize* size) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  size->width = r.right - r.left;
  size->height = r.bottom - r.top;
  // A zero or negative size counts as failure, so Redraw never composes an empty bitmap.
  return size->width > 0 && size->height > 0;
}

}  // namespace

bool PngLayerWindow::StartUp() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread and codecs kept
  if (Gdiplus::GdiplusStartup(&TheGdiplus().token, &input, nullptr) != Gdiplus::Ok) return false;
  wchar_t text[64];
  if (!MultiByteToWideChar(CP_ACP, 0, kFrameDimensionTimeText, -1, text, 64)) return false;
  return SUCCEEDED(CLSIDFromString(text, &TheGdiplus().frameDimensionTime));
}

bool PngLayerWindow::Attach(HWND window) {
  if (!IsWindow(window)) return false;
  window_ = window;
  // Topmost is the one extended style SetWindowLong cannot clear; the z-order call does.
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Replaces every extended style with WS_EX_LAYERED alone; the window must be layered for
  // UpdateLayeredWindow in Present to succeed.
  SetWindowLongA(window, GWL_EXSTYLE, WS_EX_LAYERED);
  return true;
}

// A failed decode yields a null image, which SetBackImage rejects, so the previous picture stays.
bool PngLayerWindow::ShowPng(const void* bytes, std::size_t size) { return SetBackImage(DecodePng(bytes, size)); }

win::GdipImage PngLayerWindow::DecodePng(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return {};
  // The stream is built over an HGLOBAL, so the bytes are copied into a moveable block; until the
  // stream exists, block frees it on every early return.
  win::GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block.Get()) return {};
  void* copy = GlobalLock(block.Get());
  if (!copy) return {};
  std::memcpy(copy, bytes, size);
  GlobalUnlock(block.Get());

  IStream* rawStream = nullptr;
  // TRUE makes the stream free the block on its final release, so block gives it up only once this
  // call has succeeded.
  if (FAILED(CreateStreamOnHGlobal(block.Get(), TRUE, &rawStream))) return {};
  block.Release();  // the stream frees it now
  win::ComPtr<IStream> stream(rawStream);

  Gdiplus::GpImage* rawLoaded = nullptr;
  if (gp::GdipLoadImageFromStream(stream.Get(), &rawLoaded) != Gdiplus::Ok) return {};
  win::GdipImage loaded(rawLoaded);
  gp::GdipImageSelectActiveFrame(loaded.Get(), &TheGdiplus().frameDimensionTime, 0);  // fails for PNG

  // GDI+ may decode lazily from the stream; a full copy in memory lets the stream go with this function.
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(loaded.Get(), &width);
  gp::GdipGetImageHeight(loaded.Get(), &height);
  Gdiplus::GpBitmap* decoded = nullptr;
  // Cloned as 32bpp ARGB so IsTransparentAt can read each pixel's alpha from the stored image.
  if (gp::GdipCloneBitmapAreaI(0, 0, width, height, PixelFormat32bppARGB, static_cast<Gdiplus::GpBitmap*>(loaded.Get()),
                               &decoded) != Gdiplus::Ok) {
    return {};
  }
  return win::GdipImage(decoded);
}

bool PngLayerWindow::SetBackImage(win::GdipImage image) {
  if (!IsWindow(window_) || !image) return false;  // the image is discarded with `image`
  // Held in an owner before SetPropA, so the old image is disposed only after the property points
  // at the new one.
  win::GdipImage previous(BackImage(window_));
  if (!SetPropA(window_, kBackImageProperty, image.Get())) {
    previous.Release();  // still the window's
    return false;
  }
  image.Release();  // the window's property holds it now
  previous.Reset();
  Redraw();
  return true;
}

void PngLayerWindow::Redraw() {
  WindowSize size;
  if (!OuterSize(window_, &size)) return;
  // With no background, Compose still returns a fully transparent bitmap, so presenting it clears
  // the window.
  win::GdipImage composite = Compose(BackImage(window_), size.width, size.height);
  if (composite) Present(window_, static_cast<Gdiplus::GpBitmap*>(composite.Get()));
}

win::GdipImage PngLayerWindow::Compose(Gdiplus::GpImage* back, int width, int height) {
  // Made without pixel data, the bitmap starts zeroed (all transparent): nothing to clear first.
  Gdiplus::GpBitmap* rawComposite = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &rawComposite) != Gdiplus::Ok) {
    return {};
  }
  win::GdipImage composite(rawComposite);
  if (back) {
    Gdiplus::GpGraphics* rawGraphics = nullptr;
    if (gp::GdipGetImageGraphicsContext(composite.Get(), &rawGraphics) != Gdiplus::Ok) return {};
    win::GdipGraphics graphics(rawGraphics);
    // Stretched: a 495 x 331 image in a 990 x 662 window is drawn at twice its size.
    gp::GdipDrawImageRectI(graphics.Get(), back, 0, 0, width, height);
  }
  return composite;
}

void PngLayerWindow::Present(HWND window, Gdiplus::GpBitmap* composite) {
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(composite, &width);
  gp::GdipGetImageHeight(composite, &height);
  if (width == 0 || height == 0) return;
  // A screen-compatible DC is all the DIB and UpdateLayeredWindow need; the window's own DC adds nothing.
  win::MemoryDc memoryDc(nullptr);
  if (!memoryDc.Get()) return;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel: a 495 x 331 composite gives 655,380 bytes.
  info.bmiHeader.biSizeImage = width * height * 32 / 8;
  void* bits = nullptr;
  win::Bitmap dib(CreateDIBSection(memoryDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib.Get()) return;
  // Declared after dib so it is destroyed first, putting the DC's old bitmap back before the DIB
  // is deleted.
  win::Selection selected(memoryDc.Get(), dib.Get());
  {
    Gdiplus::GpGraphics* rawGraphics = nullptr;
    if (gp::GdipCreateFromHDC(memoryDc.Get(), &rawGraphics) != Gdiplus::Ok) return;
    win::GdipGraphics graphics(rawGraphics);
    gp::GdipDrawImageRectI(graphics.Get(), composite, 0, 0, width, height);
  }
  SIZE extent = {static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT source = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A null destination DC and position keep the window where it is; the window takes the
  // composite's size, and AC_SRC_ALPHA blends each pixel by its own alpha.
  UpdateLayeredWindow(window, nullptr, nullptr, &extent, memoryDc.Get(), &source, 0, &blend, ULW_ALPHA);
}

Gdiplus::GpImage* PngLayerWindow::BackImage(HWND window) {
  return static_cast<Gdiplus::GpImage*>(GetPropA(window, kBackImageProperty));
}

// Transparent whenever there is no picture, no window rectangle or size, or the point falls
// outside the image; only a failed pixel read counts as opaque.
bool PngLayerWindow::IsTransparentAt(HWND window, POINT screenPoint) {
  Gdiplus::GpImage* image = BackImage(window);
  RECT r;
  if (!image || !GetWindowRect(window, &r)) return true;  // nothing presented yet
  // 64-bit, so the offset times the image size cannot overflow.
  const long long windowWidth = r.right - r.left, windowHeight = r.bottom - r.top;
  if (windowWidth <= 0 || windowHeight <= 0) return true;
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(image, &width);
  gp::GdipGetImageHeight(image, &height);
  // The picture is stretched to the window: map the point back onto the image.
  int x = static_cast<int>(static_cast<long long>(screenPoint.x - r.left) * width / windowWidth);
  // For example, a point 100 pixels down a 662-high window over a 331-high image maps to y = 100 *
  // 331 / 662 = 50.
  int y = static_cast<int>(static_cast<long long>(screenPoint.y - r.top) * height / windowHeight);
  if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) return true;
  Gdiplus::ARGB pixel = 0;
  if (gp::GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(image), x, y, &pixel) != Gdiplus::Ok) return false;
  return (pixel >> 24) == 0;
}

void PngLayerWindow::ReleaseBackImage(HWND window) {
  // RemovePropA detaches the image, and the temporary owner disposes it at the end of this
  // statement.
  win::GdipImage image(static_cast<Gdiplus::GpImage*>(RemovePropA(window, kBackImageProperty)));
}

}  // namespace intro
