// The first-run shortcut's name rule and the shell link it saves.
#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

#include "win_com.h"
#include "shortcut.h"

namespace {

// LinkBaseName keeps everything before the last dot, whatever the extension and its case:
// "a.b.exe" gives "a.b", ".exe" gives the empty string, "trailing." drops only the dot, and a name
// with no dot comes back whole.
TEST(LinkBaseName, CutsAtTheLastDot) {
  struct Case {
    const char* exeName;
    const char* base;
  };
  const Case cases[] = {
      {"sfxpanel.exe", "sfxpanel"}, {"a.b.exe", "a.b"},        {"player", "player"}, {".exe", ""},
      {"音效.EXE", "音效"},         {"trailing.", "trailing"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(app::LinkBaseName(cases[i].exeName), cases[i].base) << "case " << i;
}

// Each test gets a fresh folder in the temp directory, named by process id so simultaneous runs do
// not collide; TearDown deletes the link before the folder because RemoveDirectoryA removes only
// an empty folder.
class ShellLinkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "sfx_link_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileA(linkPath_.c_str());
    RemoveDirectoryA(folder_.c_str());
    OleUninitialize();
  }
  std::string folder_;
  std::string linkPath_;
};

TEST_F(ShellLinkFolder, SavedLinkPointsAtTheTargetAndShowsNormally) {
  // A GBK name checks the ANSI-to-UTF-16 conversion of the link path.
  linkPath_ = folder_ + "\\音效助手.lnk";
  const std::string target = "C:\\程序\\a.b.exe";
  ASSERT_TRUE(app::CreateShellLink(linkPath_, target));
  ASSERT_NE(GetFileAttributesA(linkPath_.c_str()), INVALID_FILE_ATTRIBUTES);

  // The link is read back through the shell's own link object, and its path is converted from the
  // ANSI code page to UTF-16 with CP_ACP for IPersistFile::Load.
  win::ComPtr<IShellLinkA> link;
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()));
  win::ComPtr<IPersistFile> file;
  ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid()));
  wchar_t widePath[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, linkPath_.c_str(), -1, widePath, MAX_PATH);
  ASSERT_HRESULT_SUCCEEDED(file->Load(widePath, STGM_READ));
  char path[MAX_PATH] = "";
  // SLGP_RAWPATH returns the target as stored, so it can be compared exactly with the path that
  // was given.
  link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
  EXPECT_STREQ(path, target.c_str());
  int show = 0;
  link->GetShowCmd(&show);
  // The link file stores only normal, maximised or minimised; SW_SHOW is kept as normal.
  EXPECT_EQ(show, SW_SHOWNORMAL);
  // The buffer starts as "x" so that a call leaving it untouched cannot pass for empty arguments.
  char arguments[64] = "x";
  link->GetArguments(arguments, sizeof arguments);
  EXPECT_STREQ(arguments, "");
}

// The "missing" subfolder is never created, so saving into it must report failure.
TEST_F(ShellLinkFolder, SaveIntoAMissingFolderFails) {
  linkPath_ = folder_ + "\\missing\\x.lnk";
  EXPECT_FALSE(app::CreateShellLink(linkPath_, "C:\\x.exe"));
}

}  // namespace
