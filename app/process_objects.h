// The few objects that live for the whole run, built before the main window and released by
// ReleaseGlobals in a fixed order.
#pragma once
#include <memory>
#include <string>

#include "audio_engine.h"
#include "hotkey_entry.h"
#include "loudness_leveller.h"
#include "skin.h"

namespace app {

struct ProcessObjects {
  std::unique_ptr<audio::AudioEngine> audioEngine;
  std::unique_ptr<skin::WindowSkin> windowSkin;
  std::unique_ptr<skin::PageStrip> pageStrip;
  std::unique_ptr<skin::SkinScratch> skinScratch;
  std::unique_ptr<hotkeys::CapturedHotkey> capturedHotkey;
  std::unique_ptr<hotkeys::HotkeyEntry> hotkeyEntry;
  std::unique_ptr<skin::MarkHolder<HWND>> playingMark;  // which button's clip sounds
  std::unique_ptr<std::string> programFolder;           // the executable's folder and "\"; set at window creation
  std::unique_ptr<audio::LoudnessLeveller> leveller;    // set at window creation; measures only while on
  bool evenLoudness = false;                            // the volume slider menu's switch, read at start
};

ProcessObjects& Process();
void BuildProcessObjects();
void ReleaseGlobals();

// The executable's folder without a trailing "\" and its file name.
std::string ExecutableFolder();
std::string ExecutableName();
const std::string& ProgramFolder();

}  // namespace app
