// The shared-mode output's loop, apart from the system interface it drives: WASAPI in the
// library, a device that fails or counts on purpose in the tests.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>

#include "output_thread.h"

namespace bassengine {

enum class SampleType { Float32, Int16, Int32, Unsupported };

// The calls the loop makes on a device. Any failure ends the output: a device that has
// failed once (unplugged, driver gone) is not tried again.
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

// Runs on the output's thread until its shutdown event: carries out start and stop commands,
// fills on `bufferEvent` (the device's period) and on wakes (a play). While something plays,
// the queue is kept a period deeper than the worst lateness of this thread's wakes seen lately
// (within two periods and all but one period of the buffer); at rest the buffer drains, so a
// play is written at once. A period that finds the queue empty while something played is an
// underrun, reported to the output's source. A wake with `silenceWanted` set first stops the
// device, dropping what its buffer holds.
void RunRenderLoop(OutputThread& output, RenderDevice& device, const RenderShape& shape, HANDLE bufferEvent);

}  // namespace bassengine
