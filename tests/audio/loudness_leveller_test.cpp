// The leveller over our real bass.dll (no-sound device): clips measured on its thread give the
// gain that levels them, the cache file spares a second measuring, a file changed on disk is
// measured again, and files the library cannot read, or a damaged cache, keep their plain level.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "loudness_leveller.h"
#include "wine_path.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kIdleTimeoutMs = 60000;  // the measuring itself takes well under a second

// A 16-bit stereo WAV of a 1 kHz sine at a level in dBFS (both channels: it reads that many LUFS).
void WriteSineWav(const std::string& path, double dbfs, double seconds, int rate = 44100) {
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::vector<int16_t> pcm(frames * 2);
  const double amplitude = std::pow(10.0, dbfs / 20) * 32767;
  for (uint32_t n = 0; n < frames; ++n)
    pcm[2 * n] = pcm[2 * n + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * 1000 * n / rate)));
  const uint32_t dataBytes = frames * 4, riffBytes = 36 + dataBytes, fmtBytes = 16, byteRate = rate * 4;
  const uint16_t pcmFormat = 1, channels = 2, blockAlign = 4, bits = 16;
  const uint32_t sampleRate = rate;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4).write(reinterpret_cast<const char*>(&riffBytes), 4).write("WAVEfmt ", 8);
  out.write(reinterpret_cast<const char*>(&fmtBytes), 4).write(reinterpret_cast<const char*>(&pcmFormat), 2);
  out.write(reinterpret_cast<const char*>(&channels), 2).write(reinterpret_cast<const char*>(&sampleRate), 4);
  out.write(reinterpret_cast<const char*>(&byteRate), 4).write(reinterpret_cast<const char*>(&blockAlign), 2);
  out.write(reinterpret_cast<const char*>(&bits), 2).write("data", 4);
  out.write(reinterpret_cast<const char*>(&dataBytes), 4);
  out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

double Db(double gain) { return 20 * std::log10(gain); }

class Leveller : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    audio::SetLibraryFolders(WindowsPath(BASS_FOLDER), "");
    ASSERT_TRUE(audio::AudioEngine().Init(0));
  }
  static void TearDownTestSuite() { audio::AudioEngine().Free(); }

  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "sfx_leveller_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    loud_ = folder_ + "loud.wav";
    quiet_ = folder_ + "quiet.wav";
    broken_ = folder_ + "broken.mp3";
    WriteSineWav(loud_, -10, 2);
    WriteSineWav(quiet_, -30, 2);
    std::ofstream(broken_, std::ios::binary) << std::string(5000, '\x5A');
    cache_ = folder_ + "loudness.cache";
  }
  void TearDown() override {
    for (const std::string& file : {loud_, quiet_, broken_, cache_, folder_ + "late.wav"}) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::vector<std::string> Clips() const { return {loud_, quiet_, broken_, folder_ + "missing.mp3"}; }

  audio::AudioEngine engine_;
  std::string folder_, loud_, quiet_, broken_, cache_;
};

TEST_F(Leveller, MeasuresOnItsThreadAndGivesTheLevellingGain) {
  audio::LoudnessLeveller leveller(engine_, cache_);
  // Nothing measured yet: the plain level, and nothing waits.
  EXPECT_EQ(leveller.GainFor(loud_), 1.0);
  leveller.Measure(Clips());
  ASSERT_TRUE(leveller.WaitUntilIdle(kIdleTimeoutMs));
  // -10 LUFS comes down 6 dB; -30 LUFS goes up 14 dB (its peak, -30 dBTP, allows it).
  EXPECT_NEAR(Db(leveller.GainFor(loud_)), -6.0, 0.2);
  EXPECT_NEAR(Db(leveller.GainFor(quiet_)), 14.0, 0.2);
  EXPECT_EQ(leveller.GainFor(broken_), 1.0);
  EXPECT_EQ(leveller.GainFor(folder_ + "missing.mp3"), 1.0);
  EXPECT_EQ(leveller.MeasuredCount(), 3u);  // the broken file too: it is not tried again
}

TEST_F(Leveller, TheCacheFileSparesASecondMeasuringUntilAFileChanges) {
  {
    audio::LoudnessLeveller first(engine_, cache_);
    first.Measure(Clips());
    ASSERT_TRUE(first.WaitUntilIdle(kIdleTimeoutMs));
  }
  {
    audio::LoudnessLeveller second(engine_, cache_);
    second.LoadCache();
    // Known from the first click, before the thread has started.
    EXPECT_NEAR(Db(second.GainFor(loud_)), -6.0, 0.2);
    second.Measure(Clips());
    ASSERT_TRUE(second.WaitUntilIdle(kIdleTimeoutMs));
    EXPECT_EQ(second.MeasuredCount(), 0u);
  }
  // The loud clip written again, quieter and longer: measured again, and only it.
  WriteSineWav(loud_, -20, 3);
  audio::LoudnessLeveller third(engine_, cache_);
  third.Measure(Clips());
  ASSERT_TRUE(third.WaitUntilIdle(kIdleTimeoutMs));
  EXPECT_EQ(third.MeasuredCount(), 1u);
  EXPECT_NEAR(Db(third.GainFor(loud_)), 4.0, 0.2);
}

TEST_F(Leveller, ADamagedCacheFileIsMeasuredOver) {
  for (const std::string& damage : {std::string("\x00\xFF garbage\r\n", 12),
                                    std::string("sfxpanel loudness 1\r\n") + "1\t2\t-\n\t\t\t\t\r\nzz\r\n"}) {
    std::ofstream(cache_, std::ios::binary) << damage;
    audio::LoudnessLeveller leveller(engine_, cache_);
    leveller.Measure(Clips());
    ASSERT_TRUE(leveller.WaitUntilIdle(kIdleTimeoutMs));
    EXPECT_EQ(leveller.MeasuredCount(), 3u);
    EXPECT_NEAR(Db(leveller.GainFor(quiet_)), 14.0, 0.2);
  }
}

TEST_F(Leveller, AClipAskedForBeforeItIsMeasuredIsMeasuredFirst) {
  const std::string late = folder_ + "late.wav";
  WriteSineWav(late, -16, 1);
  audio::LoudnessLeveller leveller(engine_, cache_);
  EXPECT_EQ(leveller.GainFor(late), 1.0);  // queued by the asking
  ASSERT_TRUE(leveller.WaitUntilIdle(kIdleTimeoutMs));
  EXPECT_NEAR(Db(leveller.GainFor(late)), 0.0, 0.2);
  EXPECT_EQ(leveller.MeasuredCount(), 1u);
}

TEST_F(Leveller, StoppedWhileMeasuringItKeepsOnlyWhatItFinished) {
  const std::string late = folder_ + "late.wav";
  WriteSineWav(late, -20, 60);  // a minute: still being read when the stop comes
  audio::LoudnessLeveller leveller(engine_, cache_);
  leveller.Measure({late});
  leveller.Stop();
  EXPECT_EQ(leveller.MeasuredCount(), 0u);
  EXPECT_EQ(leveller.GainFor(late), 1.0);
  leveller.Stop();  // twice: nothing
}

}  // namespace
