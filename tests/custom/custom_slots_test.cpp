// Loading, assigning and playing the custom slots, on real buttons behind a recording host and
// with scripted dialog answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "custom_slots.h"
#include "settings.h"
#include "slot_fakes.h"
#include "slot_text.h"
#include "test_folder.h"

namespace {

using customtest::CaptionOf;
using customtest::ControlTableNames;
using customtest::kDesignCaption;
using customtest::RecordingHost;
using customtest::ScriptedDialogs;
using customtest::TestFolder;

class CustomSlots : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, so no two tests share a settings file.
  CustomSlots() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // Every call builds a new recording host and loads the slots into it, so a second call stands
  // for a restart of the panel.
  std::unique_ptr<RecordingHost> StartPanel() {
    auto host = std::make_unique<RecordingHost>(folder_.Path(), ControlTableNames());
    custom::LoadCustomSlots(*host);
    return host;
  }
  void WriteSettings(const std::string& text) { folder_.Write("qoKxConfig.ini", text); }
  std::string SettingsText() const { return TestFolder::Read(folder_.SettingsFile()); }
  std::string Setting(const std::string& key) const {
    // "<missing>" tells a key that is absent from one stored with an empty value.
    return settings::ReadSetting(folder_.SettingsFile(), "music", key, "<missing>");
  }

  TestFolder folder_;
};

