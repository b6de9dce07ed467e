/*
 * Plays the intro: IntroPlayer creates a popup centred on the primary screen under a hidden owner,
 * and WM_CREATE starts the end timer, then the first frame timer. Each WM_TIMER is checked against
 * periods_, turned into a step by IntroSequencer and applied: the frame comes from the FrameSource
 * and goes to the PngLayerWindow renderer, then the next timer is armed and the one that fired is
 * stopped. When the end timer fires, the player makes the hidden second window, tells the observer
 * and posts WM_QUIT, which ends RunMessageLoop. Every timer change goes through SetTimerPeriod, so
 * periods_ follows the system timers.
 */
#include "intro_window.h"

#include <windowsx.h>

#include "intro_resources.h"

namespace intro {
namespace {

const char kIntroWindowClass[] = "IntroWindow";
const char kSecondWindowClass[] = "SecondWindow";
const char kIntroCaption[] = "VEXA-石桥";

// GetClassInfoExA comes first, so a later call finds the class already there and succeeds; only a
// failed registration returns false.
bool RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc) {
  WNDCLASSEXA existing = {};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExA(instance, name, &existing)) return true;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0;
}

POINT CentredOnPrimaryScreen(int width, int height) {
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

}  // namespace

// Frame k is the resource numbered base + k, so frame 3 is RCDATA 103; a missing or unloadable
// resource yields a default-made FrameBytes, which goes to the renderer as it is.
FrameBytes EmbeddedFrame(int frame) {
  FrameBytes bytes;
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(INTRO_FRAME_RESOURCE_BASE + frame), RT_RCDATA);
  if (!found) return bytes;
  HGLOBAL loaded = LoadResource(nullptr, found);  // resources live as long as the module: nothing to free
  if (!loaded) return bytes;
  bytes.data = LockResource(loaded);
  bytes.size = SizeofResource(nullptr, found);
  return bytes;
}

IntroPlayer::IntroPlayer(HINSTANCE instance, PngLayerWindow& renderer, FrameSource frames, IntroObserver* observer)
    : instance_(instance), renderer_(renderer), frames_(std::move(frames)), observer_(observer) {}

IntroPlayer::~IntroPlayer() = default;

bool IntroPlayer::Create() {
  if (!RegisterClassOnce(instance_, kIntroWindowClass, win::ObjectWindowProc<IntroPlayer>)) return false;
  // A hidden STATIC popup becomes the intro window's owner and is kept in owner_.
  owner_.Reset(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance_, nullptr));
  POINT at = CentredOnPrimaryScreen(kWidth, kHeight);
  // WM_CREATE arrives inside this call; the handle is stored before then (see OnWindowCreating).
  HWND window = CreateWindowExA(0, kIntroWindowClass, kIntroCaption, WS_POPUP, at.x, at.y, kWidth, kHeight,
                                owner_.Get(), nullptr, instance_, this);
  if (!window) return false;
  ShowWindow(window, SW_SHOW);
  return true;
}

LRESULT IntroPlayer::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The end timer is armed before OnCreated, so its 2300 ms count from creation, ahead of the
      // first frame at 10 ms.
      SetTimerPeriod(window, IntroSequencer::AtCreation());
      OnCreated(window);
      return 0;
    case WM_TIMER: OnTimer(static_cast<int>(wParam)); return 0;
    case WM_NCHITTEST: return OnHitTest(window, wParam, lParam);
    case WM_CLOSE: return 0;  // no key or command closes the intro: it ends on its own timer

    // The back image is released on the window's last message, and DefWindowProcA still handles
    // that message after the break.
    case WM_NCDESTROY: PngLayerWindow::ReleaseBackImage(window); break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void IntroPlayer::OnCreated(HWND window) {
  renderer_.Attach(window);
  SetTimerPeriod(window, IntroSequencer::AfterCreated());
  if (observer_) observer_->Created(window);
}

void IntroPlayer::OnTimer(int timer) {
  // This also drops timer 36 and any id outside 1..37, whose Period is 0.
  if (periods_.Period(timer) == 0) return;  // a tick that was queued before its timer stopped
  IntroSequencer::Step step = IntroSequencer::OnTick(timer);
  if (step.action == IntroSequencer::Action::kShowFrame) OnFrameTimer(step);
  if (step.action == IntroSequencer::Action::kEnd) OnEndTimer();
}

void IntroPlayer::OnFrameTimer(const IntroSequencer::Step& step) {
  FrameBytes frame = frames_(step.frame);
  bool shown = renderer_.ShowPng(frame.data, frame.size);
  // Arm before stop: the next frame timer runs before the current one is killed, so the chain is
  // never left without a frame timer; for timer 35 the armed one is timer 1.
  SetTimerPeriod(window_.Get(), step.arm);
  SetTimerPeriod(window_.Get(), step.stop);
  // The observer sees periods_ after both changes.
  if (observer_) observer_->FrameTicked(step.frame, shown, periods_);
}

void IntroPlayer::OnEndTimer() {
  // The end timer is stopped first, so a later tick of it fails the Period check in OnTimer and
  // cannot start this path again.
  SetTimerPeriod(window_.Get(), {IntroSequencer::kEndTimer, 0});
  LoadSecondWindow();
  if (observer_) observer_->Ending(secondWindow_.Get());
  PostQuitMessage(0);
}

LRESULT IntroPlayer::OnHitTest(HWND window, WPARAM wParam, LPARAM lParam) {
  // DefWindowProcA still places the frame parts; only client hits are remapped.
  LRESULT hit = DefWindowProcA(window, WM_NCHITTEST, wParam, lParam);
  if (hit != HTCLIENT) return hit;
  // Fully transparent pixels are not part of the window (Windows already skips them for layered windows,
  // Wine does not); a press anywhere else moves the window as a title bar would.
  POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PngLayerWindow::IsTransparentAt(window, at) ? HTTRANSPARENT : HTCAPTION;
}

// Period 0 kills the timer, any other period (re)starts it; periods_ records the change either
// way, whether or not the system call succeeded.
void IntroPlayer::SetTimerPeriod(HWND window, const TimerChange& change) {
  if (change.periodMs == 0) {
    KillTimer(window, change.timer);
  } else {
    SetTimer(window, change.timer, change.periodMs, nullptr);
  }
  periods_.Apply(change);
}

void IntroPlayer::LoadSecondWindow() {
  // The second window's class uses DefWindowProcA directly, so it has no handler of its own.
  if (!RegisterClassOnce(instance_, kSecondWindowClass, DefWindowProcA)) return;
  POINT at = CentredOnPrimaryScreen(kSecondWidth, kSecondHeight);
  // Created without WS_VISIBLE and never shown: the program ends right after.
  secondWindow_.Reset(CreateWindowExA(WS_EX_TOOLWINDOW, kSecondWindowClass, "", WS_POPUP | WS_SYSMENU, at.x, at.y,
                                      kSecondWidth, kSecondHeight, nullptr, nullptr, instance_, nullptr));
  if (!secondWindow_.Get()) return;
  CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE, 656, 8, 32, 24, secondWindow_.Get(), nullptr,
                  instance_, nullptr);  // 透明标签6: outside the window, never seen
}

// Returns the WM_QUIT exit code, which is 0 after the end timer; a GetMessageA error (-1) also
// ends the loop.
int RunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace intro
