// The settings file through the system's private-profile functions, and the integer rule.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "integer_rule.h"
#include "settings.h"

namespace {

using settings::ReadSetting;
using settings::WriteSetting;

// A fresh folder per test, removed afterwards.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "sfx_settings_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = folder_ + "\\qoKxConfig.ini";
  }
  void TearDown() override {
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(folder_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  void WriteRaw(const std::string& content) {
    std::ofstream out(path_, std::ios::binary);
    out << content;
  }
  std::string ReadRaw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string folder_;
  std::string path_;
};

TEST(IntegerRule, ReadsTextAsTheStoredIntegersAreRead) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"75", 75},
      {"", 0},
      {"abc", 0},
      {"75abc", 75},
      {" 42", 42},
      {"\t\r\n 42", 42},
      {"-12", -12},
      {"+7", 7},
      {"- 7", 0},
      {"007", 7},
      {"\xA3\xB7\xA3\xB5", 75},  // full-width 7 5
      {"\xA1\xA1"
       "42",
       42},                      // ideographic space, then 42
      {"\xA3\xAD\xA3\xB3", -3},  // full-width minus 3
      {"\xA3\xAB"
       "5",
       5},                      // full-width plus, ASCII 5
      {"\xA3\xB1\xA3\xC1", 1},  // full-width 1 then full-width A
      {"\xC8\xBA"
       "5",
       0},  // a Chinese character before the digits
      {"5\xC8\xBA", 5},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"2147483647", 2147483647},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(settings::ParseInteger(cases[i].text), cases[i].expected)
        << "case " << i << ": \"" << cases[i].text << "\"";
}

TEST(IntegerRule, MapsOnlyWholeFullWidthCharacters) {
  // A3 B7 is full-width 7; "\xB7\xA3" is another character whose trail byte is not to be split.
  EXPECT_EQ(settings::MapFullWidthToAscii("\xA3\xB7\xA3\xC1\xA1\xA1x"), "7A x");
  EXPECT_EQ(settings::MapFullWidthToAscii("\xB7\xA3\xB7"), "\xB7\xA3\xB7");
  EXPECT_EQ(settings::MapFullWidthToAscii("\xA3"), "\xA3");
}

