// The capture dialog: its window, the prefilled entry, OK with a new, a refused or an empty
// combination, and the ways of closing it without a change. The dialog is driven through its
// window messages; the modal cases run OpenHotkeyDialog itself with a second thread at the keys.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "binding.h"
#include "hotkey_dialog.h"
#include "hotkeys.h"
#include "test_panel.h"

namespace {

using hotkeys::HotkeyDialog;
using hotkeystest::CombinationTaken;
using hotkeystest::TestFolder;
using hotkeystest::TestPanel;

// The same no-hotkey tooltip text as in the binding tests.
const std::string kNoHotkey = "右键设置快捷键";

// Gives kFirstHotkeyId - 1 while nothing has been issued. That way base + 1 is the id of the next
// registration whether or not this process has registered before.
int LastId() { return hotkeys::LastIssuedId() ? hotkeys::LastIssuedId() : hotkeys::kFirstHotkeyId - 1; }

// The buffer starts empty, so a failed call gives ""; longer titles are cut to 511 characters.
std::string TextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[128] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Polls from a thread of its own until found gives a window or the deadline passes.
HWND WaitForWindow(const std::function<HWND()>& find, DWORD timeoutMs = 10000) {
  // The difference of two unsigned tick counts stays correct across the counter's wrap.
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = find()) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    // Polls every 20 ms; with no match, the caller waits the whole timeout.
    Sleep(20);
  }
}

// Only visible windows of this process count, so a window of another program with the same class
// or title is never taken. The process id starts at 0, so a null window can never match.
bool OursAndVisible(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return window && process == GetCurrentProcessId() && IsWindowVisible(window);
}

// What the refusal's message box showed; a thread of its own reads it and presses its button.
struct MessageBoxSeen {
  // Stays false when no box appeared within WaitForWindow's deadline; the other fields then keep
  // their defaults.
  bool shown = false;
  std::string text;
  bool errorIcon = false;
  // True when the box has any owner window.
  bool owned = false;
};

// The refused OK shows a modal message box on the test thread, and that click does not return
// until the box closes. The watcher therefore has to be running before the click, so that it can
// read the box and close it.
class MessageBoxWatcher {
 public:
  // The thread starts in the constructor. seen_ is declared before thread_, so it already exists
  // when Watch writes it.
  MessageBoxWatcher() : thread_([this] { Watch(); }) {}
  // Joins only if Seen was never called, so the thread never outlives seen_.
  ~MessageBoxWatcher() {
    if (thread_.joinable()) thread_.join();
  }
  // Call this once: it blocks until Watch ends, which can take up to the full polling timeout when
  // no box comes.
  MessageBoxSeen Seen() {
    thread_.join();
    return seen_;
  }

 private:
  void Watch() {
    HWND box = WaitForWindow([] {
      // Message boxes use the dialog class "#32770"; the title must match exactly.
      HWND found = FindWindowA("#32770", "错误");
      return OursAndVisible(found) ? found : nullptr;
    });
    // No box came: nothing is recorded and nothing is pressed.
    if (!box) return;
    seen_.shown = true;
    seen_.owned = GetWindow(box, GW_OWNER) != nullptr;
    // Among the box's static children, the icon control is compared with the shared system error
    // icon. The last static with text becomes the message.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) != "Static") continue;
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        seen_.errorIcon =
            reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == LoadIcon(nullptr, IDI_ERROR);
      } else if (!TextOf(child).empty()) {
        seen_.text = TextOf(child);
      }
    }
    // Posted, so the box's own modal loop on the test thread handles it and the watcher ends at
    // once.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }

  MessageBoxSeen seen_;
  std::thread thread_;
};

// A panel whose stored bindings are registered, as after start-up.
struct Started {
  // The section is written before the panel is built, then registered the way start-up does it.
  // Each Started uses a folder of its own.
  explicit Started(const std::string& entries) {
    folder.Write("[hotkey]\r\n" + entries);
    panel = std::make_unique<TestPanel>(folder);
    hotkeys::RegisterStoredHotkeys(*panel);
  }
  TestFolder folder;
  std::unique_ptr<TestPanel> panel;
  // Lets a test write TestPanel& panel = *started.
  TestPanel& operator*() { return *panel; }
};

// The low byte holds the key and the high byte the HOTKEYF_ flags, so values compare with
// MAKEWORD(vk, flags).
WORD EntryValue(const HotkeyDialog& dialog) {
  return static_cast<WORD>(SendMessageA(dialog.Entry(), HKM_GETHOTKEY, 0, 0));
}

