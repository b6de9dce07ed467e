// The output list and clip playback over the recording stand-in library: which entries the list
// gets, which one a stored value selects, the device the library is opened on, and the calls one
// clip at a time makes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "output_channel.h"
#include "playback.h"
#include "wine_path.h"

namespace {

template <typename Function>
Function Recorder(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(audio::BindLibraryFunction(name)));
}

std::string Log() { return Recorder<const char*(WINAPI*)()>("RecordedLog")(); }
void Reset(int devices, bool defaultOpens) {
  Recorder<void(WINAPI*)(int, BOOL)>("RecordingReset")(devices, defaultOpens ? TRUE : FALSE);
}

class OverRecordingLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { audio::SetLibraryFolders(WindowsPath(RECORDING_LIBRARY_FOLDER), ""); }
  void SetUp() override {
    list_ = CreateWindowExA(0, "ComboBox", "", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override { DestroyWindow(list_); }

  std::string Entries() const {
    std::string texts;
    const int count = static_cast<int>(SendMessageA(list_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[128] = "";
      SendMessageA(list_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      texts += std::to_string(SendMessageA(list_, CB_GETITEMDATA, i, 0)) + "=" + text + ";";
    }
    return texts;
  }
  int Selected() const { return static_cast<int>(SendMessageA(list_, CB_GETCURSEL, 0, 0)); }

  audio::AudioEngine engine_;
  HWND list_ = nullptr;
};

TEST(OutputRules, StoredValueSelectsAnEntry) {
  struct Case {
    int stored, entries, deviceForm, fixedForm;
  };
  const Case cases[] = {
      {1, 4, 1, 1},  {2, 4, 2, 2}, {3, 4, 3, 3}, {4, 4, 3, 3}, {7, 4, 1, 3},          {0, 4, 1, 1},
      {-2, 4, 1, 1}, {5, 5, 4, 4}, {9, 5, 1, 4}, {2, 2, 1, 1}, {2147483647, 6, 1, 5},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(audio::DeviceFormEntry(c.stored, c.entries), c.deviceForm) << "case " << i << " stored " << c.stored;
    EXPECT_EQ(audio::FixedFormEntry(c.stored, c.entries), c.fixedForm) << "case " << i << " stored " << c.stored;
  }
  EXPECT_EQ(audio::OutputOpenedText("4/5"), "设备4/5初始化成功！");
}

TEST_F(OverRecordingLibrary, SetupListsTheDevicesOrTheFixedEntriesAndOpensTheSelectedOne) {
  struct Case {
    int devices;
    bool defaultOpens;
    int stored;
    const char* entries;
    int selected;
    const char* calls;
  };
  const Case cases[] = {
      {3, true, 1, "0=不输出音效;1=Speakers;2=Headphones;3=Cable;", 1,
       "Init(-1,44100,0,0,0) GetDevice() GetDeviceInfo(1) GetDeviceInfo(2) GetDeviceInfo(3) GetDeviceInfo(4) "
       "GetDeviceInfo(5) Free() Init(1,44100,0,0,0) "},
      {3, true, 4, "0=不输出音效;1=Speakers;2=Headphones;3=Cable;", 3, nullptr},
      {3, true, 7, "0=不输出音效;1=Speakers;2=Headphones;3=Cable;", 1, nullptr},
      {7, true, 5, "0=不输出音效;1=Speakers;2=Headphones;3=Cable;4=HDMI;5=USB;", 5,
       "Init(-1,44100,0,0,0) GetDevice() GetDeviceInfo(1) GetDeviceInfo(2) GetDeviceInfo(3) GetDeviceInfo(4) "
       "GetDeviceInfo(5) Free() Init(5,44100,0,0,0) "},
      {0, false, 1, "0=不输出音效;1=系统音源;2=4/5;3=6/7;4=8/9;", 1,
       "Init(-1,44100,0,0,0) GetDevice() Free() Init(1,44100,0,0,0) "},
      {0, false, 2, "0=不输出音效;1=系统音源;2=4/5;3=6/7;4=8/9;", 2, nullptr},
      {0, false, 9, "0=不输出音效;1=系统音源;2=4/5;3=6/7;4=8/9;", 4, nullptr},
      {0, false, 0, "0=不输出音效;1=系统音源;2=4/5;3=6/7;4=8/9;", 1, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SendMessageA(list_, CB_RESETCONTENT, 0, 0);
    Reset(c.devices, c.defaultOpens);
    audio::SetupOutputChannel(engine_, list_, c.stored);
    EXPECT_EQ(Entries(), c.entries) << "case " << i;
    EXPECT_EQ(Selected(), c.selected) << "case " << i;
    if (c.calls) {
      EXPECT_EQ(Log(), c.calls) << "case " << i;
    }
  }
}

TEST_F(OverRecordingLibrary, OneClipAtATime) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string clip = std::string(temp) + "sfx_playback_clip.mp3";
  std::ofstream(clip) << "x";
  const std::string missing = std::string(temp) + "sfx_playback_missing.mp3";
  Reset(3, true);

  audio::PlayClip(engine_, clip, 75);
  EXPECT_EQ(Log(), "StreamFree(0) CreateFile(" + clip + ",0,0,0) SetAttribute(2147483649,2,0.75) Play(2147483649,1) ");
  EXPECT_EQ(audio::CurrentStream(), 0x80000001u);

  Reset(3, true);
  audio::ApplyVolume(engine_, 30);
  audio::StopClip(engine_);
  audio::StopClip(engine_);
  EXPECT_EQ(Log(), "SetAttribute(2147483649,2,0.30) Stop(2147483649) Stop(2147483649) ");

  // A file that is not there: the clip before is released first, and nothing is opened or played.
  Reset(3, true);
  audio::PlayClip(engine_, missing, 100);
  EXPECT_EQ(Log(), "StreamFree(2147483649) SetAttribute(0,2,1.00) ");
  EXPECT_EQ(audio::CurrentStream(), 0u);
  DeleteFileA(clip.c_str());
}

// Even loudness on: the clip's own gain multiplies the slider's level, stays with the clip when
// the slider moves, and changes when the switch does; the next clip brings its own.
TEST_F(OverRecordingLibrary, AClipsGainRidesOnTheSlider) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string clip = std::string(temp) + "sfx_gain_clip.mp3";
  std::ofstream(clip) << "x";
  Reset(3, true);
  audio::PlayClip(engine_, clip, 50, 0.5);
  EXPECT_EQ(Log(), "StreamFree(0) CreateFile(" + clip + ",0,0,0) SetAttribute(2147483649,2,0.25) Play(2147483649,1) ");
  EXPECT_EQ(audio::CurrentClipPath(), clip);
  Reset(3, true);
  audio::ApplyVolume(engine_, 80);          // 0.8 x 0.5
  audio::ApplyClipGain(engine_, 80, 2.0);   // turned on again with a gain above 1: 0.8 x 2
  audio::ApplyVolume(engine_, 100);         // the gain is kept
  audio::ApplyClipGain(engine_, 100, 1.0);  // turned off
  EXPECT_EQ(Log(),
            "SetAttribute(2147483649,2,0.40) SetAttribute(2147483649,2,1.60) SetAttribute(2147483649,2,2.00) "
            "SetAttribute(2147483649,2,1.00) ");
  Reset(3, true);
  audio::PlayClip(engine_, clip, 100);  // the next clip, switch off: its plain level
  EXPECT_EQ(Log(), "StreamFree(2147483649) CreateFile(" + clip +
                       ",0,0,0) SetAttribute(2147483649,2,1.00) Play(2147483649,1) ");
  DeleteFileA(clip.c_str());
}

TEST(EffectClips, PathIsTheCaptionInTheMusicFolder) {
  EXPECT_EQ(audio::EffectClipPath("C:\\panel\\", "Cs 音效"), "C:\\panel\\data\\music\\Cs 音效.mp3");
  EXPECT_EQ(audio::EffectClipPath("C:\\panel\\", "AK47开枪"), "C:\\panel\\data\\music\\AK47开枪.mp3");
  EXPECT_FLOAT_EQ(audio::VolumeLevel(0), 0.0f);
  EXPECT_FLOAT_EQ(audio::VolumeLevel(55), 0.55f);
  EXPECT_FLOAT_EQ(audio::VolumeLevel(100), 1.0f);
  // With a clip's gain on top: 0.8 x 0.5, and a quiet clip's gain above 1 passes through.
  EXPECT_FLOAT_EQ(audio::VolumeLevel(80, 0.5), 0.4f);
  EXPECT_FLOAT_EQ(audio::VolumeLevel(50, 3.0), 1.5f);
  EXPECT_EQ(audio::VolumeLevel(37, 1.0), audio::VolumeLevel(37));  // off: exactly the level as before
}

constexpr uint64_t kUnknown = ~uint64_t{0};

TEST(PlayedFraction, IsThePositionOverTheLength) {
  struct Case {
    uint64_t position, length;
    double fraction;
  };
  const Case cases[] = {
      {0, 1000, 0.0},                       // just started
      {250, 1000, 0.25},                    // partly played
      {999, 1000, 0.999},                   // the last sample to go
      {1000, 1000, 1.0},                    // all of it
      {1004, 1000, 1.0},                    // past the end (the output's last period)
      {kUnknown - 1, 1000, 1.0},            // far past it
      {500, 0, 0.0},                        // an empty clip
      {0, 0, 0.0},                          // an empty clip, not started
      {500, kUnknown, 0.0},                 // length not known (a download)
      {kUnknown, 1000, 0.0},                // the position failed (a stale stream)
      {kUnknown, kUnknown, 0.0},            // both failed
      {3000000000ull, 6000000000ull, 0.5},  // beyond 32 bits
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_DOUBLE_EQ(audio::PlayedFraction(cases[i].position, cases[i].length), cases[i].fraction)
        << "case " << i << ": " << cases[i].position << " of " << cases[i].length;
  }
}

// What the library says of the current clip, asked of the current stream.
class CurrentClip : public OverRecordingLibrary {
 protected:
  void SetClip(uint64_t position, uint64_t length, DWORD activity) {
    Recorder<void(WINAPI*)(uint64_t, uint64_t, DWORD)>("RecordingSetClip")(position, length, activity);
  }
  void TearDown() override {
    SetClip(kUnknown, kUnknown, 0);  // as the other tests expect the stand-in
    OverRecordingLibrary::TearDown();
  }
};

TEST_F(CurrentClip, SoundsWhilePlayingOrWaitingForItsDownload) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string clip = std::string(temp) + "sfx_sounding_clip.mp3";
  std::ofstream(clip) << "x";
  audio::PlayClip(engine_, clip, 100);
  DeleteFileA(clip.c_str());
  const std::string stream = std::to_string(audio::CurrentStream());
  struct Case {
    DWORD activity;
    bool sounding;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};  // stopped, playing, stalled, paused
  for (const Case& c : cases) {
    SetClip(0, 100, c.activity);
    Reset(3, true);
    EXPECT_EQ(audio::ClipSounding(engine_), c.sounding) << "activity " << c.activity;
    EXPECT_EQ(Log(), "IsActive(" + stream + ") ");
  }
  SetClip(300, 1200, 1);
  Reset(3, true);
  EXPECT_DOUBLE_EQ(audio::ClipPlayedFraction(engine_), 0.25);
  EXPECT_EQ(Log(), "GetPosition(" + stream + ",0) GetLength(" + stream + ",0) ");

  // A clip that did not open: nothing sounds and nothing has played, and the library is not asked.
  audio::PlayClip(engine_, clip, 100);  // deleted above
  ASSERT_EQ(audio::CurrentStream(), 0u);
  Reset(3, true);
  EXPECT_FALSE(audio::ClipSounding(engine_));
  EXPECT_DOUBLE_EQ(audio::ClipPlayedFraction(engine_), 0.0);
  EXPECT_EQ(Log(), "");
}

}  // namespace
