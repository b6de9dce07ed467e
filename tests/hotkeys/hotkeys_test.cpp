// The start-up walk, registration ids, tooltips and the dispatch of pressed hotkeys, on a real
// window with real buttons and system-wide hotkeys.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "binding.h"
#include "hotkeys.h"
#include "test_panel.h"

namespace {

using hotkeystest::CombinationTaken;
using hotkeystest::PumpUntil;
using hotkeystest::TestFolder;
using hotkeystest::TestPanel;

const std::string kNoHotkey = "右键设置快捷键";

// The id the next registration attempt takes is one past this (33001 first).
int LastId() { return hotkeys::LastIssuedId() ? hotkeys::LastIssuedId() : hotkeys::kFirstHotkeyId - 1; }

std::string Held(int id, const char* vk, const char* modifiers) { return hotkeys::HeldText(id, vk, modifiers); }

void WriteHotkeys(const TestFolder& folder, const std::string& entries) { folder.Write("[hotkey]\r\n" + entries); }

TEST(StartupWalk, ThreeBindingsGetConsecutiveIdsInControlTableOrder) {
  TestFolder folder;
  // 按钮_音效44 stands before 按钮_音效7 in the control table.
  WriteHotkeys(folder, "btn7=66,3\r\nbtn_stop=67,3\r\nbtn44=65,3\r\n");
  TestPanel panel(folder);
  const int base = LastId();
  hotkeys::RegisterStoredHotkeys(panel);

  EXPECT_EQ(panel.Tag(panel["按钮_音效44"]), Held(base + 1, "65", "3"));
  EXPECT_EQ(panel.Tag(panel["按钮_音效7"]), Held(base + 2, "66", "3"));
  EXPECT_EQ(panel.Tag(panel["按钮_停止播放"]), Held(base + 3, "67", "3"));
  EXPECT_EQ(LastId(), base + 3);
  EXPECT_TRUE(hotkeys::IsIssuedId(base + 3));
  EXPECT_FALSE(hotkeys::IsIssuedId(base + 4));
  for (int vk : {65, 66, 67}) EXPECT_TRUE(CombinationTaken(vk, 3)) << vk;

  // (button, tooltip; none: no tool)
  const std::pair<const char*, std::optional<std::string>> tips[] = {
      {"按钮_音效44", "快捷键:Ctrl + Shift + A"},
      {"按钮_音效7", "快捷键:Ctrl + Shift + B"},
      {"按钮_音效123", kNoHotkey},
      {"按钮_音效12", kNoHotkey},
      {"按钮_音效1", kNoHotkey},
      {"按钮_停止播放", "快捷键:Ctrl + Shift + C"},
      {"按钮_自定义音效_1", std::nullopt},
  };
  for (const auto& [name, tip] : tips) EXPECT_EQ(panel.Tooltip(panel[name]), tip) << name;
  for (const char* name : {"按钮_音效123", "按钮_音效12", "按钮_音效1", "按钮_自定义音效_1"})
    EXPECT_EQ(panel.Tag(panel[name]), "") << name;

  // Every effect button but 按钮_音效1 itself runs its handlers; the stop button and the slot keep theirs.
  const std::vector<std::pair<std::string, std::string>> routes = {{"按钮_音效44", "按钮_音效1"},
                                                                   {"按钮_音效7", "按钮_音效1"},
                                                                   {"按钮_音效123", "按钮_音效1"},
                                                                   {"按钮_音效12", "按钮_音效1"}};
  EXPECT_EQ(panel.routes, routes);
  // The tooltip control is one for all buttons.
  EXPECT_NE(panel.TooltipWindow(), nullptr);
  EXPECT_EQ(GetWindowLongA(panel.TooltipWindow(), GWL_STYLE) & (TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON),
            TTS_ALWAYSTIP | TTS_NOPREFIX);
  EXPECT_EQ(SendMessageA(panel.TooltipWindow(), TTM_GETTOOLCOUNT, 0, 0), 6);
}

TEST(StartupWalk, RefusedRegistrationUsesUpItsIdAndShowsNothing) {
  TestFolder folder;
  WriteHotkeys(folder, "btn44=65,3\r\nbtn7=66,3\r\n");
  // Someone else holds Ctrl + Shift + A.
  ASSERT_TRUE(RegisterHotKey(nullptr, 0xBE00, MOD_CONTROL | MOD_SHIFT, 'A'));
  TestPanel panel(folder);
  const int base = LastId();
  hotkeys::RegisterStoredHotkeys(panel);
  UnregisterHotKey(nullptr, 0xBE00);

  EXPECT_EQ(panel.Tag(panel["按钮_音效44"]), "");
  EXPECT_EQ(panel.Tooltip(panel["按钮_音效44"]), std::nullopt);
  EXPECT_EQ(panel.Tag(panel["按钮_音效7"]), Held(base + 2, "66", "3"));
  EXPECT_EQ(LastId(), base + 2);
  EXPECT_NE(folder.Read().find("btn44=65,3"), std::string::npos) << "the stored value stays";
}

TEST(StartupWalk, SameCombinationOnTwoButtonsBelongsToTheFirstInTableOrder) {
  TestFolder folder;
  WriteHotkeys(folder, "btn12=68,1\r\nbtn123=68,1\r\n");
  TestPanel panel(folder);
  const int base = LastId();
  hotkeys::RegisterStoredHotkeys(panel);

  EXPECT_EQ(panel.Tag(panel["按钮_音效123"]), Held(base + 1, "68", "1"));
  EXPECT_EQ(panel.Tooltip(panel["按钮_音效123"]), std::optional<std::string>("快捷键:Ctrl + D"));
  EXPECT_EQ(panel.Tag(panel["按钮_音效12"]), "");
  EXPECT_EQ(panel.Tooltip(panel["按钮_音效12"]), std::nullopt);
  EXPECT_EQ(LastId(), base + 2);
}

struct StoredCase {
  std::string value;
  int vk;  // what gets registered; 0: nothing is tried
  int modifiers;
  const char* tooltip;  // nullptr: "右键设置快捷键"
};

// Good and bad stored values on one button. Nothing that is not a key code from 1 to 255 with a
// modifier value from 0 to 255 is registered; of the modifier value only Ctrl, Shift and Alt count.
TEST(StartupWalk, StoredValuesRegisterWhatTheyMeanAndNothingElse) {
  const StoredCase cases[] = {
      {"65", 65, 0, "快捷键:A"},
      {"65,7", 65, 7, "快捷键:Ctrl + Shift + Alt + A"},
      {"112,1", 112, 1, "快捷键:Ctrl + p"},
      {"", 0, 0, nullptr},
      {"0,3", 0, 0, nullptr},
      {",65", 0, 0, nullptr},
      {"garbage", 0, 0, nullptr},
      {"-65,3", 0, 0, nullptr},
      {"321,3", 0, 0, nullptr},
      {"74,9", 74, 1, "快捷键:Ctrl + J"},
      {"75,8", 75, 0, "快捷键:K"},
      {"76,-1", 0, 0, nullptr},
      {"77,4096", 0, 0, nullptr},
      {std::string(6000, '7'), 0, 0, nullptr},
      {std::string(6000, 'z'), 0, 0, nullptr},
      {"78," + std::string(6000, '1'), 0, 0, nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const StoredCase& c = cases[i];
    const std::string label = "case " + std::to_string(i) + " (" + c.value.substr(0, 20) + ")";
    TestFolder folder;
    WriteHotkeys(folder, "btn44=" + c.value + "\r\n");
    int id = 0;
    {
      TestPanel panel(folder);
      const int base = LastId();
      hotkeys::RegisterStoredHotkeys(panel);
      HWND button = panel["按钮_音效44"];
      EXPECT_EQ(panel.Tooltip(button), std::optional<std::string>(c.tooltip ? c.tooltip : kNoHotkey)) << label;
      if (c.vk == 0) {
        EXPECT_EQ(LastId(), base) << label << ": nothing registered";
        EXPECT_EQ(panel.Tag(button), "") << label;
        continue;
      }
      id = base + 1;
      const hotkeys::StoredBinding stored = hotkeys::ParseStored(c.value);
      EXPECT_EQ(panel.Tag(button), Held(id, stored.vkText.c_str(), stored.modifierText.c_str())) << label;
      EXPECT_TRUE(CombinationTaken(c.vk, c.modifiers)) << label;
    }
    EXPECT_FALSE(CombinationTaken(c.vk, c.modifiers)) << label << ": released with the window";
  }
}

TEST(StartupWalk, NoSettingsFileMeansNoHotkeys) {
  TestFolder folder;
  TestPanel panel(folder);
  const int base = LastId();
  hotkeys::RegisterStoredHotkeys(panel);
  EXPECT_EQ(LastId(), base);
  for (const char* name : {"按钮_音效44", "按钮_音效7", "按钮_音效1", "按钮_停止播放"}) {
    EXPECT_EQ(panel.Tooltip(panel[name]), std::optional<std::string>(kNoHotkey)) << name;
    EXPECT_EQ(panel.Tag(panel[name]), "") << name;
  }
}

TEST(Dispatch, ScansTheTagsAtEachPress) {
  TestFolder folder;
  TestPanel panel(folder);
  panel.SetTag(panel["按钮_音效44"], "40001,65,3");
  panel.SetTag(panel["按钮_音效7"], "40002,66,3");
  panel.SetTag(panel["按钮_音效1"], "40002,67,3");  // the same id later in the table
  panel.SetTag(panel["按钮_停止播放"], "40003,68,3");
  panel.SetTag(panel["按钮_自定义音效_1"], "40004");  // a slot's tag is a file path, never a binding

  // (id, captions played, stops)
  struct Case {
    int id;
    std::vector<std::string> played;
    int stops;
  };
  const Case cases[] = {
      {40001, {"搞笑1"}, 0}, {40002, {"暴笑声"}, 0}, {40003, {}, 1}, {40004, {}, 0}, {40005, {}, 0}, {0, {}, 0},
  };
  for (const Case& c : cases) {
    panel.played.clear();
    panel.stops = 0;
    hotkeys::DispatchHotkey(panel, c.id);
    EXPECT_EQ(panel.played, c.played) << c.id;
    EXPECT_EQ(panel.stops, c.stops) << c.id;
  }

  // No index is kept: a changed tag and a changed caption count at the next press.
  panel.played.clear();
  panel.SetTag(panel["按钮_音效7"], "");
  SetWindowTextA(panel["按钮_音效1"], "激烈掌声");
  hotkeys::DispatchHotkey(panel, 40002);
  EXPECT_EQ(panel.played, std::vector<std::string>{"激烈掌声"});
}

// Key presses injected into the system reach the buttons' hotkeys, whichever window is active.
TEST(Dispatch, PressedKeysPlayTheirButtonAndStop) {
  TestFolder folder;
  WriteHotkeys(folder, "btn12=81,3\r\nbtn_stop=87,3\r\n");
  TestPanel panel(folder);
  hotkeys::RegisterStoredHotkeys(panel);

  auto press = [](WORD vk) {
    INPUT inputs[6]{};
    const WORD keys[] = {VK_CONTROL, VK_SHIFT, vk};
    for (int i = 0; i < 3; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wVk = keys[i];
      inputs[5 - i].type = INPUT_KEYBOARD;
      inputs[5 - i].ki.wVk = keys[i];
      inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return SendInput(6, inputs, sizeof(INPUT)) == 6;
  };
  ASSERT_TRUE(press('Q'));
  EXPECT_TRUE(PumpUntil([&] { return panel.played.size() == 1; }));
  EXPECT_EQ(panel.played, std::vector<std::string>{"牵手成功"});
  ASSERT_TRUE(press('W'));
  EXPECT_TRUE(PumpUntil([&] { return panel.stops == 1; }));
  EXPECT_EQ(panel.played.size(), 1u);
}

}  // namespace
