// The slot text rules: slot numbers from layout names and the name proposed for a chosen file.
#include <gtest/gtest.h>

#include <string>

#include "slot_text.h"

namespace {

using custom::ProposedName;

// Narrow literals are GBK: "掌" and "声" are two bytes each, "乗" is 81 5C (a trail byte equal to "\").
TEST(ProposedName, IsTheFileNameAfterTheLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"D:\\Sounds\\掌声.mp3", "掌声.mp3"},
      {"D:/Sounds/掌声.mp3", "掌声.mp3"},
      {"D:\\Sounds/sub\\clap.wav", "clap.wav"},
      {"D:/Sounds\\sub/clap.wav", "clap.wav"},
      {"clap.mp3", "clap.mp3"},
      {"", ""},
      {"D:\\Sounds\\", ""},
      {"\\\\server\\share\\a.mid", "a.mid"},
      {"D:\\音效\\乗.mp3", "乗.mp3"},  // the 0x5C inside 乗 is no separator
      {"D:\\乗\\掌声.mp3", "掌声.mp3"},
      {"D:\\乗乗乗.mp3", "乗乗乗.mp3"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(ProposedName(cases[i].path), cases[i].expected) << "case " << i << ": " << cases[i].path;
}

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Cut to 30 bytes, but never inside a double-byte character: a lone lead byte would show as garbage
// and, once stored, could swallow the next character of the settings line.
TEST(ProposedName, IsCutAtTheLastWholeCharacterWithinThirtyBytes) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40 bytes
  const std::string clap = "掌声";                                         // 4 bytes
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\" + letters + ".mp3", letters.substr(0, 30)},                         // ASCII: exactly 30
      {"C:\\" + letters.substr(0, 26) + ".mp3", letters.substr(0, 26) + ".mp3"},  // 30 bytes: whole
      {"C:\\" + letters.substr(0, 27) + ".mp3", letters.substr(0, 27) + ".mp"},   // 31 bytes: 30
      {"C:\\x" + Repeat("y", 8) + Repeat(clap, 4) + "z.mp3",                      // 30 bytes: whole
       "x" + Repeat("y", 8) + Repeat(clap, 4) + "z.mp3"},
      {"C:\\" + Repeat(clap, 8) + ".mp3", Repeat(clap, 7) + "掌"},    // byte 30 ends a character
      {"C:\\a" + Repeat(clap, 8) + ".mp3", "a" + Repeat(clap, 7)},    // byte 30 is a lead byte: 29
      {"C:\\abc" + Repeat(clap, 8), "abc" + Repeat(clap, 6) + "掌"},  // 29 again
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const std::string got = ProposedName(cases[i].path);
    EXPECT_EQ(got, cases[i].expected) << "case " << i;
    EXPECT_LE(got.size(), custom::kProposedNameBytes) << "case " << i;
  }
}

TEST(WholeCharPrefix, NeverEndsInsideADoubleByteCharacter) {
  struct Case {
    const char* text;
    size_t maxBytes;
    size_t expected;
  };
  const Case cases[] = {
      {"abc", 2, 2},
      {"abc", 10, 3},
      {"掌声", 3, 2},
      {"掌声", 4, 4},
      {"a掌声", 2, 1},
      {"a掌声", 3, 3},
      {"乗a", 1, 0},   // 81 5C is one character
      {"\x81", 1, 1},  // a lone lead byte at the end counts as one byte
      {"\x81"
       "\x30",
       1, 1},  // 0x30 is no trail byte: two single bytes
      {"\x81"
       "\x7F",
       1, 1},  // neither is 0x7F
      {"", 5, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(custom::WholeCharPrefixBytes(cases[i].text, cases[i].maxBytes), cases[i].expected) << "case " << i;
}

TEST(SlotNumber, IsTheNumberAfterThePrefix) {
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"按钮_自定义音效_1", 1},
      {"按钮_自定义音效_7", 7},
      {"按钮_自定义音效_30", 30},
      {"按钮_自定义音效_123", 12},  // at most two characters are taken
      {"按钮_自定义音效_", 0},
      {"按钮_自定义音效_x", 0},
      {"按钮_自定义音效_0", 0},
      {"按钮_音效7", 0},
      {"", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(custom::SlotNumber(cases[i].name), cases[i].expected) << "case " << i << ": " << cases[i].name;
}

}  // namespace
