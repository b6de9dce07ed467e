/*
 * Starts and stops GDI+ through entry points that can be swapped out, and decodes picture bytes
 * into a GDI bitmap by reading them from a stream over a private copy. Start does nothing more
 * while a session runs, and Stop hands the token back. DecodePicture needs a session that Start
 * has begun.
 */
#include "gdiplus_session.h"

#include <memory>

#include "win_com.h"
#include "win_handles.h"

namespace skin {

GdiplusEntryPoints GdiplusEntryPoints::System() {
  return GdiplusEntryPoints{&Gdiplus::GdiplusStartup, &Gdiplus::GdiplusShutdown};
}

bool GdiplusSession::Start() {
  if (running_) return true;
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  // The session counts as running only when start-up reports Ok, and start-up writes the token
  // that Stop will hand back.
  running_ = entry_.startup(&token_, &input, nullptr) == Gdiplus::Ok;
  return running_;
}

void GdiplusSession::Stop() {
  if (!running_) return;
  entry_.shutdown(token_);
  running_ = false;
  token_ = 0;
}

namespace {

// A stream over a private copy of the bytes; the stream frees the copy.
win::ComPtr<IStream> StreamOver(const void* bytes, size_t size) {
  win::GlobalBlock memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return {};
  void* target = GlobalLock(memory.Get());
  if (!target) return {};
  CopyMemory(target, bytes, size);
  GlobalUnlock(memory.Get());
  win::ComPtr<IStream> stream;
  // With TRUE, the stream frees the block on its last release. On failure, Release has not been
  // called yet, so memory still holds the block.
  if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Put()))) return {};
  memory.Release();  // the stream frees it now
  return stream;
}

}  // namespace

Bitmap DecodePicture(const void* bytes, size_t size) {
  if (!bytes || size == 0) return Bitmap();
  auto stream = StreamOver(bytes, size);
  if (!stream) return Bitmap();
  Gdiplus::Bitmap picture(stream.Get());
  if (picture.GetLastStatus() != Gdiplus::Ok) return Bitmap();
  HBITMAP bitmap = nullptr;
  // Transparent pixels come out over opaque black. On success the handle is wrapped in the Bitmap
  // owner that is returned.
  if (picture.GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &bitmap) != Gdiplus::Ok) return Bitmap();
  return Bitmap(bitmap);
}

}  // namespace skin
