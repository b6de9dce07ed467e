/*
 * Decodes 4-byte MPEG audio frame headers into FrameHeader, deriving frame size and samples per
 * frame from the bitrate and rate tables. It also reads the Xing/Info/LAME or VBRI tag in a
 * stream's first frame, reads layer III main_data_begin, and builds the format block a codec
 * takes. The frameBytes and SideInfoBytes values that ParseFrameHeader yields are what the tag
 * search, the reservoir count and the format block all rely on.
 */
#include "mpeg_header.h"

#include <cstring>

#include "bytes.h"

namespace bassdec {
namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]; 0 marks free format, which is not supported.
const uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
// Rows follow MpegVersion's order (V1, V2, V25), because ParseFrameHeader indexes rows by casting
// the enum.
const uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

}  // namespace

uint32_t FrameHeader::SideInfoBytes() const {
  if (version == MpegVersion::V1) return Channels() == 1 ? 17 : 32;
  return Channels() == 1 ? 9 : 17;
}

// Bitrate, padding and CRC are left out, so frames of a variable-bitrate stream still chain.
// Channel count, not mode, is compared, so stereo and joint stereo frames continue each other.
bool FrameHeader::SameStream(const FrameHeader& o) const {
  return version == o.version && layer == o.layer && sampleRate == o.sampleRate && Channels() == o.Channels();
}

