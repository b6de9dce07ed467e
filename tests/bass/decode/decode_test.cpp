// The decoders through the system's codecs: files made at build time by lame and sox, compared with what
// mpg123 and sox decode from them; seeking; files and byte blocks that are broken on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decoder.h"
#include "mpeg_header.h"
#include "test_util.h"

namespace bassdec {
namespace {

using dectest::Chunk;
using dectest::DecodeRest;
using dectest::FixturePath;
using dectest::Fmt;
using dectest::LoadFile;
using dectest::LoadRaw16;
using dectest::OpenBytes;
using dectest::Riff;

std::unique_ptr<Decoder> OpenFixture(const std::string& name) {
  DecodeError e = DecodeError::None;
  const std::string path = FixturePath(name);
  auto d = OpenDecoder(OpenFileSource(path.c_str(), false, 0, 0), &e);
  EXPECT_TRUE(d) << name << ": error " << static_cast<int>(e);
  return d;
}

std::vector<uint8_t> Concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> c(a.size() + b.size());
  std::copy(a.begin(), a.end(), c.begin());
  std::copy(b.begin(), b.end(), c.begin() + static_cast<ptrdiff_t>(a.size()));
  return c;
}

int MaxDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t* at) {
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int d = std::abs(a[i] - b[i]);
    if (d > worst) worst = d, *at = i;
  }
  return worst;
}

// Decodes the rest of `d` and compares it with the host's decode of `fixture`: same length, within 4 a sample.
void ExpectMatchesReference(Decoder* d, const std::string& fixture) {
  const std::vector<int16_t> got = DecodeRest(d);
  const std::vector<int16_t> ref = LoadRaw16(FixturePath(fixture + ".raw"));
  ASSERT_EQ(got.size(), ref.size()) << fixture;
  size_t at = 0;
  EXPECT_LE(MaxDiff(got, ref, &at), 4) << fixture << ": sample " << at;
}

struct FileRow {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  int64_t frames;                // -1: as many as the reference has
  int tolerance;                 // largest sample difference from the reference decode
  int64_t referenceFrames = -1;  // when the reference decoder gives another length
};

void CheckAgainstReference(const FileRow& r) {
  auto d = OpenFixture(r.name);
  if (!d) return;
  EXPECT_EQ(d->Format().rate, r.rate) << r.name;
  EXPECT_EQ(d->Format().channels, r.channels) << r.name;
  const std::vector<int16_t> ref = LoadRaw16(FixturePath(std::string(r.name) + ".raw"));
  ASSERT_FALSE(ref.empty()) << r.name;
  const int64_t refFrames = static_cast<int64_t>(ref.size() / r.channels);
  const int64_t expected = r.frames >= 0 ? r.frames : refFrames;
  EXPECT_EQ(refFrames, r.referenceFrames >= 0 ? r.referenceFrames : expected) << r.name << ": reference length";
  EXPECT_EQ(d->LengthFrames(), expected) << r.name;
  const std::vector<int16_t> got = DecodeRest(d.get());
  EXPECT_EQ(static_cast<int64_t>(got.size() / r.channels), expected) << r.name;
  size_t at = 0;
  const int diff = MaxDiff(got, ref, &at);
  EXPECT_LE(diff, r.tolerance) << r.name << ": sample " << at << " got " << got[at] << ", reference " << ref[at];
  EXPECT_EQ(d->Read(const_cast<int16_t*>(got.data()), 16), 0u) << r.name << ": reads on past the end";
}

// Wine's MP3 codec dithers (by up to 2), the host's mpg123 does not: a tolerance of 4 still tells a shift by one
// sample, which moves these half-scale sines by hundreds.
TEST(DecodeMpeg, MatchesMpg123WithExactLength) {
  const FileRow rows[] = {
      {"l3_44k_stereo.mp3", 44100, 2, 44100, 4}, {"l3_44k_mono.mp3", 44100, 1, 44100, 4},
      {"l3_22k_stereo.mp3", 22050, 2, 22050, 4},  // MPEG-2
      {"l3_8k_mono.mp3", 8000, 1, 8000, 4},       // MPEG-2.5
      {"l3_vbr.mp3", 44100, 2, 44100, 4},         // Xing tag
      {"l3_crc.mp3", 44100, 2, 44100, 4},         // CRC-protected frames
      {"l3_id3.mp3", 44100, 2, 44100, 4},         // ID3v2 in front, ID3v1 behind
      {"l3_notag.mp3", 44100, 2, 40 * 1152, 4},   // no tag: every frame's samples
      {"l2_44k_stereo.mp2", 44100, 2, -1, 4},     // layer II
      {"l2_22k_stereo.mp2", 22050, 2, -1, 4},     // layer II, MPEG-2
  };
  for (const FileRow& r : rows) CheckAgainstReference(r);
}

