// The playing mark's rules without a window: where the bar lies and how far it is filled, and
// which button holds the mark as clips start, end and are stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "playing_mark.h"

namespace {

// The timer wakes when the bar has a column to gain: a short clip at the floor, a long one seldom.
TEST(MarkBar, NextTickIsWhenTheNextColumnIsDue) {
  struct Case {
    const char* name;
    int width;
    double playedMs, lengthMs;
    unsigned expected;
  };
  const Case cases[] = {
      {"a 56-pixel bar, 56 s clip, just started: column 1 due at 0.5 s", 56, 0, 56000, 500},
      {"same, 0.2 s in", 56, 200, 56000, 300},
      {"same, 10.6 s in (column 11 shows, 12 due at 11.5 s)", 56, 10600, 56000, 900},
      {"a short clip: columns come faster than the floor", 56, 100, 1000, 30},
      {"the last column is due at the end", 56, 55900, 56000, 100},
      {"past the end", 56, 57000, 56000, 30},
      {"a very long clip waits at most the ceiling", 56, 0, 3600000, 1000},
      {"length unknown", 56, 500, 0, 30},
      {"no bar", 0, 500, 56000, 30},
      {"before the start", 56, -100, 56000, 500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skin::MarkNextTickMs(c.width, c.playedMs, c.lengthMs, 30, 1000), c.expected) << c.name;
}

TEST(MarkBar, LiesAlongTheBottomEdgeFilledToTheFraction) {
  struct Case {
    const char* name;
    int width, height;
    double fraction;
    skin::MarkBar bar;
  };
  const double nan = std::nan("");
  // A 64 x 32 effect button: the bar is 56 pixels long, on rows 29 to 31.
  const Case cases[] = {
      {"none played", 64, 32, 0.0, {4, 29, 60, 32, 4}},
      {"one pixel's worth", 64, 32, 1.0 / 56, {4, 29, 60, 32, 5}},
      {"less than half a pixel", 64, 32, 0.4 / 56, {4, 29, 60, 32, 4}},
      {"half", 64, 32, 0.5, {4, 29, 60, 32, 32}},
      {"all", 64, 32, 1.0, {4, 29, 60, 32, 60}},
      {"past the end", 64, 32, 1.7, {4, 29, 60, 32, 60}},
      {"below zero", 64, 32, -0.3, {4, 29, 60, 32, 4}},
      {"not a number", 64, 32, nan, {4, 29, 60, 32, 4}},
      {"a custom slot, a quarter", 80, 30, 0.25, {4, 27, 76, 30, 22}},
      {"too narrow for a bar", 6, 32, 0.5, {4, 29, 4, 32, 4}},
      {"lower than the bar", 64, 2, 0.5, {4, 0, 60, 2, 32}},
  };
  for (const Case& c : cases) {
    const skin::MarkBar got = skin::MarkBarOf(c.width, c.height, c.fraction);
    EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom, got.fillRight}),
              std::vector<int>({c.bar.left, c.bar.top, c.bar.right, c.bar.bottom, c.bar.fillRight}))
        << c.name;
  }
}

// Buttons as small numbers; 0 is none.
struct Step {
  enum { Start, StartFailed, Over } event;
  int button;  // for Start and StartFailed
  int holder;  // who holds the mark afterwards
};

std::string Mismatches(const std::vector<Step>& steps) {
  skin::MarkHolder<int> holder;
  std::string trace;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.event == Step::Over) {
      holder.ClipOver();
    } else {
      holder.ClipStarted(step.button, step.event == Step::Start);
    }
    if (holder.Holder() != step.holder || holder.Held() != (step.holder != 0)) {
      trace += "step " + std::to_string(i) + ": held by " + std::to_string(holder.Holder()) + ", expected " +
               std::to_string(step.holder) + "; ";
    }
  }
  return trace;
}

TEST(MarkHolder, FollowsTheClipThatSounds) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"nothing played yet", {{Step::Over, 0, 0}}},
      {"a clip and its end", {{Step::Start, 1, 1}, {Step::Over, 0, 0}}},
      {"cut off by another button's clip", {{Step::Start, 1, 1}, {Step::Start, 2, 2}}},
      {"the same button again", {{Step::Start, 3, 3}, {Step::Start, 3, 3}}},
      {"cut off by a file that does not open", {{Step::Start, 1, 1}, {Step::StartFailed, 2, 0}}},
      {"cut off by a clip from no button", {{Step::Start, 1, 1}, {Step::Start, 0, 0}}},
      {"stopped, then stopped again", {{Step::Start, 4, 4}, {Step::Over, 0, 0}, {Step::Over, 0, 0}}},
      {"stopped, then the same button", {{Step::Start, 4, 4}, {Step::Over, 0, 0}, {Step::Start, 4, 4}}},
      {"a failed start, then a good one", {{Step::StartFailed, 5, 0}, {Step::Start, 5, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Mismatches(c.steps), "") << c.name;
}

}  // namespace
