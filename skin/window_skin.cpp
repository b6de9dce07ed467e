#include <algorithm>
#include <memory>
#include <vector>

#include "frame.h"
#include "gdiplus_session.h"
#include "skin.h"

namespace skin {

extern const unsigned char kBackgroundJpeg[];
extern const size_t kBackgroundJpegSize;
extern const unsigned char kBackgroundPixels[];
extern const int kBackgroundPixelsWidth;
extern const int kBackgroundPixelsHeight;

const void* BackgroundJpeg(size_t* bytes) {
  if (bytes) *bytes = kBackgroundJpegSize;
  return kBackgroundJpeg;
}

// 32 bits a pixel, like the backdrop it is copied into, so that copy is a plain one.
Bitmap BackgroundBitmap() {
  void* bits = nullptr;
  Bitmap bitmap = TopDownBitmap(kBackgroundPixelsWidth, kBackgroundPixelsHeight, &bits);
  if (!bitmap || !bits) return Bitmap();
  // The embedded rows are 24-bit (blue, green, red), each padded to four bytes.
  const size_t stride = (static_cast<size_t>(kBackgroundPixelsWidth) * 3 + 3) / 4 * 4;
  auto* out = static_cast<RGBQUAD*>(bits);
  for (int y = 0; y < kBackgroundPixelsHeight; ++y) {
    const unsigned char* row = kBackgroundPixels + stride * y;
    for (int x = 0; x < kBackgroundPixelsWidth; ++x, ++out)
      *out = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
  }
  return bitmap;
}

namespace {

// The small icon is an image of its own (not shared), so it has an owner.
class OwnedIcon {
 public:
  OwnedIcon() = default;
  ~OwnedIcon() {
    if (icon_) DestroyIcon(icon_);
  }
  OwnedIcon(const OwnedIcon&) = delete;
  OwnedIcon& operator=(const OwnedIcon&) = delete;
  void Reset(HICON icon) {
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
  }
  HICON Get() const { return icon_; }

 private:
  HICON icon_ = nullptr;
};

}  // namespace

// Members are released in reverse order: the frames go before GDI+ is shut down.
struct WindowSkin::State {
  explicit State(const GdiplusEntryPoints& entry) : gdiplus(entry) {}
  GdiplusSession gdiplus;
  HICON icon = nullptr;  // shared resource icon: never destroyed
  OwnedIcon smallIcon;
  std::vector<std::unique_ptr<Frame>> frames;
};

WindowSkin::WindowSkin() : WindowSkin(GdiplusEntryPoints::System()) {}

WindowSkin::WindowSkin(const GdiplusEntryPoints& gdiplus) : state_(std::make_unique<State>(gdiplus)) {}

WindowSkin::~WindowSkin() = default;

void WindowSkin::StartUp(HINSTANCE instance) {
  state_->gdiplus.Start();
  if (state_->icon) return;
  // The program's icon is resource 129 when it has one, else its icon group "DEFAULT_ICON".
  const LPCSTR names[] = {MAKEINTRESOURCEA(129), "DEFAULT_ICON"};
  for (LPCSTR name : names) {
    if (HICON icon = LoadIconA(instance, name)) {
      state_->icon = icon;
      state_->smallIcon.Reset(static_cast<HICON>(
          LoadImageA(instance, name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
      return;
    }
  }
}

HICON WindowSkin::Icon() const { return state_->icon; }

HICON WindowSkin::SmallIcon() const { return state_->smallIcon.Get() ? state_->smallIcon.Get() : state_->icon; }

bool WindowSkin::SkinTopLevel(HWND window, const FrameOptions& options) {
  if (!IsWindow(window) || Frame::Of(window)) return false;
  auto& frames = state_->frames;
  frames.erase(std::remove_if(frames.begin(), frames.end(), [](const auto& frame) { return !frame->Window(); }),
               frames.end());
  Bitmap picture;
  const bool gdiplus = state_->gdiplus.Start();
  if (options.jpeg == kBackgroundJpeg && options.jpegBytes == kBackgroundJpegSize) {
    picture = BackgroundBitmap();  // decoded when the program was built
  } else if (gdiplus && options.jpeg) {
    picture = DecodePicture(options.jpeg, options.jpegBytes);
  }
  frames.push_back(std::make_unique<Frame>(window, options.captionHeight, std::move(picture), state_->icon, SmallIcon(),
                                           options.accentEdge, options.pushButtons));
  return true;
}

bool WindowSkin::AddTranslucentPanel(HWND container, COLORREF colour, BYTE opacity) {
  Frame* frame = Frame::Of(container);
  if (!frame || container == frame->Window()) return false;
  frame->AddPanel(container, colour, opacity);
  return true;
}

bool WindowSkin::MakeLabelTransparent(HWND label) {
  Frame* frame = Frame::Of(label);
  if (!frame || label == frame->Window()) return false;
  frame->AddTransparentLabel(label);
  return true;
}

void WindowSkin::ShowPlayingMark(HWND button, double fraction) {
  // Each frame keeps the mark only when the button is one of its own, so a mark that moves to
  // another window, or to none, leaves the others.
  for (const auto& frame : state_->frames) {
    if (frame->Window()) frame->SetPlayingMark(button, fraction);
  }
}

}  // namespace skin
