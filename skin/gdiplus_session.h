// GDI+ start-up and shut-down, and the picture decoding the skin needs from it.
#pragma once
#include <windows.h>

#include <cstddef>
// MinGW's GDI+ headers need IStream and PROPID (left out by WIN32_LEAN_AND_MEAN), and min and max
// from <algorithm> when NOMINMAX is set.
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "gdi.h"

namespace skin {

// The two GDI+ entry points the session calls; tests put recorders in their place.
struct GdiplusEntryPoints {
  Gdiplus::Status(WINAPI* startup)(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                   Gdiplus::GdiplusStartupOutput* output);
  void(WINAPI* shutdown)(ULONG_PTR token);

  static GdiplusEntryPoints System();
};

// A GDI colour with the given opacity, as GDI+ takes it.
inline Gdiplus::Color Argb(BYTE alpha, COLORREF colour) {
  return Gdiplus::Color(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Starts GDI+ once and shuts it down with the token it was given.
class GdiplusSession {
 public:
  explicit GdiplusSession(const GdiplusEntryPoints& entry) : entry_(entry) {}
  ~GdiplusSession() { Stop(); }
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

  // Version 1, no debug callback, background thread and external codecs left on.
  bool Start();
  void Stop();

 private:
  GdiplusEntryPoints entry_;
  ULONG_PTR token_ = 0;
  bool running_ = false;
};

// Decodes an encoded picture (JPEG, PNG, ...) held in memory into a GDI bitmap; null on failure.
// GDI+ must be running.
Bitmap DecodePicture(const void* bytes, size_t size);

// The embedded background picture (BackgroundJpeg) as a bitmap, from its pixels decoded at build
// time; no GDI+ needed.
Bitmap BackgroundBitmap();

}  // namespace skin
