// The probe of the custom-slot and support-link end-to-end tests: besides the common verbs,
// presses slots, drops files on the panel as the Explorer does, answers the panel's open-file
// dialog and input box (printing what they show first), and stands in as the shell's handler of
// link schemes, writing down what it was started with (the one use with command-line words).
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "probe_core.h"
#include "win_handles.h"

namespace {

using probe::Args;
using probe::ClassOf;
using probe::Descendants;
using probe::Number;
using probe::Reply;
using probe::SetText;
using probe::TextOf;

constexpr char kMainClass[] = "SfxPanelMainWindow";
constexpr int kSlotIdBase = 3000;

HWND MainWindow(Reply& reply) {
  HWND main = FindWindowA(kMainClass, nullptr);
  if (!main) reply.Complain("no panel window\n");
  return main;
}

// Waits (polling, up to timeoutMs) for the panel's dialog with this title.
HWND WaitForDialog(HWND main, const std::string& title, DWORD timeoutMs) {
  for (DWORD start = GetTickCount();; Sleep(20)) {
    for (HWND window : probe::OtherWindowsOf(main))
      if (ClassOf(window) == "#32770" && TextOf(window) == title) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
  }
}

void PressButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PressKey(HWND control, WPARAM key) {
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

HWND FileNameField(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, cmb13))
    for (HWND child : Descendants(combo))
      if (ClassOf(child) == "Edit") return child;
  return GetDlgItem(dialog, edt1);
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t wide[512] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 512)
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
    items.push_back(probe::Narrow(wide));
  }
  return items;
}

HWND Slot(HWND main, const std::string& number) { return GetDlgItem(main, kSlotIdBase + int(Number(number))); }

// click-slot <slot>: a click on a slot; answers once the panel has handled it.
int ClickSlot(const Args& args, Reply& reply) {
  HWND main = MainWindow(reply);
  HWND slot = main ? Slot(main, args[0]) : nullptr;
  if (!slot) return 1;
  return probe::ReportOutcome(probe::SendAndWait(slot, BM_CLICK, 0, 0), reply);
}

// right-press <slot>: a right-button press and release over the middle of the slot, as the mouse
// posts them, through the panel's message loop.
int RightPress(const Args& args, Reply& reply) {
  HWND main = MainWindow(reply);
  HWND slot = main ? Slot(main, args[0]) : nullptr;
  if (!slot) return 1;
  const LPARAM middle = MAKELPARAM(38, 20);
  PostMessageA(slot, WM_RBUTTONDOWN, MK_RBUTTON, middle);
  PostMessageA(slot, WM_RBUTTONUP, 0, middle);
  return 0;
}

// file-dialog <timeout ms> ok [path] | cancel: prints what the open-file dialog shows, then answers it.
int AnswerFileDialog(const Args& args, Reply& reply) {
  HWND main = MainWindow(reply);
  HWND dialog = main ? WaitForDialog(main, "选择自定义音效", Number(args[0])) : nullptr;
  if (!dialog) {
    reply.Complain("no open-file dialog\n");
    return 1;
  }
  HWND field = FileNameField(dialog);
  HWND types = GetDlgItem(dialog, cmb1);
  HWND lookIn = GetDlgItem(dialog, cmb2);
  HWND readOnly = GetDlgItem(dialog, chx1);
  reply.Print("owner-is-main=%d\n", GetWindow(dialog, GW_OWNER) == main ? 1 : 0);
  reply.Print("main-enabled=%d\n", IsWindowEnabled(main) ? 1 : 0);
  reply.Print("field=%s\n", field ? TextOf(field).c_str() : "<none>");
  reply.Print("look-in=%s\n", lookIn ? TextOf(lookIn).c_str() : "<none>");
  std::string joined;
  for (const std::string& item : types ? ComboItems(types) : std::vector<std::string>{})
    joined += (joined.empty() ? "" : "|") + item;
  reply.Print("types=%s\n", joined.c_str());
  reply.Print("type-selected=%ld\n", types ? static_cast<long>(SendMessageW(types, CB_GETCURSEL, 0, 0)) : -1L);
  reply.Print("read-only-shown=%d\n", readOnly && IsWindowVisible(readOnly) ? 1 : 0);
  if (args[1] == "ok") {
    if (args.size() > 2 && field) SetText(field, args[2]);
    PressButton(dialog, IDOK);
  } else {
    PressButton(dialog, IDCANCEL);
  }
  return 0;
}

