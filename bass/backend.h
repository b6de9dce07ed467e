// Output backends behind one small table, so the library opens a device without knowing
// which system interface plays it.
#pragma once
#include <cstdint>
#include <string>

namespace bassengine {

// One output as the library numbers it (1 = the system default).
struct OutputDevice {
  std::string name;    // ANSI
  std::wstring id;     // endpoint id for WASAPI; empty when unknown
  std::string driver;  // ANSI form of the id, or the interface that listed it
  bool isDefault = false;
};

struct OutputFormat {
  uint32_t rate = 0;
  unsigned channels = 0;
  uint32_t periodFrames = 0;
  uint32_t latencyFrames = 0;
};

// What an output plays; the functions run on the backend's own thread.
struct MixSource {
  // Fills `frames` interleaved float frames. False when nothing is playing (the frames are
  // silence): the output may then rest until woken.
  bool (*render)(void* context, float* out, size_t frames);
  // The frames of the last render are now in the device's buffer, behind `aheadFrames` frames
  // still to be played.
  void (*written)(void* context, size_t aheadFrames);
  // A device call failed and the output has ended: nothing plays on it any more.
  void (*lost)(void* context);
  // The device's queue ran empty while something played.
  void (*underrun)(void* context);
  void* context;
};

// Each backend's own state derives from this.
struct BackendDevice {
  virtual ~BackendDevice() = default;
};

struct Backend {
  const char* name;
  // `rate` is the caller's wish; a backend with its own mix rate may ignore it.
  // nullptr on failure.
  BackendDevice* (*init)(const OutputDevice& device, uint32_t rate, MixSource source, OutputFormat* format);
  bool (*start)(BackendDevice* device);
  // Something started playing: the output writes it into whatever room its buffer has at
  // once, without waiting for the next period.
  void (*wake)(BackendDevice* device);
  // Every stream that sounded was stopped or freed: what the buffer still holds is only their
  // sound, to be dropped at once rather than played out, so a stop is heard at once and the
  // next play starts from an empty buffer. An output that cannot drop it plays it out.
  void (*silence)(BackendDevice* device);
  void (*uninit)(BackendDevice* device);  // stops first when running; frees the state
};

// Resting instead of mixing silence keeps an idle library off the CPU, and a woken output
// writes the new stream into its buffer without waiting for the next period.

extern const Backend kNullBackend;
extern const Backend kWasapiBackend;
extern const Backend kWaveOutBackend;

}  // namespace bassengine
