#include "mpeg_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec_decoder.h"
#include "frame_index.h"
#include "id3.h"

namespace bassdec {
namespace {

class MpegDecoder : public CodecDecoder {
 public:
  MpegDecoder(std::unique_ptr<Reader> reader, uint64_t first, uint64_t end, const FrameHeader& ref, CodecFactory codecs,
              CodecRequest request)
      : CodecDecoder(codecs, std::move(request), PcmFormat{ref.sampleRate, ref.Channels()}),
        reader_(std::move(reader)),
        end_(end),
        ref_(ref),
        index_(reader_.get(), first, end, ref) {}

  DecodeError Init(const uint8_t* id3v1, bool deferIndex) {
    if (id3v1) {
      memcpy(id3v1_, id3v1, sizeof id3v1_);
      hasId3v1_ = true;
    }
    if (!index_.Extend(1)) return DecodeError::FileFormat;
    size_t got = 0;
    const uint8_t* p = reader_->Peek(index_.offset(0), ref_.frameBytes, &got);
    StreamTag tag;
    if (p && ParseStreamTag(p, got, ref_, &tag)) {
      index_.DropFirst();  // the tag frame decodes to silence that is no part of the stream
      if (tag.hasFrames) tagFrames_ = tag.frames;
      if (tag.hasLame) {
        skip_ = tag.encoderDelay + int64_t{kLameDecoderDelay};
        endTrim_ = int64_t{tag.encoderPadding} - kLameDecoderDelay;
        lame_ = true;
        lookahead_ = endTrim_ > 0 ? static_cast<size_t>(endTrim_ / ref_.samplesPerFrame + 1) : 0;
      }
    }
    if (end_ != kUnknownSize) {
      if (!deferIndex) index_.ExtendAll();
    } else {
      lookForId3v1_ = !hasId3v1_;
    }
    return Restart(0, 0) ? DecodeError::None : DecodeError::Codec;
  }

  int64_t LengthFrames() const override {
    const int64_t end = RawEnd();
    // A stream read in part knows its end once it holds all the frames its LAME tag ends within (or when that
    // end leaves nothing after the delay).
    if (!index_.complete() && end > skip_ && static_cast<int64_t>(index_.size()) * ref_.samplesPerFrame < end) {
      return -1;
    }
    return end < 0 ? -1 : end > skip_ ? end - skip_ : 0;
  }

  bool SeekFrame(int64_t frame) override {
    if (frame < 0) return false;
    const int64_t spf = ref_.samplesPerFrame;
    const int64_t target = (frame + skip_) / spf;  // the frame that holds it
    index_.Extend(static_cast<size_t>(target) + 1);
    const int64_t length = LengthFrames();
    if (length >= 0 && frame > length) return false;
    if (length < 0 && target >= static_cast<int64_t>(index_.size())) return false;
    const size_t start = PrimeStart(std::min(static_cast<size_t>(target), index_.size()));
    next_ = start;
    return Restart(static_cast<int64_t>(start) * spf, frame);
  }

  const char* Id3v1() const override { return hasId3v1_ ? id3v1_ : nullptr; }

  // Only a source of known size is indexed ahead of reading: a download learns its end as it arrives.
  bool IndexStep(size_t frames) override {
    if (end_ == kUnknownSize || index_.complete()) return false;
    index_.Extend(index_.size() + frames);
    return !index_.complete();
  }

 protected:
  bool FeedNext() override {
    // Index far enough ahead that the end, when it comes, is known before the samples it cuts are given out.
    index_.Extend(next_ + kFramesPerFeed + lookahead_);
    if (index_.complete() && lookForId3v1_) FindTrailingId3v1();
    if (next_ >= index_.size()) return false;
    // Whole frames, as many as a feed takes, up to one that cannot be read.
    const size_t first = next_;
    feed_.clear();
    for (; next_ < index_.size() && next_ - first < kFramesPerFeed; ++next_) {
      const uint64_t at = index_.offset(next_);
      FrameHeader h;
      size_t got = 0;
      const uint8_t* p = reader_->Peek(at, 4, &got);
      if (got != 4 || !ParseFrameHeader(p, &h) || (p = reader_->Peek(at, h.frameBytes, &got)) == nullptr ||
          got != h.frameBytes) {
        break;
      }
      feed_.insert(feed_.end(), p, p + got);
    }
    size_t frames = next_ - first;
    if (frames == 0 || !codec()->Convert(feed_.data(), feed_.size(), false, pcm())) {
      // Frames that cannot be read or converted still stand for their samples.
      if (frames == 0) frames = 1, ++next_;
      pcm()->insert(pcm()->end(), frames * ref_.samplesPerFrame * ref_.Channels(), 0);
    }
    return true;
  }

