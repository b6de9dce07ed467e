/*
 * Turns each timer tick into a step for the intro window and tracks which timers run. A frame
 * timer shows its own frame, arms the next one (35 wraps to 1) at 50 ms and then stops itself, so
 * a single frame timer keeps the chain going.
 */
#include "intro_sequencer.h"

namespace intro {

IntroSequencer::Step IntroSequencer::OnTick(int timer) {
  Step step;
  if (timer == kEndTimer) {
    step.action = Action::kEnd;
  } else if (IsFrameTimer(timer)) {
    step.action = Action::kShowFrame;
    step.frame = timer;
    step.arm = {NextFrameTimer(timer), kFramePeriodMs};
    step.stop = {timer, 0};
  }
  return step;
}

void TimerPeriods::Apply(const TimerChange& change) {
  // Changes to timers outside 1..37 are dropped, and Period reports 0 for them.
  if (change.timer >= 1 && change.timer <= IntroSequencer::kEndTimer) periods_[change.timer] = change.periodMs;
}

unsigned TimerPeriods::Period(int timer) const {
  return timer >= 1 && timer <= IntroSequencer::kEndTimer ? periods_[timer] : 0;
}

int TimerPeriods::ArmedFrameTimerCount() const {
  int count = 0;
  for (int t = 1; t <= IntroSequencer::kFrameTimers; ++t) count += periods_[t] != 0;
  return count;
}

int TimerPeriods::ArmedFrameTimer() const {
  for (int t = 1; t <= IntroSequencer::kFrameTimers; ++t) {
    if (periods_[t] != 0) return t;
  }
  return 0;
}

}  // namespace intro
