// A clip's loudness measured from its decoded samples, read through the audio library as a
// decode-only stream, so the clip is measured by the same decoder that plays it.
#pragma once
#include <functional>
#include <string>

#include "audio_engine.h"
#include "loudness_meter.h"

namespace audio {

enum class MeasureOutcome {
  Measured,
  Undecodable,  // the library cannot open or read the file: it keeps its plain level
  Interrupted,  // asked to stop, or the library was released or not open: try again later
};

struct ClipMeasurement {
  MeasureOutcome outcome;
  Loudness loudness;
};

// Reads the whole clip and measures it. Before each read it asks goOn, which may wait (to stand
// aside while a clip starts) and gives up the measuring by answering false.
ClipMeasurement MeasureClip(AudioEngine& engine, const std::string& path, const std::function<bool()>& goOn);

}  // namespace audio
