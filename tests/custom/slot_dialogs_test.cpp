// The real dialogs of a slot assignment, shown and answered: the input box "输入" and the run's one
// open-file dialog, then an assignment through both.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "button_face.h"
#include "custom_slots.h"
#include "dialog_driver.h"
#include "settings.h"
#include "slot_dialogs.h"
#include "test_folder.h"

namespace {

using customtest::ClassOf;
using customtest::DescendantOf;
using customtest::Descendants;
using customtest::DialogDriver;
using customtest::PressButton;
using customtest::PressKey;
using customtest::TestFolder;
using customtest::TextOf;

// Puts one problem on each line for a failure message; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

// Steps run on the driver's helper thread, so a failed check is stored in the list that Finish
// hands back, and the test thread reports it.
void Expect(bool condition, const std::string& what, std::vector<std::string>* problems) {
  if (!condition) problems->push_back(what);
}

// Gives an empty face when WM_GETFONT returns no font handle or GetObjectA fails, so the face
// check then fails.
std::string FaceOf(HWND control) {
  LOGFONTA font{};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  if (!handle || !GetObjectA(handle, sizeof font, &font)) return "";
  return font.lfFaceName;
}

// A visible top-level window to own the dialogs, as the main window does.
class Owner {
 public:
  // A visible popup at 100,100 of 472 by 610. Modal dialogs are expected to disable it while they
  // show and enable it again when they close.
  Owner() {
    window_ = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 472, 610, nullptr, nullptr,
                              nullptr, nullptr);
  }
  ~Owner() { DestroyWindow(window_); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

// How the test answers the input box.
enum class Answer { OkButton, EnterKey, CancelButton, EscKey, CloseBox };

// With replaceText false the field is left as the box showed it. expectedText is checked only when
// expectedResult is true; otherwise the output must stay "untouched".
struct InputCase {
  const char* what;
  std::string initial;
  bool replaceText;
  std::string typed;
  Answer answer;
  bool expectedResult;
  std::string expectedText;
};

TEST(InputBox, ShowsTitlePromptAndInitialTextAndAnswersOkOrCancel) {
  const InputCase cases[] = {
      {"new name, OK", "掌声.mp3", true, "掌声", Answer::OkButton, true, "掌声"},
      {"proposed name kept, Enter", "掌声.mp3", false, "", Answer::EnterKey, true, "掌声.mp3"},
      {"emptied, OK", "掌声.mp3", true, "", Answer::OkButton, true, ""},
      {"quotes kept as typed", "a", true, "\"掌声\"", Answer::OkButton, true, "\"掌声\""},
      {"Cancel", "掌声.mp3", true, "掌声", Answer::CancelButton, false, ""},
      {"Esc", "掌声.mp3", true, "掌声", Answer::EscKey, false, ""},
      {"close box", "掌声.mp3", false, "", Answer::CloseBox, false, ""},
  };
  // One owner serves all cases, so the enabled check at the end of each case also lets the next
  // case's modality check start from an enabled owner.
  Owner owner;
  const std::string skinFace = skin::CaptionFonts::FaceName();
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver must exist before ShowInputBox, because that call blocks this thread until the
    // box closes. The driver looks for the box among this thread's windows.
    DialogDriver driver("输入", [&](HWND box, std::vector<std::string>* problems) {
      Expect(GetWindow(box, GW_OWNER) == owner.Get(), "owned by the main window", problems);
      Expect(!IsWindowEnabled(owner.Get()), "modal: the owner is disabled", problems);
      HWND prompt = DescendantOf(box, "Static", "请输入自定义音效名称");
      HWND ok = DescendantOf(box, "Button", "确定");
      HWND cancel = DescendantOf(box, "Button", "取消");
      HWND field = nullptr;
      // The last Edit descendant found is taken as the text field.
      for (HWND child : Descendants(box))
        if (ClassOf(child) == "Edit") field = child;
      Expect(prompt && ok && cancel && field, "prompt, text field, OK and Cancel", problems);
      // A missing prompt is only recorded; the answer still needs the field and both buttons.
      if (!field || !ok || !cancel) return;
      Expect(TextOf(field) == c.initial, "initial text \"" + TextOf(field) + "\"", problems);
      // Focus is read from the box's own thread, since the helper thread has no focus of its own
      // to ask about.
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
      Expect(gui.hwndFocus == field, "the text field has the focus", problems);
      Expect(FaceOf(field) == skinFace, "the skin's font, got \"" + FaceOf(field) + "\"", problems);
      // The send is answered because the test thread is pumping the box's modal loop meanwhile.
      if (c.replaceText) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed.c_str()));
      switch (c.answer) {
        case Answer::OkButton: PressButton(box, ok); break;
        case Answer::CancelButton: PressButton(box, cancel); break;
        // Enter and Esc reach the field as posted key messages, so the box's own keyboard handling
        // has to turn them into an answer.
        case Answer::EnterKey: PressKey(field, VK_RETURN); break;
        case Answer::EscKey: PressKey(field, VK_ESCAPE); break;
        // WM_CLOSE on a dialog is handled like Cancel, so this case expects false.
        case Answer::CloseBox: PostMessageA(box, WM_CLOSE, 0, 0); break;
      }
    });
    // The sentinel shows whether a cancelled box leaves the output alone.
    std::string entered = "untouched";
    const bool result = custom::ShowInputBox(owner.Get(), "输入", "请输入自定义音效名称", c.initial, &entered);
    // If the steps never answered the box, the driver closed it after its deadline and this list
    // names the problem.
    const auto& problems = driver.Finish();
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(entered, c.expectedResult ? c.expectedText : "untouched");
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
  }
}