TEST_F(CustomSlots, FreshSettingsGiveThirtyDefaultSlotsAllRoutedToSlotOne) {
  auto host = StartPanel();
  HWND first = host->Slot(1);
  std::vector<std::pair<HWND, HWND>> expectedRoutes;
  // Every slot-prefixed button except slot 1 is expected to route to slot 1, in the order
  // ButtonsNamed returns them.
  for (HWND slot : host->ButtonsNamed(custom::kSlotPrefix)) {
    if (slot != first) expectedRoutes.emplace_back(slot, first);
  }
  for (int slot = 1; slot <= custom::kSlotCount; ++slot) {
    EXPECT_EQ(CaptionOf(host->Slot(slot)), "自定义") << "slot " << slot;
    EXPECT_EQ(host->Tag(host->Slot(slot)), "") << "slot " << slot;
  }
  // 29 is the 30 slots less slot 1 itself.
  EXPECT_EQ(expectedRoutes.size(), 29u);
  EXPECT_EQ(host->routes, expectedRoutes);
  // Buttons that are not slots keep their captions and are not routed.
  EXPECT_EQ(CaptionOf(host->Button("按钮1")), kDesignCaption);
  EXPECT_EQ(CaptionOf(host->Button("按钮_音效1")), kDesignCaption);
  // Loading reads only: no settings file appears.
  EXPECT_EQ(GetFileAttributesA(folder_.SettingsFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CustomSlots, StoredNamesAndFilesAreShownOnTheirSlots) {
  const std::string longName(5000, 'n');
  // Besides the slot keys, an unrelated volume key and a [hotkey] section sit in the file; slot 30
  // has a file but no name, and slot 12 a 5000-character name that must arrive whole.
  WriteSettings(
      "[music]\r\nvolume=40\r\nname7=掌声\r\nfile7=D:\\Sounds\\掌声.mp3\r\nname5=\r\n"
      "name9=\"引号\"\r\nfile30=E:\\x.wav\r\nname12=" +
      longName +
      "\r\n"
      "[hotkey]\r\nbtn7=65,3\r\n");
  // Kept to show that loading leaves the file byte for byte as it was.
  const std::string before = SettingsText();
  auto host = StartPanel();
  struct Case {
    int slot;
    std::string caption;
    std::string tag;
  };
  const Case cases[] = {
      {7, "掌声", "D:\\Sounds\\掌声.mp3"},
      {5, "", ""},      // present but empty: an empty caption, not the default
      {9, "引号", ""},  // the settings file drops a pair of quotes
      {30, "自定义", "E:\\x.wav"},
      {12, longName, ""},
      {1, "自定义", ""},
      {10, "自定义", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionOf(host->Slot(c.slot)), c.caption) << "slot " << c.slot;
    EXPECT_EQ(host->Tag(host->Slot(c.slot)), c.tag) << "slot " << c.slot;
  }
  // Stored names and files leave the routing as on a fresh start.
  EXPECT_EQ(host->routes.size(), 29u);
  EXPECT_EQ(SettingsText(), before);
}

// One assignment on slot 7 of a panel whose slot 7 already holds an earlier one.
struct AssignCase {
  const char* what;
  bool chooses;
  std::string path;
  bool confirms;
  std::string entered;
  bool changes;  // whether slot 7 takes the new name and file
  // The caption a new panel loads from the file, which differs from what was entered only where
  // the file changes the text, as with quotes.
  std::string captionAfterRestart;
};

TEST_F(CustomSlots, AnAssignmentStoresNameThenFileAndShowsThemOrChangesNothing) {
  const std::string clap = "D:\\Sounds\\掌声.mp3";
  const AssignCase cases[] = {
      {"confirmed", true, clap, true, "掌声", true, "掌声"},
      {"proposed name kept", true, clap, true, "掌声.mp3", true, "掌声.mp3"},
      {"empty name", true, clap, true, "", true, ""},
      {"quoted name", true, clap, true, "\"掌声\"", true, "掌声"},
      {"forward slashes", true, "D:/Sounds/掌声.mp3", true, "掌声", true, "掌声"},
      {"file dialog cancelled", false, "", true, "掌声", false, "旧的"},
      {"input box cancelled", true, clap, false, "掌声", false, "旧的"},
  };
  for (const AssignCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from slot 7 holding 旧的 and C:\old.mp3, so a row that changes nothing can be
    // checked against them.
    WriteSettings("[music]\r\nname7=旧的\r\nfile7=C:\\old.mp3\r\n");
    auto host = StartPanel();
    const std::string before = SettingsText();
    ScriptedDialogs dialogs;
    dialogs.chooses = c.chooses;
    dialogs.chosenPath = c.path;
    dialogs.confirms = c.confirms;
    dialogs.enteredName = c.entered;

    custom::AssignCustomSlot(*host, host->Slot(7), dialogs);

    EXPECT_EQ(dialogs.fileDialogsShown, 1);
    // The input box appears only after a file was chosen.
    EXPECT_EQ(dialogs.inputBoxesShown, c.chooses ? 1 : 0);
    for (HWND owner : dialogs.owners) EXPECT_EQ(owner, host->MainWindow());
    if (c.chooses) {
      EXPECT_EQ(dialogs.proposedName, custom::ProposedName(c.path));
    }
    if (c.changes) {
      // Shown exactly as entered, so a quoted name keeps its quotes until a restart.
      EXPECT_EQ(CaptionOf(host->Slot(7)), c.entered);  // at once, as entered
      // The path is kept as chosen: forward slashes are not turned round.
      EXPECT_EQ(host->Tag(host->Slot(7)), c.path);
      EXPECT_EQ(Setting("file7"), c.path);
    } else {
      EXPECT_EQ(CaptionOf(host->Slot(7)), "旧的");
      EXPECT_EQ(host->Tag(host->Slot(7)), "C:\\old.mp3");
      EXPECT_EQ(SettingsText(), before);
    }
    EXPECT_EQ(CaptionOf(host->Slot(8)), "自定义");
    EXPECT_TRUE(host->played.empty());
    // The old panel goes first, so the restarted one reads only what reached the file.
    host.reset();
    auto restarted = StartPanel();
    EXPECT_EQ(CaptionOf(restarted->Slot(7)), c.captionAfterRestart);
  }
}

TEST_F(CustomSlots, TheNameIsWrittenBeforeTheFile) {
  // On a fresh file each write appends its key, so the order of the lines is the order of the writes.
  auto host = StartPanel();
  ScriptedDialogs dialogs;
  dialogs.chosenPath = "D:\\Sounds\\掌声.mp3";
  dialogs.enteredName = "掌声";
  custom::AssignCustomSlot(*host, host->Slot(7), dialogs);
  const std::string text = SettingsText();
  const size_t name = text.find("name7=掌声");
  const size_t file = text.find("file7=D:\\Sounds\\掌声.mp3");
  ASSERT_NE(name, std::string::npos) << text;
  ASSERT_NE(file, std::string::npos) << text;
  EXPECT_LT(name, file) << text;
}

TEST_F(CustomSlots, EachSlotWritesTheKeysOfItsOwnNumber) {
  auto host = StartPanel();
  // The first, a middle and the last slot; slot 7 is never touched, so its name key must stay
  // absent.
  for (int slot : {1, 14, 30}) {
    ScriptedDialogs dialogs;
    dialogs.chosenPath = "C:\\clips\\" + std::to_string(slot) + ".mp3";
    dialogs.enteredName = "slot" + std::to_string(slot);
    custom::AssignCustomSlot(*host, host->Slot(slot), dialogs);
    EXPECT_EQ(Setting("name" + std::to_string(slot)), dialogs.enteredName);
    EXPECT_EQ(Setting("file" + std::to_string(slot)), dialogs.chosenPath);
  }
  EXPECT_EQ(Setting("name7"), "<missing>");
}

TEST_F(CustomSlots, AButtonWithoutASlotNumberAsksNothing) {
  // A host with only these two buttons, neither of which carries a slot number.
  auto host = std::make_unique<RecordingHost>(folder_.Path(), std::vector<std::string>{"按钮_自定义音效_x", "按钮1"});
  for (const char* name : {"按钮_自定义音效_x", "按钮1"}) {
    ScriptedDialogs dialogs;
    custom::AssignCustomSlot(*host, host->Button(name), dialogs);
    EXPECT_EQ(dialogs.fileDialogsShown, 0) << name;
  }
  // Neither button wrote a settings file.
  EXPECT_EQ(GetFileAttributesA(folder_.SettingsFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CustomSlots, AClickPlaysTheSlotsFileOnlyWhenItExists) {
  const std::string clip = folder_.Write("掌声.mp3", "not really audio");
  const std::string folder = folder_.MakeFolder("a folder.mp3");
  // "C:\\" plus 300 letters plus ".mp3" is 307 characters, longer than MAX_PATH (260).
  const std::string longPath = "C:\\" + std::string(300, 'L') + ".mp3";
  struct Case {
    const char* what;
    std::string tag;
    bool plays;
  };
  const Case cases[] = {
      {"never assigned", "", false},
      {"existing file", clip, true},
      {"missing file", folder_.Path() + "\\gone.mp3", false},
      {"a folder", folder, false},
      {"path beyond MAX_PATH", longPath, false},
  };
  auto host = StartPanel();
  for (const Case& c : cases) {
    host->played.clear();
    // The tag is set directly, without dialogs, so each row tests only the play.
    host->SetTag(host->Slot(7), c.tag);
    custom::PlayCustomSlot(*host, host->Slot(7));
    // Only an existing file plays, by its tag exactly; a folder named like a clip does not.
    EXPECT_EQ(host->played, c.plays ? std::vector<std::string>{c.tag} : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(CustomSlots, DeletingTheFileSilencesTheSlotButKeepsItsCaption) {
  const std::string clip = folder_.Write("掌声.mp3", "clip");
  auto host = StartPanel();
  ScriptedDialogs dialogs;
  dialogs.chosenPath = clip;
  dialogs.enteredName = "掌声";
  custom::AssignCustomSlot(*host, host->Slot(7), dialogs);
  custom::PlayCustomSlot(*host, host->Slot(7));
  ASSERT_EQ(host->played, std::vector<std::string>{clip});

  // Only the file on disk goes: the second click must play nothing while the caption and file7
  // stay as assigned.
  ASSERT_TRUE(DeleteFileA(clip.c_str()));
  custom::PlayCustomSlot(*host, host->Slot(7));
  EXPECT_EQ(host->played.size(), 1u);
  EXPECT_EQ(CaptionOf(host->Slot(7)), "掌声");
  EXPECT_EQ(Setting("file7"), clip);
}

}  // namespace
