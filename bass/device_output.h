// An output on a device that can go away and come back (unplugged, disabled, format changed,
// driver restarted, sleep and resume): the render loop runs on a session of the device, and when
// a device call fails, or the device to play on moves (following the system's default), the
// output opens the device anew by itself. While the device is away it looks again every
// kRecheck, at once when the system says its devices changed, and when a play asks (Recheck);
// once the device is open nothing wakes but the device's periods while something plays.
#pragma once
#include <windows.h>

#include <chrono>
#include <memory>

#include "backend.h"
#include "render_loop.h"

namespace bassengine {

// Not every system says when a device comes back (Wine says nothing when a sound server's sink
// returns): a missing device is looked for this often. One look is one open attempt.
constexpr std::chrono::milliseconds kRecheck{500};

// One opened device stream, initialised and not started: what the render loop drives.
class RenderSession : public RenderDevice {
 public:
  virtual const RenderShape& Shape() const = 0;
  virtual uint32_t LatencyFrames() const = 0;
  virtual HANDLE BufferEvent() const = 0;  // set at each of the device's periods
};

// How an output reaches its device. Everything but the destructor's caller runs on the output's
// thread, and the opener is destroyed there too, before the thread's set-up is undone.
class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  // What the thread needs while it runs (an apartment, a priority), undone when released.
  virtual std::shared_ptr<void> SetUpThread() { return nullptr; }
  // A session on the device (for the default: on the current default); nullptr while it is away.
  virtual std::unique_ptr<RenderSession> Open() = 0;
  // Whether the device to play on is no longer the one opened last (the default moved).
  virtual bool Moved() = 0;
};

// Opens `opener`'s device on a thread of its own. `changed` (may be null) is set whenever the
// system's devices change. nullptr when the device does not open (within kAnswerLimit).
std::unique_ptr<Output> OpenDeviceOutput(std::unique_ptr<DeviceOpener> opener, MixTarget& target, HANDLE changed,
                                         const char* name);

}  // namespace bassengine
