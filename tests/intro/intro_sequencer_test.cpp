// The frame chain over whole passes, with the timer periods the window would hold.
#include <gtest/gtest.h>

#include "intro_sequencer.h"

namespace intro {
namespace {

using Action = IntroSequencer::Action;

// Plays the chain from the window's creation through `ticks` frame ticks, firing whichever frame timer is armed.
struct ChainRun {
  TimerPeriods periods;
  std::vector<int> frames;
  std::vector<int> armedAfterTick;  // count of armed frame timers after each tick

  explicit ChainRun(int ticks) {
    periods.Apply(IntroSequencer::AtCreation());
    periods.Apply(IntroSequencer::AfterCreated());
    for (int i = 0; i < ticks; ++i) {
      int fired = periods.ArmedFrameTimer();
      IntroSequencer::Step step = IntroSequencer::OnTick(fired);
      if (step.action != Action::kShowFrame) break;
      frames.push_back(step.frame);
      periods.Apply(step.arm);
      periods.Apply(step.stop);
      armedAfterTick.push_back(periods.ArmedFrameTimerCount());
      if (periods.Period(fired) != 0) ADD_FAILURE() << "tick " << i << ": timer " << fired << " still armed";
    }
  }
};

TEST(IntroSequencer, CreationArmsEndTimerAndFirstFrameOnly) {
  TimerPeriods periods;
  periods.Apply(IntroSequencer::AtCreation());
  periods.Apply(IntroSequencer::AfterCreated());
  EXPECT_EQ(periods.Period(37), 2300u);
  EXPECT_EQ(periods.Period(1), 10u);
  EXPECT_EQ(periods.ArmedFrameTimerCount(), 1);
  EXPECT_EQ(periods.Period(36), 0u) << "there is no timer 36";
}

TEST(IntroSequencer, ThreePassesShowEveryFrameInOrderAndWrap) {
  ChainRun run(3 * 35);
  ASSERT_EQ(run.frames.size(), 105u);
  for (size_t i = 0; i < run.frames.size(); ++i) {
    int expected = static_cast<int>(i % 35) + 1;
    EXPECT_EQ(run.frames[i], expected) << "tick " << i;
    EXPECT_EQ(run.armedAfterTick[i], 1) << "tick " << i << " (frame " << run.frames[i] << ")";
  }
  EXPECT_EQ(run.periods.Period(37), 2300u) << "frame ticks never touch the end timer";
}

TEST(IntroSequencer, EachFrameTickArmsTheNextAt50msThenStopsItself) {
  for (int k = 1; k <= 35; ++k) {
    IntroSequencer::Step step = IntroSequencer::OnTick(k);
    int next = k == 35 ? 1 : k + 1;
    EXPECT_EQ(step.action, Action::kShowFrame) << "timer " << k;
    EXPECT_EQ(step.frame, k) << "timer " << k;
    EXPECT_EQ(step.arm.timer, next) << "timer " << k;
    EXPECT_EQ(step.arm.periodMs, 50u) << "timer " << k;
    EXPECT_EQ(step.stop.timer, k) << "timer " << k;
    EXPECT_EQ(step.stop.periodMs, 0u) << "timer " << k;
  }
}

TEST(IntroSequencer, EndTimerEndsWhateverFrameIsArmed) {
  // Cut the chain after each possible number of frame ticks: the end tick changes no frame timer.
  for (int ticks = 0; ticks <= 36; ++ticks) {
    ChainRun run(ticks);
    IntroSequencer::Step step = IntroSequencer::OnTick(37);
    EXPECT_EQ(step.action, Action::kEnd) << "after " << ticks << " ticks";
    EXPECT_EQ(step.arm.timer, 0) << "after " << ticks << " ticks";
  }
}

TEST(IntroSequencer, UnknownTimersDoNothing) {
  const int timers[] = {0, 36, 38, -1, 100};
  for (size_t i = 0; i < sizeof(timers) / sizeof(timers[0]); ++i) {
    EXPECT_EQ(IntroSequencer::OnTick(timers[i]).action, Action::kNone) << "row " << i << ": timer " << timers[i];
  }
}

}  // namespace
}  // namespace intro
