// The one seam between the library and the outputs that play its mix: an Output is opened on
// a device, started, woken and silenced; it calls back into a MixTarget for the sound.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "errors.h"

namespace bassengine {

// One output as the system lists it.
struct OutputDevice {
  std::string name;    // ANSI
  std::wstring id;     // endpoint id (WASAPI), or one made from the name (waveOut)
  std::string driver;  // ANSI form of the id, or the interface that listed it
  bool isDefault = false;
};

struct OutputFormat {
  uint32_t rate = 0;
  unsigned channels = 0;
  uint32_t periodFrames = 0;
  uint32_t latencyFrames = 0;
};

// What an output plays. Every call comes from the output's own thread.
class MixTarget {
 public:
  // Fills `frames` interleaved float frames. False when nothing is playing (the frames are
  // silence): the output may then rest until woken.
  virtual bool Render(float* out, size_t frames) = 0;
  // The frames of the last Render are now in the device's buffer, behind `aheadFrames` frames
  // still to be played.
  virtual void Written(size_t aheadFrames) = 0;
  // The device failed: what sounded has stopped, and plays are refused until Back.
  virtual void Lost() = 0;
  // The device (or, following the default, the new default) is open again after a loss.
  virtual void Back() = 0;
  // The device reopened in another format: Render is asked for this one from now on.
  virtual void Reformat(uint32_t rate, unsigned channels) = 0;
  // The device's queue ran empty while something played.
  virtual void Underrun() = 0;

 protected:
  ~MixTarget() = default;
};

// An opened output. Its destructor stops it and ends its thread (waiting a bounded time).
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* Name() const = 0;
  virtual OutputFormat Format() const = 0;
  // Starts the device; false when it cannot start.
  virtual bool Start() = 0;
  // Something started playing: the output writes it into whatever room its buffer has at once,
  // without waiting for the next period.
  virtual void Wake() = 0;
  // Every stream that sounded was stopped or freed: what the buffer still holds is only their
  // sound, to be dropped at once rather than played out, so a stop is heard at once and the
  // next play starts from an empty buffer. An output that cannot drop it plays it out.
  virtual void Silence() = 0;
  // After a loss: looks for the device at once instead of at the next re-check. True when it is
  // open again (or was never lost).
  virtual bool Recheck() = 0;
};

// Resting instead of mixing silence keeps an idle library off the CPU, and a woken output
// writes the new stream into its buffer without waiting for the next period.

// Opens an output on one interface; nullptr when the device does not open there.
using OutputOpener = std::function<std::unique_ptr<Output>()>;

// The first candidate that opens and then starts. `prepare` is told each opened output's format
// before its start (the mix must be ready when the device asks for sound), `undo` when that
// output failed to start. Err::Start when one opened but none started, Err::Driver when none opened.
Err OpenFirstStarting(const std::vector<OutputOpener>& candidates,
                      const std::function<void(const OutputFormat&)>& prepare, const std::function<void()>& undo,
                      std::unique_ptr<Output>* opened);

// The no-sound output: a clock that mixes and discards, at `rate` (brought into a sane range).
std::unique_ptr<Output> OpenNullOutput(uint32_t rate, MixTarget& target);
// Shared-mode WASAPI on an endpoint; an empty id follows the system's default. `changed` (may be
// null) is set whenever the system's devices change: the output then looks again.
std::unique_ptr<Output> OpenWasapiOutput(const std::wstring& endpointId, MixTarget& target, HANDLE changed);
// waveOut on the device of that name (the default when `device.isDefault`).
std::unique_ptr<Output> OpenWaveOutOutput(const OutputDevice& device, uint32_t rate, MixTarget& target);

}  // namespace bassengine
