// Byte, frame and time arithmetic of a stream's decoded 16-bit format.
#pragma once
#include <cmath>
#include <cstdint>

namespace bassengine {

struct PcmShape {
  uint32_t rate;
  uint16_t channels;
  uint32_t BytesPerFrame() const { return uint32_t(channels) * 2; }
};

inline uint64_t BytesToFrames(const PcmShape& s, uint64_t bytes) { return bytes / s.BytesPerFrame(); }
inline uint64_t FramesToBytes(const PcmShape& s, uint64_t frames) { return frames * s.BytesPerFrame(); }

inline double BytesToSeconds(const PcmShape& s, uint64_t bytes) { return double(BytesToFrames(s, bytes)) / s.rate; }

// Whole frames at or before the given time; -1 for negative or non-finite times, and for
// times whose byte count does not fit (converting those to an integer is undefined).
inline int64_t SecondsToBytes(const PcmShape& s, double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) return -1;
  // The small bias keeps a time computed from a frame count on that frame.
  double frames = std::floor(seconds * s.rate + 1e-6);
  if (frames >= double(INT64_MAX / s.BytesPerFrame())) return -1;
  return int64_t(frames) * s.BytesPerFrame();
}

// Source frames consumed by `outFrames` output frames of a rate conversion.
inline uint64_t OutputToSourceFrames(uint64_t outFrames, uint32_t sourceRate, uint32_t outputRate) {
  return outFrames * sourceRate / outputRate;
}

}  // namespace bassengine
