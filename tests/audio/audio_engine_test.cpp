// The audio engine over a recording stand-in library: defaults filled in, the source order of
// OpenStream, and the library's results handed back unchanged.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "audio_engine.h"
#include "wine_path.h"

namespace {

// The stand-in library is bound from its own folder, as bass.dll would be from plugins.
class RecordingLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { audio::SetLibraryFolders(WindowsPath(RECORDING_LIBRARY_FOLDER), ""); }
  static std::string LastCall() {
    using Function = const char*(WINAPI*)();
    return reinterpret_cast<Function>(reinterpret_cast<void*>(audio::BindLibraryFunction("RecordedLastCall")))();
  }
  static int CallCount() {
    using Function = int(WINAPI*)();
    return reinterpret_cast<Function>(reinterpret_cast<void*>(audio::BindLibraryFunction("RecordedCallCount")))();
  }
  // Google Test builds the fixture anew for each test, so each test has a fresh engine.
  audio::AudioEngine engine;
};

TEST_F(RecordingLibrary, InitFillsInTheDefaultsItIsNotGiven) {
  struct Case {
    bool (*call)(audio::AudioEngine&);
    const char* expected;
    bool result;
  };
  const Case cases[] = {
      {[](audio::AudioEngine& e) { return e.Init(); }, "Init(-1,44100,0,0,0)", true},
      {[](audio::AudioEngine& e) { return e.Init(2); }, "Init(2,44100,0,0,0)", true},
      {[](audio::AudioEngine& e) { return e.Init(0, 48000); }, "Init(0,48000,0,0,0)", true},
      {[](audio::AudioEngine& e) { return e.Init(99); }, "Init(99,44100,0,0,0)", false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].call(engine), cases[i].result) << "case " << i;
    EXPECT_EQ(LastCall(), cases[i].expected) << "case " << i;
  }
}

// An existing path wins even when a buffer and a URL are given; otherwise a non-empty buffer goes
// to CreateMemory, then a URL to CreateURL; with none of these usable, OpenStream returns 0
// without calling the library.
TEST_F(RecordingLibrary, OpenStreamPrefersAnExistingFileThenTheBufferThenTheUrl) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string existing = std::string(temp) + "sfx_engine_clip.mp3";
  std::ofstream(existing) << "x";
  const std::string missing = std::string(temp) + "sfx_no_such_clip.mp3";
  const std::vector<unsigned char> buffer = {0xAB, 0xCD};
  struct Case {
    std::string path;
    std::vector<unsigned char> buffer;
    std::string url;
    int32_t offset;
    audio::StreamHandle handle;
    std::string call;  // empty: the library is not called
  };
  const Case cases[] = {
      {existing, {}, "", 0, 0x80000001, "CreateFile(" + existing + ",0,0,0)"},
      {existing, buffer, "http://127.0.0.1/x.mp3", 0, 0x80000001, "CreateFile(" + existing + ",0,0,0)"},
      {existing, {}, "", -5, 0x80000001, "CreateFile(" + existing + ",-5,0,0)"},  // widened with its sign
      {missing, buffer, "http://127.0.0.1/x.mp3", 3, 0x80000001, "CreateMemory(ab,3,2,0)"},
      {missing, {}, "http://127.0.0.1/x.mp3", 7, 0x80000002, "CreateURL(http://127.0.0.1/x.mp3,7,0,0,0)"},
      {"", {}, "", 0, 0, ""},
      {missing, {}, "", 0, 0, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    // The count is taken first because, for the cases that make no call, LastCall would still show
    // the previous case's call.
    const int before = CallCount();
    EXPECT_EQ(engine.OpenStream(c.path, c.buffer, c.url, c.offset), c.handle) << "case " << i;
    if (c.call.empty()) {
      EXPECT_EQ(CallCount(), before) << "case " << i << ": the library was called";
    } else {
      EXPECT_EQ(LastCall(), c.call) << "case " << i;
    }
  }
  DeleteFileA(existing.c_str());
}

TEST_F(RecordingLibrary, PlayOfNoStreamMakesNoCallAndResultsPassThrough) {
  const int before = CallCount();
  // Handle 0 is no stream, so Play returns false without reaching the library; with the second
  // argument omitted, the call records 1.
  EXPECT_FALSE(engine.Play(0));
  EXPECT_EQ(CallCount(), before);
  EXPECT_TRUE(engine.Play(5));
  EXPECT_EQ(LastCall(), "Play(5,1)");
  EXPECT_TRUE(engine.Play(5, false));
  EXPECT_EQ(LastCall(), "Play(5,0)");
  // Unlike Play, FreeStream passes 0 on to the library and returns its false result.
  EXPECT_FALSE(engine.FreeStream(0));
  EXPECT_EQ(LastCall(), "StreamFree(0)");
  EXPECT_EQ(engine.GetTags(7), "TAGtitle");
  EXPECT_EQ(engine.GetTags(8), "");
  EXPECT_EQ(LastCall(), "GetTags(8,0)");
  EXPECT_TRUE(engine.SetVolume(5, 0.75f));
  EXPECT_EQ(LastCall(), "SetAttribute(5,2,0.75)");
  // The library's -1 comes back unchanged, as a uint64_t with every bit set.
  EXPECT_EQ(engine.GetPosition(5), static_cast<uint64_t>(-1));
  EXPECT_EQ(LastCall(), "GetPosition(5,0)");
}

}  // namespace
