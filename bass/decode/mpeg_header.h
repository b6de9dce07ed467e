// MPEG audio frame headers (MPEG-1, 2 and 2.5, layers I to III) and the first-frame tags that describe a stream:
// Xing/Info with LAME's extension (encoder delay and padding) and Fraunhofer's VBRI. Portable: no platform headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bassdec {

enum class MpegVersion : uint8_t { V1, V2, V25 };

struct FrameHeader {
  MpegVersion version;
  uint8_t layer;        // 1, 2 or 3
  bool crc;             // a 16-bit CRC follows the header
  uint32_t bitrate;     // bits per second
  uint32_t sampleRate;  // Hz
  bool padding;
  uint8_t channelMode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  uint8_t modeExtension;
  uint8_t emphasis;
  uint32_t frameBytes;  // whole frame, header included
  uint32_t samplesPerFrame;

  uint16_t Channels() const { return channelMode == 3 ? 1 : 2; }
  // Layer III side information bytes (after the header and the CRC).
  uint32_t SideInfoBytes() const;
  // True when `other` can continue this stream (same version, layer, rate and channel count).
  bool SameStream(const FrameHeader& other) const;
};

// Parses the 4 header bytes at `p`; false for anything that is no decodable header (bad sync, reserved
// version, layer, rate or emphasis, free-format or forbidden bitrate).
bool ParseFrameHeader(const uint8_t* p, FrameHeader* out);

// LAME's decoder delay: the samples that the synthesis filter bank adds in front of the signal.
constexpr uint32_t kLameDecoderDelay = 529;

// What the first frame of a stream may say about it instead of carrying audio.
struct StreamTag {
  enum Kind { None, Xing, Info, Vbri } kind = None;
  bool hasFrames = false;
  uint32_t frames = 0;  // audio frames after this one
  bool hasBytes = false;
  uint32_t bytes = 0;
  bool hasLame = false;  // LAME extension present: delay and padding are valid
  uint16_t encoderDelay = 0;
  uint16_t encoderPadding = 0;
  bool lameCrcValid = false;  // the LAME tag's CRC-16 over the frame bytes before it matches
};

// Looks for a Xing/Info (with LAME extension) or VBRI tag in the frame `frame` of `bytes` bytes whose header is `h`.
// Returns false (and leaves *out as None) when the frame is an ordinary audio frame.
bool ParseStreamTag(const uint8_t* frame, size_t bytes, const FrameHeader& h, StreamTag* out);

// main_data_begin of a layer III frame (the bit reservoir it borrows from earlier frames), in bytes; 0 when the
// frame is too short to hold side information.
uint32_t MainDataBegin(const uint8_t* frame, size_t bytes, const FrameHeader& h);

// The WAVEFORMATEX (little-endian bytes, extra bytes included) that the system's codecs take for this stream:
// MPEGLAYER3WAVEFORMAT for layer III, MPEG1WAVEFORMAT for layers I and II.
std::vector<uint8_t> MpegWaveFormat(const FrameHeader& h);

// CRC-16 (polynomial 0x8005, reflected, as LAME uses for its tag).
uint16_t Crc16Lame(const uint8_t* p, size_t n);

}  // namespace bassdec
