// Files dropped on the main window: the drop block read and released, the slot found under the
// point, and the first file assigned exactly as the right-click path assigns a chosen file.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "custom_slots.h"
#include "settings.h"
#include "slot_drop.h"
#include "slot_fakes.h"
#include "test_folder.h"

namespace {

using customtest::CaptionOf;
using customtest::ControlTableNames;
using customtest::RecordingHost;
using customtest::ScriptedDialogs;
using customtest::TestFolder;

std::wstring Widen(const std::string& text) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], chars);
  wide.resize(wide.size() - 1);
  return wide;
}

// A drop block as the shell hands it over: DROPFILES, then the paths one after another, each
// ended by a zero, the list by a second zero. The Explorer writes them in UTF-16.
HGLOBAL MakeDropBlock(const std::vector<std::string>& files, POINT point, bool nonClient, bool wide) {
  std::vector<char> paths;
  for (const std::string& file : files) {
    if (wide) {
      const std::wstring text = Widen(file);
      const char* bytes = reinterpret_cast<const char*>(text.c_str());
      paths.insert(paths.end(), bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
    } else {
      paths.insert(paths.end(), file.c_str(), file.c_str() + file.size() + 1);
    }
  }
  paths.insert(paths.end(), wide ? sizeof(wchar_t) : 1, '\0');
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + paths.size());
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->pt = point;
  header->fNC = nonClient;
  header->fWide = wide;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), paths.data(), paths.size());
  GlobalUnlock(block);
  return block;
}

TEST(TakeDrop, ReadsTheFirstFileThePointAndTheCountThenReleasesTheBlock) {
  const std::string clap = "D:\\音效\\掌声.mp3";
  const std::string longPath = "C:\\" + std::string(300, 'L') + "\\长.mp3";
  struct Case {
    const char* what;
    std::vector<std::string> files;
    bool wide;
    POINT point;
    bool nonClient;
  };
  const Case cases[] = {
      {"one file, UTF-16", {clap}, true, {52, 348}, false},
      {"one file, code page", {clap}, false, {52, 348}, false},
      {"several files", {clap, "E:\\b.wav", "F:\\c.mid"}, true, {1, 2}, false},
      {"beyond MAX_PATH", {longPath}, true, {10, 20}, false},
      {"let go outside the client area", {clap}, true, {-5, 700}, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << row++ << ": " << c.what);
    HGLOBAL block = MakeDropBlock(c.files, c.point, c.nonClient, c.wide);
    ASSERT_NE(block, nullptr);
    const custom::Drop drop = custom::TakeDrop(static_cast<HDROP>(block));
    EXPECT_EQ(drop.firstFile, c.files.front());
    EXPECT_EQ(drop.fileCount, c.files.size());
    EXPECT_EQ(drop.point.x, c.point.x);
    EXPECT_EQ(drop.point.y, c.point.y);
    EXPECT_EQ(drop.inClientArea, !c.nonClient);
    // Released: the handle no longer names a block.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GlobalSize(block), 0u);
  }
}

// Where the test host's buttons stand: slot 7 shown; slot 1 hidden (its page is not shown) with an
// effect button in its place; another push button; the rest hidden in the top-left corner.
constexpr RECT kSlot7 = {24, 328, 24 + 77, 328 + 40};
constexpr RECT kHiddenSlot1 = {24, 136, 24 + 77, 136 + 40};
constexpr RECT kOtherButton = {56, 552, 56 + 112, 552 + 36};
constexpr POINT kSlot7Middle = {24 + 38, 328 + 20};

