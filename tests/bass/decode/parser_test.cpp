// The portable parsers: MPEG frame headers, Xing/Info/LAME and VBRI tags, ID3 and APE tags, RIFF/WAVE headers,
// sample conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "id3.h"
#include "mpeg_header.h"
#include "pcm_convert.h"
#include "reader.h"
#include "test_util.h"
#include "wav_header.h"

namespace bassdec {
namespace {

using dectest::Chunk;
using dectest::Fmt;
using dectest::FmtExtensible;
using dectest::Riff;

// One expected outcome of ParseFrameHeader for a four-byte header; the fields after `valid` are
// compared only when the row is valid, so invalid rows leave them zero.
struct HeaderRow {
  uint8_t bytes[4];
  bool valid;
  MpegVersion version;
  int layer, kbps, rate, channels, frameBytes, samples;
  bool crc;
};

TEST(FrameHeader, FieldsForEachVersionAndLayer) {
  const HeaderRow rows[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, MpegVersion::V1, 3, 128, 44100, 2, 417, 1152, false},
      {{0xFF, 0xFB, 0x92, 0x64}, true, MpegVersion::V1, 3, 128, 44100, 2, 418, 1152, false},  // padded
      {{0xFF, 0xFA, 0x90, 0xC4}, true, MpegVersion::V1, 3, 128, 44100, 1, 417, 1152, true},   // CRC, mono
      {{0xFF, 0xFB, 0xE4, 0x00}, true, MpegVersion::V1, 3, 320, 48000, 2, 960, 1152, false},
      {{0xFF, 0xFB, 0x18, 0x00}, true, MpegVersion::V1, 3, 32, 32000, 2, 144, 1152, false},
      {{0xFF, 0xF3, 0x80, 0xC4}, true, MpegVersion::V2, 3, 64, 22050, 1, 208, 576, false},
      {{0xFF, 0xF3, 0x84, 0x00}, true, MpegVersion::V2, 3, 64, 24000, 2, 192, 576, false},
      {{0xFF, 0xE3, 0x28, 0xC4}, true, MpegVersion::V25, 3, 16, 8000, 1, 144, 576, false},
      {{0xFF, 0xE3, 0x14, 0xC4}, true, MpegVersion::V25, 3, 8, 12000, 1, 48, 576, false},
      {{0xFF, 0xFD, 0x98, 0x04}, true, MpegVersion::V1, 2, 160, 32000, 2, 720, 1152, false},
      {{0xFF, 0xFD, 0xE0, 0x04}, true, MpegVersion::V1, 2, 384, 44100, 2, 1253, 1152, false},
      {{0xFF, 0xF5, 0x84, 0x04}, true, MpegVersion::V2, 2, 64, 24000, 2, 384, 1152, false},
      {{0xFF, 0xFF, 0x10, 0x00}, true, MpegVersion::V1, 1, 32, 44100, 2, 32, 384, false},
      {{0xFF, 0xFF, 0xE2, 0x00}, true, MpegVersion::V1, 1, 448, 44100, 2, 488, 384, false},  // padding is 4 bytes
      {{0xFF, 0x7B, 0x90, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // broken sync
      {{0xFF, 0xEB, 0x90, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // reserved version
      {{0xFF, 0xF9, 0x90, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // reserved layer
      {{0xFF, 0xFB, 0x00, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // free format
      {{0xFF, 0xFB, 0xF0, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // bitrate 15
      {{0xFF, 0xFB, 0x9C, 0x64}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // rate 3
      {{0xFF, 0xFB, 0x90, 0x66}, false, {}, 0, 0, 0, 0, 0, 0, false},                        // emphasis 2
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const HeaderRow& r = rows[i];
    FrameHeader h;
    const bool ok = ParseFrameHeader(r.bytes, &h);
    // ASSERT rather than EXPECT: if a row parses when it should not, or fails when it should
    // parse, the test stops there instead of comparing meaningless fields.
    ASSERT_EQ(ok, r.valid) << "row " << i;
    if (!ok) continue;
    EXPECT_EQ(h.version, r.version) << "row " << i;
    EXPECT_EQ(h.layer, r.layer) << "row " << i;
    // The table holds kilobits per second, while the header stores bits per second.
    EXPECT_EQ(h.bitrate, r.kbps * 1000u) << "row " << i;
    EXPECT_EQ(h.sampleRate, static_cast<uint32_t>(r.rate)) << "row " << i;
    EXPECT_EQ(h.Channels(), r.channels) << "row " << i;
    EXPECT_EQ(h.frameBytes, static_cast<uint32_t>(r.frameBytes)) << "row " << i;
    EXPECT_EQ(h.samplesPerFrame, static_cast<uint32_t>(r.samples)) << "row " << i;
    EXPECT_EQ(h.crc, r.crc) << "row " << i;
  }
}

// The checked offsets are little-endian WAVEFORMATEX fields: tag at 0, channels at 2 and cbSize at
// 16. The 30-byte Layer III form carries 12 extra bytes, so cbSize is 30 − 18. The header used is
// the padded one, which has a 418-byte frame in the table.
TEST(FrameHeader, WaveFormatForTheSystemCodec) {
  FrameHeader h;
  const uint8_t l3[4] = {0xFF, 0xFB, 0x92, 0x64};
  ASSERT_TRUE(ParseFrameHeader(l3, &h));
  std::vector<uint8_t> f = MpegWaveFormat(h);
  ASSERT_EQ(f.size(), 30u);  // MPEGLAYER3WAVEFORMAT
  EXPECT_EQ(f[0] | (f[1] << 8), 0x55);
  EXPECT_EQ(f[2], 2);
  EXPECT_EQ(f[16], 12);                  // cbSize
  EXPECT_EQ(f[24] | (f[25] << 8), 417);  // nBlockSize: the unpadded frame
  // This Layer II header is expected to give the single-channel mode word checked at offset 24.
  // Its 40-byte form leaves 22 extra bytes after the first 18.
  const uint8_t l2[4] = {0xFF, 0xFD, 0x98, 0xC4};
  ASSERT_TRUE(ParseFrameHeader(l2, &h));
  f = MpegWaveFormat(h);
  ASSERT_EQ(f.size(), 40u);  // MPEG1WAVEFORMAT
  EXPECT_EQ(f[0] | (f[1] << 8), 0x50);
  EXPECT_EQ(f[18] | (f[19] << 8), 2);  // ACM_MPEG_LAYER2
  EXPECT_EQ(f[24] | (f[25] << 8), 8);  // ACM_MPEG_SINGLECHANNEL
}

// A first frame of `header` holding a Xing/Info tag with the given flags and fields, and a LAME extension when
// `encoder` is given.
std::vector<uint8_t> TagFrame(const uint8_t header[4], const char* magic, uint32_t flags, uint32_t frames,
                              const char* encoder, uint16_t delay, uint16_t padding) {
  // The header must parse, because its frameBytes sizes the zero-filled buffer that the tag is
  // written into.
  FrameHeader h;
  EXPECT_TRUE(ParseFrameHeader(header, &h));
  std::vector<uint8_t> f(h.frameBytes, 0);
  memcpy(f.data(), header, 4);
  size_t p = 4 + h.SideInfoBytes();  // where LAME puts it, CRC or not
  memcpy(&f[p], magic, 4);
  // Xing and LAME fields are big-endian, so each 32-bit value is written most significant byte
  // first.
  auto be32 = [&](size_t at, uint32_t v) {
    f[at] = v >> 24, f[at + 1] = (v >> 16) & 0xFF, f[at + 2] = (v >> 8) & 0xFF, f[at + 3] = v & 0xFF;
  };
  be32(p + 4, flags);
  p += 8;
  // Each flag bit adds its field in this order: frame count, byte count (a fixed 123456 here), a
  // 100-byte table left zero, and a 4-byte quality field left zero. Each field moves `p`, so the
  // LAME extension starts right after the fields the flags announce.
  if (flags & 1) be32(p, frames), p += 4;
  if (flags & 2) be32(p, 123456), p += 4;
  if (flags & 4) p += 100;
  if (flags & 8) p += 4;
  // The encoder string is copied without its terminator into the zeroed buffer. Delay and padding
  // are packed as two 12-bit values in three bytes, so 576 (0x240) and 1836 (0x72C) give 0x24,
  // 0x07, 0x2C, and 4095 is the largest padding that fits.
  if (encoder) {
    memcpy(&f[p], encoder, strlen(encoder));
    f[p + 21] = static_cast<uint8_t>(delay >> 4);
    f[p + 22] = static_cast<uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
    f[p + 23] = static_cast<uint8_t>(padding & 0xFF);
    // The CRC covers the frame from its first byte up to the CRC field at p + 34 and is stored
    // there big-endian. This is why every row with an encoder expects lameCrcValid.
    const uint16_t crc = Crc16Lame(f.data(), p + 34);
    f[p + 34] = static_cast<uint8_t>(crc >> 8);
    f[p + 35] = static_cast<uint8_t>(crc & 0xFF);
  }
  return f;
}

// The rows vary the header (stereo, CRC, MPEG-2 mono, MPEG-2.5 mono), so the tag is found behind
// side information of different lengths. They also vary the flags, which moves the LAME extension;
// flags 15 sets all four fields.
TEST(StreamTag, XingInfoLameAndVbriFields) {
  const uint8_t v1Stereo[4] = {0xFF, 0xFB, 0x90, 0x64}, v1Crc[4] = {0xFF, 0xFA, 0x90, 0x64},
                v2Mono[4] = {0xFF, 0xF3, 0x80, 0xC4}, v25Mono[4] = {0xFF, 0xE3, 0x28, 0xC4};
  struct Row {
    std::vector<uint8_t> frame;
    StreamTag::Kind kind;
    bool hasFrames;
    uint32_t frames;
    bool hasLame;
    uint16_t delay, padding;
  } rows[] = {
      {TagFrame(v1Stereo, "Info", 15, 40, "LAME3.100", 576, 1836), StreamTag::Info, true, 40, true, 576, 1836},
      {TagFrame(v1Stereo, "Xing", 15, 77, "LAME3.99r", 576, 4095), StreamTag::Xing, true, 77, true, 576, 4095},
      {TagFrame(v1Crc, "Info", 15, 40, "LAME3.100", 1105, 7), StreamTag::Info, true, 40, true, 1105, 7},
      {TagFrame(v2Mono, "Info", 15, 39, "Lavc58.13", 1152, 0), StreamTag::Info, true, 39, true, 1152, 0},
      {TagFrame(v25Mono, "Info", 1, 14, nullptr, 0, 0), StreamTag::Info, true, 14, false, 0, 0},
      {TagFrame(v1Stereo, "Xing", 0, 0, nullptr, 0, 0), StreamTag::Xing, false, 0, false, 0, 0},
      {TagFrame(v1Stereo, "Nope", 15, 40, "LAME3.100", 576, 1836), StreamTag::None, false, 0, false, 0, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row& r = rows[i];
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(r.frame.data(), &h)) << "row " << i;
    StreamTag t;
    // The return value is expected to be true exactly when a tag kind is recognised. For the
    // "Nope" magic it is false, and every field keeps its default even though a LAME-like payload
    // follows.
    EXPECT_EQ(ParseStreamTag(r.frame.data(), r.frame.size(), h, &t), r.kind != StreamTag::None) << "row " << i;
    EXPECT_EQ(t.kind, r.kind) << "row " << i;
    EXPECT_EQ(t.hasFrames, r.hasFrames) << "row " << i;
    EXPECT_EQ(t.frames, r.frames) << "row " << i;
    EXPECT_EQ(t.hasLame, r.hasLame) << "row " << i;
    EXPECT_EQ(t.encoderDelay, r.delay) << "row " << i;
    EXPECT_EQ(t.encoderPadding, r.padding) << "row " << i;
    EXPECT_EQ(t.lameCrcValid, r.hasLame) << "row " << i;
  }

  // Fraunhofer's VBRI: 32 bytes after the header.
  std::vector<uint8_t> vbri(417, 0);
  memcpy(vbri.data(), v1Stereo, 4);
  // The VBRI magic sits at 36, which is 4 header bytes plus 32. The expected values place the
  // big-endian byte count 10 bytes past the magic (0x00010203) and the frame count at 14 (0x50).
  memcpy(&vbri[36], "VBRI\0\x01\x00\x00\x00\x4B\x00\x01\x02\x03\x00\x00\x00\x50", 18);
  FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(vbri.data(), &h));
  StreamTag t;
  ASSERT_TRUE(ParseStreamTag(vbri.data(), vbri.size(), h, &t));
  EXPECT_EQ(t.kind, StreamTag::Vbri);
  EXPECT_EQ(t.frames, 0x50u);
  EXPECT_EQ(t.bytes, 0x00010203u);

  // A frame cut short before its LAME extension keeps the Xing fields only.
  std::vector<uint8_t> cut = rows[0].frame;
  // The 166 bytes are the header, 32 bytes of side information, magic and flags, the frame and
  // byte counts, the 100-byte table and the quality field, then only 10 bytes of the LAME
  // extension, short of its CRC at 34 and 35.
  cut.resize(4 + 32 + 8 + 8 + 100 + 4 + 10);
  // `h` still holds the header parsed from the VBRI frame, which is the same stereo header rows[0]
  // was built from.
  ASSERT_TRUE(ParseStreamTag(cut.data(), cut.size(), h, &t));
  EXPECT_TRUE(t.hasFrames);
  EXPECT_FALSE(t.hasLame);
}

// main_data_begin is 9 bits in MPEG-1 and 8 in MPEG-2. 0xFF plus the top bit of 0x80 gives 511.
// With CRC, the two CRC bytes come first, so 0x80, 0x00 gives 256. The MPEG-2 header's next byte,
// 0xAB, is taken whole.
TEST(StreamTag, MainDataBeginFromSideInformation) {
  uint8_t v1[64] = {0xFF, 0xFB, 0x90, 0x64, 0xFF, 0x80}, v1crc[64] = {0xFF, 0xFA, 0x90, 0x64, 0, 0, 0x80, 0x00},
          v2[64] = {0xFF, 0xF3, 0x80, 0xC4, 0xAB};
  FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(v1, &h));
  EXPECT_EQ(MainDataBegin(v1, sizeof v1, h), 511u);
  ASSERT_TRUE(ParseFrameHeader(v1crc, &h));
  EXPECT_EQ(MainDataBegin(v1crc, sizeof v1crc, h), 256u);
  ASSERT_TRUE(ParseFrameHeader(v2, &h));
  EXPECT_EQ(MainDataBegin(v2, sizeof v2, h), 0xABu);
}

// Sizes are syncsafe, 7 bits per byte: 0, 0, 2, 1 gives 2 × 128 + 1 = 257, and four 0x7F bytes
// give 0x0FFFFFFF. The 10-byte header is added to each accepted tag. A result of 0 rejects the
// input, as for a size byte with its top bit set, version 0xFF or a wrong magic.
TEST(Id3, TagSizes) {
  struct Row {
    uint8_t bytes[10];
    uint64_t expected;
  } rows[] = {
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1}, 10 + 257},
      {{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 10 + 0x0FFFFFFF},
      {{'I', 'D', '3', 4, 0, 0x10, 0, 0, 1, 0}, 10 + 128 + 10},  // v2.4 footer
      {{'I', 'D', '3', 3, 0, 0x10, 0, 0, 1, 0}, 10 + 128},       // no footer before v2.4
      {{'I', 'D', '3', 2, 0, 0, 0, 0, 0, 0}, 10},
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}, 0},  // not syncsafe
      {{'I', 'D', '3', 0xFF, 0, 0, 0, 0, 1, 0}, 0},
      {{'I', 'D', '4', 3, 0, 0, 0, 0, 1, 0}, 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    EXPECT_EQ(Id3v2TagBytes(rows[i].bytes), rows[i].expected) << "row " << i;
  }
  // Only the three-byte "TAG" prefix is at stake here; changing its third byte makes the block not
  // an ID3v1 tag.
  uint8_t v1[128] = {'T', 'A', 'G', 'x'};
  EXPECT_TRUE(IsId3v1(v1));
  v1[2] = 'X';
  EXPECT_FALSE(IsId3v1(v1));

  // The footer's size field at bytes 12–15 holds 100, which covers items and footer. The top bit
  // of the flags, in byte 23, announces a 32-byte header, giving 132. A size below the 32-byte
  // footer gives 0.
  uint8_t ape[32] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(ApeTagBytes(ape), 132u);  // items and footer, plus the header the flags announce
  ape[23] = 0;
  EXPECT_EQ(ApeTagBytes(ape), 100u);
  ape[12] = 8;  // smaller than its own footer
  EXPECT_EQ(ApeTagBytes(ape), 0u);
}

// One WAV file and the WavInfo fields expected from it. A `container` of 0 skips the
// containerBytes check, which the mu-law row relies on.
struct WavRow {
  const char* what;
  std::vector<uint8_t> file;
  WavParse result;
  uint16_t tag, channels, blockAlign, container;
  uint64_t dataOffset, dataBytes;
};

// The expected offsets count chunk headers: 12 for RIFF/WAVE, 8 plus 16 for fmt and 8 for the data
// header give 44. An 18-byte fmt gives 46, a leading LIST of 8 + 7 + 1 pad gives 60, a 40-byte
// extensible fmt gives 68, and a 12-byte fact chunk gives 56.
TEST(WavHeader, Variants) {
  const std::vector<uint8_t> pcm16 = Fmt(1, 2, 44100, 4, 16), data(400, 0x11);
  std::vector<uint8_t> fmt18 = pcm16;
  // Appending a zero cbSize turns the 16-byte fmt into the 18-byte form, which shifts the data
  // start by 2.
  dectest::Le16(&fmt18, 0);
  const std::vector<uint8_t> list = Chunk("LIST", std::vector<uint8_t>(7, 'x'));  // odd size: one pad byte
  // A block align of 0 is expected back as 4, from two 16-bit channels. 12 bits still take a
  // 2-byte container. An extensible fmt reports its subformat tag, and one too short for the
  // extension falls back to tag 1. A data size past the end, or 0xFFFFFFFF, is cut to the 400
  // bytes present. RIFF that is not WAVE is NotWav, while a WAVE with missing or unusable chunks
  // is Bad.
  WavRow rows[] = {
      {"pcm16", Riff({Chunk("fmt ", pcm16), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2, 44, 400},
      {"fmt 18", Riff({Chunk("fmt ", fmt18), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2, 46, 400},
      {"list first", Riff({list, Chunk("fmt ", pcm16), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2, 60, 400},
      {"u8 mono", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)), Chunk("data", data)}), WavParse::Ok, 1, 1, 1, 1, 44, 400},
      {"24-bit", Riff({Chunk("fmt ", Fmt(1, 2, 48000, 6, 24)), Chunk("data", data)}), WavParse::Ok, 1, 2, 6, 3, 44,
       400},
      {"12 bits in 2 bytes", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 12)), Chunk("data", data)}), WavParse::Ok, 1, 1, 2,
       2, 44, 400},
      {"block align 0", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 0, 16)), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2,
       44, 400},
      {"float", Riff({Chunk("fmt ", Fmt(3, 2, 44100, 8, 32)), Chunk("data", data)}), WavParse::Ok, 3, 2, 8, 4, 44, 400},
      {"double", Riff({Chunk("fmt ", Fmt(3, 1, 44100, 8, 64)), Chunk("data", data)}), WavParse::Ok, 3, 1, 8, 8, 44,
       400},
      {"extensible float", Riff({Chunk("fmt ", FmtExtensible(3, 2, 44100, 8, 32)), Chunk("data", data)}), WavParse::Ok,
       3, 2, 8, 4, 68, 400},
      {"extensible pcm24", Riff({Chunk("fmt ", FmtExtensible(1, 6, 44100, 18, 24)), Chunk("data", data)}), WavParse::Ok,
       1, 6, 18, 3, 68, 400},
      {"extensible cut short", Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 44100, 4, 16)), Chunk("data", data)}), WavParse::Ok,
       1, 2, 4, 2, 44, 400},
      {"mu-law", Riff({Chunk("fmt ", Fmt(7, 1, 8000, 1, 8)), Chunk("fact", {0x90, 1, 0, 0}), Chunk("data", data)}),
       WavParse::Ok, 7, 1, 1, 0, 56, 400},
      {"data beyond the end", Riff({Chunk("fmt ", pcm16), Chunk("data", data, 1000000)}), WavParse::Ok, 1, 2, 4, 2, 44,
       400},
      {"data size unset", Riff({Chunk("fmt ", pcm16), Chunk("data", data, 0xFFFFFFFF)}), WavParse::Ok, 1, 2, 4, 2, 44,
       400},
      {"fmt size huge", Riff({Chunk("fmt ", pcm16, 0x7FFFFFF0), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2, 44,
       400},
      {"fmt size 14", Riff({Chunk("fmt ", pcm16, 14), Chunk("data", data)}), WavParse::Ok, 1, 2, 4, 2, 44, 400},
      {"no data", Riff({Chunk("fmt ", pcm16)}), WavParse::Bad, 0, 0, 0, 0, 0, 0},
      {"no fmt", Riff({Chunk("data", data)}), WavParse::Bad, 0, 0, 0, 0, 0, 0},
      {"no channels", Riff({Chunk("fmt ", Fmt(1, 0, 44100, 4, 16)), Chunk("data", data)}), WavParse::Bad, 0, 0, 0, 0, 0,
       0},
      {"no rate", Riff({Chunk("fmt ", Fmt(1, 2, 0, 4, 16)), Chunk("data", data)}), WavParse::Bad, 0, 0, 0, 0, 0, 0},
      {"40-bit pcm", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 5, 40)), Chunk("data", data)}), WavParse::Bad, 0, 0, 0, 0, 0,
       0},
      {"codec without block", Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 0, 4)), Chunk("data", data)}), WavParse::Bad, 0, 0,
       0, 0, 0, 0},
      {"fmt cut off",
       std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0},
       WavParse::Bad, 0, 0, 0, 0, 0, 0},
      {"not riff", std::vector<uint8_t>(64, 'x'), WavParse::NotWav, 0, 0, 0, 0, 0, 0},
      {"avi", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, WavParse::NotWav, 0, 0, 0, 0, 0,
       0},
  };
  // Each row gets its own Reader over a fresh memory source, so no read position carries over
  // between rows.
  for (const WavRow& r : rows) {
    Reader reader(MemorySource(r.file.data(), r.file.size()));
    WavInfo info;
    ASSERT_EQ(ParseWav(&reader, &info), r.result) << r.what;
    if (r.result != WavParse::Ok) continue;
    EXPECT_EQ(info.formatTag, r.tag) << r.what;
    EXPECT_EQ(info.channels, r.channels) << r.what;
    EXPECT_EQ(info.blockAlign, r.blockAlign) << r.what;
    if (r.container) {
      EXPECT_EQ(info.containerBytes, r.container) << r.what;
    }
    EXPECT_EQ(info.dataOffset, r.dataOffset) << r.what;
    EXPECT_EQ(info.dataBytes, r.dataBytes) << r.what;
    // The codec's copy of the format carries the resolved tag and a cbSize.
    ASSERT_GE(info.waveFormat.size(), 18u) << r.what;
    EXPECT_EQ(info.waveFormat[0] | (info.waveFormat[1] << 8), r.tag) << r.what;
  }
}

