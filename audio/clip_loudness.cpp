#include "clip_loudness.h"

#include <cstdint>
#include <vector>

namespace audio {

namespace {

// Frames read at a time: the library decodes them under the lock its output also takes, so a
// read stays short (a few hundred microseconds) and playback never waits on it for long.
constexpr size_t kFramesPerRead = 2048;

class DecodeStream {
 public:
  DecodeStream(AudioEngine& engine, const std::string& path)
      : engine_(engine), handle_(engine.OpenDecodeStream(path)) {}
  ~DecodeStream() {
    if (handle_) engine_.FreeStream(handle_);
  }
  DecodeStream(const DecodeStream&) = delete;
  DecodeStream& operator=(const DecodeStream&) = delete;
  StreamHandle Get() const { return handle_; }

 private:
  AudioEngine& engine_;
  StreamHandle handle_;
};

// A failure that says the library went away (released for a change of output, or never opened)
// rather than that the file is bad.
bool LibraryGone(int error) { return error == kErrorInit || error == kErrorHandle; }

}  // namespace

ClipMeasurement MeasureClip(AudioEngine& engine, const std::string& path, const std::function<bool()>& goOn) {
  const ClipMeasurement interrupted{MeasureOutcome::Interrupted, {kNoLoudness, kNoLoudness}};
  const ClipMeasurement undecodable{MeasureOutcome::Undecodable, {kNoLoudness, kNoLoudness}};
  const DecodeStream stream(engine, path);
  if (!stream.Get()) return LibraryGone(engine.ErrorCode()) ? interrupted : undecodable;
  DWORD rate = 0, channels = 0;
  if (!engine.GetStreamFormat(stream.Get(), &rate, &channels)) return interrupted;
  if (rate == 0 || channels == 0) return undecodable;

  LoudnessMeter meter(rate, channels);
  std::vector<int16_t> pcm(kFramesPerRead * channels);
  std::vector<float> frames(pcm.size());
  const DWORD bytesPerFrame = channels * sizeof(int16_t);
  for (;;) {
    if (!goOn()) return interrupted;
    const DWORD got = engine.GetData(stream.Get(), pcm.data(), static_cast<DWORD>(pcm.size() * sizeof(int16_t)));
    if (got == DWORD(-1)) return LibraryGone(engine.ErrorCode()) ? interrupted : undecodable;
    const size_t count = got / bytesPerFrame;
    if (count == 0) break;
    for (size_t i = 0; i < count * channels; ++i) frames[i] = pcm[i] / 32768.0f;
    meter.Add(frames.data(), count);
  }
  return {MeasureOutcome::Measured, meter.Result()};
}

}  // namespace audio