// Opened with the index left for later (as the library opens files, so that a long one opens at once), an MPEG
// file gives the same exact length and samples: indexed in steps first, read through without any step, or sought
// into before the index reaches there.
TEST(DecodeMpeg, DeferredIndexGivesTheSameLengthAndSamples) {
  const struct {
    const char* name;
    int64_t frames;  // -1: as many as the reference has
  } rows[] = {{"l3_44k_stereo.mp3", 44100}, {"l3_8k_mono.mp3", 8000},    {"l3_vbr.mp3", 44100},
              {"l3_id3.mp3", 44100},        {"l3_notag.mp3", 40 * 1152}, {"l2_44k_stereo.mp2", -1}};
  enum Way { IndexFirst, ReadThrough, SeekFirst };
  for (const auto& r : rows) {
    const std::vector<int16_t> ref = LoadRaw16(FixturePath(std::string(r.name) + ".raw"));
    for (Way way : {IndexFirst, ReadThrough, SeekFirst}) {
      const std::string what = std::string(r.name) + (way == IndexFirst    ? ", indexed first"
                                                      : way == ReadThrough ? ", read through"
                                                                           : ", sought into");
      DecodeError e = DecodeError::None;
      auto d = OpenDecoder(OpenFileSource(FixturePath(r.name).c_str(), false, 0, 0), &e, /*deferIndex=*/true);
      ASSERT_TRUE(d) << what << ": error " << static_cast<int>(e);
      const size_t ch = d->Format().channels;
      const int64_t expected = r.frames >= 0 ? r.frames : static_cast<int64_t>(ref.size() / ch);
      EXPECT_EQ(d->LengthFrames(), -1) << what << ": indexed at the open";
      int64_t from = 0;
      if (way == IndexFirst) {
        int steps = 1;
        while (d->IndexStep(4)) ++steps;
        EXPECT_GE(steps, 3) << what << ": indexed in one step";
        EXPECT_EQ(d->LengthFrames(), expected) << what;
      } else if (way == SeekFirst) {
        from = expected / 2 + 17;
        ASSERT_TRUE(d->SeekFrame(from)) << what;
      }
      const std::vector<int16_t> got = DecodeRest(d.get());
      EXPECT_EQ(static_cast<int64_t>(got.size() / ch), expected - from) << what;
      EXPECT_EQ(d->LengthFrames(), expected) << what << ": once read to the end";
      EXPECT_FALSE(d->IndexStep(10)) << what << ": indexing left after the end";
      const std::vector<int16_t> want(ref.begin() + from * static_cast<ptrdiff_t>(ch), ref.end());
      size_t at = 0;
      EXPECT_LE(MaxDiff(got, want, &at), 4) << what << ": sample " << at;
    }
  }
}

TEST(DecodeWav, MatchesSox) {
  const FileRow rows[] = {
      {"w_u8.wav", 44100, 2, 44100, 0},
      {"w_s16.wav", 44100, 2, 44100, 0},
      {"w_s24.wav", 44100, 2, 44100, 1},
      {"w_s24_plain.wav", 44100, 2, 44100, 1},
      {"w_s32.wav", 44100, 2, 44100, 1},
      {"w_f32.wav", 44100, 2, 44100, 1},
      {"w_f64.wav", 44100, 2, 44100, 1},
      {"w_ulaw.wav", 44100, 2, 44100, 0},
      {"w_alaw.wav", 44100, 2, 44100, 0},
      // ADPCM: the fact chunk's count, where sox gives the whole last block.
      {"w_ima.wav", 44100, 2, 44100, 0, 44440},
      // Wine's MS ADPCM codec and sox part ways inside the last block (by up to 64); elsewhere they agree.
      {"w_msadpcm.wav", 44100, 2, 44100, 80, 44792},
  };
  for (const FileRow& r : rows) CheckAgainstReference(r);
}

TEST(DecodeMpeg, Id3v1IsReturnedAndKeptOutOfTheAudio) {
  auto tagged = OpenFixture("l3_id3.mp3");
  ASSERT_TRUE(tagged);
  ASSERT_NE(tagged->Id3v1(), nullptr);
  EXPECT_EQ(std::string(tagged->Id3v1(), 8), "TAGTitle");
  auto plain = OpenFixture("l3_44k_stereo.mp3");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Id3v1(), nullptr);
}

