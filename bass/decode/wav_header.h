// RIFF/WAVE headers: the format chunk (PCM, IEEE float, WAVE_FORMAT_EXTENSIBLE, or any other format tag for a
// codec to convert) and where the sample data lies. Headers that lie about sizes are read for their valid
// part. Portable: no platform headers.
#pragma once
#include <cstdint>
#include <vector>

#include "reader.h"

namespace bassdec {

constexpr uint16_t kWavePcm = 0x0001;
constexpr uint16_t kWaveFloat = 0x0003;
constexpr uint16_t kWaveMpeg = 0x0050;
constexpr uint16_t kWaveMp3 = 0x0055;
constexpr uint16_t kWaveExtensible = 0xFFFE;

struct WavInfo {
  uint16_t formatTag = 0;  // WAVE_FORMAT_EXTENSIBLE resolved to its sub-format's tag
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;          // bytes of one sample frame (PCM, float) or one coded block
  uint16_t bitsPerSample = 0;       // as the header says
  uint16_t containerBytes = 0;      // PCM and float: bytes of one sample in the data
  std::vector<uint8_t> waveFormat;  // WAVEFORMATEX bytes (cbSize and extra) for a codec, tag resolved
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;  // clamped to what the source holds
  bool hasFact = false;
  uint32_t factFrames = 0;
};

enum class WavParse { NotWav, Ok, Bad };

// Reads the RIFF/WAVE header at the start of `reader`. NotWav: no RIFF/WAVE signature; Bad: a WAVE file
// without a usable format or data chunk.
WavParse ParseWav(Reader* reader, WavInfo* info);

// Parses a format chunk body of `bytes` bytes into `info` (everything but the data fields). False when the
// format cannot be described (no channels, no rate, unusable PCM sample size).
bool ParseWaveFormat(const uint8_t* fmt, size_t bytes, WavInfo* info);

}  // namespace bassdec
