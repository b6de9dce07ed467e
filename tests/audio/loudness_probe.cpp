// Measures each clip named on the command line through our bass.dll, as the panel does, and
// prints "<integrated LUFS> <true peak dBTP>" for each on a line of its own ("none" for a figure
// that has no value, "undecodable" for a file the library cannot read).
// usage: loudness_probe <folder holding bass.dll> <clip>...
#include <windows.h>

#include <cstdio>

#include "audio_engine.h"
#include "clip_loudness.h"

namespace {

void PrintFigure(double value) {
  if (value <= audio::kNoLoudness) {
    std::printf(" none");
  } else {
    std::printf(" %.3f", value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: loudness_probe <bass folder> <clip>...\n");
    return 2;
  }
  audio::SetLibraryFolders(argv[1], "");
  audio::AudioEngine engine;
  // The no-sound device: streams are decoded, nothing is played.
  if (!engine.Init(0)) {
    std::fprintf(stderr, "the library did not initialise\n");
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const audio::ClipMeasurement m = audio::MeasureClip(engine, argv[i], [] { return true; });
    if (m.outcome != audio::MeasureOutcome::Measured) {
      std::printf("%s\n", m.outcome == audio::MeasureOutcome::Undecodable ? "undecodable" : "interrupted");
      continue;
    }
    PrintFigure(m.loudness.integratedLufs);
    PrintFigure(m.loudness.truePeakDb);
    std::printf("\n");
  }
  engine.Free();
  return 0;
}