bool ParseFrameHeader(const uint8_t* p, FrameHeader* out) {
  // Sync is 11 set bits: all of byte 0 and the top three of byte 1.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const unsigned versionBits = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
  const unsigned bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
  // Version 1 and layer 0 are reserved, bitrate index 0 is free format and 15 is forbidden, and
  // rate index 3 is reserved.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  if ((p[3] & 3) == 2) return false;  // reserved emphasis
  FrameHeader h;
  h.version = versionBits == 3 ? MpegVersion::V1 : versionBits == 2 ? MpegVersion::V2 : MpegVersion::V25;
  // Layer bits 3, 2 and 1 mean layers I, II and III.
  h.layer = static_cast<uint8_t>(4 - layerBits);
  // A clear protection bit means a CRC follows.
  h.crc = (p[1] & 1) == 0;
  const bool v1 = h.version == MpegVersion::V1;
  h.bitrate = kBitrates[v1 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000u;
  h.sampleRate = kSampleRates[static_cast<int>(h.version)][rateIndex];
  h.padding = (p[2] & 2) != 0;
  h.channelMode = p[3] >> 6;
  h.modeExtension = (p[3] >> 4) & 3;
  h.emphasis = p[3] & 3;
  if (h.layer == 1) {
    h.samplesPerFrame = 384;
    h.frameBytes = (12 * h.bitrate / h.sampleRate + (h.padding ? 1 : 0)) * 4;
  } else {
    const bool halfFrame = h.layer == 3 && !v1;  // MPEG-2/2.5 layer III: one granule, 576 samples
    h.samplesPerFrame = halfFrame ? 576 : 1152;
    // For example, MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144*128000/44100 = 417 bytes,
    // or 418 when padded.
    h.frameBytes = (halfFrame ? 72 : 144) * h.bitrate / h.sampleRate + (h.padding ? 1 : 0);
  }
  // Rejects a frame too short to hold its header, its CRC and, for layer III, its side
  // information, since later readers index past them.
  if (h.frameBytes < 4 + (h.crc ? 2u : 0u) + (h.layer == 3 ? h.SideInfoBytes() : 0u)) return false;
  *out = h;
  return true;
}

uint16_t Crc16Lame(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // Processes bits low first with 0xA001, the reflected form of 0x8005, starting from 0.
    for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

bool ParseStreamTag(const uint8_t* frame, size_t bytes, const FrameHeader& h, StreamTag* out) {
  *out = StreamTag();
  if (h.layer != 3) return false;
  // After the side information; LAME leaves the CRC out of that count, other writers put it in.
  size_t xing = 4 + h.SideInfoBytes();
  auto isXing = [&](size_t at) {
    return bytes >= at + 8 && (!memcmp(frame + at, "Xing", 4) || !memcmp(frame + at, "Info", 4));
  };
  // The spot without the CRC is tried first; the tag is looked for 2 bytes later only when nothing
  // is found there.
  if (h.crc && !isXing(xing)) xing += 2;
  if (isXing(xing)) {
    StreamTag t;
    t.kind = frame[xing] == 'X' ? StreamTag::Xing : StreamTag::Info;
    const uint32_t flags = ReadBe32(frame + xing + 4);
    size_t pos = xing + 8;
    if (flags & 1) {
      // A tag cut short still counts as found, with the fields read so far.
      if (bytes < pos + 4) return *out = t, true;
      t.hasFrames = true;
      t.frames = ReadBe32(frame + pos);
      pos += 4;
    }
    if (flags & 2) {
      if (bytes < pos + 4) return *out = t, true;
      t.hasBytes = true;
      t.bytes = ReadBe32(frame + pos);
      pos += 4;
    }
    if (flags & 4) pos += 100;  // seek table: the frame index does better
    if (flags & 8) pos += 4;    // quality
    // LAME's extension: a 9-character encoder name ("LAME3.100", "Lavc58.54"...), then 27 bytes of fields.
    const uint8_t first = bytes >= pos + 36 ? frame[pos] : 0;
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
      const uint8_t* l = frame + pos;
      t.hasLame = true;
      // Delay and padding are 12 bits each, packed in three bytes. For example, 0x24 0x02 0x10
      // gives a delay of 0x240 = 576 and padding of 0x210 = 528.
      t.encoderDelay = static_cast<uint16_t>((l[21] << 4) | (l[22] >> 4));
      t.encoderPadding = static_cast<uint16_t>(((l[22] & 0x0F) << 8) | l[23]);
      t.lameCrcValid = Crc16Lame(frame, pos + 34) == ReadBe16(l + 34);  // over everything before it
    }
    *out = t;
    return true;
  }
  // Fraunhofer's VBRI sits 32 bytes after the header whatever the mode.
  if (bytes >= 4 + 32 + 18 && !memcmp(frame + 36, "VBRI", 4)) {
    const uint8_t* v = frame + 36;
    StreamTag t;
    t.kind = StreamTag::Vbri;
    t.hasBytes = true;
    t.bytes = ReadBe32(v + 10);
    t.hasFrames = true;
    t.frames = ReadBe32(v + 14);
    *out = t;
    return true;
  }
  return false;
}

uint32_t MainDataBegin(const uint8_t* frame, size_t bytes, const FrameHeader& h) {
  const size_t side = 4 + (h.crc ? 2 : 0);
  if (h.layer != 3 || bytes < side + 2) return 0;
  // For example, bytes 0x01 and 0x80 give (1<<1)|1 = 3 bytes of reservoir.
  if (h.version == MpegVersion::V1) return (frame[side] << 1) | (frame[side + 1] >> 7);  // 9 bits
  return frame[side];                                                                    // 8 bits
}

std::vector<uint8_t> MpegWaveFormat(const FrameHeader& h) {
  std::vector<uint8_t> f;
  const bool l3 = h.layer == 3;
  // Drops the padding slot: 4 bytes for layer I, 1 otherwise, so a padded 418-byte frame gives
  // 417.
  const uint32_t nominalFrame = h.frameBytes - (h.padding ? (h.layer == 1 ? 4 : 1) : 0);
  PutLe16(&f, l3 ? 0x0055 : 0x0050);  // WAVE_FORMAT_MPEGLAYER3 or WAVE_FORMAT_MPEG
  PutLe16(&f, h.Channels());
  PutLe32(&f, h.sampleRate);
  PutLe32(&f, h.bitrate / 8);
  PutLe16(&f, static_cast<uint16_t>(l3 ? 1 : nominalFrame));  // nBlockAlign
  PutLe16(&f, 0);                                             // wBitsPerSample
  PutLe16(&f, l3 ? 12 : 22);                                  // cbSize
  if (l3) {
    PutLe16(&f, 1);                                    // wID: MPEGLAYER3_ID_MPEG
    PutLe32(&f, 2);                                    // fdwFlags: MPEGLAYER3_FLAG_PADDING_OFF
    PutLe16(&f, static_cast<uint16_t>(nominalFrame));  // nBlockSize
    PutLe16(&f, 1);                                    // nFramesPerBlock
    PutLe16(&f, 1393);                                 // nCodecDelay, as the system's own encoder writes it
  } else {
    static const uint16_t kModes[4] = {1, 2, 4, 8};  // ACM_MPEG_STEREO, _JOINTSTEREO, _DUALCHANNEL, _SINGLECHANNEL
    PutLe16(&f, h.layer == 1 ? 1 : 2);               // fwHeadLayer: ACM_MPEG_LAYER1 or ACM_MPEG_LAYER2
    PutLe32(&f, h.bitrate);
    // Channel modes 0 to 3 map to one flag bit each.
    PutLe16(&f, kModes[h.channelMode]);
    PutLe16(&f, static_cast<uint16_t>(1u << h.modeExtension));
    PutLe16(&f, static_cast<uint16_t>(h.emphasis + 1));
    // 8 is ACM_MPEG_PROTECTIONBIT and 0x10 is ACM_MPEG_ID_MPEG1.
    PutLe16(&f, static_cast<uint16_t>((h.crc ? 8 : 0) | (h.version == MpegVersion::V1 ? 0x10 : 0)));
    PutLe32(&f, 0);  // dwPTSLow
    PutLe32(&f, 0);  // dwPTSHigh
  }
  return f;
}

}  // namespace bassdec
