// The renderer and the intro window under Wine: layered style, decoding failures, stretching, resource use,
// and whole runs of the intro (chain, timing, placement, end, drag).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gdi_object_count.h"
#include "intro_window.h"
#include "win_com.h"
#include "png_layer_window.h"
#include "user_object_count.h"

namespace intro {
namespace {

namespace gp = Gdiplus::DllExports;

void StartGdiplusOnce() {
  static bool started = PngLayerWindow::StartUp();
  ASSERT_TRUE(started);
}

// A PNG of width x height: colour `top_left` in the top-left quarter, `rest` elsewhere.
std::vector<BYTE> MakePng(int width, int height, Gdiplus::ARGB topLeft, Gdiplus::ARGB rest) {
  std::vector<uint32_t> pixels(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = (x < width / 2 && y < height / 2) ? topLeft : rest;
  }
  Gdiplus::GpBitmap* raw = nullptr;
  gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                &raw);
  win::GdipImage bitmap(raw);
  IStream* rawStream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &rawStream);
  win::ComPtr<IStream> stream(rawStream);
  const CLSID pngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  std::vector<BYTE> bytes;
  if (gp::GdipSaveImageToStream(bitmap.Get(), stream.Get(), &pngEncoder, nullptr) != Gdiplus::Ok) return bytes;
  HGLOBAL block = nullptr;
  GetHGlobalFromStream(stream.Get(), &block);
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
  bytes.assign(data, data + stat.cbSize.QuadPart);
  GlobalUnlock(block);
  return bytes;
}

