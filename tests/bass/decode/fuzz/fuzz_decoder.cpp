// libFuzzer target: every byte block goes through sniffing, the parsers, the frame index and the decoders (with a
// stand-in codec, since the system's is not here), then seeks. Checks that the frames read add up to the length
// the decoder announced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec.h"
#include "decoder.h"

namespace {

// Gives `framesPerBlock` frames of a pattern made from the input for every block (or MPEG frame) it is fed, and
// holds the last block back until the flush, as real codecs may.
class StandInCodec : public bassdec::StreamCodec {
 public:
  StandInCodec(uint32_t blockBytes, uint32_t framesPerBlock, uint16_t channels)
      : blockBytes_(blockBytes), framesPerBlock_(framesPerBlock), channels_(channels) {}
  bool Convert(const uint8_t* in, size_t bytes, bool last, std::vector<int16_t>* out) override {
    const size_t blocks = blockBytes_ ? bytes / blockBytes_ : (bytes ? 1 : 0);
    out->insert(out->end(), held_ * framesPerBlock_ * channels_, static_cast<int16_t>(bytes ? in[0] : 0));
    held_ = last ? 0 : blocks;
    if (last) out->insert(out->end(), blocks * framesPerBlock_ * channels_, 1);
    return !(bytes > 1 && in[1] == 0x42);  // now and then a conversion error
  }

 private:
  uint32_t blockBytes_, framesPerBlock_;
  uint16_t channels_;
  size_t held_ = 0;
};

std::unique_ptr<bassdec::StreamCodec> OpenStandIn(const bassdec::CodecRequest& r, uint32_t* framesPerBlock) {
  if (r.waveFormat.size() < 18) abort();
  const uint16_t tag = static_cast<uint16_t>(r.waveFormat[0] | (r.waveFormat[1] << 8));
  const uint16_t channels = static_cast<uint16_t>(r.waveFormat[2] | (r.waveFormat[3] << 8));
  if (tag == 0x7777 || channels == 0) return nullptr;  // a format no codec takes
  if (*framesPerBlock == 0) *framesPerBlock = 64;
  return std::make_unique<StandInCodec>(r.blockBytes, *framesPerBlock, channels);
}

// A download in progress: the size is not told, reading finds the end.
class StreamingSource : public bassdec::ByteSource {
 public:
  StreamingSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* dst, size_t bytes) override {
    if (bytes > size_ - pos_) bytes = size_ - pos_;
    if (bytes) memcpy(dst, data_ + pos_, bytes);
    pos_ += bytes;
    return bytes;
  }
  bool Seek(uint64_t offset) override {
    if (offset > size_) return false;
    pos_ = static_cast<size_t>(offset);
    return true;
  }
  uint64_t Size() const override { return bassdec::kUnknownSize; }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

constexpr size_t kMaxFrames = 1 << 20;  // reading stops here: the check needs the whole stream

int64_t ReadAll(bassdec::Decoder* d) {
  std::vector<int16_t> buf(1000 * d->Format().channels);
  int64_t total = 0;
  size_t n;
  while (total < static_cast<int64_t>(kMaxFrames) && (n = d->Read(buf.data(), 1000)) > 0) total += n;
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bassdec::DecodeError error;
  // Odd sizes come as a stream of unknown size, even ones as a block of memory.
  std::unique_ptr<bassdec::ByteSource> source;
  if (size % 2) {
    source = std::make_unique<StreamingSource>(data, size);
  } else {
    source = bassdec::MemorySource(data, size);
  }
  auto d = bassdec::OpenDecoderWith(std::move(source), &OpenStandIn, &error);
  if (!d) {
    if (error == bassdec::DecodeError::None) abort();
    return 0;
  }
  const bassdec::PcmFormat f = d->Format();
  if (f.channels == 0 || f.rate == 0) abort();
  const int64_t announced = d->LengthFrames();
  const int64_t read = ReadAll(d.get());
  const int64_t length = d->LengthFrames();  // a stream knows it once read to the end
  // A known size makes the length exact from the start; a stream's header may promise more than comes.
  if (size % 2 == 0 && announced != length) abort();
  if (read < static_cast<int64_t>(kMaxFrames) && read != length) {
    fprintf(stderr, "length %lld, read %lld\n", static_cast<long long>(length), static_cast<long long>(read));
    abort();
  }
  if (length > 0) {
    const int64_t targets[] = {length / 2, length - 1, data[size / 2] % (length + 1)};
    for (int64_t t : targets) {
      if (!d->SeekFrame(t)) abort();
      const int64_t rest = ReadAll(d.get());
      if (length - t < static_cast<int64_t>(kMaxFrames) && rest != length - t) abort();
    }
  }
  if (d->SeekFrame(length + 1) && length >= 0) abort();
  return 0;
}
