#include "playback.h"

namespace audio {

namespace {

StreamHandle currentStream = 0;
double currentGain = 1.0;  // the current clip's own gain, kept for the slider's later moves
std::string currentPath;

}  // namespace

std::string EffectClipPath(const std::string& programFolder, const std::string& caption) {
  return programFolder + "data\\music\\" + caption + ".mp3";
}

float VolumeLevel(int sliderPosition, double clipGain) { return static_cast<float>(sliderPosition / 100.0 * clipGain); }

StreamHandle CurrentStream() { return currentStream; }

void PlayClip(AudioEngine& engine, const std::string& path, int sliderPosition, double clipGain) {
  // The clip before is released first, so a file that fails to open still silences it.
  engine.FreeStream(currentStream);
  currentStream = engine.OpenStream(path);
  currentGain = clipGain;
  currentPath = path;
  engine.SetVolume(currentStream, VolumeLevel(sliderPosition, currentGain));
  engine.Play(currentStream, true);
}

void StopClip(AudioEngine& engine) { engine.Stop(currentStream); }

void ApplyVolume(AudioEngine& engine, int sliderPosition) {
  engine.SetVolume(currentStream, VolumeLevel(sliderPosition, currentGain));
}

void ApplyClipGain(AudioEngine& engine, int sliderPosition, double clipGain) {
  currentGain = clipGain;
  if (currentStream) engine.SetVolume(currentStream, VolumeLevel(sliderPosition, currentGain));
}

const std::string& CurrentClipPath() { return currentPath; }

double PlayedFraction(uint64_t position, uint64_t length) {
  if (position == kNoPosition || length == kNoPosition || length == 0) return 0.0;
  if (position >= length) return 1.0;
  return static_cast<double>(position) / static_cast<double>(length);
}

// No clip yet (or the last one did not open): nothing to ask the library.
bool ClipSounding(AudioEngine& engine) {
  if (!currentStream) return false;
  const DWORD activity = engine.IsActive(currentStream);
  return activity == kActivePlaying || activity == kActiveStalled;
}

double ClipPlayedFraction(AudioEngine& engine) {
  if (!currentStream) return 0.0;
  const uint64_t position = engine.GetPosition(currentStream);  // asked first: it moves, the length does not
  return PlayedFraction(position, engine.GetLength(currentStream));
}

double ClipLengthMs(AudioEngine& engine) {
  if (!currentStream) return 0.0;
  const uint64_t length = engine.GetLength(currentStream);
  if (length == kNoPosition) return 0.0;
  const double seconds = engine.BytesToSeconds(currentStream, length);
  return seconds > 0 ? seconds * 1000.0 : 0.0;
}

}  // namespace audio