// Seeking to a frame gives what decoding from the start gives from that frame on (up to the MP3 codec's dither,
// which restarts with every codec stream).
TEST(Decode, SeekMatchesDecodingFromTheStart) {
  const char* files[] = {"l3_44k_stereo.mp3", "l3_vbr.mp3",        "l3_22k_stereo.mp3", "l3_8k_mono.mp3",
                         "l3_notag.mp3",      "l2_44k_stereo.mp2", "w_ima.wav",         "w_s24.wav"};
  for (const char* name : files) {
    auto d = OpenFixture(name);
    if (!d) continue;
    const size_t ch = d->Format().channels;
    const std::vector<int16_t> all = DecodeRest(d.get());
    const int64_t length = static_cast<int64_t>(all.size() / ch);
    const int64_t targets[] = {0, 1, 575, 1152 * 5 + 17, 7000, 20000, length - 100, length, 3000};
    for (int64_t t : targets) {
      if (t > length) continue;
      ASSERT_TRUE(d->SeekFrame(t)) << name << " frame " << t;
      const std::vector<int16_t> rest = DecodeRest(d.get());
      const std::vector<int16_t> expected(all.begin() + static_cast<ptrdiff_t>(t * ch), all.end());
      ASSERT_EQ(rest.size(), expected.size()) << name << " frame " << t;
      size_t at = 0;
      EXPECT_LE(MaxDiff(rest, expected, &at), 4) << name << " frame " << t << ": worst at sample " << at;
    }
    EXPECT_FALSE(d->SeekFrame(length + 1)) << name;
    EXPECT_FALSE(d->SeekFrame(-1)) << name;
  }
}

TEST(Decode, FileSourceRangesAndPaths) {
  EXPECT_EQ(OpenFileSource("Z:\\no\\such\\file.mp3", false, 0, 0), nullptr);
  DecodeError e = DecodeError::None;
  EXPECT_EQ(OpenDecoder(nullptr, &e), nullptr);
  EXPECT_EQ(e, DecodeError::FileOpen);

  // An MP3 inside a bigger file, opened by offset and length.
  const std::vector<uint8_t> mp3 = LoadFile(FixturePath("l3_44k_stereo.mp3"));
  ASSERT_FALSE(mp3.empty());
  std::vector<uint8_t> outer(1000 + mp3.size() + 3000, 0xFF);
  std::copy(mp3.begin(), mp3.end(), outer.begin() + 1000);
  const std::string path = FixturePath("embedded.bin");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(outer.data(), 1, outer.size(), f);
  fclose(f);
  std::wstring wide(path.begin(), path.end());
  auto d = OpenDecoder(OpenFileSource(wide.c_str(), true, 1000, mp3.size()), &e);
  ASSERT_TRUE(d) << static_cast<int>(e);
  EXPECT_EQ(d->LengthFrames(), 44100);
  EXPECT_EQ(DecodeRest(d.get()).size(), 44100u * 2);
  remove(path.c_str());
}

// Junk between frames (a broken download, a tag in the middle) is skipped: every frame is still found.
TEST(DecodeMpeg, ResyncsAfterJunkBetweenFrames) {
  std::vector<uint8_t> mp3 = LoadFile(FixturePath("l3_notag.mp3"));
  ASSERT_FALSE(mp3.empty());
  size_t at = 0;
  for (int i = 0; i < 10; ++i) {
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(&mp3[at], &h)) << "frame " << i;
    at += h.frameBytes;
  }
  const std::vector<uint8_t> junk = {'I', 'D', '3', 3, 0, 0, 0, 0,  0,    20,   0xFF, 0xFB, 0x90, 0x64, 1,   2,
                                     3,   4,   5,   6, 7, 8, 9, 10, 0xFF, 0xFF, 0xFF, 0x00, 'j',  'u',  'n', 'k'};
  mp3.insert(mp3.begin() + static_cast<ptrdiff_t>(at), junk.begin(), junk.end());
  DecodeError e = DecodeError::None;
  auto d = OpenBytes(mp3, &e);
  ASSERT_TRUE(d) << static_cast<int>(e);
  EXPECT_EQ(d->LengthFrames(), 40 * 1152);
  ExpectMatchesReference(d.get(), "l3_notag.mp3");
}

