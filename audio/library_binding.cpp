/*
 * Loads a library at most once. It tries the library folder, then the executable's folder, then
 * the bare file name. The resulting module, or its absence, is kept and answers every later
 * lookup.
 */
#include "library_binding.h"

#include <utility>

namespace audio {

std::string NormaliseLibraryFolder(const std::string& folder) {
  // "C:\libs" becomes "C:\libs\", while "" and "C:\libs\" come back unchanged.
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

LibraryBinding::LibraryBinding(std::string fileName, std::string libraryFolder, std::string exeFolder)
    : fileName_(std::move(fileName)),
      libraryFolder_(NormaliseLibraryFolder(libraryFolder)),
      exeFolder_(std::move(exeFolder)) {}

LibraryBinding::~LibraryBinding() = default;

HMODULE LibraryBinding::Module() {
  if (tried_) return module_.Get();
  // Set before loading, so a library found nowhere is not sought again on later calls; nullptr
  // stays the answer.
  tried_ = true;
  std::string places[3];
  if (!libraryFolder_.empty()) places[0] = libraryFolder_ + fileName_;
  // The executable folder is stored as given, so its trailing "\" is added here.
  if (!exeFolder_.empty()) places[1] = NormaliseLibraryFolder(exeFolder_) + fileName_;
  places[2] = fileName_;  // the system's standard search
  for (const std::string& place : places) {
    if (place.empty()) continue;
    // LOAD_WITH_ALTERED_SEARCH_PATH lets a library found by full path load its own neighbours.
    const DWORD flags = place == fileName_ ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH;
    module_.Reset(LoadLibraryExA(place.c_str(), nullptr, flags));
    if (module_) {
      loadedFrom_ = place;
      break;
    }
  }
  return module_.Get();
}

FARPROC LibraryBinding::Find(const char* function) {
  HMODULE module = Module();
  // A missing module gives nullptr without calling GetProcAddress on a null module.
  return module ? GetProcAddress(module, function) : nullptr;
}

}  // namespace audio
