// One clip at a time: starting a clip releases the one before, so a new clip cuts the last one
// off. The clip's stream is CurrentStream, the one owner of the current clip for the whole run.
#pragma once
#include <cstdint>
#include <string>

#include "audio_engine.h"

namespace audio {

// The clip of an effect button: ProgramFolder + "data\music\" + caption + ".mp3", the caption
// taken as it is shown (spaces and all).
std::string EffectClipPath(const std::string& programFolder, const std::string& caption);

// The level the library is given for a slider position: position / 100, times the clip's own gain
// (1 unless even loudness is on).
float VolumeLevel(int sliderPosition, double clipGain = 1.0);

// The stream of the clip opened last: 0 before the first clip, or when the last open failed;
// stale once the library has been released.
StreamHandle CurrentStream();

// Releases the current clip, opens the file, sets its level from the slider position (times the
// clip's gain) and plays it from the start. A file that cannot be opened leaves silence.
void PlayClip(AudioEngine& engine, const std::string& path, int sliderPosition, double clipGain = 1.0);
// Stops the current clip; its stream stays until the next clip or the close.
void StopClip(AudioEngine& engine);
// The slider moved: the sounding clip takes the new level (its gain kept).
void ApplyVolume(AudioEngine& engine, int sliderPosition);
// Even loudness was turned on or off: the sounding clip takes its new gain at the slider's level.
void ApplyClipGain(AudioEngine& engine, int sliderPosition, double clipGain);
// The file of the clip opened last (empty before the first).
const std::string& CurrentClipPath();

// The share of a clip played, from the library's byte position and length: 0 when either is
// unknown (kNoPosition, as the library answers a failure) or the clip is empty, 1 at or past the end.
double PlayedFraction(uint64_t position, uint64_t length);
// Whether the current clip sounds: playing, or waiting for more of its download.
bool ClipSounding(AudioEngine& engine);
// The share of the current clip played so far.
double ClipPlayedFraction(AudioEngine& engine);
// The current clip's length in milliseconds; 0 when there is none or it is not known.
double ClipLengthMs(AudioEngine& engine);

}  // namespace audio