TEST_F(SettingsFolder, ReadsGiveDefaultsEmptyTextOrTheStoredValue) {
  WriteRaw(
      "[music]\r\nvolume=\r\nname5=\r\nquoted=\"My clip\"\r\npadded=   75   \r\nVolUme2=33\r\n"
      "single='x'\r\nhalf=\"x\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
  };
  const Case cases[] = {
      {"music", "volume", "100", ""},  // present but empty is not the default
      {"music", "passage", "1", "1"},  // missing key gives the default
      {"music", "name5", "自定义", ""},
      {"music", "name6", "自定义", "自定义"},
      {"music", "file6", nullptr, ""},              // no default
      {"music", "file6", "", ""},                   // an empty default is no default
      {"music", "quoted", nullptr, "My clip"},      // a matching pair of quotes is removed
      {"music", "padded", nullptr, "75"},           // blanks around the value are removed
      {"MUSIC", "volume2", nullptr, "33"},          // names match without regard to case
      {"init", "writeFile", nullptr, ""},           // missing section
      {" \t music", "\x01volume2", nullptr, "33"},  // leading control characters are skipped
      {"music", "   ", "fallback", ""},             // nothing left of the key: empty, file untouched
      {"  ", "volume2", "fallback", ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(ReadSetting(path_, cases[i].section, cases[i].key, cases[i].defaultValue), cases[i].expected)
        << "case " << i << ": [" << cases[i].section << "] " << cases[i].key;
}

TEST_F(SettingsFolder, MissingFileGivesDefaultsAndLeadingBlanksInThePathAreSkipped) {
  EXPECT_EQ(ReadSetting(path_, "music", "volume", "100"), "100");
  EXPECT_EQ(ReadSetting(path_, "init", "writeFile"), "");
  EXPECT_EQ(ReadSetting("", "music", "volume", "100"), "");
  WriteSetting(path_, "music", "volume", "64");
  EXPECT_EQ(ReadSetting("  " + path_, "music", "volume", "100"), "64");
}

TEST_F(SettingsFolder, BothPathFormsNameOneFile) {
  const std::string programFolder = folder_ + "\\";
  const std::string hotkeyPath = settings::HotkeyPath(programFolder);
  const std::string musicPath = settings::MusicPath(programFolder);
  EXPECT_EQ(musicPath, folder_ + "/qoKxConfig.ini");
  EXPECT_TRUE(WriteSetting(hotkeyPath, "hotkey", "btn7", "65,3"));
  EXPECT_EQ(ReadSetting(musicPath, "hotkey", "btn7"), "65,3");
  EXPECT_TRUE(WriteSetting(musicPath, "music", "name1", "掌声"));
  EXPECT_EQ(ReadSetting(hotkeyPath, "music", "name1"), "掌声");
}

TEST_F(SettingsFolder, FirstWriteCreatesTheFileWithOneSection) {
  EXPECT_TRUE(settings::Write(path_, settings::WriteFileKey(), "1"));
  EXPECT_EQ(ReadRaw(), "[init]\r\nwriteFile=1\r\n");
}

TEST_F(SettingsFolder, WritesReplaceInPlaceAndDeleteRemovesOnlyTheNamedKey) {
  WriteSetting(path_, "hotkey", "btn12", "66,1");
  WriteSetting(path_, "hotkey", "btn123", "67,2");
  WriteSetting(path_, "music", "volume", "50");
  WriteSetting(path_, "hotkey", "btn12", "68,4");
  EXPECT_TRUE(settings::DeleteSetting(path_, "hotkey", "btn123"));
  EXPECT_EQ(ReadRaw(), "[hotkey]\r\nbtn12=68,4\r\n[music]\r\nvolume=50\r\n");
  // Deleting a key that is not there changes nothing.
  settings::DeleteSetting(path_, "hotkey", "btn1");
  EXPECT_EQ(ReadSetting(path_, "hotkey", "btn12"), "68,4");
}

TEST_F(SettingsFolder, LongValuesAreCutToOneByteLessThanTheBuffer) {
  const std::string longValue(20000, 'x');
  WriteRaw("[music]\r\nfile1=" + longValue + "\r\n");
  EXPECT_EQ(ReadSetting(path_, "music", "file1").size(), 10239u);
  const std::string exact(10239, 'y');
  WriteRaw("[music]\r\nfile1=" + exact + "\r\n");
  EXPECT_EQ(ReadSetting(path_, "music", "file1"), exact);
}

TEST_F(SettingsFolder, GarbageAndHugeFilesGiveDefaults) {
  std::string garbage;
  for (unsigned i = 0; i < 300000; ++i) garbage += static_cast<char>((i * 7919u) % 251 + 1);
  WriteRaw(garbage);
  EXPECT_EQ(ReadSetting(path_, "music", "volume", "100"), "100");
  EXPECT_EQ(settings::ParseInteger(ReadSetting(path_, "music", "passage", "1")), 1);
}

// A walk reads a section once and looks its keys up in the copy: each lookup must give exactly what
// the system gives for a read of that one key, on files written by hand as well as by the program.
TEST_F(SettingsFolder, ASectionReadOnceGivesWhatEachKeyReadGives) {
  std::string garbage;
  for (unsigned i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 7919u) % 251 + 1);
  const std::string files[] = {
      "[music]\r\nvolume=\r\nname5=\r\nquoted=\"My clip\"\r\npadded=   75   \r\nVolUme2=33\r\n"
      "single='x'\r\nhalf=\"x\r\nempty=\"\"\r\nlone=\"\r\n",
      "[hotkey]\r\nbtn1=65,3\r\nBTN2 = 66,1 \r\nbtn1=67,2\r\nbtn3\r\n;btn4=68,1\r\n\tbtn5\t=\t69,4\r\n"
      "[music]\r\nvolume=10\r\n[hotkey]\r\nbtn6=70,1\r\nbtn1=71,1\r\n",
      "[music]\nname1=掌声\nfile1=D:\\音效\\a b.mp3\nname2=a=b=c\nfile2=" + std::string(12000, 'z') + "\n",
      "no section at all\r\nvolume=5\r\n[music\r\npassage=3\r\n",
      garbage,
  };
  const settings::Key keys[] = {
      {"music", "volume", "100"},    {"music", "passage", "1"},    {"music", "name5", "自定义"},
      {"music", "name6", "自定义"},  {"music", "quoted", nullptr}, {"music", "padded", nullptr},
      {"music", "volume2", nullptr}, {"music", "single", nullptr}, {"music", "half", nullptr},
      {"music", "empty", "d"},       {"music", "lone", nullptr},   {"music", "name1", "自定义"},
      {"music", "file1", nullptr},   {"music", "name2", nullptr},  {"music", "file2", nullptr},
      {"hotkey", "btn1", nullptr},   {"hotkey", "btn2", nullptr},  {"hotkey", "btn3", "d"},
      {"hotkey", "btn4", nullptr},   {"hotkey", "btn5", nullptr},  {"hotkey", "btn6", nullptr},
  };
  for (size_t f = 0; f < sizeof files / sizeof files[0] + 1; ++f) {
    if (f < sizeof files / sizeof files[0]) {
      WriteRaw(files[f]);
    } else {
      DeleteFileA(path_.c_str());  // and a missing file
    }
    for (const char* name : {"music", "hotkey", "init"}) {
      const settings::Section section = settings::Section::Read(path_, name);
      for (const settings::Key& key : keys) {
        if (key.section != name) continue;
        EXPECT_EQ(section.Get(key), settings::Read(path_, key)) << "file " << f << ": [" << name << "] " << key.name;
      }
      // A key of another section is not in this one: its default, never a value of this section.
      EXPECT_EQ(section.Get({"other", "volume", "x"}), "x");
    }
  }
}

// Every name under a folder, its subfolders included, relative to it.
std::vector<std::string> Listing(const std::string& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    names.push_back(prefix + name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::string& inner : Listing(folder + "\\" + name, prefix + name + "\\")) names.push_back(inner);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Places nobody can write a settings file to, an administrator included: the write reports failure
// and the folder holds exactly what it held.
TEST_F(SettingsFolder, WritesThatCannotLandAreReported) {
  const std::string plainFile = folder_ + "\\plain.txt";
  const std::string takenName = folder_ + "\\taken.ini";
  std::ofstream(plainFile) << "not a folder";
  ASSERT_TRUE(CreateDirectoryA(takenName.c_str(), nullptr)) << "error " << GetLastError();
  const std::vector<std::string> before = Listing(folder_);
  ASSERT_EQ(before, (std::vector<std::string>{"plain.txt", "taken.ini"}));
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"in a folder that does not exist", folder_ + "\\missing\\qoKxConfig.ini"},
      {"under a plain file", plainFile + "\\qoKxConfig.ini"},
      {"at a name a folder has", takenName},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WriteSetting(c.path, "init", "writeFile", "1")) << c.what;
    EXPECT_EQ(Listing(folder_), before) << c.what;
  }
  std::ifstream plain(plainFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "not a folder");
  plain.close();
  DeleteFileA(plainFile.c_str());
  RemoveDirectoryA(takenName.c_str());
}