  // Exact once the index is complete; before that, while a stream is still being read, what the LAME tag says
  // (the stream may yet turn out shorter).
  int64_t RawEnd() const override {
    const int64_t spf = ref_.samplesPerFrame;
    const int64_t have = static_cast<int64_t>(index_.size()) * spf;
    if (!lame_) return index_.complete() ? have : -1;
    // As LAME and mpg123 count it: the tag's frames less the padding, the decoder delay added back.
    if (tagFrames_ < 0 && !index_.complete()) return -1;
    const int64_t frames = tagFrames_ >= 0 ? tagFrames_ : static_cast<int64_t>(index_.size());
    const int64_t end = std::max<int64_t>(frames * spf - endTrim_, 0);
    return end < have || !index_.complete() ? end : have;
  }

 private:
  // The frame to start decoding at so that frame `target` comes out as from the start: the frames whose state
  // carries into it (the synthesis filter's history; the overlap of one-granule frames) must decode in full, so
  // the bit reservoir they borrow from must be fed too. (A codec that dithers still differs in its noise.)
  size_t PrimeStart(size_t target) const {
    const size_t carry = ref_.samplesPerFrame >= 1152 ? 1 : 2;
    size_t start = target > carry ? target - carry : 0;
    if (ref_.layer == 3 && start > 0 && start < index_.size()) {
      size_t got = 0;
      const uint8_t* p = reader_->Peek(index_.offset(start), ref_.frameBytes, &got);
      int64_t reservoir = p ? MainDataBegin(p, got, ref_) : 0;
      while (reservoir > 0 && start > 0) {
        --start;
        FrameHeader h;
        p = reader_->Peek(index_.offset(start), 4, &got);
        if (got < 4 || !ParseFrameHeader(p, &h)) break;
        reservoir -= h.frameBytes - 4 - (h.crc ? 2 : 0) - h.SideInfoBytes();
      }
      start = start > 0 ? start - 1 : 0;
    }
    return start;
  }

  // A stream of unknown size shows its ID3v1 tag only once read to the end.
  void FindTrailingId3v1() {
    lookForId3v1_ = false;
    const uint64_t size = reader_->Size();
    if (size != kUnknownSize && ReadId3v1(reader_.get(), 0, size, id3v1_)) hasId3v1_ = true;
  }

  // Frames fed to the codec at a time: a codec call costs more than a frame's decoding.
  static constexpr size_t kFramesPerFeed = 8;

  std::unique_ptr<Reader> reader_;
  std::vector<uint8_t> feed_;
  uint64_t end_;  // of the audio, or kUnknownSize: the source's end, found by reading
  FrameHeader ref_;
  FrameIndex index_;
  size_t next_ = 0;         // index of the next frame to feed
  int64_t tagFrames_ = -1;  // audio frames the Xing/VBRI tag counts
  bool lame_ = false;
  int64_t endTrim_ = 0;   // raw frames dropped at the end (padding less the decoder delay)
  size_t lookahead_ = 0;  // MPEG frames the end trim may reach back over
  char id3v1_[kId3v1Bytes] = {};
  bool hasId3v1_ = false;
  bool lookForId3v1_ = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenMpegDecoder(std::unique_ptr<Reader> reader, uint64_t start, uint64_t end,
                                         uint64_t searchBytes, const uint8_t* id3v1, CodecFactory codecs,
                                         bool deferIndex, DecodeError* error) {
  uint64_t first = 0;
  FrameHeader h;
  if (!FindFirstFrame(reader.get(), start, searchBytes, end, &first, &h)) {
    *error = DecodeError::FileFormat;
    return nullptr;
  }
  CodecRequest request;
  request.waveFormat = MpegWaveFormat(h);
  request.framesPerBlock = h.samplesPerFrame;
  auto d = std::make_unique<MpegDecoder>(std::move(reader), first, end, h, codecs, std::move(request));
  *error = d->Init(id3v1, deferIndex);
  if (*error != DecodeError::None) return nullptr;
  return d;
}

}  // namespace bassdec