// Sets the control's value directly, as if the user had typed the combination.
void SetEntry(const HotkeyDialog& dialog, BYTE vk, BYTE flags) {
  SendMessageA(dialog.Entry(), HKM_SETHOTKEY, MAKEWORD(vk, flags), 0);
}

// Sends the same WM_COMMAND a real click would, with BN_CLICKED and the OK button's handle.
// SendMessage returns only after the dialog has handled OK.
void ClickOk(const HotkeyDialog& dialog) {
  SendMessageA(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog.Handle(), IDOK)));
}

// OK with a combination the system refuses: the box, and the dialog still open.
MessageBoxSeen ClickOkRefused(const HotkeyDialog& dialog) {
  // The watcher must already be polling when ClickOk blocks inside the box.
  MessageBoxWatcher watcher;
  ClickOk(dialog);
  return watcher.Seen();
}

// Everything a change could touch, to compare before and after.
struct Snapshot {
  // The settings file's text, then each panel button's tag and tooltip in kPanelButtons order. A
  // tooltip is optional because a button may have none.
  std::string settings;
  std::vector<std::string> tags;
  std::vector<std::optional<std::string>> tooltips;
  bool operator==(const Snapshot& other) const {
    return settings == other.settings && tags == other.tags && tooltips == other.tooltips;
  }
};

Snapshot Take(const Started& started) {
  Snapshot snapshot{started.folder.Read(), {}, {}};
  for (const auto& spec : hotkeystest::kPanelButtons) {
    HWND button = started.panel->Find(spec.name);
    snapshot.tags.push_back(started.panel->Tag(button));
    snapshot.tooltips.push_back(started.panel->Tooltip(button));
  }
  return snapshot;
}

// Only btn44 and btn1 are stored. 按钮_音效7 has no binding, so its entry is 0. The tag of 按钮_音效12 is
// set by hand and goes through EntryFlags, which drops bit 8 of its modifier 9.
TEST(DialogWindow, TitleNamesTheButtonAndTheEntryHoldsItsBinding) {
  Started started("btn44=65,3\r\nbtn1=49,4\r\n");
  TestPanel& panel = *started;
  panel.SetTag(panel["按钮_音效12"], "33999,321,9");  // cut to one byte each: 65 and Ctrl
  // (button, title, entry value)
  const std::tuple<const char*, const char*, WORD> cases[] = {
      {"按钮_音效1", "修改快捷键:群众笑声", MAKEWORD('1', HOTKEYF_ALT)},
      {"按钮_停止播放", "修改快捷键:停止播放", 0},
      {"按钮_音效44", "修改快捷键:搞笑1", MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT)},
      {"按钮_音效7", "修改快捷键:暴笑声", 0},
      {"按钮_音效12", "修改快捷键:牵手成功", MAKEWORD('A', HOTKEYF_CONTROL)},
  };
  for (const auto& [name, title, value] : cases) {
    // Each dialog lives only for one pass of the loop, so one is open at a time.
    HotkeyDialog dialog(panel, panel[name]);
    ASSERT_TRUE(dialog.Create()) << name;
    EXPECT_EQ(TextOf(dialog.Handle()), title) << name;
    EXPECT_EQ(EntryValue(dialog), value) << name;
  }
}

