// Loading the audio library and the system's audio driver is a large part of the start (under
// Wine above all). A thread of its own loads both while the main window is being made, so that the
// first library call at the end of the start finds them in memory. Nothing else changes: the
// binding still searches its places in order at the first call and finds the module loaded.
#pragma once
#include <string>

namespace audio {

// exeFolder: the executable's folder without a trailing "\".
void PrepareAudioInBackground(const std::string& exeFolder);

}  // namespace audio
