// The no-sound device: mixes on a real-time clock and discards the result, so streams
// advance exactly as they would on a speaker.
#include <chrono>
#include <vector>

#include "backend.h"
#include "output_thread.h"

namespace bassengine {

namespace {

constexpr uint32_t kPeriodMs = 10;

struct NullDevice : OutputThread {
  OutputFormat format;
  void Run();
};

void NullDevice::Run() {
  using Clock = std::chrono::steady_clock;
  std::vector<float> scratch(size_t(format.periodFrames) * format.channels);
  bool running = false, resting = false;
  Clock::time_point next;
  const auto period = std::chrono::microseconds(uint64_t(format.periodFrames) * 1000000 / format.rate);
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
      running = wantRunning;
      resting = false;
      next = Clock::now();
      Answer(true);
      continue;
    }
    if (r == WAIT_OBJECT_0 + 2) {
      if (resting) next = Clock::now();
      resting = false;
    }
    // Catch up whole periods so the clock never drifts, whatever the wake-up jitter.
    while (running && !resting && Clock::now() >= next) {
      resting = !Render(scratch.data(), format.periodFrames);
      Written();
      next += period;
    }
  }
}

BackendDevice* NullInit(const OutputDevice&, uint32_t rate, MixSource source, OutputFormat* format) {
  auto dev = std::make_unique<NullDevice>();
  if (!dev->Ready()) return nullptr;
  dev->format.rate = rate;
  dev->format.channels = 2;
  dev->format.periodFrames = rate * kPeriodMs / 1000;
  dev->format.latencyFrames = dev->format.periodFrames;
  dev->source = source;
  *format = dev->format;
  NullDevice* raw = dev.get();
  dev->thread = std::thread([raw] { raw->Run(); });
  return dev.release();
}

}  // namespace

const Backend kNullBackend = {"null", NullInit, StartOutput, WakeOutput, SilenceOutput, UninitOutput};

}  // namespace bassengine
