// Where a library bound by name is found: the library folder first, then beside the executable,
// then the system's search; the first load serves for the rest of the run.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "library_binding.h"
#include "wine_path.h"

namespace {

const std::string kCopyOne = WindowsPath(PROBE_COPY_ONE);  // WhichCopy() == 1
const std::string kCopyTwo = WindowsPath(PROBE_COPY_TWO);  // WhichCopy() == 2

class LibraryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "sfx_binding_" + std::to_string(GetCurrentProcessId());
    plugins_ = root_ + "\\plugins";
    CreateDirectoryA(root_.c_str(), nullptr);
    CreateDirectoryA(plugins_.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileA((plugins_ + "\\sfxprobe.dll").c_str());
    DeleteFileA((root_ + "\\sfxprobe.dll").c_str());
    RemoveDirectoryA(plugins_.c_str());
    RemoveDirectoryA(root_.c_str());
  }
  int LoadedCopy(audio::LibraryBinding& binding) {
    auto which = reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void*>(binding.Find("WhichCopy")));
    return which ? which() : 0;
  }
  std::string root_;
  std::string plugins_;
};

TEST_F(LibraryFolders, SearchOrder) {
  struct Case {
    bool inPlugins;
    bool besideExe;
    const char* libraryFolderSuffix;  // appended to the plugins path
    int expectedCopy;                 // 0: not found
  };
  const Case cases[] = {
      {true, true, "", 1},                           // the plugins folder wins over the executable's folder
      {true, true, "\\", 1},                         // with or without the trailing backslash
      {false, true, "", 2},                          // then the executable's folder
      {true, false, "", 1},  {false, false, "", 0},  // and the system's search does not know the name
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    DeleteFileA((plugins_ + "\\sfxprobe.dll").c_str());
    DeleteFileA((root_ + "\\sfxprobe.dll").c_str());
    if (c.inPlugins) {
      ASSERT_TRUE(CopyFileA(kCopyOne.c_str(), (plugins_ + "\\sfxprobe.dll").c_str(), FALSE)) << i;
    }
    if (c.besideExe) {
      ASSERT_TRUE(CopyFileA(kCopyTwo.c_str(), (root_ + "\\sfxprobe.dll").c_str(), FALSE)) << i;
    }
    int copy = 0;
    {
      audio::LibraryBinding binding("sfxprobe.dll", plugins_ + c.libraryFolderSuffix, root_);
      copy = LoadedCopy(binding);
      if (c.expectedCopy == 0) {
        EXPECT_EQ(binding.Module(), nullptr) << "case " << i;
      }
    }
    EXPECT_EQ(copy, c.expectedCopy) << "case " << i;
  }
}

TEST_F(LibraryFolders, FirstLoadServesForTheRestOfTheRun) {
  ASSERT_TRUE(CopyFileA(kCopyTwo.c_str(), (root_ + "\\sfxprobe.dll").c_str(), FALSE));
  audio::LibraryBinding binding("sfxprobe.dll", plugins_, root_);
  EXPECT_EQ(LoadedCopy(binding), 2);
  // A copy that appears in the plugins folder later does not replace the loaded one.
  ASSERT_TRUE(CopyFileA(kCopyOne.c_str(), (plugins_ + "\\sfxprobe.dll").c_str(), FALSE));
  EXPECT_EQ(LoadedCopy(binding), 2);
  EXPECT_EQ(binding.Find("NoSuchFunction"), nullptr);
  EXPECT_EQ(binding.LoadedFrom(), root_ + "\\sfxprobe.dll");
}

TEST(LibraryFolder, AlwaysEndsWithOneBackslashUnlessEmpty) {
  EXPECT_EQ(audio::NormaliseLibraryFolder("C:\\app\\plugins"), "C:\\app\\plugins\\");
  EXPECT_EQ(audio::NormaliseLibraryFolder("C:\\app\\plugins\\"), "C:\\app\\plugins\\");
  EXPECT_EQ(audio::NormaliseLibraryFolder(""), "");
}

}  // namespace
