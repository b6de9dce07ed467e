// The cache file's text: what is written reads back the same, a file is found only while its size
// and time are unchanged, and damage costs only the lines it touched.
#include <gtest/gtest.h>

#include <string>

#include "loudness_cache.h"

namespace {

audio::ClipLoudness Measured(double lufs, double peak) { return {true, {lufs, peak}}; }

TEST(LoudnessTable, ReadsBackWhatItWrote) {
  audio::LoudnessTable table;
  // A GBK path with spaces, a file that could not be read, and one too quiet for any loudness.
  const audio::ClipFile laugh{"C:\\sfx\\data\\music\\\xC8\xBA\xD6\xDA \xD0\xA6\xC9\xF9.mp3", 12345, 0x01D9ABCDEF012345};
  const audio::ClipFile broken{"D:\\clips\\broken.mp3", 7, 99};
  const audio::ClipFile hush{"D:\\clips\\hush.wav", 4000000000ull * 3, 1};
  table.Put(laugh, Measured(-23.456, -1.234));
  table.Put(broken, audio::ClipLoudness{false, {audio::kNoLoudness, audio::kNoLoudness}});
  table.Put(hush, Measured(audio::kNoLoudness, -80.5));
  const audio::LoudnessTable back = audio::LoudnessTable::FromText(table.ToText());
  ASSERT_EQ(back.Size(), 3u);
  ASSERT_NE(back.Find(laugh), nullptr);
  EXPECT_TRUE(back.Find(laugh)->decodable);
  EXPECT_NEAR(back.Find(laugh)->loudness.integratedLufs, -23.456, 1e-9);
  EXPECT_NEAR(back.Find(laugh)->loudness.truePeakDb, -1.234, 1e-9);
  ASSERT_NE(back.Find(broken), nullptr);
  EXPECT_FALSE(back.Find(broken)->decodable);
  ASSERT_NE(back.Find(hush), nullptr);
  EXPECT_TRUE(back.Find(hush)->decodable);
  EXPECT_LE(back.Find(hush)->loudness.integratedLufs, audio::kNoLoudness);
  EXPECT_NEAR(back.Find(hush)->loudness.truePeakDb, -80.5, 1e-9);
}

TEST(LoudnessTable, AFileChangedOnDiskIsNotFound) {
  audio::LoudnessTable table;
  const audio::ClipFile file{"C:\\a.mp3", 100, 5000};
  table.Put(file, Measured(-20, -3));
  struct Case {
    audio::ClipFile asked;
    bool found;
  };
  const Case cases[] = {
      {{"C:\\a.mp3", 100, 5000}, true},
      {{"C:\\a.mp3", 101, 5000}, false},  // size changed
      {{"C:\\a.mp3", 100, 5001}, false},  // written again
      {{"C:\\b.mp3", 100, 5000}, false},  // another file
  };
  for (const Case& c : cases) EXPECT_EQ(table.Find(c.asked) != nullptr, c.found) << c.asked.path << " " << c.asked.size;
  // Measured again: the new figures replace the old.
  table.Put({"C:\\a.mp3", 101, 6000}, Measured(-10, -1));
  EXPECT_EQ(table.Find(file), nullptr);
  EXPECT_NEAR(table.Find({"C:\\a.mp3", 101, 6000})->loudness.integratedLufs, -10, 1e-9);
  EXPECT_EQ(table.Size(), 1u);
}

TEST(LoudnessTable, DamagedLinesAreSkippedAndAnotherFileGivesNothing) {
  using namespace std::string_literals;
  const std::string heading = "sfxpanel loudness 1\r\n";
  const std::string good = "10\t20\t-18.000\t-2.000\tC:\\good.mp3\r\n";
  const std::string damaged[] = {
      "garbage\r\n",
      "10\t20\t-18.000\tC:\\short.mp3\r\n",         // a field missing
      "x\t20\t-18.000\t-2.000\tC:\\size.mp3\r\n",   // size not a number
      "10\t-3\t-18.000\t-2.000\tC:\\time.mp3\r\n",  // negative time
      "10\t20\tloud\t-2.000\tC:\\level.mp3\r\n",    // level not a number
      "10\t20\t-18.0x\t-2.000\tC:\\tail.mp3\r\n",   // trailing rubbish
      "10\t20\tnan\t-2.000\tC:\\nan.mp3\r\n",       // not a finite level
      "10\t20\t-18.000\t-\tC:\\half.mp3\r\n",       // unreadable yet with a loudness
      "10\t20\t-18.000\t-2.000\t\r\n",              // no path
      "\r\n",
      "10\t20\t-18\0\t-2\tC:\\nul.mp3\r\n"s,  // a NUL inside a figure
  };
  for (const std::string& line : damaged) {
    const audio::LoudnessTable table = audio::LoudnessTable::FromText(heading + line + good);
    EXPECT_EQ(table.Size(), 1u) << line;
    EXPECT_NE(table.Find({"C:\\good.mp3", 10, 20}), nullptr) << line;
  }
  // Without the heading (another file, an older format, empty): nothing is taken.
  EXPECT_EQ(audio::LoudnessTable::FromText(good).Size(), 0u);
  EXPECT_EQ(audio::LoudnessTable::FromText("").Size(), 0u);
  EXPECT_EQ(audio::LoudnessTable::FromText("sfxpanel loudness 9\r\n" + good).Size(), 0u);
  // Lines ended by LF alone read as well.
  EXPECT_EQ(audio::LoudnessTable::FromText("sfxpanel loudness 1\n10\t20\t-18\t-2\tC:\\lf.mp3\n").Size(), 1u);
}

}  // namespace
