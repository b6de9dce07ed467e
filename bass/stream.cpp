#include "stream.h"

#include <algorithm>

#include "mixer.h"

namespace bassengine {

namespace {
// The head is a tenth of a second: more than the first fill of any output, and time enough for
// the pool to refill the queue behind it after a restart.
constexpr uint32_t kHeadPerSecond = 10;
// Decoded ahead of the mix: long enough to ride out a decoder held up by a slow disk (or a
// download's gaps), short enough to cost little memory per stream.
constexpr uint32_t kQueueSeconds = 1;
constexpr uint32_t kDownloadQueueSeconds = 2;
}  // namespace

Stream::Stream(std::unique_ptr<bassdec::Decoder> decoder, bool decodeOnly, std::function<void()> cancelSource)
    : decodeOnly_(decodeOnly) {
  bassdec::PcmFormat f = decoder->Format();
  shape_ = PcmShape{f.rate, f.channels};
  pull_ = [this](float* dst, size_t frames) { return PullSource(dst, frames); };
  // A download's decoder may wait for data, so it gets none; it gets a deeper queue instead.
  const bool download = cancelSource != nullptr;
  bool wholeInHead = false;  // a short clip: the pool has nothing to decode until a seek
  if (!decodeOnly_ && !download) {
    head_.resize(size_t(shape_.rate / kHeadPerSecond) * shape_.channels);
    while (headFrames_ * shape_.channels < head_.size()) {
      size_t got = decoder->Read(head_.data() + headFrames_ * shape_.channels,
                                 head_.size() / shape_.channels - size_t(headFrames_));
      if (got == 0) {
        wholeInHead = true;
        break;
      }
      headFrames_ += got;
    }
    head_.resize(size_t(headFrames_) * shape_.channels);
    const int64_t length = decoder->LengthFrames();
    if (length >= 0 && uint64_t(length) <= headFrames_) wholeInHead = true;
  }
  const size_t ahead = size_t(shape_.rate) * (download ? kDownloadQueueSeconds : kQueueSeconds);
  queue_ = DecodeQueue::Start(std::move(decoder), headFrames_, ahead, std::move(cancelSource), wholeInHead);
}

Stream::~Stream() { queue_->Close(); }

void Stream::SetOutput(uint32_t rate, unsigned channels) {
  outChannels_ = channels;
  // A decode-only stream is never mixed, so it has no use for one.
  if (decodeOnly_) return;
  resampler_ = std::make_unique<Resampler>(shape_.rate, rate, shape_.channels);
}

int64_t Stream::LengthBytes() const {
  int64_t frames = queue_->LengthFrames();
  return frames < 0 ? -1 : int64_t(FramesToBytes(shape_, uint64_t(frames)));
}

uint64_t Stream::PositionBytes() const {
  if (decodeOnly_) return FramesToBytes(shape_, queue_->NextFrame());
  uint64_t played =
      !resampler_ ? decodedFrames_ : OutputToSourceFrames(outFrames_, resampler_->InRate(), resampler_->OutRate());
  return FramesToBytes(shape_, seekFrame_ + std::min(played, decodedFrames_));
}

Err Stream::SeekBytes(uint64_t bytes) {
  uint64_t frame = BytesToFrames(shape_, bytes);
  int64_t length = queue_->LengthFrames();
  if (length >= 0 && frame > uint64_t(length)) return Err::Position;
  // Inside the head the queue goes on after it (where it mostly is already).
  queue_->Restart(std::max(frame, headFrames_));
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
  if (got < frames) got += queue_->Take(dst + got * ch, frames - got);
  readFrame_ += got;
  return got;
}

bool Stream::SourceReady(size_t frames) const {
  const uint64_t inHead = readFrame_ < headFrames_ ? headFrames_ - readFrame_ : 0;
  return inHead >= frames || queue_->Ready(frames - size_t(inHead));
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
  // Only what is decoded already is mixed: a stream whose decoder is behind waits, not the output.
  stalled_ = !SourceReady(resampler_->InputNeeded(frames));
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
  if (decodeOnly_) return SpectrumOfNext(*queue_, magnitudes);
  float ordered[kFftSize];
  for (int i = 0; i < kFftSize; ++i) ordered[i] = history_[(historyAt_ + i) % kFftSize];
  Fft256Magnitudes(ordered, magnitudes);
}

size_t Stream::Decode(int16_t* dst, size_t frames) { return queue_->Read(dst, frames); }

void SpectrumOfNext(DecodeQueue& queue, float* magnitudes) {
  const unsigned ch = queue.Format().channels;
  std::vector<int16_t> pcm(size_t(kFftSize) * ch);
  const size_t got = queue.Read(pcm.data(), kFftSize);
  float mono[kFftSize] = {};
  for (size_t f = 0; f < got; ++f) {
    float sum = 0;
    for (unsigned c = 0; c < ch; ++c) sum += pcm[f * ch + c] * (1.0f / 32768.0f);
    mono[f] = sum / float(ch);
  }
  Fft256Magnitudes(mono, magnitudes);
}

}  // namespace bassengine
