// The no-sound device: mixes on a real-time clock and discards the result, so streams
// advance exactly as they would on a speaker.
#include <algorithm>
#include <chrono>
#include <vector>

#include "backend.h"
#include "output_thread.h"

namespace bassengine {

namespace {

constexpr uint32_t kPeriodMs = 10;
// Nothing is heard, so the rate only sets the cost of the mix: below this a period would hold
// no frame at all (the clock would never advance), above it the mix would only burn CPU.
constexpr uint32_t kLowestRate = 8000, kHighestRate = 48000;

class NullThread : public OutputThread {
 public:
  NullThread(uint32_t rate, MixTarget& target) : OutputThread(target) {
    format_.rate = std::clamp(rate, kLowestRate, kHighestRate);
    format_.channels = 2;
    format_.periodFrames = format_.rate * kPeriodMs / 1000;
    format_.latencyFrames = format_.periodFrames;
    SetFormat(format_);
  }
  void Run() override;

 private:
  OutputFormat format_;
};

void NullThread::Run() {
  using Clock = std::chrono::steady_clock;
  std::vector<float> scratch(size_t(format_.periodFrames) * format_.channels);
  bool running = false, resting = false;
  Clock::time_point next;
  const auto period = std::chrono::microseconds(uint64_t(format_.periodFrames) * 1000000 / format_.rate);
  for (;;) {
    DWORD timeout = INFINITE;
    if (running && !resting) {
      // Rounded up: a wait cut to 0 ms would spin through the last millisecond.
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
      timeout = wait > 0 ? DWORD(wait) : 0;
    }
    HANDLE waits[3] = {shutdown.Get(), command.Get(), wake.Get()};
    DWORD r = WaitForMultipleObjects(3, waits, FALSE, timeout);
    if (r == WAIT_OBJECT_0) return;
    if (r == WAIT_OBJECT_0 + 1) {
      const Cmd cmd = Asked();
      if (cmd != Cmd::Recheck) running = cmd == Cmd::Run;
      resting = false;
      next = Clock::now();
      Answer(true);
      continue;
    }
    if (r == WAIT_OBJECT_0 + 2) {
      silenceWanted = false;  // nothing is queued anywhere
      if (resting) next = Clock::now();
      resting = false;
    }
    // Catch up whole periods so the clock never drifts, whatever the wake-up jitter.
    while (running && !resting && Clock::now() >= next) {
      resting = !Render(scratch.data(), format_.periodFrames);
      Written();
      next += period;
    }
  }
}

}  // namespace

std::unique_ptr<Output> OpenNullOutput(uint32_t rate, MixTarget& target) {
  return ThreadedOutput::Launch(std::make_shared<NullThread>(rate, target), "null");
}

}  // namespace bassengine