// The open-file dialog's file name field: the edit inside combo box cmb13, or edit edt1.
HWND FileNameField(HWND dialog) {
  // The file name edit is inside combo box cmb13 when that combo exists; otherwise edt1 is used.
  if (HWND combo = GetDlgItem(dialog, cmb13))
    for (HWND child : Descendants(combo))
      if (ClassOf(child) == "Edit") return child;
  return GetDlgItem(dialog, edt1);
}

// Reads the entries in index order, so the comparison below also checks their order.
std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// Each test runs in a program folder of its own, as the current folder, with data\music in it.
class RealDialogs : public ::testing::Test {
 protected:
  // The folder is named after the current test. The old current folder is saved before switching
  // so the destructor can go back to it.
  RealDialogs() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    previousFolder_ = current;
    folder_.MakeFolder("data");
    music_ = folder_.MakeFolder("data\\music");
    SetCurrentDirectoryA(folder_.Path().c_str());
  }
  ~RealDialogs() override { SetCurrentDirectoryA(previousFolder_.c_str()); }

  TestFolder folder_;
  std::string music_;
  std::string previousFolder_;
  Owner owner_;
};

TEST_F(RealDialogs, TheFileDialogOpensInDataMusicAndRemembersTheLastChoice) {
  const std::string clip = folder_.Write("data\\music\\掌声.mp3", "clip");
  const std::string other = folder_.Write("other.wav", "clip");
  custom::ClipFileDialog dialog;

  // First use: empty name field, the title, both filter entries with the first chosen, the
  // read-only box hidden; a bare name resolves in data\music.
  DialogDriver first(custom::ClipFileDialog::kTitle, [&](HWND box, std::vector<std::string>* problems) {
    Expect(GetWindow(box, GW_OWNER) == owner_.Get(), "owned by the main window", problems);
    HWND field = FileNameField(box);
    HWND types = GetDlgItem(box, cmb1);
    HWND lookIn = GetDlgItem(box, cmb2);
    HWND readOnly = GetDlgItem(box, chx1);
    Expect(field && types, "file name field and file types", problems);
    if (!field || !types) return;
    Expect(TextOf(field).empty(), "empty name field at first, got \"" + TextOf(field) + "\"", problems);
    const std::vector<std::string> expectedTypes = {"支持的音效文件(*.mp3;*.wav;*.mid)", "所有文件(*.*)"};
    Expect(ComboItems(types) == expectedTypes, "two filter entries", problems);
    Expect(SendMessageA(types, CB_GETCURSEL, 0, 0) == 0, "the first filter entry chosen", problems);
    Expect(!readOnly || !IsWindowVisible(readOnly), "read-only box hidden", problems);
    if (lookIn) Expect(TextOf(lookIn) == "music", "opens in music, shows \"" + TextOf(lookIn) + "\"", problems);
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("掌声.mp3"));
    PressButton(box, GetDlgItem(box, IDOK));
  });
  std::string path;
  // Finish in the message also waits for the helper. Calling it again is harmless: the event stays
  // set and the thread is already joined.
  ASSERT_TRUE(dialog.Show(owner_.Get(), &path)) << Joined(first.Finish());
  EXPECT_TRUE(first.Finish().empty()) << Joined(first.Finish());
  EXPECT_EQ(path, clip);
  EXPECT_EQ(dialog.LastPath(), clip);

  // Second use: the name field starts with the path chosen last (the system may show its folder
  // as the current one and only the name in the field), so OK alone chooses it again.
  DialogDriver second(custom::ClipFileDialog::kTitle, [&](HWND box, std::vector<std::string>* problems) {
    HWND field = FileNameField(box);
    // push_back returns void, so this records the problem and ends the steps.
    if (!field) return problems->push_back("no file name field");
    // Accepts the full path or the bare name, since the system may show only the name with its
    // folder as the current one.
    Expect(TextOf(field) == clip || TextOf(field) == "掌声.mp3",
           "name field holds the last choice, got \"" + TextOf(field) + "\"", problems);
    PressButton(box, GetDlgItem(box, IDOK));
  });
  // Cleared so the check below shows that this Show wrote the path.
  path.clear();
  ASSERT_TRUE(dialog.Show(owner_.Get(), &path)) << Joined(second.Finish());
  EXPECT_TRUE(second.Finish().empty()) << Joined(second.Finish());
  EXPECT_EQ(path, clip);

  // A full path typed in is taken as it is, wherever it lies.
  DialogDriver third(custom::ClipFileDialog::kTitle, [&](HWND box, std::vector<std::string>* problems) {
    HWND field = FileNameField(box);
    if (!field) return problems->push_back("no file name field");
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(other.c_str()));
    PressButton(box, GetDlgItem(box, IDOK));
  });
  // The path is not cleared here; other differs from clip, so the check still proves that Show
  // wrote it.
  ASSERT_TRUE(dialog.Show(owner_.Get(), &path)) << Joined(third.Finish());
  EXPECT_TRUE(third.Finish().empty()) << Joined(third.Finish());
  EXPECT_EQ(path, other);

  // Cancelled: false, the path and the remembered choice unchanged.
  DialogDriver fourth(custom::ClipFileDialog::kTitle,
                      [&](HWND box, std::vector<std::string>*) { PressButton(box, GetDlgItem(box, IDCANCEL)); });
  std::string untouched = "untouched";
  EXPECT_FALSE(dialog.Show(owner_.Get(), &untouched));
  EXPECT_TRUE(fourth.Finish().empty()) << Joined(fourth.Finish());
  EXPECT_EQ(untouched, "untouched");
  // The remembered choice is still the third run's file.
  EXPECT_EQ(dialog.LastPath(), other);
}