void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Handles messages until `done` holds or `ms` have passed; says whether it held.
template <typename Done>
bool PumpUntil(Done done, DWORD ms = 3000) {
  const DWORD until = GetTickCount() + ms;
  for (;;) {
    PumpPending();
    if (done()) return true;
    if (static_cast<LONG>(until - GetTickCount()) <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// What the screen shows at (x, y), as 0xRRGGBB.
uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A plain popup at a fixed place, as the renderer's tests' canvas.
class TestWindow {
 public:
  // Hidden windows are cheap: Wine waits up to 2 s when it takes a mapped window down without a window manager.
  explicit TestWindow(DWORD exStyle = 0, bool visible = true, int width = IntroPlayer::kWidth,
                      int height = IntroPlayer::kHeight)
      : window_(CreateWindowExA(exStyle, "STATIC", "intro test", WS_POPUP | (visible ? WS_VISIBLE : 0), kLeft, kTop,
                                width, height, nullptr, nullptr, nullptr, nullptr)) {}
  ~TestWindow() { PngLayerWindow::ReleaseBackImage(window_.Get()); }
  HWND Get() const { return window_.Get(); }
  static constexpr int kLeft = 60;
  static constexpr int kTop = 40;

 private:
  win::Window window_;
};

const Gdiplus::ARGB kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF3040E0;

TEST(PngLayerWindowAttach, ExtendedStyleBecomesExactlyLayered) {
  const DWORD before[] = {0, WS_EX_TOOLWINDOW, WS_EX_APPWINDOW | WS_EX_TOPMOST, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE,
                          WS_EX_LAYERED | WS_EX_TRANSPARENT};
  for (size_t i = 0; i < sizeof(before) / sizeof(before[0]); ++i) {
    TestWindow window(before[i], false);
    PngLayerWindow renderer;
    EXPECT_TRUE(renderer.Attach(window.Get())) << "row " << i;
    DWORD got = GetWindowLongA(window.Get(), GWL_EXSTYLE);
    EXPECT_EQ(got, static_cast<DWORD>(WS_EX_LAYERED))
        << "row " << i << ": ex style " << std::hex << before[i] << " became " << got;
  }
}

TEST(PngLayerWindowAttach, NotAWindowLeavesRendererDetached) {
  StartGdiplusOnce();
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const HWND handles[] = {nullptr, gone, reinterpret_cast<HWND>(0x12345678)};
  std::vector<BYTE> png = MakePng(20, 20, kRed, kRed);
  for (size_t i = 0; i < sizeof(handles) / sizeof(handles[0]); ++i) {
    PngLayerWindow renderer;
    EXPECT_FALSE(renderer.Attach(handles[i])) << "row " << i;
    EXPECT_EQ(renderer.Handle(), nullptr) << "row " << i;
    EXPECT_FALSE(renderer.ShowPng(png.data(), png.size())) << "row " << i;
  }
}

TEST(PngLayerWindowShow, FailedDecodeKeepsPreviousImageAndPicture) {
  StartGdiplusOnce();
  TestWindow window;
  PngLayerWindow renderer;
  ASSERT_TRUE(renderer.Attach(window.Get()));
  std::vector<BYTE> green = MakePng(495, 331, kGreen, kGreen);
  ASSERT_TRUE(renderer.ShowPng(green.data(), green.size()));
  Gdiplus::GpImage* shown = PngLayerWindow::BackImage(window.Get());
  ASSERT_NE(shown, nullptr);
  const int px = TestWindow::kLeft + 200, py = TestWindow::kTop + 150;
  PumpUntil([&] { return ScreenPixel(px, py) == 0x20C040u; });
  uint32_t picture = ScreenPixel(px, py);
  ASSERT_EQ(picture, 0x20C040u) << "the green picture should be on screen";

  std::vector<BYTE> truncated(green.begin(), green.begin() + green.size() / 3);
  std::vector<BYTE> notPng(4096, 0x5A);
  std::vector<BYTE> headerOnly(green.begin(), green.begin() + 33);
  const std::vector<BYTE>* bad[] = {&truncated, &notPng, &headerOnly};
  for (size_t i = 0; i < sizeof(bad) / sizeof(bad[0]); ++i) {
    EXPECT_FALSE(renderer.ShowPng(bad[i]->data(), bad[i]->size())) << "row " << i;
    PumpPending();
    EXPECT_EQ(PngLayerWindow::BackImage(window.Get()), shown) << "row " << i;
    EXPECT_EQ(ScreenPixel(px, py), picture) << "row " << i;
  }
  EXPECT_FALSE(renderer.ShowPng(nullptr, 0));
  EXPECT_EQ(PngLayerWindow::BackImage(window.Get()), shown);
}

TEST(PngLayerWindowShow, ImageIsStretchedToTheWindowsOuterSize) {
  StartGdiplusOnce();
  struct Case {
    int width, height;
  };
  // Top-left quarter blue, the rest red: drawn 1:1 instead of stretched, the window's corners would differ.
  const Case cases[] = {{100, 60}, {990, 662}, {495, 331}, {37, 500}};
  TestWindow window;
  PngLayerWindow renderer;
  ASSERT_TRUE(renderer.Attach(window.Get()));
  // Green between the cases, so each case's picture is known to have reached the screen.
  const std::vector<BYTE> green = MakePng(40, 40, kGreen, kGreen);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    RECT r;
    GetWindowRect(window.Get(), &r);
    const POINT topLeftAt = {r.left + 200, r.top + 130};
    // Far enough from the edge that the stretch's soft border (the image blends with transparency there) is past.
    const POINT bottomRightAt = {r.right - 25, r.bottom - 25};
    auto shows = [&](uint32_t topLeft, uint32_t bottomRight) {
      return ScreenPixel(topLeftAt.x, topLeftAt.y) == topLeft &&
             ScreenPixel(bottomRightAt.x, bottomRightAt.y) == bottomRight;
    };
    ASSERT_TRUE(renderer.ShowPng(green.data(), green.size())) << "row " << i;
    ASSERT_TRUE(PumpUntil([&] { return shows(0x20C040u, 0x20C040u); })) << "row " << i << ": green never showed";
    std::vector<BYTE> png = MakePng(cases[i].width, cases[i].height, kBlue, kRed);
    ASSERT_TRUE(renderer.ShowPng(png.data(), png.size())) << "row " << i;
    PumpUntil([&] { return shows(0x3040E0u, 0xE02020u); });
    GetWindowRect(window.Get(), &r);
    EXPECT_EQ(r.right - r.left, IntroPlayer::kWidth) << "row " << i;
    EXPECT_EQ(r.bottom - r.top, IntroPlayer::kHeight) << "row " << i;
    EXPECT_EQ(r.left, TestWindow::kLeft) << "row " << i;
    EXPECT_EQ(ScreenPixel(topLeftAt.x, topLeftAt.y), 0x3040E0u)
        << "row " << i << " (" << cases[i].width << "x" << cases[i].height << ")";
    EXPECT_EQ(ScreenPixel(bottomRightAt.x, bottomRightAt.y), 0xE02020u)
        << "row " << i << " (" << cases[i].width << "x" << cases[i].height << ")";
  }
}

// Pixels inside [left, right) x [top, bottom) of the bitmap whose alpha is not `alpha`; -1 if unreadable.
int PixelsWithOtherAlpha(Gdiplus::GpImage* image, int left, int top, int right, int bottom, BYTE alpha) {
  Gdiplus::GpRect area(left, top, right - left, bottom - top);
  Gdiplus::BitmapData data = {};
  auto* bitmap = static_cast<Gdiplus::GpBitmap*>(image);
  if (gp::GdipBitmapLockBits(bitmap, &area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    return -1;
  }
  int other = 0;
  for (UINT y = 0; y < data.Height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    for (UINT x = 0; x < data.Width; ++x) other += (row[x] >> 24) != alpha;
  }
  gp::GdipBitmapUnlockBits(bitmap, &data);
  return other;
}

TEST(PngLayerWindowCompose, TransparentPixelsOfTheImageStayTransparent) {
  StartGdiplusOnce();
  const int w = IntroPlayer::kWidth, h = IntroPlayer::kHeight;
  // Opaque composites made and freed first: a new bitmap that reused their memory without zeroing it
  // would show red where the next image is transparent.
  std::vector<BYTE> opaque = MakePng(w, h, kRed, kRed);
  for (int i = 0; i < 3; ++i) {
    win::GdipImage image = PngLayerWindow::DecodePng(opaque.data(), opaque.size());
    ASSERT_TRUE(image);
    win::GdipImage composite = PngLayerWindow::Compose(image.Get(), w, h);
    ASSERT_TRUE(composite);
    EXPECT_EQ(PixelsWithOtherAlpha(composite.Get(), 0, 0, w, h, 0xFF), 0) << "opaque composite " << i;
  }

  win::GdipImage empty = PngLayerWindow::Compose(nullptr, w, h);
  ASSERT_TRUE(empty);
  EXPECT_EQ(PixelsWithOtherAlpha(empty.Get(), 0, 0, w, h, 0), 0) << "a composite with no image is not all clear";

  // Top-left quarter fully transparent, the rest opaque green; drawn 1:1 (as the intro's frames are) and stretched.
  struct Case {
    int width, height;
  };
  const Case cases[] = {{w, h}, {100, 60}};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    std::vector<BYTE> png = MakePng(cases[i].width, cases[i].height, 0x00000000, kGreen);
    win::GdipImage image = PngLayerWindow::DecodePng(png.data(), png.size());
    ASSERT_TRUE(image) << "row " << i;
    win::GdipImage composite = PngLayerWindow::Compose(image.Get(), w, h);
    ASSERT_TRUE(composite) << "row " << i;
    // Clear of the blended seam where the quarter meets the green, and of the stretch's soft outer border.
    EXPECT_EQ(PixelsWithOtherAlpha(composite.Get(), 0, 0, w / 2 - 12, h / 2 - 12, 0), 0) << "row " << i;
    EXPECT_EQ(PixelsWithOtherAlpha(composite.Get(), w / 2 + 12, h / 2 + 12, w - 25, h - 25, 0xFF), 0) << "row " << i;
    Gdiplus::ARGB green = 0;
    gp::GdipBitmapGetPixel(static_cast<Gdiplus::GpBitmap*>(composite.Get()), w * 3 / 4, h * 3 / 4, &green);
    EXPECT_EQ(green, kGreen) << "row " << i;
  }
}

// Bytes in use on all of the process's heaps (GDI+ keeps image pixels there).
size_t HeapBytesInUse() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

TEST(PngLayerWindowShow, ThousandFramesHoldOneImageAtATime) {
  StartGdiplusOnce();
  TestWindow window(0, true, 160, 100);  // small, so a thousand presents stay quick
  PngLayerWindow renderer;
  ASSERT_TRUE(renderer.Attach(window.Get()));
  // Two window-sized pictures in turn: every frame replaces a different image.
  const std::vector<BYTE> pictures[] = {MakePng(160, 100, kRed, kGreen), MakePng(160, 100, kBlue, kRed)};
  auto show = [&](int i) { return renderer.ShowPng(pictures[i % 2].data(), pictures[i % 2].size()); };
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(show(i)) << "warm-up " << i;  // GDI+ caches settle first
  DWORD gdiBefore = gdicount::ObjectsInUse();
  DWORD userBefore = usercount::ObjectsInUse();
  size_t memoryBefore = HeapBytesInUse();
  int failures = 0;
  for (int i = 0; i < 1000; ++i) failures += !show(i);
  EXPECT_EQ(failures, 0);
  DWORD gdiAfter = gdicount::ObjectsInUse();
  EXPECT_LE(gdiAfter, gdiBefore + 2) << "GDI objects " << gdiBefore << " -> " << gdiAfter;
  DWORD userAfter = usercount::ObjectsInUse();
  EXPECT_LE(userAfter, userBefore + 2) << "USER objects " << userBefore << " -> " << userAfter;
  // One leaked 160x100 image is 62 KB; a thousand would be 60 MB.
  size_t memoryAfter = HeapBytesInUse();
  EXPECT_LT(memoryAfter, memoryBefore + 8 * 1024 * 1024)
      << "heap bytes in use " << memoryBefore << " -> " << memoryAfter;
}

// The USER object count the leak check above relies on (GetGuiResources alone answers 0 under Wine 8):
// each kind of leak it must see raises it by at least what was leaked, and undoing the leak brings it back.
TEST(UserObjectCount, SeesLeakedWindowsAndProperties) {
  TestWindow window(0, false, 20, 20);
  // A class of our own: the system's controls may give their parent properties when they come (Wine's
  // theming does), which would stand in for a child the count missed.
  WNDCLASSA plain = {};
  plain.lpfnWndProc = DefWindowProcA;
  plain.hInstance = GetModuleHandleA(nullptr);
  plain.lpszClassName = "UserObjectCountTest";
  RegisterClassA(&plain);
  std::vector<HWND> made;  // destroyed last made first
  auto make = [&](HWND parent, DWORD style) {
    HWND w =
        CreateWindowExA(0, plain.lpszClassName, "", style, 0, 0, 10, 10, parent, nullptr, plain.hInstance, nullptr);
    if (w) made.push_back(w);
    return w;
  };
  struct Case {
    const char* what;
    DWORD added;
    std::function<bool()> leak;
  } cases[] = {
      {"a hidden top-level window", 1, [&] { return make(nullptr, WS_POPUP) != nullptr; }},
      {"a child window", 1, [&] { return make(window.Get(), WS_CHILD) != nullptr; }},
      {"a message-only window", 1, [&] { return make(HWND_MESSAGE, 0) != nullptr; }},
      {"a window property", 1, [&] { return SetPropA(window.Get(), "UserObjectCountTest", window.Get()) != FALSE; }},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const DWORD before = usercount::ObjectsInUse();
    ASSERT_TRUE(cases[i].leak()) << "row " << i << " " << cases[i].what;
    EXPECT_GE(usercount::ObjectsInUse(), before + cases[i].added)
        << "row " << i << ": " << cases[i].what << " not counted";
    RemovePropA(window.Get(), "UserObjectCountTest");
    for (auto w = made.rbegin(); w != made.rend(); ++w) DestroyWindow(*w);
    made.clear();
    EXPECT_EQ(usercount::ObjectsInUse(), before) << "row " << i << ": " << cases[i].what << " counted once gone";
  }
}

// Follows a whole intro run from inside the process.
class RunRecorder : public IntroObserver {
 public:
  struct Tick {
    int frame;
    bool shown;
    int armed;
    unsigned firedPeriod;
    unsigned endPeriod;  // the end timer's, as the window holds it
    Gdiplus::GpImage* backImage;
  };
  HWND window = nullptr;
  HWND owner = nullptr;
  RECT createdRect = {};
  LONGLONG createdAt = 0, endedAt = 0;
  std::vector<Tick> ticks;
  HWND second = nullptr;
  bool secondVisible = true;
  RECT secondRect = {};
  HWND secondParent = nullptr;
  RECT rectAtEnd = {};
  DWORD exStyleAtEnd = 0, styleAtEnd = 0;
  int dragAtFrame = 0;   // 0: no drag
  int closeAtFrame = 0;  // 0: no close request
  // The end timer starts over after each tick until this many ticks were seen, so a run that needs them
  // waits for them however slowly the machine runs; 0 leaves the end to its own time.
  size_t endAfterTicks = 0;
  bool visibleAtEnd = false;
  // The timer whose WM_TIMER the window was handling when the intro ended (0: none), and how many of
  // the end timer's WM_TIMERs reached the window; seen through a subclass of the window.
  UINT_PTR endedOnTimer = 0;
  int endTimerMessages = 0;
  POINT dragBy = {40, 30};

  void Created(HWND w) override {
    window = w;
    createdAt = Now();
    Subclass(this);
    owner = GetWindow(w, GW_OWNER);
    GetWindowRect(w, &createdRect);
  }
  void FrameTicked(int timer, bool shown, const TimerPeriods& periods) override {
    ticks.push_back({timer, shown, periods.ArmedFrameTimerCount(), periods.Period(timer),
                     periods.Period(IntroSequencer::kEndTimer), PngLayerWindow::BackImage(window)});
    if (ticks.size() < endAfterTicks) {
      SetTimer(window, IntroSequencer::kEndTimer, IntroSequencer::kEndPeriodMs, nullptr);
    }
    if (timer == dragAtFrame && ticks.size() < 35) Drag();
    if (timer == closeAtFrame && ticks.size() < 35) {
      // What Esc, Alt+F4 and a close request would send: none of them may end the intro early.
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
  void Ending(HWND secondWindow) override {
    endedAt = Now();
    endedOnTimer = handlingTimer_;
    second = secondWindow;
    secondVisible = IsWindowVisible(secondWindow);
    GetWindowRect(secondWindow, &secondRect);
    secondParent = GetAncestor(secondWindow, GA_PARENT) == GetDesktopWindow() ? nullptr : GetParent(secondWindow);
    if (!secondParent) secondParent = GetWindow(secondWindow, GW_OWNER);
    GetWindowRect(window, &rectAtEnd);
    exStyleAtEnd = GetWindowLongA(window, GWL_EXSTYLE);
    visibleAtEnd = IsWindowVisible(window);
    styleAtEnd = GetWindowLongA(window, GWL_STYLE);
  }
  double ElapsedMs() const {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (endedAt - createdAt) * 1000.0 / f.QuadPart;
  }

 private:
  // One run at a time: the recorder of the window being run, and the window's own procedure.
  static RunRecorder*& Subclassed() {
    static RunRecorder* recorder = nullptr;
    return recorder;
  }
  static WNDPROC& Original() {
    static WNDPROC original = nullptr;
    return original;
  }
  static void Subclass(RunRecorder* recorder) {
    Subclassed() = recorder;
    Original() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(recorder->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  }
  static LRESULT CALLBACK SubclassProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    RunRecorder* recorder = Subclassed();
    const WNDPROC original = Original();
    if (message == WM_NCDESTROY) Subclassed() = nullptr;
    if (message != WM_TIMER || !recorder) return CallWindowProcA(original, w, message, wParam, lParam);
    if (wParam == IntroSequencer::kEndTimer) ++recorder->endTimerMessages;
    const UINT_PTR outer = recorder->handlingTimer_;
    recorder->handlingTimer_ = wParam;
    const LRESULT result = CallWindowProcA(original, w, message, wParam, lParam);
    recorder->handlingTimer_ = outer;
    return result;
  }
  UINT_PTR handlingTimer_ = 0;

  static LONGLONG Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
  }
  // Two presses, both queued for the loop to handle next: one on a fully transparent corner, which must not
  // move the window, then one in the middle of the emblem (a visible pixel), which must.
  void Drag() {
    RECT r;
    GetWindowRect(window, &r);
    std::vector<INPUT> inputs;
    auto add = [&](int x, int y, DWORD flags) {
      INPUT in = {};
      in.type = INPUT_MOUSE;
      in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
      in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
      in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
      inputs.push_back(in);
    };
    auto dragFrom = [&](POINT from) {
      add(from.x, from.y, 0);
      add(from.x, from.y, MOUSEEVENTF_LEFTDOWN);
      for (int step = 1; step <= 4; ++step) add(from.x + dragBy.x * step / 4, from.y + dragBy.y * step / 4, 0);
      add(from.x + dragBy.x, from.y + dragBy.y, MOUSEEVENTF_LEFTUP);
    };
    dragFrom({r.left + 3, r.top + 3});
    dragFrom({(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 40});
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }
};

void CALLBACK StopHungRun(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); }

// Runs the intro to its end; a watchdog stops a run whose end timer never fires (ended_at stays 0). It
// is there for a hang only: far past the longest run (37 frame ticks, then 2300 ms) on a slow machine.
void RunIntro(RunRecorder* recorder, FrameSource frames) {
  StartGdiplusOnce();
  PngLayerWindow renderer;
  IntroPlayer player(GetModuleHandleA(nullptr), renderer, std::move(frames), recorder);
  ASSERT_TRUE(player.Create());
  UINT_PTR watchdog = SetTimer(nullptr, 0, 30000, StopHungRun);
  RunMessageLoop();
  KillTimer(nullptr, watchdog);
}

TEST(IntroPlayerRun, ChainTimingPlacementAndEnd) {
  RunRecorder run;
  RunIntro(&run, EmbeddedFrame);

  // Ends on the end timer: timer 37, armed with 2300 ms when the window was created (the first frame tick,
  // 10 ms later, already sees it, as does every tick after), its first WM_TIMER ending the run. How long
  // past 2300 ms that comes depends on how busy the machine is, so the wall time is only bounded below
  // (not before the timer's period; Wine's timers are coarse, hence the slack) and printed.
  ASSERT_NE(run.endedAt, 0) << "the end timer never fired";
  EXPECT_EQ(run.endedOnTimer, static_cast<UINT_PTR>(IntroSequencer::kEndTimer)) << "the run ended on another message";
  EXPECT_EQ(run.endTimerMessages, 1);
  ASSERT_FALSE(run.ticks.empty());
  for (size_t i = 0; i < run.ticks.size(); ++i) {
    EXPECT_EQ(run.ticks[i].endPeriod, IntroSequencer::kEndPeriodMs) << "tick " << i;
  }
  double elapsed = run.ElapsedMs();
  EXPECT_GE(elapsed, IntroSequencer::kEndPeriodMs - 300.0);
  std::printf("intro ran %.0f ms, %u frame ticks\n", elapsed, static_cast<unsigned>(run.ticks.size()));

  // One frame timer armed after every tick, the one that fired stopped, frames in order wrapping 35 -> 1.
  for (size_t i = 0; i < run.ticks.size(); ++i) {
    const RunRecorder::Tick& t = run.ticks[i];
    int expected = i == 0 ? 1 : run.ticks[i - 1].frame % 35 + 1;
    EXPECT_EQ(t.frame, expected) << "tick " << i;
    EXPECT_TRUE(t.shown) << "tick " << i << " frame " << t.frame;
    EXPECT_EQ(t.armed, 1) << "tick " << i << " frame " << t.frame;
    EXPECT_EQ(t.firedPeriod, 0u) << "tick " << i << " frame " << t.frame;
  }

  // Centred on the primary screen, borderless, layered only, owned by a hidden window (so not in the taskbar).
  int left = (GetSystemMetrics(SM_CXSCREEN) - 495) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - 331) / 2;
  EXPECT_EQ(run.createdRect.left, left);
  EXPECT_EQ(run.createdRect.top, top);
  EXPECT_EQ(run.createdRect.right, left + 495);
  EXPECT_EQ(run.createdRect.bottom, top + 331);
  ASSERT_NE(run.owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(run.owner));
  EXPECT_EQ(run.exStyleAtEnd, static_cast<DWORD>(WS_EX_LAYERED));
  EXPECT_EQ(run.styleAtEnd & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0u);

  // The end loads SecondWindow hidden, with no parent.
  ASSERT_NE(run.second, nullptr);
  EXPECT_FALSE(run.secondVisible);
  EXPECT_EQ(run.secondParent, nullptr) << "SecondWindow has neither parent nor owner";
  EXPECT_EQ(run.secondRect.right - run.secondRect.left, 306);
  EXPECT_EQ(run.secondRect.bottom - run.secondRect.top, 181);
}

TEST(IntroPlayerRun, ChainWrapsFrom35To1OnTheWindowsTimers) {
  // Frames that fail to decode cost no drawing time, so 35 ticks of 50 ms fit well inside the 2.3 s.
  const std::vector<BYTE> garbage(64, 0x11);
  RunRecorder run;
  run.endAfterTicks = 37;
  RunIntro(&run, [&](int) { return FrameBytes{garbage.data(), garbage.size()}; });
  ASSERT_NE(run.endedAt, 0) << "the end timer never fired";
  ASSERT_GE(run.ticks.size(), 37u);
  for (size_t i = 0; i < run.ticks.size(); ++i) {
    int expected = static_cast<int>(i % 35) + 1;
    EXPECT_EQ(run.ticks[i].frame, expected) << "tick " << i;
    EXPECT_EQ(run.ticks[i].armed, 1) << "tick " << i;
    EXPECT_EQ(run.ticks[i].firedPeriod, 0u) << "tick " << i;
  }
}

// One run for all three (each run with a mapped window costs Wine's 2 s teardown): close requests after
// frame 2, drags after frame 3, a frame 5 that does not decode.
TEST(IntroPlayerRun, DragCloseRequestsAndABrokenFrame) {
  const std::vector<BYTE> garbage(2048, 0xC3);
  RunRecorder run;
  run.closeAtFrame = 2;
  run.dragAtFrame = 3;
  run.endAfterTicks = 7;
  RunIntro(&run, [&](int frame) {
    if (frame == 5) return FrameBytes{garbage.data(), garbage.size()};
    return EmbeddedFrame(frame);
  });
  ASSERT_NE(run.endedAt, 0);
  EXPECT_TRUE(run.visibleAtEnd) << "a close request ended the intro early";
  EXPECT_GE(run.ElapsedMs(), 2000.0);
  // Moved once: by the press on the emblem, not by the one on the transparent corner.
  EXPECT_EQ(run.rectAtEnd.left, run.createdRect.left + run.dragBy.x);
  EXPECT_EQ(run.rectAtEnd.top, run.createdRect.top + run.dragBy.y);
  EXPECT_EQ(run.rectAtEnd.right - run.rectAtEnd.left, 495);
  EXPECT_EQ(run.rectAtEnd.bottom - run.rectAtEnd.top, 331);

  ASSERT_GE(run.ticks.size(), 7u);
  EXPECT_EQ(run.ticks[4].frame, 5);
  EXPECT_FALSE(run.ticks[4].shown);
  EXPECT_EQ(run.ticks[4].backImage, run.ticks[3].backImage) << "frame 4's image stays after frame 5 failed";
  EXPECT_EQ(run.ticks[4].armed, 1);
  EXPECT_EQ(run.ticks[5].frame, 6);
  EXPECT_TRUE(run.ticks[5].shown);
  EXPECT_NE(run.ticks[5].backImage, run.ticks[3].backImage);
}

}  // namespace
}  // namespace intro
