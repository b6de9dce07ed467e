// The real main window, its handlers and start-up, over a stand-in bass.dll that records every
// call (in plugins\ beside this test, where the panel looks for the library): which file each
// click opens and at which volume. The sound itself is heard in the end-to-end tests.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "audio_engine.h"
#include "handlers.h"
#include "layout.h"
#include "main_window.h"
#include "process_objects.h"

namespace {

constexpr int kVolume = 40;

std::string Log() { return audio::LibraryFunction<const char*(WINAPI*)()>("RecordedLog")(); }
void ClearLog(int devices = 3) { audio::LibraryFunction<void(WINAPI*)(int, BOOL)>("RecordingReset")(devices, TRUE); }

std::string CaptionOf(HWND control) {
  char text[256] = "";
  GetWindowTextA(control, text, sizeof text);
  return text;
}

// What the stand-in records for one clip opened from a file and played: the file, the volume the
// slider gives, then the play from the start (every stream it opens is 0x80000001).
std::string PlayedFromFile(const std::string& path, int volume) {
  char calls[600];
  std::snprintf(calls, sizeof calls, "CreateFile(%s,0,0,0) SetAttribute(2147483649,2,%.2f) Play(2147483649,1)",
                path.c_str(), volume / 100.0);
  return calls;
}

class PanelWiring : public ::testing::Test {
 protected:
  // One panel for the suite, started as the program starts it, with stored slots whose files exist.
  static void SetUpTestSuite() {
    const std::string folder = app::ExecutableFolder() + "\\";
    for (const char* sub : {"clips", "data", "data\\music"}) CreateDirectoryA((folder + sub).c_str(), nullptr);
    std::string settings = "[init]\r\nwriteFile=1\r\n[music]\r\nvolume=" + std::to_string(kVolume) + "\r\n";
    for (int slot = 1; slot <= 30; ++slot) {
      const std::string clip = SlotFile(slot);
      std::ofstream(clip, std::ios::binary) << "clip " << slot;
      settings += "name" + std::to_string(slot) + "=槽" + std::to_string(slot) + "\r\nfile" + std::to_string(slot) +
                  "=" + clip + "\r\n";
    }
    std::ofstream(folder + "qoKxConfig.ini", std::ios::binary) << settings;

    OleInitialize(nullptr);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    app::BuildProcessObjects();
    app::Process().windowSkin->StartUp(instance);
    ASSERT_TRUE(app::TheMainWindow().Create(instance, app::Process().windowSkin->Icon(),
                                            app::Process().windowSkin->SmallIcon()));
    app::MainWindowCreated();
  }
  // Ends as the program ends: the close request releases the library, then the window goes and the
  // process-wide objects are released.
  static void TearDownTestSuite() {
    app::MainWindowCloseRequested();
    DestroyWindow(app::TheMainWindow().Handle());
    app::ReleaseGlobals();
    OleUninitialize();
  }

  static std::string SlotFile(int slot) {
    return app::ExecutableFolder() + "\\clips\\slot" + std::to_string(slot) + ".mp3";
  }
  static HWND Control(const std::string& name) { return app::TheMainWindow().FindControl(name); }
  // A click as the button makes one, handled before this returns.
  static void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }
};

TEST_F(PanelWiring, EverySlotShowsItsStoredNameAndPlaysItsOwnFileAtTheSliderVolume) {
  ASSERT_EQ(SendMessageA(Control("滑块条1"), TBM_GETPOS, 0, 0), kVolume);
  for (int slot = 1; slot <= 30; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    HWND button = Control("按钮_自定义音效_" + std::to_string(slot));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(CaptionOf(button), "槽" + std::to_string(slot));
    ClearLog();
    Click(button);
    EXPECT_NE(Log().find(PlayedFromFile(SlotFile(slot), kVolume)), std::string::npos) << Log();
  }
}

TEST_F(PanelWiring, EffectButtonsOnEveryPagePlayTheirCaptionsClip) {
  const auto& catalogue = layout::EffectCatalogue();
  // The first and last button of the catalogue, and one a page between them.
  for (size_t i :
       {size_t(0), catalogue.size() / 4, catalogue.size() / 2, catalogue.size() * 3 / 4, catalogue.size() - 1}) {
    const std::string name = "按钮_音效" + std::to_string(catalogue[i].number);
    HWND button = Control(name);
    ASSERT_NE(button, nullptr) << name;
    const std::string clip = app::ProgramFolder() + "data\\music\\" + catalogue[i].caption + ".mp3";
    std::ofstream(clip, std::ios::binary) << "clip";
    ClearLog();
    Click(button);
    EXPECT_NE(Log().find(PlayedFromFile(clip, kVolume)), std::string::npos) << name << ": " << Log();
  }
}

}  // namespace
