/*
 * Keeps the objects that live for the whole run in one function-local static. BuildProcessObjects
 * fills them and ReleaseGlobals empties them. The executable's folder and name are derived from
 * its module path. ProgramFolder gives the folder set at window creation, or an empty text before
 * that or after release.
 */
#include "process_objects.h"

#include <windows.h>

namespace app {

namespace {

std::string ModuleFileName() {
  char path[MAX_PATH * 2] = "";
  // GetModuleFileNameA returns the count of characters copied, so the string holds just the path;
  // a failure returns 0 and gives an empty text.
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

}  // namespace

ProcessObjects& Process() {
  static ProcessObjects objects;
  return objects;
}

void BuildProcessObjects() {
  ProcessObjects& objects = Process();
  objects.audioEngine = std::make_unique<audio::AudioEngine>();
  objects.windowSkin = std::make_unique<skin::WindowSkin>();
  objects.pageStrip = std::make_unique<skin::PageStrip>();
  objects.skinScratch = std::make_unique<skin::SkinScratch>();
  objects.capturedHotkey = std::make_unique<hotkeys::CapturedHotkey>();
  objects.hotkeyEntry = std::make_unique<hotkeys::HotkeyEntry>();
  objects.playingMark = std::make_unique<skin::MarkHolder<HWND>>();
}

void ReleaseGlobals() {
  ProcessObjects& objects = Process();
  objects.leveller.reset();  // its thread reads through the engine
  objects.audioEngine.reset();
  objects.programFolder.reset();
  objects.windowSkin.reset();  // shuts GDI+ down
  objects.pageStrip.reset();
  objects.skinScratch.reset();
  objects.capturedHotkey.reset();
  objects.hotkeyEntry.reset();
  objects.playingMark.reset();
}

std::string ExecutableFolder() {
  const std::string path = ModuleFileName();
  // "C:\Sfx\panel.exe" gives the folder "C:\Sfx" and the name "panel.exe". A path with no "\"
  // gives an empty folder and the whole path as the name.
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ExecutableName() {
  const std::string path = ModuleFileName();
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::string& ProgramFolder() {
  static const std::string empty;
  return Process().programFolder ? *Process().programFolder : empty;
}

}  // namespace app
