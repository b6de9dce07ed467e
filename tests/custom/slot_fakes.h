// The slots' test stand-ins: a hidden window with real push buttons behind a recording host, and
// dialogs answered from a script.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "custom_slots.h"
#include "slot_text.h"

namespace customtest {

inline std::string CaptionOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], length + 1)));
  return text;
}

// Every test button starts with this caption, so a caption that loading sets can be told apart.
constexpr const char* kDesignCaption = "design";

inline std::string SlotName(int slot) { return std::string(custom::kSlotPrefix) + std::to_string(slot); }

// The slots in control-table order (30 down to 14, 9 down to 2, 13 down to 10, then 1), with
// two buttons that are not slots among them.
inline std::vector<std::string> ControlTableNames() {
  std::vector<std::string> names = {"按钮4", "按钮3", "按钮1"};
  for (int slot = 30; slot >= 14; --slot) names.push_back(SlotName(slot));
  for (int slot = 9; slot >= 2; --slot) names.push_back(SlotName(slot));
  for (int slot = 13; slot >= 10; --slot) names.push_back(SlotName(slot));
  names.push_back(SlotName(1));
  names.push_back("按钮_音效1");
  return names;
}

// A hidden window with real push buttons, and a record of what the slots asked of their host.
class RecordingHost : public custom::SlotHost {
 public:
  RecordingHost(const std::string& programFolder, const std::vector<std::string>& names) : folder_(programFolder) {
    main_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 472, 610, nullptr, nullptr, nullptr, nullptr);
    for (const std::string& name : names) {
      HWND button = CreateWindowExA(0, "Button", kDesignCaption, WS_CHILD | BS_PUSHBUTTON, 0, 0, 77, 40, main_, nullptr,
                                    nullptr, nullptr);
      buttons_.emplace_back(name, button);
    }
  }
  ~RecordingHost() override { DestroyWindow(main_); }
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  HWND MainWindow() const override { return main_; }
  std::string ProgramFolder() const override { return folder_ + "\\"; }
  std::vector<HWND> ButtonsNamed(const std::string& prefix) const override {
    std::vector<HWND> found;
    for (const auto& [name, button] : buttons_)
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(button);
    return found;
  }
  std::string NameOf(HWND control) const override {
    for (const auto& [name, button] : buttons_)
      if (button == control) return name;
    return "";
  }
  std::string Tag(HWND control) const override {
    const auto found = tags_.find(control);
    return found == tags_.end() ? "" : found->second;
  }
  void SetTag(HWND control, const std::string& tag) override { tags_[control] = tag; }
  void RouteEvents(HWND from, HWND to) override { routes.emplace_back(from, to); }
  void PlayClip(const std::string& path) override { played.push_back(path); }

  HWND Button(const std::string& name) const {
    for (const auto& [buttonName, button] : buttons_)
      if (buttonName == name) return button;
    return nullptr;
  }
  HWND Slot(int number) const { return Button(SlotName(number)); }

  std::vector<std::pair<HWND, HWND>> routes;
  std::vector<std::string> played;

 private:
  std::string folder_;
  HWND main_ = nullptr;
  std::vector<std::pair<std::string, HWND>> buttons_;
  std::map<HWND, std::string> tags_;
};

// Answers the two dialogs from a script and records how they were asked.
class ScriptedDialogs : public custom::SlotDialogs {
 public:
  bool chooses = true;
  std::string chosenPath;
  bool confirms = true;
  std::string enteredName;

  int fileDialogsShown = 0;
  int inputBoxesShown = 0;
  std::vector<HWND> owners;
  std::string proposedName;

  bool ChooseClipFile(HWND owner, std::string* path) override {
    ++fileDialogsShown;
    owners.push_back(owner);
    if (chooses) *path = chosenPath;
    return chooses;
  }
  bool AskSlotName(HWND owner, const std::string& proposed, std::string* name) override {
    ++inputBoxesShown;
    owners.push_back(owner);
    proposedName = proposed;
    if (confirms) *name = enteredName;
    return confirms;
  }
};

}  // namespace customtest
