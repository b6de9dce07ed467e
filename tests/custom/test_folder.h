// A fresh program folder per test under the temporary folder, removed with everything in it.
#pragma once
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace customtest {

class TestFolder {
 public:
  explicit TestFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result ends in a backslash, so no separator is added; the process id keeps
    // parallel test runs apart, e.g. name "load" in process 1234 gives
    // "<temp>sfx_slots_1234_load". If the folder already exists, it is reused with its contents.
    path_ = std::string(temp) + "sfx_slots_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TestFolder() { RemoveTree(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string SettingsFile() const { return path_ + "\\qoKxConfig.ini"; }

  // Writes a file (relative to the folder) with the given bytes; returns its full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::string full = path_ + "\\" + relative;
    // Binary mode writes the bytes unchanged, with no newline translation, replacing any earlier
    // file.
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full;
  }
  std::string MakeFolder(const std::string& relative) const {
    const std::string full = path_ + "\\" + relative;
    CreateDirectoryA(full.c_str(), nullptr);
    return full;
  }
  // A missing file reads as an empty string.
  static std::string Read(const std::string& full) {
    std::ifstream in(full, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Depth first: files are deleted and subfolders emptied before their own removal.
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        // Skipping "." and ".." keeps the recursion from re-entering the folder itself or its
        // parent.
        if (name == "." || name == "..") continue;
        const std::string full = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(full);
        else
          DeleteFileA(full.c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    // RemoveDirectoryA removes only an empty folder, so this runs after the loop.
    RemoveDirectoryA(folder.c_str());
  }

  std::string path_;
};

}  // namespace customtest
