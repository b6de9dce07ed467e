#include "gdiplus_session.h"

#include <memory>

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

struct StreamRelease {
  void operator()(IStream* stream) const { stream->Release(); }
};

// A stream over a private copy of the bytes; the stream frees the copy.
std::unique_ptr<IStream, StreamRelease> StreamOver(const void* bytes, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  if (void* target = GlobalLock(memory)) {
    CopyMemory(target, bytes, size);
    GlobalUnlock(memory);
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    return nullptr;
  }
  return std::unique_ptr<IStream, StreamRelease>(stream);
}

}  // namespace

Bitmap DecodePicture(const void* bytes, size_t size) {
  if (!bytes || size == 0) return Bitmap();
  auto stream = StreamOver(bytes, size);
  if (!stream) return Bitmap();
  Gdiplus::Bitmap picture(stream.get());
  if (picture.GetLastStatus() != Gdiplus::Ok) return Bitmap();
  HBITMAP bitmap = nullptr;
  if (picture.GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &bitmap) != Gdiplus::Ok) return Bitmap();
  return Bitmap(bitmap);
}

}  // namespace skin
