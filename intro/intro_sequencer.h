// The intro's timer chain, free of window code: which timer to arm and which to stop on each event.
#pragma once

#include <array>

namespace intro {

// A timer period change; period 0 stops the timer, anything else (re)starts it.
struct TimerChange {
  int timer;
  unsigned periodMs;
};

// Timers 1..35 show frames 1..35; timer 37 ends the program (there is no timer 36).
class IntroSequencer {
 public:
  static constexpr int kFrameTimers = 35;
  static constexpr int kEndTimer = 37;
  static constexpr unsigned kEndPeriodMs = 2300;
  static constexpr unsigned kFirstFramePeriodMs = 10;
  static constexpr unsigned kFramePeriodMs = 50;

  enum class Action { kNone, kShowFrame, kEnd };

  struct Step {
    Action action = Action::kNone;
    int frame = 0;          // for kShowFrame
    TimerChange arm = {};   // applied after the frame is shown
    TimerChange stop = {};  // then the timer that fired stops
  };

  static bool IsFrameTimer(int timer) { return timer >= 1 && timer <= kFrameTimers; }
  static int NextFrameTimer(int timer) { return timer == kFrameTimers ? 1 : timer + 1; }

  // The end timer runs from the window's creation.
  static TimerChange AtCreation() { return {kEndTimer, kEndPeriodMs}; }
  // The created handler starts the first frame soon after.
  static TimerChange AfterCreated() { return {1, kFirstFramePeriodMs}; }
  static Step OnTick(int timer);
};

// The periods of timers 1..37 as the window holds them.
class TimerPeriods {
 public:
  void Apply(const TimerChange& change);
  unsigned Period(int timer) const;
  int ArmedFrameTimerCount() const;
  int ArmedFrameTimer() const;  // the lowest armed frame timer, 0 if none

 private:
  std::array<unsigned, IntroSequencer::kEndTimer + 1> periods_ = {};
};

}  // namespace intro