// A source of 8 GB of zeros, made up as it is read: the search for audio gives up after the first megabytes.
class HugeZeroSource : public ByteSource {
 public:
  explicit HugeZeroSource(uint64_t* readBytes) : readBytes_(readBytes) {}
  size_t Read(void* dst, size_t bytes) override {
    bytes = static_cast<size_t>(std::min<uint64_t>(bytes, kSize - pos_));
    memset(dst, 0, bytes);
    pos_ += bytes;
    *readBytes_ += bytes;
    return bytes;
  }
  bool Seek(uint64_t offset) override {
    if (offset > kSize) return false;
    pos_ = offset;
    return true;
  }
  uint64_t Size() const override { return kSize; }

 private:
  static constexpr uint64_t kSize = 8ull << 30;
  uint64_t* readBytes_;
  uint64_t pos_ = 0;
};

TEST(Decode, HugeSourceWithoutAudioFailsAfterReadingLittle) {
  uint64_t readBytes = 0;
  DecodeError e = DecodeError::None;
  EXPECT_EQ(OpenDecoder(std::make_unique<HugeZeroSource>(&readBytes), &e), nullptr);
  EXPECT_EQ(e, DecodeError::FileFormat);
  EXPECT_LT(readBytes, 4u << 20);
}

// MPEG audio inside a RIFF/WAVE file (format tag 0x55) decodes like the bare file.
TEST(Decode, Mp3InsideWave) {
  const std::vector<uint8_t> mp3 = LoadFile(FixturePath("l3_44k_stereo.mp3"));
  ASSERT_FALSE(mp3.empty());
  std::vector<uint8_t> fmt = Fmt(0x55, 2, 44100, 1, 0);
  dectest::Le16(&fmt, 0);
  DecodeError e = DecodeError::None;
  auto d = OpenBytes(Riff({Chunk("fmt ", fmt), Chunk("data", mp3)}), &e);
  ASSERT_TRUE(d) << static_cast<int>(e);
  EXPECT_EQ(d->LengthFrames(), 44100);
  ExpectMatchesReference(d.get(), "l3_44k_stereo.mp3");
}

