// The intro player's windows: IntroWindow with its frame chain and end timer, and the hidden SecondWindow.
#pragma once

#include <cstddef>
#include <functional>

#include "intro_sequencer.h"
#include "png_layer_window.h"
#include "win_handles.h"
#include "win_window.h"

namespace intro {

struct FrameBytes {
  const void* data = nullptr;
  std::size_t size = 0;
};

// Frame 1..35 as encoded PNG bytes.
using FrameSource = std::function<FrameBytes(int frame)>;

// The frames compiled into the executable.
FrameBytes EmbeddedFrame(int frame);

// Lets a test program follow the intro from inside the process; the player itself passes none.
class IntroObserver {
 public:
  virtual ~IntroObserver() = default;
  virtual void Created(HWND /*window*/) {}
  virtual void FrameTicked(int /*timer*/, bool /*shown*/, const TimerPeriods& /*periods*/) {}
  virtual void Ending(HWND /*secondWindow*/) {}
};

class IntroPlayer {
 public:
  static constexpr int kWidth = 495;
  static constexpr int kHeight = 331;
  static constexpr int kSecondWidth = 306;
  static constexpr int kSecondHeight = 181;

  IntroPlayer(HINSTANCE instance, PngLayerWindow& renderer, FrameSource frames, IntroObserver* observer = nullptr);
  ~IntroPlayer();
  IntroPlayer(const IntroPlayer&) = delete;
  IntroPlayer& operator=(const IntroPlayer&) = delete;

  // Creates and shows IntroWindow; its end timer starts counting here.
  bool Create();

 private:
  friend LRESULT CALLBACK win::ObjectWindowProc<IntroPlayer>(HWND, UINT, WPARAM, LPARAM);
  void OnWindowCreating(HWND window) { window_.Reset(window); }
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void OnCreated(HWND window);
  void OnTimer(int timer);
  void OnFrameTimer(const IntroSequencer::Step& step);
  void OnEndTimer();
  LRESULT OnHitTest(HWND window, WPARAM wParam, LPARAM lParam);

  void SetTimerPeriod(HWND window, const TimerChange& change);
  void LoadSecondWindow();

  HINSTANCE instance_;
  PngLayerWindow& renderer_;
  FrameSource frames_;
  IntroObserver* observer_;
  TimerPeriods periods_;
  win::Window owner_;  // hidden: an owned window stays out of the taskbar whatever its extended style
  win::Window window_;
  win::Window secondWindow_;
};

// Runs the message loop until the intro ends; returns the exit code.
int RunMessageLoop();

}  // namespace intro
