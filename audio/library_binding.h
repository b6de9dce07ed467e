// Run-time binding of libraries by file name. A library is sought first in the library folder,
// then beside the executable, then through the system's standard search; the first load that
// succeeds serves for the rest of the run.
#pragma once
#include <windows.h>

#include <string>

#include "win_handles.h"

namespace audio {

// The library folder text always ends with "\" unless it is empty (an empty text clears it).
std::string NormaliseLibraryFolder(const std::string& folder);

class LibraryBinding {
 public:
  LibraryBinding(std::string fileName, std::string libraryFolder, std::string exeFolder);
  ~LibraryBinding();
  LibraryBinding(const LibraryBinding&) = delete;
  LibraryBinding& operator=(const LibraryBinding&) = delete;

  // The loaded module, loading it on first use; nullptr when no place has it.
  HMODULE Module();
  // The function's address, or nullptr when the library or the function is missing.
  FARPROC Find(const char* function);
  const std::string& FileName() const { return fileName_; }
  // Where the library was loaded from (empty until loaded).
  const std::string& LoadedFrom() const { return loadedFrom_; }

 private:
  std::string fileName_;
  std::string libraryFolder_;
  std::string exeFolder_;
  win::Module module_;
  bool tried_ = false;
  std::string loadedFrom_;
};

}  // namespace audio