// A download in progress: the size is not told, reading finds the end.
class StreamingSource : public ByteSource {
 public:
  explicit StreamingSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t Read(void* dst, size_t bytes) override {
    furthest = std::max<uint64_t>(furthest, pos_ + bytes);
    bytes = std::min(bytes, bytes_.size() - pos_);
    memcpy(dst, bytes_.data() + pos_, bytes);
    pos_ += bytes;
    return bytes;
  }
  uint64_t furthest = 0;  // the end of the furthest read asked for: what a download would have waited for
  bool Seek(uint64_t offset) override {
    if (offset > bytes_.size()) return false;
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  uint64_t Size() const override { return kUnknownSize; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

TEST(Decode, StreamOfUnknownSizeLearnsItsLengthByReading) {
  const struct {
    const char* name;
    int64_t frames;
    bool id3v1;
  } rows[] = {{"l3_id3.mp3", 44100, true}, {"l3_vbr.mp3", 44100, false}, {"w_s16.wav", 44100, false}};
  for (const auto& r : rows) {
    DecodeError e = DecodeError::None;
    auto d = OpenDecoder(std::make_unique<StreamingSource>(LoadFile(FixturePath(r.name))), &e);
    ASSERT_TRUE(d) << r.name << ": error " << static_cast<int>(e);
    const int64_t atOpen = d->LengthFrames();
    EXPECT_TRUE(atOpen == -1 || atOpen == r.frames) << r.name << ": " << atOpen;
    const std::vector<int16_t> ref = LoadRaw16(FixturePath(std::string(r.name) + ".raw"));
    const std::vector<int16_t> got = DecodeRest(d.get());
    EXPECT_EQ(static_cast<int64_t>(got.size() / 2), r.frames) << r.name;
    EXPECT_EQ(d->LengthFrames(), r.frames) << r.name;
    size_t at = 0;
    EXPECT_LE(MaxDiff(got, ref, &at), 4) << r.name << ": sample " << at;
    EXPECT_EQ(d->Id3v1() != nullptr, r.id3v1) << r.name;
  }
}

// A download is read little further than the decoder needs: the rest may be still on its way (at a stream's
// own rate, a 128 KB window is eight seconds of 128 kbit/s), and an open that waited for it would time out.
TEST(Decode, StreamOfUnknownSizeIsReadNoFurtherThanNeeded) {
  const std::vector<uint8_t> mp3 = LoadFile(FixturePath("bench.mp3"));
  ASSERT_GT(mp3.size(), 256u * 1024);
  auto owned = std::make_unique<StreamingSource>(mp3);
  StreamingSource* source = owned.get();
  DecodeError e = DecodeError::None;
  auto d = OpenDecoder(std::move(owned), &e);
  ASSERT_TRUE(d) << static_cast<int>(e);
  EXPECT_LT(source->furthest, 16u * 1024) << "the open waited for that much of the download";
  std::vector<int16_t> pcm(44100 * 2);
  ASSERT_EQ(d->Read(pcm.data(), 44100), 44100u);
  EXPECT_LT(source->furthest, 16000u + 16u * 1024) << "a second of audio waited for that much of the download";
}

// Clip files carry Chinese names in the system code page.
TEST(Decode, AnsiPathInTheSystemCodePage) {
  const std::vector<uint8_t> mp3 = LoadFile(FixturePath("l3_44k_mono.mp3"));
  ASSERT_FALSE(mp3.empty());
  const std::string path = FixturePath("群众笑声.mp3");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(mp3.data(), 1, mp3.size(), f);
  fclose(f);
  DecodeError e = DecodeError::None;
  auto d = OpenDecoder(OpenFileSource(path.c_str(), false, 0, 0), &e);
  ASSERT_TRUE(d) << static_cast<int>(e);
  EXPECT_EQ(d->LengthFrames(), 44100);
  d.reset();
  remove(path.c_str());
}

// Files that are no audio, or broken: the open fails with an error, or the valid part plays; never a crash
// or a hang.
TEST(Decode, BrokenInput) {
  const std::vector<uint8_t> mp3 = LoadFile(FixturePath("l3_44k_stereo.mp3"));
  ASSERT_GT(mp3.size(), 5000u);
  std::vector<uint8_t> randomBytes(200000);
  srand(7);
  for (auto& b : randomBytes) b = static_cast<uint8_t>(rand() >> 4);
  std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 1, 0,    2,    0,
                               96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  const std::vector<uint8_t> id3Huge = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  const std::vector<uint8_t> id3HugeThenMp3 = Concat(id3Huge, mp3);
  const std::vector<uint8_t> id3HugeThenRandom =
      Concat(id3Huge, std::vector<uint8_t>(randomBytes.begin(), randomBytes.begin() + 5000));
  const std::vector<uint8_t> truncatedMp3(mp3.begin(), mp3.begin() + mp3.size() / 2);
  const std::vector<uint8_t> pcm(4000, 0x22);
  const std::vector<uint8_t> fmt = Fmt(1, 2, 44100, 4, 16);

  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    DecodeError error;  // None: it opens
    int64_t maxFrames;  // when it opens: at most this many frames come out
  } rows[] = {
      {"empty", {}, DecodeError::FileFormat, 4},
      {"three bytes", {0xFF, 0xFB, 0x90}, DecodeError::FileFormat, 4},
      {"random", randomBytes, DecodeError::FileFormat, 4},
      {"midi", midi, DecodeError::FileFormat, 4},
      {"id3v2 of 256 MB alone", id3Huge, DecodeError::FileFormat, 4},
      {"id3v2 of 256 MB, then random", id3HugeThenRandom, DecodeError::FileFormat, 4},
      {"id3v2 of 256 MB, then mp3", id3HugeThenMp3, DecodeError::None, 44100},
      {"mp3 cut in half", truncatedMp3, DecodeError::None, 44100},
      {"wav data beyond the end", Riff({Chunk("fmt ", fmt), Chunk("data", pcm, 0x7FFFFFFF)}), DecodeError::None, 1000},
      {"wav header only", Riff({Chunk("fmt ", fmt)}), DecodeError::FileFormat, 4},
      {"wav riff cut", {'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}, DecodeError::FileFormat, 4},
      {"wav unknown codec", Riff({Chunk("fmt ", Fmt(0x7777, 1, 8000, 20, 0)), Chunk("data", pcm)}), DecodeError::Codec,
       4},
  };
  for (const Row& r : rows) {
    DecodeError e = DecodeError::None;
    auto d = OpenBytes(r.bytes, &e);
    EXPECT_EQ(e, r.error) << r.what;
    EXPECT_EQ(d != nullptr, r.error == DecodeError::None) << r.what;
    if (!d) continue;
    const std::vector<int16_t> out = DecodeRest(d.get(), 10000000);
    const int64_t frames = static_cast<int64_t>(out.size() / d->Format().channels);
    EXPECT_GT(frames, 0) << r.what;
    EXPECT_LE(frames, r.maxFrames) << r.what;
    EXPECT_EQ(frames, d->LengthFrames()) << r.what;
  }
}

}  // namespace
}  // namespace bassdec