// Another program holds the file open and lets nobody write: the write fails and every stored value stays.
TEST_F(SettingsFolder, AFileHeldOpenLosesNothing) {
  ASSERT_TRUE(WriteSetting(path_, "music", "volume", "40"));
  ASSERT_TRUE(WriteSetting(path_, "music", "passage", "2"));
  const std::string stored = ReadRaw();
  HANDLE holder = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  EXPECT_FALSE(WriteSetting(path_, "music", "volume", "90"));
  EXPECT_EQ(ReadSetting(path_, "music", "volume", "100"), "40");
  CloseHandle(holder);
  EXPECT_EQ(ReadRaw(), stored);
  EXPECT_EQ(ReadSetting(path_, "music", "volume", "100"), "40");
  EXPECT_EQ(ReadSetting(path_, "music", "passage", "1"), "2");
}

TEST(SettingsKeys, KeyTableNamesAndDefaults) {
  struct Case {
    settings::Key key;
    const char* section;
    const char* name;
    const char* defaultValue;
  };
  const Case cases[] = {
      {settings::PassageKey(), "music", "passage", "1"},
      {settings::VolumeKey(), "music", "volume", "100"},
      {settings::LoudnessKey(), "music", "loudness", nullptr},  // absent: even loudness off
      {settings::SlotNameKey(30), "music", "name30", "自定义"},
      {settings::SlotFileKey(5), "music", "file5", nullptr},
      {settings::EffectHotkeyKey(123), "hotkey", "btn123", nullptr},
      {settings::StopHotkeyKey(), "hotkey", "btn_stop", nullptr},
      {settings::WriteFileKey(), "init", "writeFile", nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].key.section, cases[i].section) << "case " << i;
    EXPECT_EQ(cases[i].key.name, cases[i].name) << "case " << i;
    EXPECT_STREQ(cases[i].key.defaultValue ? cases[i].key.defaultValue : "(none)",
                 cases[i].defaultValue ? cases[i].defaultValue : "(none)")
        << "case " << i;
  }
}

}  // namespace