// The integer rows match adding half of the dropped range, shifting down to 16 bits and clamping.
// 24-bit 0x000080 gives (128 + 128) >> 8 = 1, 0xFFFF80 gives 0, and 0x7FFFFF would reach 32768, so
// it is clamped to 32767. 8-bit input is unsigned around 0x80, so 0xFF gives 127 × 256 = 32512.
TEST(PcmConvert, IntegerAndFloatSamples) {
  struct IntRow {
    std::vector<uint8_t> in;
    unsigned bytes;
    int16_t expected;
  } ints[] = {
      {{0x00}, 1, -32768},
      {{0x80}, 1, 0},
      {{0xFF}, 1, 32512},
      {{0x34, 0x12}, 2, 0x1234},
      {{0x00, 0x80}, 2, -32768},
      {{0xFF, 0xFF, 0x7F}, 3, 32767},
      {{0x00, 0x00, 0x80}, 3, -32768},
      {{0x80, 0x00, 0x00}, 3, 1},
      {{0x7F, 0x00, 0x00}, 3, 0},
      {{0x80, 0xFF, 0xFF}, 3, 0},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 4, 32767},
      {{0x00, 0x00, 0x00, 0x80}, 4, -32768},
      {{0x00, 0x80, 0x34, 0x12}, 4, 0x1235},
  };
  for (size_t i = 0; i < sizeof ints / sizeof ints[0]; ++i) {
    // The output is preset to 0x5555, a value in no row, so a call that writes nothing cannot pass
    // by chance.
    int16_t out = 0x5555;
    IntToPcm16(ints[i].in.data(), 1, ints[i].bytes, &out);
    EXPECT_EQ(out, ints[i].expected) << "int row " << i;
  }
  // Floats are scaled by 32768, rounded and clamped to the int16 range. 1.0 would be 32768 and
  // becomes 32767, 1/65536 is 0.5 and rounds to 1, infinities clamp, and NaN gives 0.
  struct FloatRow {
    double in;
    int16_t expected;
  } floats[] = {{0.0, 0},     {0.5, 16384},   {-0.5, -16384}, {1.0, 32767},     {-1.0, -32768},
                {3.5, 32767}, {-7.0, -32768}, {NAN, 0},       {1.0 / 65536, 1}, {INFINITY, 32767}};
  for (size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i) {
    // The same value goes in as a 4-byte float and as an 8-byte double in native byte order, and
    // both widths must give the same result.
    const float f = static_cast<float>(floats[i].in);
    const double d = floats[i].in;
    uint8_t b4[4], b8[8];
    memcpy(b4, &f, 4);
    memcpy(b8, &d, 8);
    int16_t out4 = 0x5555, out8 = 0x5555;
    FloatToPcm16(b4, 1, 4, &out4);
    FloatToPcm16(b8, 1, 8, &out8);
    EXPECT_EQ(out4, floats[i].expected) << "float row " << i;
    EXPECT_EQ(out8, floats[i].expected) << "double row " << i;
  }
}

}  // namespace
}  // namespace bassdec