// The dialog has a fixed 301 x 119 size and is centred on the primary screen using integer
// division.
TEST(DialogWindow, ToolWindowOnTopWithLabelEntryOkAndCancel) {
  TestFolder folder;
  TestPanel panel(folder);
  HotkeyDialog dialog(panel, panel["按钮_音效1"]);
  ASSERT_TRUE(dialog.Create());
  HWND window = dialog.Handle();
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 301);
  EXPECT_EQ(rect.bottom - rect.top, 119);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 301) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 119) / 2);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_EQ(GetWindow(window, GW_OWNER), panel.MainWindow());

  // (id, class, text, left, top, width, height), in tab order
  struct Child {
    int id;
    const char* className;
    const char* text;
    RECT rect;
  };
  const Child children[] = {
      {HotkeyDialog::kLabelId, "Static", "设置快捷键:", {8, 16, 88, 38}},
      {HotkeyDialog::kEntryId, HOTKEY_CLASSA, "", {96, 16, 280, 38}},
      {IDOK, "Button", "确定", {24, 56, 112, 80}},
      {IDCANCEL, "Button", "取消", {176, 56, 264, 80}},
  };
  // The child chain runs in creation order, which the table lists as tab order.
  HWND child = GetWindow(window, GW_CHILD);
  for (const Child& expected : children) {
    ASSERT_NE(child, nullptr) << expected.text;
    EXPECT_EQ(GetDlgCtrlID(child), expected.id) << expected.text;
    EXPECT_EQ(lstrcmpiA(ClassOf(child).c_str(), expected.className), 0) << ClassOf(child);
    EXPECT_EQ(TextOf(child), expected.text);
    RECT placed{};
    GetWindowRect(child, &placed);
    // Turns the two screen corners into the dialog's client coordinates.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &expected.rect))
        << expected.text << ": " << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
    child = GetWindow(child, GW_HWNDNEXT);
  }
  const DWORD entryStyles = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_BORDER;
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(dialog.Entry(), GWL_STYLE)) & entryStyles, entryStyles);
  EXPECT_TRUE(GetWindowLongA(dialog.Entry(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // No rules: a key without modifiers stays as it is.
  SetEntry(dialog, 'Q', 0);
  EXPECT_EQ(EntryValue(dialog), MAKEWORD('Q', 0));
}

TEST(DialogOk, UnchangedPrefilledCombinationIsRefusedAndCancelKeepsIt) {
  Started started("btn44=65,3\r\n");
  TestPanel& panel = *started;
  const int oldId = hotkeys::HeldId(panel.Tag(panel["按钮_音效44"]));
  const Snapshot before = Take(started);
  // Taken before the click, so base + 1 proves that exactly one id was spent on the attempt.
  const int base = LastId();
  {
    HotkeyDialog dialog(panel, panel["按钮_音效44"]);
    ASSERT_TRUE(dialog.Create());
    // Prefilled from the held tag: 65,3 is Ctrl+Shift+A.
    ASSERT_EQ(EntryValue(dialog), MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    // This process already holds Ctrl+Shift+A under the old id, so registering it again fails.
    const MessageBoxSeen seen = ClickOkRefused(dialog);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "注册快捷键失败！");
    EXPECT_TRUE(seen.errorIcon);
    EXPECT_FALSE(seen.owned);
    EXPECT_TRUE(dialog.IsOpen()) << "a refused OK keeps the dialog open";
    EXPECT_EQ(LastId(), base + 1) << "the attempt used an id";
    EXPECT_TRUE(Take(started) == before);
    // Cancel closes the dialog without touching anything.
    SendMessageA(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.IsOpen());
  }
  EXPECT_TRUE(Take(started) == before);
  EXPECT_TRUE(CombinationTaken('A', 3));
  // The old id still plays its button; played collects the captions of the clips played.
  SendMessageA(panel.MainWindow(), WM_HOTKEY, oldId, 0);
  EXPECT_EQ(panel.played, std::vector<std::string>{"搞笑1"});
}

// Ctrl+Shift+A is held by 按钮_音效44, and 按钮_音效7's dialog asks for the same combination.
TEST(DialogOk, CombinationOfAnotherButtonIsRefusedAndNeitherChanges) {
  Started started("btn44=65,3\r\nbtn7=66,3\r\n");
  TestPanel& panel = *started;
  const Snapshot before = Take(started);
  HotkeyDialog dialog(panel, panel["按钮_音效7"]);
  ASSERT_TRUE(dialog.Create());
  SetEntry(dialog, 'A', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  const MessageBoxSeen seen = ClickOkRefused(dialog);
  EXPECT_EQ(seen.text, "注册快捷键失败！");
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_TRUE(Take(started) == before);
  // The entry stays as the user left it, for another try.
  EXPECT_EQ(EntryValue(dialog), MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
}

// On success the dialog closes, the old id is released, and the new id is stored in the tag, the
// file and the tooltip.
TEST(DialogOk, NewCombinationIsStoredHeldShownAndTheOldOneReleased) {
  Started started("btn44=65,3\r\n");
  TestPanel& panel = *started;
  HWND button = panel["按钮_音效44"];
  const int oldId = hotkeys::HeldId(panel.Tag(button));
  const int base = LastId();
  {
    HotkeyDialog dialog(panel, button);
    ASSERT_TRUE(dialog.Create());
    SetEntry(dialog, '1', HOTKEYF_ALT);
    ClickOk(dialog);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.Captured().virtualKey, static_cast<UINT>('1'));
    EXPECT_EQ(dialog.Captured().modifiers, static_cast<UINT>(HOTKEYF_ALT));
  }
  // One registration happened during OK, so the new id is base + 1.
  const int newId = base + 1;
  // The tag keeps the fields as stored text: '1' is 49 and Alt is 4.
  EXPECT_EQ(panel.Tag(button), hotkeys::HeldText(newId, "49", "4"));
  EXPECT_EQ(panel.Tooltip(button), std::optional<std::string>("快捷键:Alt + 1"));
  // The existing btn44 line is replaced in the settings file.
  EXPECT_NE(started.folder.Read().find("btn44=49,4"), std::string::npos) << started.folder.Read();
  EXPECT_TRUE(CombinationTaken('1', 4));
  EXPECT_FALSE(CombinationTaken('A', 3));
  // The old id belongs to nobody now; the new one plays.
  SendMessageA(panel.MainWindow(), WM_HOTKEY, oldId, 0);
  EXPECT_TRUE(panel.played.empty());
  SendMessageA(panel.MainWindow(), WM_HOTKEY, newId, 0);
  EXPECT_EQ(panel.played, std::vector<std::string>{"搞笑1"});
  // Opened again, it shows the new combination.
  HotkeyDialog again(panel, button);
  ASSERT_TRUE(again.Create());
  EXPECT_EQ(EntryValue(again), MAKEWORD('1', HOTKEYF_ALT));
}

// 'Z' is 90, stored with modifier 0.
TEST(DialogOk, PlainKeyWithoutModifiersIsAccepted) {
  Started started("");
  TestPanel& panel = *started;
  HWND stop = panel["按钮_停止播放"];
  HotkeyDialog dialog(panel, stop);
  ASSERT_TRUE(dialog.Create());
  SetEntry(dialog, 'Z', 0);
  ClickOk(dialog);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_NE(started.folder.Read().find("btn_stop=90,0"), std::string::npos) << started.folder.Read();
  EXPECT_EQ(panel.Tooltip(stop), std::optional<std::string>("快捷键:Z"));
  EXPECT_TRUE(CombinationTaken('Z', 0));
  // The stop button's id leads to StopClip, which the panel counts in stops.
  SendMessageA(panel.MainWindow(), WM_HOTKEY, hotkeys::HeldId(panel.Tag(stop)), 0);
  EXPECT_EQ(panel.stops, 1);
}

// An empty entry, or modifiers without a key, clears the binding: the key goes from the file
// (btn12 stays beside btn123), the hotkey is released, and a restart finds nothing.
TEST(DialogOk, ClearingRemovesTheBindingForGood) {
  // The two values that clear: an empty entry, and Ctrl+Alt with no key.
  const WORD cleared[] = {0, MAKEWORD(0, HOTKEYF_CONTROL | HOTKEYF_ALT)};
  for (WORD value : cleared) {
    // Each value gets a fresh folder and panel, so the second run never sees what the first one
    // did.
    Started started("btn123=67,1\r\nbtn12=68,1\r\n");
    TestPanel& panel = *started;
    HWND button = panel["按钮_音效123"];
    const int base = LastId();
    {
      HotkeyDialog dialog(panel, button);
      ASSERT_TRUE(dialog.Create());
      SetEntry(dialog, LOBYTE(value), HIBYTE(value));
      ClickOk(dialog);
      EXPECT_FALSE(dialog.IsOpen()) << value;
    }
    // Clearing registers nothing, so no id is used.
    EXPECT_EQ(LastId(), base) << value << ": nothing registered";
    EXPECT_EQ(panel.Tag(button), "") << value;
    EXPECT_EQ(panel.Tooltip(button), std::optional<std::string>(kNoHotkey)) << value;
    EXPECT_FALSE(CombinationTaken('C', 1)) << value;
    EXPECT_EQ(started.folder.Read(), "[hotkey]\r\nbtn12=68,1\r\n") << value;

    started.panel.reset();  // the program ends
    // The restarted panel reads the same folder, as the next run of the program would.
    TestPanel restarted(started.folder);
    hotkeys::RegisterStoredHotkeys(restarted);
    EXPECT_EQ(restarted.Tag(restarted["按钮_音效123"]), "") << value;
    EXPECT_EQ(restarted.Tooltip(restarted["按钮_音效123"]), std::optional<std::string>(kNoHotkey)) << value;
    EXPECT_NE(restarted.Tag(restarted["按钮_音效12"]), "") << value;
  }
}

// A button without a binding, and OK on its empty entry.
TEST(DialogOk, ClearingAButtonWithoutBindingChangesNothing) {
  Started started("btn12=68,1\r\n");
  TestPanel& panel = *started;
  const Snapshot before = Take(started);
  const int base = LastId();
  HotkeyDialog dialog(panel, panel["按钮_音效123"]);
  ASSERT_TRUE(dialog.Create());
  ASSERT_EQ(EntryValue(dialog), 0);
  ClickOk(dialog);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_TRUE(Take(started) == before);
  EXPECT_EQ(LastId(), base);
}

// Counts the capture dialogs made on this thread and closes each at once.
struct DialogCounter {
  // Static because the hook procedure is static and has no object to work with.
  static int made;
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_CREATEWND comes before the window exists, so WM_CLOSE is posted and is handled once the
    // dialog's loop runs.
    if (code == HCBT_CREATEWND) {
      const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
      // The class can be given as an atom, which must not be compared as a string.
      if (!IS_INTRESOURCE(create->lpszClass) && lstrcmpA(create->lpszClass, HotkeyDialog::kClassName) == 0) {
        ++made;
        PostMessageA(reinterpret_cast<HWND>(wParam), WM_CLOSE, 0, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};
int DialogCounter::made = 0;

TEST(DialogModal, OpensOnlyForEffectButtonsAndTheStopButton) {
  TestFolder folder;
  TestPanel panel(folder);
  // Hooks only this thread, so only windows created by this test are counted.
  HHOOK hook = SetWindowsHookExA(WH_CBT, DialogCounter::Hook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // (control, opens)
  const std::pair<const char*, bool> cases[] = {
      {"按钮_音效44", true}, {"按钮_停止播放", true}, {"按钮_自定义音效_1", false}, {"none", false}};
  for (const auto& [name, opens] : cases) {
    DialogCounter::made = 0;
    hotkeys::OpenHotkeyDialog(panel, panel[name]);
    EXPECT_EQ(DialogCounter::made, opens ? 1 : 0) << name;
  }
  UnhookWindowsHookEx(hook);
  // The main window must be enabled again once each dialog has closed.
  EXPECT_TRUE(IsWindowEnabled(panel.MainWindow()));
}

// The ways out of the open dialog, pressed from another thread while OpenHotkeyDialog runs its
// loop: only OK and Enter change the binding.
TEST(DialogModal, CancelEscAndTheCloseBoxChangeNothing) {
  // The enumerators' order gives the row number used in failure messages.
  enum class Way { CancelButton, EscInEntry, EscOnDialog, CloseBox, EnterInEntry };
  // (way, changes)
  const std::pair<Way, bool> cases[] = {{Way::CancelButton, false},
                                        {Way::EscInEntry, false},
                                        {Way::EscOnDialog, false},
                                        {Way::CloseBox, false},
                                        {Way::EnterInEntry, true}};
  for (const auto& [way, changes] : cases) {
    const int row = static_cast<int>(way);
    // Each way gets a fresh folder and panel, so the Enter case's change cannot leak into the
    // others.
    Started started("btn44=65,3\r\n");
    TestPanel& panel = *started;
    panel.hotkeyMessages = 0;
    const Snapshot before = Take(started);
    std::atomic<bool> ownerDisabled{false};
    std::atomic<bool> found{false};
    // way is copied into the lambda by name, because a structured binding cannot be captured
    // before C++20.
    std::thread driver([&, way = way] {
      HWND dialog = WaitForWindow([] {
        HWND window = FindWindowA(HotkeyDialog::kClassName, nullptr);
        return OursAndVisible(window) ? window : nullptr;
      });
      if (!dialog) return;
      found = true;
      // Checked while OpenHotkeyDialog's modal loop runs on the test thread.
      ownerDisabled = !IsWindowEnabled(panel.MainWindow());
      HWND entry = GetDlgItem(dialog, HotkeyDialog::kEntryId);
      // Alt+2 is set first, so every way out has a change it could save.
      SendMessageA(entry, HKM_SETHOTKEY, MAKEWORD('2', HOTKEYF_ALT), 0);
      switch (way) {
        case Way::CancelButton: PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); break;
        case Way::EscInEntry:
        case Way::EscOnDialog:
          // The lParam holds a repeat count of 1 and the key's scan code in bits 16 to 23, which
          // is 0x01 for Esc and 0x1C for Enter.
          PostMessageA(way == Way::EscInEntry ? entry : dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
          break;
        case Way::CloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Way::EnterInEntry: PostMessageA(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001); break;
      }
    });
    // Returns only after the driver's action has closed the dialog.
    hotkeys::OpenHotkeyDialog(panel, panel["按钮_音效44"]);
    driver.join();
    EXPECT_TRUE(found) << row;
    EXPECT_TRUE(ownerDisabled) << row << ": the main window is disabled while the dialog is open";
    EXPECT_TRUE(IsWindowEnabled(panel.MainWindow())) << row;
    EXPECT_EQ(FindWindowA(HotkeyDialog::kClassName, nullptr), nullptr) << row;
    // Only Enter saves a change, and only then is Alt+2 (key '2', modifier 4) registered.
    EXPECT_EQ(!(Take(started) == before), changes) << row;
    EXPECT_EQ(CombinationTaken('2', 4), changes) << row;
  }
}

}  // namespace
