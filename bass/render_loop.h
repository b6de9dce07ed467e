// The shared-mode output's loop, apart from the system interface it drives: WASAPI in the
// library, a device that fails or counts on purpose in the tests.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "output_thread.h"

namespace bassengine {

enum class SampleType { Float32, Int16, Int32, Unsupported };

// The calls the loop makes on a device. Any failure ends the loop: a device that has failed
// once (unplugged, driver gone) is not tried again; the output opens it anew (device_output.h).
class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual HRESULT Padding(UINT32* frames) = 0;  // frames queued and not yet played
  virtual HRESULT GetBuffer(UINT32 frames, BYTE** data) = 0;
  virtual HRESULT ReleaseBuffer(UINT32 frames) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;  // and empties the buffer
  // Stops, and lets the system free what the running stream holds, until the next Start.
  virtual HRESULT Rest() = 0;
};

struct RenderShape {
  SampleType type = SampleType::Float32;
  unsigned channels = 2;
  UINT32 bufferFrames = 0;
  UINT32 periodFrames = 0;
  uint32_t rate = 48000;
};

// After this long with nothing to play the device stream is put to rest, so neither this
// thread nor the system's audio thread for it wakes any more; a play starts it again.
constexpr std::chrono::milliseconds kIdleStop{1000};

// The loop's sense of time, handed in so that its tests step time instead of sleeping.
class RenderClock {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~RenderClock() = default;
  virtual Clock::time_point Now() = 0;
};

// The output's loop: carries out start and stop commands, fills on the device's period and on
// wakes (a play). While something plays, the queue is kept a period deeper than the worst
// lateness of this thread's wakes seen lately (within two periods and all but one period of the
// buffer); at rest the buffer drains, so a play is written at once. A period that finds the
// queue empty while something played is an underrun, reported to the output's source. A wake
// with `silenceWanted` set first stops the device, dropping what its buffer holds.
//
// Run waits for the events and calls the handlers below; a test calls them itself.
class RenderLoop {
 public:
  using Clock = RenderClock::Clock;
  RenderLoop(OutputThread& output, RenderDevice& device, const RenderShape& shape, RenderClock& clock);

  // Why Run returned.
  enum class End { Shutdown, Changed, Failed };
  // Until the output's shutdown event, a device call's failure (after which the loop only
  // answers commands with no), or `changed` (when given): the system's devices changed.
  // `bufferEvent` is the device's period. May be called again after Changed.
  End Run(HANDLE bufferEvent, HANDLE changed = nullptr);

  // A start (true) or stop command; the answer for the caller.
  bool OnCommand(bool run);
  // Something started playing, or stopped (see `silenceWanted`).
  void OnWake();
  // The device's period came.
  void OnPeriod();
  // The time until a resting device is to be stopped, when one is; nothing to wait for else.
  bool RestDeadline(Clock::time_point* when) const;
  // The deadline of RestDeadline passed.
  void OnRestDeadline();
  // Whether the device's periods are waited for (a device that runs with something to play).
  bool WantsPeriods() const { return running_ && !failed_ && started_ && !resting_; }
  // Whether the loop only answers commands any more (not running, or failed).
  bool Idle() const { return !running_ || failed_; }
  // Whether the library asked it to run (and not to stop since).
  bool Running() const { return running_; }

 private:
  // The period's fill tops the queue up to QueueTarget, which leaves at least a period free, so
  // a play can be written at once. A play's fill tops it up as far, or adds a short slice beyond
  // when it is that full already, so a few plays in a row each find room. Nothing is written
  // when nothing plays: an idle buffer drains.
  enum class Limit { Period, Play };
  enum class Filled { Sound, NoRoom, Silence, Failed };
  Filled Fill(Limit limit);
  UINT32 QueueTarget() const;
  bool StartDevice(bool evenIfSilent);
  void StopDevice(bool rest);
  void After(Filled filled);
  void Fail();

  OutputThread& output_;
  RenderDevice& device_;
  const RenderShape shape_;
  RenderClock& clock_;
  std::vector<float> scratch_;
  UINT32 periodLimit_ = 0;
  UINT32 playSlice_ = 1;
  UINT32 ahead_ = 0;  // queued before the last frames written
  double lateFrames_ = 0;
  Clock::time_point lastPeriod_;
  bool measuring_ = false;  // the last wake was a period's, with something playing

  bool running_ = false;  // as the library last asked
  bool started_ = false;  // the device stream runs
  bool resting_ = false;  // the last fill found nothing playing
  bool failed_ = false;
  Clock::time_point restSince_;
};

// The system's clock.
class SystemClock : public RenderClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
};

}  // namespace bassengine
