#include "png_layer_window.h"

#include <cstring>

namespace intro {
namespace {

namespace gp = Gdiplus::DllExports;

const char kBackImageProperty[] = "PngControl_BackImage";
const char kFrameDimensionTimeText[] = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";

// Process-wide GDI+ state: set once by StartUp and kept until the process ends.
struct GdiplusState {
  ULONG_PTR token = 0;
  GUID frame_dimension_time = {};
};
GdiplusState g_gdiplus;

struct WindowSize {
  int width = 0;
  int height = 0;
};

bool OuterSize(HWND window, WindowSize* size) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  size->width = r.right - r.left;
  size->height = r.bottom - r.top;
  return size->width > 0 && size->height > 0;
}

}  // namespace

bool PngLayerWindow::StartUp() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread and codecs kept
  if (Gdiplus::GdiplusStartup(&g_gdiplus.token, &input, nullptr) != Gdiplus::Ok) return false;
  wchar_t text[64];
  if (!MultiByteToWideChar(CP_ACP, 0, kFrameDimensionTimeText, -1, text, 64)) return false;
  return SUCCEEDED(CLSIDFromString(text, &g_gdiplus.frame_dimension_time));
}

bool PngLayerWindow::Attach(HWND window) {
  if (!IsWindow(window)) return false;
  window_ = window;
  // Topmost is the one extended style SetWindowLong cannot clear; the z-order call does.
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetWindowLongA(window, GWL_EXSTYLE, WS_EX_LAYERED);
  return true;
}

bool PngLayerWindow::ShowPng(const void* bytes, std::size_t size) {
  return SetBackImage(DecodePng(bytes, size));
}

GdipImagePtr PngLayerWindow::DecodePng(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return nullptr;
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block.get()) return nullptr;
  void* copy = GlobalLock(block.get());
  if (!copy) return nullptr;
  std::memcpy(copy, bytes, size);
  GlobalUnlock(block.get());

  IStream* raw_stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, &raw_stream))) return nullptr;
  block.release();  // the stream frees it now
  ComPtr<IStream> stream(raw_stream);

  Gdiplus::GpImage* raw_loaded = nullptr;
  if (gp::GdipLoadImageFromStream(stream.get(), &raw_loaded) != Gdiplus::Ok) return nullptr;
  GdipImagePtr loaded(raw_loaded);
  gp::GdipImageSelectActiveFrame(loaded.get(), &g_gdiplus.frame_dimension_time, 0);  // fails for PNG

  // GDI+ may decode lazily from the stream; a full copy in memory lets the stream go with this function.
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(loaded.get(), &width);
  gp::GdipGetImageHeight(loaded.get(), &height);
  Gdiplus::GpBitmap* decoded = nullptr;
  if (gp::GdipCloneBitmapAreaI(0, 0, width, height, PixelFormat32bppARGB,
                               static_cast<Gdiplus::GpBitmap*>(loaded.get()), &decoded) != Gdiplus::Ok) {
    return nullptr;
  }
  return GdipImagePtr(decoded);
}

bool PngLayerWindow::SetBackImage(GdipImagePtr image) {
  if (!IsWindow(window_) || !image) return false;  // the image is discarded with `image`
  GdipImagePtr previous(BackImage(window_));
  if (!SetPropA(window_, kBackImageProperty, image.get())) {
    previous.release();  // still the window's
    return false;
  }
  image.release();  // the window's property holds it now
  previous.reset();
  Redraw();
  return true;
}

void PngLayerWindow::Redraw() {
  WindowSize size;
  if (!OuterSize(window_, &size)) return;
  GdipImagePtr composite = Compose(BackImage(window_), size.width, size.height);
  if (composite) Present(window_, static_cast<Gdiplus::GpBitmap*>(composite.get()));
}

GdipImagePtr PngLayerWindow::Compose(Gdiplus::GpImage* back, int width, int height) {
  // Made without pixel data, the bitmap starts zeroed (all transparent): nothing to clear first.
  Gdiplus::GpBitmap* raw_composite = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &raw_composite) !=
      Gdiplus::Ok) {
    return nullptr;
  }
  GdipImagePtr composite(raw_composite);
  if (back) {
    Gdiplus::GpGraphics* raw_graphics = nullptr;
    if (gp::GdipGetImageGraphicsContext(composite.get(), &raw_graphics) != Gdiplus::Ok) return nullptr;
    GdipGraphicsPtr graphics(raw_graphics);
    gp::GdipDrawImageRectI(graphics.get(), back, 0, 0, width, height);
  }
  return composite;
}

void PngLayerWindow::Present(HWND window, Gdiplus::GpBitmap* composite) {
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(composite, &width);
  gp::GdipGetImageHeight(composite, &height);
  if (width == 0 || height == 0) return;
  // A screen-compatible DC is all the DIB and UpdateLayeredWindow need; the window's own DC adds nothing.
  MemoryDc memory_dc(nullptr);
  if (!memory_dc.get()) return;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = width * height * 32 / 8;
  void* bits = nullptr;
  GdiObject dib(CreateDIBSection(memory_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib.get()) return;
  SelectedObject selected(memory_dc.get(), dib.get());
  {
    Gdiplus::GpGraphics* raw_graphics = nullptr;
    if (gp::GdipCreateFromHDC(memory_dc.get(), &raw_graphics) != Gdiplus::Ok) return;
    GdipGraphicsPtr graphics(raw_graphics);
    gp::GdipDrawImageRectI(graphics.get(), composite, 0, 0, width, height);
  }
  SIZE extent = {static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT source = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, nullptr, nullptr, &extent, memory_dc.get(), &source, 0, &blend, ULW_ALPHA);
}

Gdiplus::GpImage* PngLayerWindow::BackImage(HWND window) {
  return static_cast<Gdiplus::GpImage*>(GetPropA(window, kBackImageProperty));
}

bool PngLayerWindow::IsTransparentAt(HWND window, POINT screen_point) {
  Gdiplus::GpImage* image = BackImage(window);
  RECT r;
  if (!image || !GetWindowRect(window, &r)) return true;  // nothing presented yet
  const long long window_width = r.right - r.left, window_height = r.bottom - r.top;
  if (window_width <= 0 || window_height <= 0) return true;
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(image, &width);
  gp::GdipGetImageHeight(image, &height);
  // The picture is stretched to the window: map the point back onto the image.
  int x = static_cast<int>(static_cast<long long>(screen_point.x - r.left) * width / window_width);
  int y = static_cast<int>(static_cast<long long>(screen_point.y - r.top) * height / window_height);
  if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) return true;
  Gdiplus::ARGB pixel = 0;
  if (gp::GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(image), x, y, &pixel) != Gdiplus::Ok) return false;
  return (pixel >> 24) == 0;
}

void PngLayerWindow::ReleaseBackImage(HWND window) {
  GdipImagePtr image(static_cast<Gdiplus::GpImage*>(RemovePropA(window, kBackImageProperty)));
}

}  // namespace intro