void Place(HWND button, const RECT& rect, bool shown) {
  SetWindowPos(button, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

class SlotDrop : public ::testing::Test {
 protected:
  SlotDrop() : dropFolder_(Name() + "_drop"), clickFolder_(Name() + "_click") {}

  static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // A panel on a folder whose settings give slot 7 an earlier assignment, laid out as above.
  static std::unique_ptr<RecordingHost> StartPanel(const TestFolder& folder) {
    folder.Write("qoKxConfig.ini", "[music]\r\nname7=旧的\r\nfile7=C:\\old.mp3\r\n");
    auto host = std::make_unique<RecordingHost>(folder.Path(), ControlTableNames());
    custom::LoadCustomSlots(*host);
    Place(host->Slot(7), kSlot7, true);
    // The hidden slot lies above the effect button, so only its being hidden lets the button count.
    Place(host->Button("按钮_音效1"), kHiddenSlot1, true);
    Place(host->Slot(1), kHiddenSlot1, false);
    Place(host->Button("按钮1"), kOtherButton, true);
    return host;
  }

  TestFolder dropFolder_;
  TestFolder clickFolder_;
};

TEST_F(SlotDrop, TheSlotAtAPointIsTheShownSlotThere) {
  auto host = StartPanel(dropFolder_);
  struct Case {
    const char* what;
    POINT point;
    int slot;  // 0: none
  };
  const Case cases[] = {
      {"middle of slot 7", kSlot7Middle, 7},
      {"top-left pixel of slot 7", {kSlot7.left, kSlot7.top}, 7},
      {"bottom-right pixel of slot 7", {kSlot7.right - 1, kSlot7.bottom - 1}, 7},
      {"just right of slot 7", {kSlot7.right, kSlot7.top + 5}, 0},
      {"just below slot 7", {kSlot7.left + 5, kSlot7.bottom}, 0},
      {"an effect button over a hidden slot", {kHiddenSlot1.left + 10, kHiddenSlot1.top + 10}, 0},
      {"another push button", {kOtherButton.left + 10, kOtherButton.top + 10}, 0},
      {"the background", {300, 300}, 0},
      {"beyond the window", {600, 300}, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    HWND found = custom::SlotAt(*host, c.point);
    EXPECT_EQ(found, c.slot ? host->Slot(c.slot) : nullptr) << "case " << row << ": " << c.what;
    ++row;
  }
}

// One drop on the test panel, and whether it assigns slot 7.
struct DropCase {
  const char* what;
  std::vector<std::string> files;
  POINT point;
  bool inClientArea;
  bool windowEnabled;
  bool confirms;  // the answer to the input box, if it opens
  bool asksName;  // whether the input box opens
  bool assigns;
};

TEST_F(SlotDrop, TheFirstFileOnASlotIsAssignedAsARightClickAssignsIt) {
  const std::string clap = "D:\\Sounds\\掌声.mp3";
  const std::string other = "E:\\其他\\b.wav";
  const POINT background = {300, 300};
  const POINT effect = {kHiddenSlot1.left + 10, kHiddenSlot1.top + 10};
  const POINT button = {kOtherButton.left + 10, kOtherButton.top + 10};
  const DropCase cases[] = {
      {"one file on slot 7", {clap}, kSlot7Middle, true, true, true, true, true},
      {"several files on slot 7: the first", {clap, other}, kSlot7Middle, true, true, true, true, true},
      {"the slot's corner pixel", {clap}, {kSlot7.left, kSlot7.top}, true, true, true, true, true},
      {"input box cancelled", {clap}, kSlot7Middle, true, true, false, true, false},
      {"an effect button over a hidden slot", {clap}, effect, true, true, true, false, false},
      {"another push button", {clap}, button, true, true, true, false, false},
      {"the background", {clap}, background, true, true, true, false, false},
      {"outside the client area", {clap}, kSlot7Middle, false, true, true, false, false},
      {"no file", {}, kSlot7Middle, true, true, true, false, false},
      {"a dialog of the panel is open", {clap}, kSlot7Middle, true, false, true, false, false},
  };
  const std::string entered = "掌声";
  int row = 0;
  for (const DropCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << row++ << ": " << c.what);
    auto dropped = StartPanel(dropFolder_);
    const std::string before = TestFolder::Read(dropFolder_.SettingsFile());
    EnableWindow(dropped->MainWindow(), c.windowEnabled);
    ScriptedDialogs dropDialogs;
    dropDialogs.confirms = c.confirms;
    dropDialogs.enteredName = entered;
    custom::Drop drop;
    drop.firstFile = c.files.empty() ? "" : c.files.front();
    drop.fileCount = static_cast<unsigned>(c.files.size());
    drop.point = c.point;
    drop.inClientArea = c.inClientArea;

    custom::AssignDroppedFile(*dropped, drop, dropDialogs);

    EXPECT_EQ(dropDialogs.fileDialogsShown, 0);
    EXPECT_EQ(dropDialogs.inputBoxesShown, c.asksName ? 1 : 0);
    EXPECT_TRUE(dropped->played.empty());
    if (!c.assigns) {
      EXPECT_EQ(TestFolder::Read(dropFolder_.SettingsFile()), before);
      for (int slot = 1; slot <= custom::kSlotCount; ++slot)
        EXPECT_EQ(CaptionOf(dropped->Slot(slot)), slot == 7 ? "旧的" : "自定义") << "slot " << slot;
      EXPECT_EQ(dropped->Tag(dropped->Slot(7)), "C:\\old.mp3");
      continue;
    }
    // The right-click path on a panel of its own, its file dialog returning the dropped file:
    // the same question, the same settings bytes, the same caption and tag.
    auto clicked = StartPanel(clickFolder_);
    ScriptedDialogs clickDialogs;
    clickDialogs.chosenPath = drop.firstFile;
    clickDialogs.enteredName = entered;
    custom::AssignCustomSlot(*clicked, clicked->Slot(7), clickDialogs);

    EXPECT_EQ(dropDialogs.proposedName, "掌声.mp3");
    EXPECT_EQ(dropDialogs.proposedName, clickDialogs.proposedName);
    EXPECT_EQ(dropDialogs.owners, std::vector<HWND>{dropped->MainWindow()});
    EXPECT_EQ(TestFolder::Read(dropFolder_.SettingsFile()), TestFolder::Read(clickFolder_.SettingsFile()));
    EXPECT_EQ(settings::ReadSetting(dropFolder_.SettingsFile(), "music", "file7", ""), clap);
    EXPECT_EQ(CaptionOf(dropped->Slot(7)), entered);
    EXPECT_EQ(CaptionOf(dropped->Slot(7)), CaptionOf(clicked->Slot(7)));
    EXPECT_EQ(dropped->Tag(dropped->Slot(7)), clap);
    EXPECT_EQ(dropped->Tag(dropped->Slot(7)), clicked->Tag(clicked->Slot(7)));
  }
}

}  // namespace
