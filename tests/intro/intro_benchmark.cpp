// Decode + present time per intro frame (median and maximum over 5 passes of the 35 frames), then the
// same path step by step and the platform calls it cannot do without, each timed on its own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "intro_window.h"
#include "win_com.h"

namespace {

using namespace intro;
namespace gp = Gdiplus::DllExports;

double NowMs() {
  LARGE_INTEGER freq, t;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000.0 / freq.QuadPart;
}

void Report(const char* what, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  std::printf("%-34s median %6.2f ms   max %6.2f ms   (%u)\n", what, v[v.size() / 2], v.back(),
              static_cast<unsigned>(v.size()));
}

// Runs `step(k)` for frames 1..35, six passes, the first one a warm-up; returns the times of the rest.
std::vector<double> TimeFrames(const std::function<void(int)>& step) {
  std::vector<double> ms;
  for (int pass = 0; pass < 6; ++pass) {
    for (int k = 1; k <= 35; ++k) {
      double t0 = NowMs();
      step(k);
      if (pass > 0) ms.push_back(NowMs() - t0);
    }
  }
  return ms;
}

// A memory stream holding a copy of the bytes, as DecodePng makes one.
win::ComPtr<IStream> StreamOf(const void* bytes, size_t size) {
  IStream* raw = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &raw);
  win::ComPtr<IStream> stream(raw);
  if (stream) {
    stream->Write(bytes, static_cast<ULONG>(size), nullptr);
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
  }
  return stream;
}

// A PNG of one colour, made with GDI+'s own encoder.
std::vector<BYTE> FlatPng(int width, int height) {
  std::vector<BYTE> bytes;
  Gdiplus::GpBitmap* raw = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &raw) != Gdiplus::Ok) return bytes;
  win::GdipImage bitmap(raw);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) gp::GdipBitmapSetPixel(raw, x, y, 0x80E02020);
  }
  win::ComPtr<IStream> stream = StreamOf(nullptr, 0);
  const CLSID pngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  if (!stream || gp::GdipSaveImageToStream(bitmap.Get(), stream.Get(), &pngEncoder, nullptr) != Gdiplus::Ok) {
    return bytes;
  }
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
  stream->Seek({}, STREAM_SEEK_SET, nullptr);
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  return bytes;
}

// GdipLoadImageFromStream alone (stream made beforehand, image freed afterwards, neither timed).
std::vector<double> TimeLoadOnly(const std::function<std::vector<BYTE>(int)>& png) {
  std::vector<double> ms;
  for (int pass = 0; pass < 6; ++pass) {
    for (int k = 1; k <= 35; ++k) {
      std::vector<BYTE> bytes = png(k);
      win::ComPtr<IStream> stream = StreamOf(bytes.data(), bytes.size());
      Gdiplus::GpImage* raw = nullptr;
      double t0 = NowMs();
      gp::GdipLoadImageFromStream(stream.Get(), &raw);
      double t1 = NowMs();
      win::GdipImage image(raw);
      if (pass > 0) ms.push_back(t1 - t0);
    }
  }
  return ms;
}

}  // namespace

int main() {
  PngLayerWindow::StartUp();
  const int w = IntroPlayer::kWidth, h = IntroPlayer::kHeight;
  win::Window window(
      CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_VISIBLE, 100, 100, w, h, nullptr, nullptr, nullptr, nullptr));
  PngLayerWindow renderer;
  renderer.Attach(window.Get());

  std::vector<double> decodeMs, presentMs, totalMs;
  for (int pass = 0; pass < 6; ++pass) {
    for (int k = 1; k <= 35; ++k) {
      FrameBytes frame = EmbeddedFrame(k);
      double t0 = NowMs();
      win::GdipImage image = PngLayerWindow::DecodePng(frame.data, frame.size);
      double t1 = NowMs();
      renderer.SetBackImage(std::move(image));
      double t2 = NowMs();
      if (pass == 0) continue;  // warm-up
      decodeMs.push_back(t1 - t0);
      presentMs.push_back(t2 - t1);
      totalMs.push_back(t2 - t0);
    }
  }
  Report("decode", decodeMs);
  Report("compose+present", presentMs);
  Report("decode+present", totalMs);

  // The path in its steps, on the frames' decoded images.
  std::vector<win::GdipImage> images;
  for (int k = 1; k <= 35; ++k) {
    FrameBytes frame = EmbeddedFrame(k);
    images.push_back(PngLayerWindow::DecodePng(frame.data, frame.size));
  }
  std::vector<win::GdipImage> composites(36);
  std::printf("steps:\n");
  Report("  compose (new bitmap, draw)",
         TimeFrames([&](int k) { composites[k] = PngLayerWindow::Compose(images[k - 1].Get(), w, h); }));
  Report("  present (DC, DIB, draw, ULW)", TimeFrames([&](int k) {
           PngLayerWindow::Present(window.Get(), static_cast<Gdiplus::GpBitmap*>(composites[k].Get()));
         }));

  // Platform calls alone: what no change of ours can make cheaper.
  std::printf("platform calls alone:\n");
  Report("  GdipLoadImageFromStream, frame", TimeLoadOnly([](int k) {
           FrameBytes frame = EmbeddedFrame(k);
           const BYTE* data = static_cast<const BYTE*>(frame.data);
           return std::vector<BYTE>(data, data + frame.size);
         }));
  const std::vector<BYTE> flat = FlatPng(w, h), tiny = FlatPng(16, 16);
  char label[64];
  std::snprintf(label, sizeof(label), "  same, flat %dx%d (%u B)", w, h, static_cast<unsigned>(flat.size()));
  Report(label, TimeLoadOnly([&](int) { return flat; }));
  std::snprintf(label, sizeof(label), "  same, flat 16x16 (%u B)", static_cast<unsigned>(tiny.size()));
  Report(label, TimeLoadOnly([&](int) { return tiny; }));
  {
    // The last frame's picture, ready in a DIB, handed to UpdateLayeredWindow again and again.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, dib);
    Gdiplus::GpGraphics* graphics = nullptr;
    gp::GdipCreateFromHDC(dc, &graphics);
    gp::GdipDrawImageRectI(graphics, composites[35].Get(), 0, 0, w, h);
    gp::GdipDeleteGraphics(graphics);
    SIZE extent = {w, h};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    Report("  UpdateLayeredWindow", TimeFrames([&](int) {
             UpdateLayeredWindow(window.Get(), nullptr, nullptr, &extent, dc, &source, 0, &blend, ULW_ALPHA);
           }));
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  PngLayerWindow::ReleaseBackImage(window.Get());
  return 0;
}
