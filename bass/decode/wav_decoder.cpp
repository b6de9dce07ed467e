#include "wav_decoder.h"

#include <algorithm>

#include "bytes.h"
#include "codec_decoder.h"
#include "pcm_convert.h"

namespace bassdec {
namespace {

constexpr size_t kChunkBytes = 32 * 1024;  // raw bytes read or fed at a time

// PCM and IEEE float: every sample frame is blockAlign bytes, so any frame can be read directly.
class PcmWavDecoder : public Decoder {
 public:
  PcmWavDecoder(std::unique_ptr<Reader> reader, const WavInfo& info)
      : reader_(std::move(reader)), info_(info), raw_(kChunkBytes) {
    // A data chunk that runs to the end of a source of unknown size has no known length until read.
    length_ = info.dataBytes == UINT64_MAX ? -1 : static_cast<int64_t>(info.dataBytes / info.blockAlign);
  }
  PcmFormat Format() const override { return {info_.sampleRate, info_.channels}; }
  int64_t LengthFrames() const override { return length_; }
  const char* Id3v1() const override { return nullptr; }

  bool SeekFrame(int64_t frame) override {
    if (frame < 0 || (length_ >= 0 && frame > length_)) return false;
    if (length_ < 0 && frame > 0) {  // a stream: the frame before must be there
      uint8_t last;
      const uint64_t at = info_.dataOffset + static_cast<uint64_t>(frame) * info_.blockAlign - 1;
      if (reader_->ReadAt(at, &last, 1) != 1) return false;
    }
    pos_ = frame;
    return true;
  }

  size_t Read(int16_t* dst, size_t frames) override {
    const size_t block = info_.blockAlign, perChunk = kChunkBytes / block;
    size_t done = 0;
    while (done < frames) {
      size_t n = std::min(frames - done, perChunk);
      if (length_ >= 0) n = static_cast<size_t>(std::min<int64_t>(n, length_ - pos_));
      if (n == 0) break;
      const size_t got =
          reader_->ReadAt(info_.dataOffset + static_cast<uint64_t>(pos_) * block, raw_.data(), n * block) / block;
      int16_t* out = dst + done * info_.channels;
      if (info_.formatTag == kWaveFloat) {
        FloatToPcm16(raw_.data(), got * info_.channels, info_.containerBytes, out);
      } else {
        IntToPcm16(raw_.data(), got * info_.channels, info_.containerBytes, out);
      }
      pos_ += got;
      done += got;
      if (got < n) {  // the source ended early: that is the length
        length_ = pos_;
        break;
      }
    }
    return done;
  }

 private:
  std::unique_ptr<Reader> reader_;
  WavInfo info_;
  std::vector<uint8_t> raw_;
  int64_t length_;
  int64_t pos_ = 0;
};

// Any other format: whole blocks through a codec. Blocks decode independently, so a seek starts at the block
// that holds the frame.
class CodecWavDecoder : public CodecDecoder {
 public:
  CodecWavDecoder(std::unique_ptr<Reader> reader, const WavInfo& info, CodecFactory codecs, CodecRequest request)
      : CodecDecoder(codecs, std::move(request), PcmFormat{info.sampleRate, info.channels}),
        reader_(std::move(reader)),
        info_(info),
        raw_(std::max<size_t>(kChunkBytes / info.blockAlign, 1) * info.blockAlign) {}

  bool Init() {
    if (!Restart(0, 0) || *framesPerBlock() == 0) return false;
    // No codec packs more than 8 samples into a byte: a header that says so would make hours of silence.
    *framesPerBlock() = std::min<uint32_t>(*framesPerBlock(), 8u * info_.blockAlign);
    blocks_ = info_.dataBytes == UINT64_MAX ? -1 : static_cast<int64_t>(info_.dataBytes / info_.blockAlign);
    if (blocks_ >= 0) {
      length_ = blocks_ * *framesPerBlock();
      // The fact chunk tells how much of the last block is real; a larger count than the blocks hold is a lie.
      if (info_.hasFact && info_.factFrames <= length_ && info_.factFrames + int64_t{*framesPerBlock()} > length_) {
        length_ = info_.factFrames;
      }
    }
    return true;
  }

  int64_t LengthFrames() const override { return length_; }
  const char* Id3v1() const override { return nullptr; }

  bool SeekFrame(int64_t frame) override {
    if (frame < 0 || (length_ >= 0 && frame > length_)) return false;
    const int64_t fpb = request().framesPerBlock;
    next_ = frame / fpb;
    return Restart(next_ * fpb, frame);
  }

 protected:
  bool FeedNext() override {
    const size_t block = info_.blockAlign;
    size_t n = raw_.size() / block;
    if (blocks_ >= 0) n = static_cast<size_t>(std::min<int64_t>(n, blocks_ - next_));
    if (n == 0) return false;
    const size_t got =
        reader_->ReadAt(info_.dataOffset + static_cast<uint64_t>(next_) * block, raw_.data(), n * block) / block;
    next_ += got;
    if (got < n) {  // the source ended before the data chunk did: that is the length
      blocks_ = next_;
      const int64_t frames = blocks_ * request().framesPerBlock;
      length_ = length_ < 0 ? frames : std::min(length_, frames);
    }
    if (got == 0) return false;
    const bool last = next_ >= blocks_ && blocks_ >= 0;
    if (!codec()->Convert(raw_.data(), got * block, last, pcm())) {
      pcm()->insert(pcm()->end(), got * *framesPerBlock() * info_.channels, 0);
    }
    return true;
  }

  int64_t RawEnd() const override { return length_; }

 private:
  std::unique_ptr<Reader> reader_;
  WavInfo info_;
  std::vector<uint8_t> raw_;
  int64_t blocks_ = -1;  // whole blocks in the data, -1 while unknown
  int64_t length_ = -1;
  int64_t next_ = 0;  // next block to feed
};

// The samples a block of the ADPCM formats holds, from the format's extra bytes.
uint32_t AdpcmFramesPerBlock(const WavInfo& info) {
  if ((info.formatTag == 0x0002 || info.formatTag == 0x0011) && info.waveFormat.size() >= 20) {
    return ReadLe16(info.waveFormat.data() + 18);
  }
  return 0;
}

}  // namespace

std::unique_ptr<Decoder> OpenWavDecoder(std::unique_ptr<Reader> reader, const WavInfo& info, CodecFactory codecs,
                                        DecodeError* error) {
  if (info.formatTag == kWavePcm || info.formatTag == kWaveFloat) {
    return std::make_unique<PcmWavDecoder>(std::move(reader), info);
  }
  CodecRequest request;
  request.waveFormat = info.waveFormat;
  request.blockBytes = info.blockAlign;
  request.framesPerBlock = AdpcmFramesPerBlock(info);
  auto d = std::make_unique<CodecWavDecoder>(std::move(reader), info, codecs, std::move(request));
  if (!d->Init()) {
    *error = DecodeError::Codec;
    return nullptr;
  }
  return d;
}

}  // namespace bassdec
