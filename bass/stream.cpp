#include "stream.h"

#include <algorithm>

#include "mixer.h"

namespace bassengine {

namespace {
// The head is a tenth of a second: more than the first fill of any output.
constexpr uint32_t kHeadPerSecond = 10;
}  // namespace

Stream::Stream(std::unique_ptr<bassdec::Decoder> decoder, bool decodeOnly, std::function<bool()> canDecode)
    : decoder_(std::move(decoder)), decodeOnly_(decodeOnly), canDecode_(std::move(canDecode)) {
  bassdec::PcmFormat f = decoder_->Format();
  shape_ = PcmShape{f.rate, f.channels};
  pull_ = [this](float* dst, size_t frames) { return PullSource(dst, frames); };
  // A download's decoder may wait for data, so it gets none.
  if (decodeOnly_ || canDecode_) return;
  head_.resize(size_t(shape_.rate / kHeadPerSecond) * shape_.channels);
  while (headFrames_ * shape_.channels < head_.size()) {
    size_t got = decoder_->Read(head_.data() + headFrames_ * shape_.channels,
                                head_.size() / shape_.channels - size_t(headFrames_));
    if (got == 0) break;
    headFrames_ += got;
  }
  head_.resize(size_t(headFrames_) * shape_.channels);
  decoderFrame_ = headFrames_;
}

void Stream::SetOutput(uint32_t rate, unsigned channels) {
  outChannels_ = channels;
  // A decode-only stream is never mixed, so it has no use for one.
  if (decodeOnly_) return;
  resampler_ = std::make_unique<Resampler>(shape_.rate, rate, shape_.channels);
}

int64_t Stream::LengthBytes() const {
  int64_t frames = decoder_->LengthFrames();
  return frames < 0 ? -1 : int64_t(FramesToBytes(shape_, uint64_t(frames)));
}

uint64_t Stream::PositionBytes() const {
  uint64_t played = decodeOnly_ || !resampler_
                        ? decodedFrames_
                        : OutputToSourceFrames(outFrames_, resampler_->InRate(), resampler_->OutRate());
  return FramesToBytes(shape_, seekFrame_ + std::min(played, decodedFrames_));
}

Err Stream::SeekBytes(uint64_t bytes) {
  uint64_t frame = BytesToFrames(shape_, bytes);
  int64_t length = decoder_->LengthFrames();
  if (length >= 0 && frame > uint64_t(length)) return Err::Position;
  // Inside the head the decoder is left where it is, for the output thread to move.
  if (frame >= headFrames_) {
    if (!decoder_->SeekFrame(int64_t(frame))) return Err::Position;
    decoderFrame_ = frame;
  }
  readFrame_ = frame;
  seekFrame_ = frame;
  decodedFrames_ = 0;
  outFrames_ = 0;
  if (resampler_) resampler_->Reset();
  return Err::Ok;
}

Err Stream::Play(bool restart, Clock::time_point now) {
  if (decodeOnly_) return Err::DecodeOnly;
  if (restart) {
    Err e = SeekBytes(0);
    if (e != Err::Ok) return e;
  }
  run_ = Run::Playing;
  stalled_ = false;
  playTime_ = now;
  start_ = Start::Awaited;
  startDelayMs_ = -1;
  audibleDelayMs_ = -1;
  return Err::Ok;
}

Err Stream::Pause() {
  if (decodeOnly_) return Err::DecodeOnly;
  if (run_ != Run::Playing) return Err::NotPlaying;
  run_ = Run::Paused;
  return Err::Ok;
}

Err Stream::Stop() {
  if (decodeOnly_) return Err::DecodeOnly;
  run_ = Run::Stopped;
  return Err::Ok;
}

Activity Stream::State() const {
  switch (run_) {
    case Run::Playing: return stalled_ ? Activity::Stalled : Activity::Playing;
    case Run::Paused: return Activity::Paused;
    default: return Activity::Stopped;
  }
}

size_t Stream::ReadSource(int16_t* dst, size_t frames) {
  const unsigned ch = shape_.channels;
  size_t got = 0;
  if (readFrame_ < headFrames_) {
    got = size_t(std::min<uint64_t>(frames, headFrames_ - readFrame_));
    std::copy_n(head_.begin() + ptrdiff_t(readFrame_ * ch), got * ch, dst);
  }
  if (got < frames) {
    const uint64_t at = readFrame_ + got;
    if (decoderFrame_ != at && decoder_->SeekFrame(int64_t(at))) decoderFrame_ = at;
    if (decoderFrame_ == at) {  // a failed seek ends the stream here
      size_t more = decoder_->Read(dst + got * ch, frames - got);
      decoderFrame_ += more;
      got += more;
    }
  }
  readFrame_ += got;
  return got;
}

size_t Stream::PullSource(float* dst, size_t frames) {
  const unsigned ch = shape_.channels;
  pcm_.resize(frames * ch);
  size_t got = ReadSource(pcm_.data(), frames);
  Int16ToFloat(pcm_.data(), dst, got * ch);
  for (size_t f = 0; f < got; ++f) {
    float sum = 0;
    for (unsigned c = 0; c < ch; ++c) sum += dst[f * ch + c];
    history_[historyAt_] = sum / ch;
    historyAt_ = (historyAt_ + 1) % kFftSize;
  }
  decodedFrames_ += got;
  return got;
}

void Stream::MixInto(float* mix, size_t frames, float gain) {
  if (run_ != Run::Playing || !resampler_) return;
  stalled_ = canDecode_ && !canDecode_();
  if (stalled_) return;
  converted_.resize(frames * shape_.channels);
  size_t got = resampler_->Process(converted_.data(), frames, pull_);
  outFrames_ += got;
  mapped_.resize(got * outChannels_);
  MapChannels(converted_.data(), shape_.channels, mapped_.data(), outChannels_, got);
  MixAdd(mix, mapped_.data(), got * outChannels_, gain);
  if (got > 0 && start_ == Start::Awaited) start_ = Start::Mixed;
  if (got < frames) run_ = Run::Stopped;  // reached the end
}

void Stream::MarkWritten(Clock::time_point now, double aheadMs) {
  if (start_ != Start::Mixed) return;
  start_ = Start::Measured;
  startDelayMs_ = std::chrono::duration<double, std::milli>(now - playTime_).count();
  audibleDelayMs_ = startDelayMs_ + aheadMs;
}

void Stream::Spectrum(float* magnitudes) {
  if (decodeOnly_) {
    std::vector<float> scratch(size_t(kFftSize) * shape_.channels);
    for (size_t done = 0; done < size_t(kFftSize);) {
      size_t got = PullSource(scratch.data(), kFftSize - done);
      if (got == 0) break;
      done += got;
    }
  }
  float ordered[kFftSize];
  for (int i = 0; i < kFftSize; ++i) ordered[i] = history_[(historyAt_ + i) % kFftSize];
  Fft256Magnitudes(ordered, magnitudes);
}

size_t Stream::Decode(int16_t* dst, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    size_t got = ReadSource(dst + done * shape_.channels, frames - done);
    if (got == 0) break;
    done += got;
  }
  decodedFrames_ += done;
  return done;
}

}  // namespace bassengine
