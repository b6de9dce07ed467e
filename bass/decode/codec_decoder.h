// The part of a decoder that runs a StreamCodec: it buffers what the codec gives, drops the samples before the
// position asked for (encoder delay, seek priming) and ends the output at an exact frame count, padding with
// silence when the codec gave less than the stream holds. Portable: no platform headers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "codec.h"

namespace bassdec {

class CodecDecoder : public Decoder {
 public:
  PcmFormat Format() const override { return format_; }
  size_t Read(int16_t* dst, size_t frames) override;

 protected:
  CodecDecoder(CodecFactory codecs, CodecRequest request, PcmFormat format)
      : codecs_(codecs), request_(std::move(request)), format_(format) {}

  // Feeds the next encoded unit to codec(); false when there is none left.
  virtual bool FeedNext() = 0;
  // The raw frame (counted from the first sample the codec gives for the stream's start) at which the output
  // ends, or -1 while unknown (the output then ends where the codec's does).
  virtual int64_t RawEnd() const = 0;

  // Opens a fresh codec whose first sample will be raw frame `rawStart`; the next Read gives raw frame
  // `skip_ + frame`. False when the codec cannot be opened.
  bool Restart(int64_t rawStart, int64_t frame);
  StreamCodec* codec() { return codec_.get(); }
  std::vector<int16_t>* pcm() { return &pcm_; }
  uint32_t* framesPerBlock() { return &request_.framesPerBlock; }
  const CodecRequest& request() const { return request_; }

  int64_t skip_ = 0;  // raw frames before output frame 0

 private:
  CodecFactory codecs_;
  CodecRequest request_;
  PcmFormat format_;
  std::unique_ptr<StreamCodec> codec_;
  bool flushed_ = false;
  std::vector<int16_t> pcm_;
  size_t pcmPos_ = 0;   // samples of pcm_ already used
  int64_t pcmRaw_ = 0;  // raw frame of pcm_[pcmPos_]
  int64_t out_ = 0;     // output frame the next Read starts at
};

}  // namespace bassdec
