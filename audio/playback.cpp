#include "playback.h"

namespace audio {

namespace {

StreamHandle currentStream = 0;

}  // namespace

std::string EffectClipPath(const std::string& programFolder, const std::string& caption) {
  return programFolder + "data\\music\\" + caption + ".mp3";
}

float VolumeLevel(int sliderPosition) { return static_cast<float>(sliderPosition / 100.0); }

StreamHandle CurrentStream() { return currentStream; }

void PlayClip(AudioEngine& engine, const std::string& path, int sliderPosition) {
  // The clip before is released first, so a file that fails to open still silences it.
  engine.FreeStream(currentStream);
  currentStream = engine.OpenStream(path);
  engine.SetVolume(currentStream, VolumeLevel(sliderPosition));
  engine.Play(currentStream, true);
}

void StopClip(AudioEngine& engine) { engine.Stop(currentStream); }

void ApplyVolume(AudioEngine& engine, int sliderPosition) {
  engine.SetVolume(currentStream, VolumeLevel(sliderPosition));
}

}  // namespace audio
