// Output backends behind one small table, so the library opens a device without knowing
// which system interface plays it.
#pragma once
#include <cstdint>
#include <string>

namespace bassengine {

// One output as the library numbers it (1 = the system default).
struct OutputDevice {
  std::string name;     // ANSI
  std::wstring id;      // endpoint id for WASAPI; empty when unknown
  std::string driver;   // ANSI form of the id, or the interface that listed it
  bool isDefault = false;
};

struct OutputFormat {
  uint32_t rate = 0;
  unsigned channels = 0;
  uint32_t periodFrames = 0;
  uint32_t latencyFrames = 0;
};

// Fills `frames` interleaved float frames; runs on the backend's own thread. False when
// nothing is playing: the output may then rest until woken.
using RenderFn = bool (*)(void* context, float* out, size_t frames);

// Each backend's own state derives from this.
struct BackendDevice {
  virtual ~BackendDevice() = default;
};

struct Backend {
  const char* name;
  // `rate` is the caller's wish; a backend with its own mix rate may ignore it.
  // nullptr on failure.
  BackendDevice* (*init)(const OutputDevice& device, uint32_t rate, RenderFn render, void* context,
                         OutputFormat* format);
  bool (*start)(BackendDevice* device);
  void (*stop)(BackendDevice* device);
  // Something started playing: a resting output resumes rendering at once.
  void (*wake)(BackendDevice* device);
  void (*uninit)(BackendDevice* device);  // stops first when running; frees the state
};

// Resting instead of mixing silence keeps an idle library off the CPU, and a woken output
// writes the new stream into its buffer without waiting for the next period.

extern const Backend kNullBackend;
extern const Backend kWasapiBackend;
extern const Backend kWaveOutBackend;

}  // namespace bassengine