// input <timeout ms> ok [text] | ok-empty | enter | cancel | esc: prints what the input box shows, then answers it.
int AnswerInputBox(const Args& args, Reply& reply) {
  HWND main = MainWindow(reply);
  HWND box = main ? WaitForDialog(main, "输入", Number(args[0])) : nullptr;
  if (!box) {
    reply.Complain("no input box\n");
    return 1;
  }
  HWND field = nullptr;
  std::string statics;
  std::string buttons;
  for (HWND child : Descendants(box)) {
    const std::string kind = ClassOf(child);
    if (kind == "Edit") field = child;
    if (kind == "Static") statics += (statics.empty() ? "" : "|") + TextOf(child);
    if (kind == "Button") buttons += (buttons.empty() ? "" : "|") + TextOf(child);
  }
  reply.Print("owner-is-main=%d\n", GetWindow(box, GW_OWNER) == main ? 1 : 0);
  reply.Print("main-enabled=%d\n", IsWindowEnabled(main) ? 1 : 0);
  reply.Print("prompt=%s\n", statics.c_str());
  reply.Print("field=%s\n", field ? TextOf(field).c_str() : "<none>");
  reply.Print("buttons=%s\n", buttons.c_str());
  if (!field) return 1;
  const std::string& action = args[1];
  if (action == "ok") {
    if (args.size() > 2) SetText(field, args[2]);
    PressButton(box, IDOK);
  } else if (action == "ok-empty") {
    SetText(field, "");
    PressButton(box, IDOK);
  } else if (action == "enter") {
    PressKey(field, VK_RETURN);
  } else if (action == "esc") {
    PressKey(field, VK_ESCAPE);
  } else {
    PressButton(box, IDCANCEL);
  }
  return 0;
}

// Files let go over the main window at a point of its client area, in the block the Explorer
// hands over with WM_DROPFILES: DROPFILES, then the UTF-16 paths, each ended by a zero, and a
// closing zero. Answers once the panel has handled the drop, or shows the box it opened.
int DropFiles(HWND main, POINT point, Args::const_iterator first, Args::const_iterator last, Reply& reply) {
  std::wstring paths;
  for (auto file = first; file != last; ++file) paths += probe::Widen(*file) + L'\0';
  paths += L'\0';
  std::vector<char> block(sizeof(DROPFILES) + paths.size() * sizeof(wchar_t));
  auto* header = reinterpret_cast<DROPFILES*>(block.data());
  header->pFiles = sizeof(DROPFILES);
  header->pt = point;
  header->fNC = FALSE;
  header->fWide = TRUE;
  std::memcpy(block.data() + sizeof(DROPFILES), paths.data(), paths.size() * sizeof(wchar_t));
  // Wine (8.0) carries no memory along with a WM_DROPFILES handed to another process, so the block
  // is copied into the panel's process and its address handed over: the panel's GlobalLock takes a
  // plain address as the block itself, and its DragFinish cannot free the copy, which is a page
  // left behind per drop in a process that the test ends.
  DWORD panel = 0;
  GetWindowThreadProcessId(main, &panel);
  win::Handle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, panel));
  void* copy = process ? VirtualAllocEx(process.Get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                       : nullptr;
  if (!copy || !WriteProcessMemory(process.Get(), copy, block.data(), block.size(), nullptr)) {
    reply.Complain("cannot put the drop block into the panel's process\n");
    return 1;
  }
  reply.Print("point=%ld,%ld\n", point.x, point.y);
  return probe::ReportOutcome(probe::SendAndWait(main, WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0), reply);
}

// drop <x> <y> <file>...: files let go at a point of the main window's client area.
int Drop(const Args& args, Reply& reply) {
  HWND main = MainWindow(reply);
  if (!main) return 1;
  const POINT point{probe::SignedNumber(args[0]), probe::SignedNumber(args[1])};
  return DropFiles(main, point, args.begin() + 2, args.end(), reply);
}

// drop-on <control id> <file>...: files let go over the middle of one of the main window's controls.
int DropOn(const Args& args, Reply& reply) {
  HWND control = probe::ControlOf(kMainClass, int(Number(args[0])), 5000);
  HWND main = control ? GetParent(control) : nullptr;
  RECT rect;
  if (!main || !GetWindowRect(control, &rect)) {
    reply.Complain("no control %s in the panel\n", args[0].c_str());
    return 1;
  }
  POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ScreenToClient(main, &point);
  return DropFiles(main, point, args.begin() + 1, args.end(), reply);
}

const probe::Verb kSlotVerbs[] = {
    {"click-slot", 1, ClickSlot, "<slot>"},
    {"right-press", 1, RightPress, "<slot>"},
    {"file-dialog", 2, AnswerFileDialog, "<ms> ok [path] | <ms> cancel"},
    {"input", 2, AnswerInputBox, "<ms> ok [text] | <ms> ok-empty|enter|cancel|esc"},
    {"drop", 3, Drop, "<x> <y> <file>..."},
    {"drop-on", 2, DropOn, "<control id> <file>..."},
};

// Started by the shell as a link scheme's handler: appends "<verb>\t<address>" to the log.
int RecordLaunch(const char* log, const char* verb, const char* address) {
  FILE* out = std::fopen(log, "ab");
  if (!out) return 1;
  std::fprintf(out, "%s\t%s\n", verb, address);
  std::fclose(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "record-launch") == 0)
    return argc >= 5 ? RecordLaunch(argv[2], argv[3], argv[4]) : 2;
  return probe::Main(argc, argv, {probe::CommonVerbs(), {kSlotVerbs, sizeof kSlotVerbs / sizeof kSlotVerbs[0]}});
}