// A minimal host for an assignment through the real dialogs: one slot button.
class OneSlotHost : public custom::SlotHost {
 public:
  // The slot is a child button of the owner at 8,40, 77 by 40.
  OneSlotHost(HWND main, std::string folder) : main_(main), folder_(std::move(folder)) {
    slot_ =
        CreateWindowExA(0, "Button", "自定义", WS_CHILD | WS_VISIBLE, 8, 40, 77, 40, main, nullptr, nullptr, nullptr);
  }
  HWND MainWindow() const override { return main_; }
  // Given with a trailing backslash; settings::MusicPath is handed this form at the end of the
  // test.
  std::string ProgramFolder() const override { return folder_ + "\\"; }
  // Any name gives the one slot. Its NameOf ends in _7, which is why the settings keys checked
  // later are name7 and file7.
  std::vector<HWND> ButtonsNamed(const std::string&) const override { return {slot_}; }
  std::string NameOf(HWND) const override { return "按钮_自定义音效_7"; }
  std::string Tag(HWND) const override { return tag_; }
  void SetTag(HWND, const std::string& tag) override { tag_ = tag; }
  // Routing and playback do nothing, since only the dialogs and what they leave behind are tested.
  void RouteEvents(HWND, HWND) override {}
  void PlayClip(const std::string&) override {}
  HWND Slot() const { return slot_; }

 private:
  HWND main_;
  std::string folder_;
  HWND slot_;
  std::string tag_;
};

TEST_F(RealDialogs, AnAssignmentThroughBothDialogsProposesTheFileName) {
  // The expected proposal at the end is just the 29 'a's.
  const std::string longName = std::string(29, 'a') + "掌声.mp3";  // bytes 30 and 31 are 掌
  const std::string clip = folder_.Write("data\\music\\" + longName, "clip");
  OneSlotHost host(owner_.Get(), folder_.Path());
  custom::SystemSlotDialogs dialogs;
  std::string proposed;
  // Both drivers start before AssignCustomSlot, which blocks this thread through both dialogs.
  // namer's 15-second deadline also covers the time the file dialog is open.
  DialogDriver chooser(custom::ClipFileDialog::kTitle, [&](HWND box, std::vector<std::string>*) {
    SendMessageA(FileNameField(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(clip.c_str()));
    PressButton(box, GetDlgItem(box, IDOK));
  });
  // The input box opens once the file dialog has closed; its driver starts waiting now.
  DialogDriver namer("输入", [&](HWND box, std::vector<std::string>*) {
    HWND field = nullptr;
    for (HWND child : Descendants(box))
      if (ClassOf(child) == "Edit") field = child;
    // Written on the helper thread; it is read only after namer.Finish has joined that thread.
    proposed = TextOf(field);
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("掌声"));
    PressButton(box, DescendantOf(box, "Button", "确定"));
  });
  custom::AssignCustomSlot(host, host.Slot(), dialogs);
  EXPECT_TRUE(chooser.Finish().empty()) << Joined(chooser.Finish());
  EXPECT_TRUE(namer.Finish().empty()) << Joined(namer.Finish());
  EXPECT_EQ(proposed, std::string(29, 'a'));
  EXPECT_EQ(TextOf(host.Slot()), "掌声");
  EXPECT_EQ(host.Tag(host.Slot()), clip);
  // Settings are read from the same program folder the host reports, trailing backslash included.
  const std::string settingsPath = settings::MusicPath(host.ProgramFolder());
  EXPECT_EQ(settings::ReadSetting(settingsPath, "music", "name7"), "掌声");
  EXPECT_EQ(settings::ReadSetting(settingsPath, "music", "file7"), clip);
  // The dialogs object keeps the file dialog, so its remembered path records the assignment's
  // choice.
  EXPECT_EQ(dialogs.FileDialog().LastPath(), clip);
}

}  // namespace
