// The two modal dialogs of a slot assignment: the open-file dialog that chooses the clip and the
// input box that asks for the slot's name. Behind a small interface, so the assignment can be
// driven with scripted answers as well as with the real dialogs.
#pragma once
#include <windows.h>

#include <string>

namespace custom {

class SlotDialogs {
 public:
  virtual ~SlotDialogs() = default;
  // The open-file dialog; false when cancelled, else *path is the chosen full path.
  virtual bool ChooseClipFile(HWND owner, std::string* path) = 0;
  // The input box with the proposed name as its initial text; false when cancelled.
  virtual bool AskSlotName(HWND owner, const std::string& proposed, std::string* name) = 0;
};

// The open-file dialog of the custom slots: one object for the whole run, which remembers the
// path chosen last and offers it in the file name field the next time.
class ClipFileDialog {
 public:
  static constexpr const char* kTitle = "选择自定义音效";
  // Pairs of display text and patterns, each ended by "\0", the list by a second "\0".
  static constexpr const char kFilter[] = "支持的音效文件(*.mp3;*.wav;*.mid)\0*.mp3;*.wav;*.mid\0所有文件(*.*)\0*.*\0";
  // Relative on purpose: it resolves against the current folder, the program folder at start.
  static constexpr const char* kInitialFolder = "data/music";

  // Modal; the dialog may change the process's current folder.
  bool Show(HWND owner, std::string* path);
  const std::string& LastPath() const { return lastPath_; }

 private:
  std::string lastPath_;
};

// A modal box with a title, a prompt, a one-line text field holding initial, OK and Cancel.
// Returns false when cancelled (Cancel, Esc or the close box); else *entered is the field's text.
bool ShowInputBox(HWND owner, const std::string& title, const std::string& prompt, const std::string& initial,
                  std::string* entered);

// The dialogs the slots use: the run's one open-file dialog and the input box "输入".
class SystemSlotDialogs : public SlotDialogs {
 public:
  static constexpr const char* kInputTitle = "输入";
  static constexpr const char* kInputPrompt = "请输入自定义音效名称";

  bool ChooseClipFile(HWND owner, std::string* path) override;
  bool AskSlotName(HWND owner, const std::string& proposed, std::string* name) override;
  const ClipFileDialog& FileDialog() const { return fileDialog_; }

 private:
  ClipFileDialog fileDialog_;
};

// The program's one set of slot dialogs.
SystemSlotDialogs& TheSlotDialogs();

}  // namespace custom
