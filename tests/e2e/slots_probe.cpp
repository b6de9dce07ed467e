// The Windows-side helper of the custom-slot and support-link end-to-end tests: presses slots,
// drops files on the panel as the Explorer does, answers the panel's open-file dialog and input
// box (printing what they show first), lists the panel's other windows, and stands in as the
// shell's handler of link schemes, writing down what it was started with. Prints in GBK.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kMainClass[] = "SfxPanelMainWindow";
constexpr int kSlotIdBase = 3000;

// Texts cross the process boundary as UTF-16 and are turned into the ANSI code page here.
std::string Narrow(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], bytes, nullptr, nullptr);
  text.resize(text.size() - 1);
  return text;
}

std::wstring Widen(const std::string& text) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], chars);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  wide.resize(static_cast<size_t>(SendMessageW(window, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0]))));
  return Narrow(wide);
}

void SetText(HWND window, const std::string& text) {
  const std::wstring wide = Widen(text);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string ClassOf(HWND window) {
  char name[128] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND MainWindow() { return FindWindowA(kMainClass, nullptr); }

// The visible top-level windows of the panel's process other than the main window. A button's
// tooltip, up while the pointer happens to rest on the button, is a hint, not a window the panel
// opened, and is left out.
std::vector<HWND> PanelWindows(HWND main) {
  DWORD panel = 0;
  GetWindowThreadProcessId(main, &panel);
  std::vector<HWND> all;
  std::vector<HWND> found;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND window : all) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == panel && window != main && IsWindowVisible(window) && ClassOf(window) != TOOLTIPS_CLASSA)
      found.push_back(window);
  }
  return found;
}

// Waits (polling, up to timeoutMs) for the panel's dialog with this title.
HWND WaitForDialog(HWND main, const std::string& title, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window : PanelWindows(main))
      if (ClassOf(window) == "#32770" && TextOf(window) == title) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(20);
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
    items.push_back(Narrow(wide));
  }
  return items;
}

// file-dialog <timeout ms> ok [path] | cancel: prints what the open-file dialog shows, then answers it.
int AnswerFileDialog(HWND main, DWORD timeoutMs, const std::string& action, const char* path) {
  HWND dialog = WaitForDialog(main, "选择自定义音效", timeoutMs);
  if (!dialog) {
    std::fprintf(stderr, "no open-file dialog\n");
    return 1;
  }
  HWND field = FileNameField(dialog);
  HWND types = GetDlgItem(dialog, cmb1);
  HWND lookIn = GetDlgItem(dialog, cmb2);
  HWND readOnly = GetDlgItem(dialog, chx1);
  std::printf("owner-is-main=%d\n", GetWindow(dialog, GW_OWNER) == main ? 1 : 0);
  std::printf("main-enabled=%d\n", IsWindowEnabled(main) ? 1 : 0);
  std::printf("field=%s\n", field ? TextOf(field).c_str() : "<none>");
  std::printf("look-in=%s\n", lookIn ? TextOf(lookIn).c_str() : "<none>");
  std::string joined;
  for (const std::string& item : types ? ComboItems(types) : std::vector<std::string>{})
    joined += (joined.empty() ? "" : "|") + item;
  std::printf("types=%s\n", joined.c_str());
  std::printf("type-selected=%ld\n", types ? static_cast<long>(SendMessageW(types, CB_GETCURSEL, 0, 0)) : -1L);
  std::printf("read-only-shown=%d\n", readOnly && IsWindowVisible(readOnly) ? 1 : 0);
  std::fflush(stdout);
  if (action == "ok") {
    if (path && field) SetText(field, path);
    PressButton(dialog, IDOK);
  } else {
    PressButton(dialog, IDCANCEL);
  }
  return 0;
}

// input <timeout ms> ok [text] | ok-empty | enter | cancel | esc: prints what the input box shows, then answers it.
int AnswerInputBox(HWND main, DWORD timeoutMs, const std::string& action, const char* text) {
  HWND box = WaitForDialog(main, "输入", timeoutMs);
  if (!box) {
    std::fprintf(stderr, "no input box\n");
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
  std::printf("owner-is-main=%d\n", GetWindow(box, GW_OWNER) == main ? 1 : 0);
  std::printf("main-enabled=%d\n", IsWindowEnabled(main) ? 1 : 0);
  std::printf("prompt=%s\n", statics.c_str());
  std::printf("field=%s\n", field ? TextOf(field).c_str() : "<none>");
  std::printf("buttons=%s\n", buttons.c_str());
  std::fflush(stdout);
  if (!field) return 1;
  if (action == "ok") {
    if (text) SetText(field, text);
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

// drop <x> <y> <file>... | drop-on <control id> <file>...: files let go over the main window at a
// point of its client area (or the middle of one of its controls), in the block the Explorer
// hands over with WM_DROPFILES: DROPFILES, then the UTF-16 paths, each ended by a zero, and a
// closing zero. Prints the point.
int DropFiles(HWND main, POINT point, char** files, int count) {
  std::wstring paths;
  for (int i = 0; i < count; ++i) paths += Widen(files[i]) + L'\0';
  paths += L'\0';
  const SIZE_T size = sizeof(DROPFILES) + paths.size() * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return 1;
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->pt = point;
  header->fNC = FALSE;
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), paths.data(), paths.size() * sizeof(wchar_t));
  // Wine (8.0) carries no memory along with a WM_DROPFILES posted to another process, so the block
  // is copied into the panel's process and its address posted: the panel's GlobalLock takes a
  // plain address as the block itself, and its DragFinish cannot free the copy, which is a page
  // left behind per drop in a process that the test ends.
  DWORD panel = 0;
  GetWindowThreadProcessId(main, &panel);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, panel);
  void* copy = process ? VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : nullptr;
  const bool written = copy && WriteProcessMemory(process, copy, header, size, nullptr);
  GlobalUnlock(block);
  GlobalFree(block);
  if (process) CloseHandle(process);
  if (!written) {
    std::fprintf(stderr, "cannot put the drop block into the panel's process\n");
    return 1;
  }
  if (!PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0)) return 1;
  std::printf("point=%ld,%ld\n", point.x, point.y);
  return 0;
}

// The middle of a control of the main window, in the main window's client area.
bool MiddleOf(HWND main, int id, POINT* point) {
  HWND control = GetDlgItem(main, id);
  RECT rect;
  if (!control || !GetWindowRect(control, &rect)) return false;
  *point = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  return ScreenToClient(main, point) != FALSE;
}

// Started by the shell as a link scheme's handler: appends "<verb>\t<address>" to the log.
int RecordLaunch(const char* log, const char* verb, const char* address) {
  FILE* out = std::fopen(log, "ab");
  if (!out) return 1;
  std::fprintf(out, "%s\t%s\n", verb, address);
  std::fclose(out);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "slots_probe right-press <slot> | click <slot> | click-id <id> | windows | responsive\n"
               "            file-dialog <ms> ok [path] | file-dialog <ms> cancel\n"
               "            input <ms> ok [text] | input <ms> ok-empty|enter|cancel|esc | click-text <text>\n"
               "            drop <x> <y> <file>... | drop-on <control id> <file>...\n"
               "            record-launch <log> <verb> <address>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "record-launch") return argc >= 5 ? RecordLaunch(argv[2], argv[3], argv[4]) : Usage();

  HWND main = MainWindow();
  if (!main) {
    std::fprintf(stderr, "no panel window\n");
    return 1;
  }
  if ((command == "click-id" || command == "click-text") && argc >= 3) {
    HWND button = nullptr;
    if (command == "click-id") {
      button = GetDlgItem(main, std::atoi(argv[2]));
    } else {
      for (HWND child : Descendants(main))
        if (TextOf(child) == argv[2]) button = child;
    }
    if (!button) return 1;
    PostMessageA(button, BM_CLICK, 0, 0);
    return 0;
  }
  if ((command == "right-press" || command == "click") && argc >= 3) {
    HWND slot = GetDlgItem(main, kSlotIdBase + std::atoi(argv[2]));
    if (!slot) return 1;
    if (command == "click") {
      PostMessageA(slot, BM_CLICK, 0, 0);
    } else {
      // A right-button press and release over the middle of the slot, as the mouse posts them.
      const LPARAM middle = MAKELPARAM(38, 20);
      PostMessageA(slot, WM_RBUTTONDOWN, MK_RBUTTON, middle);
      PostMessageA(slot, WM_RBUTTONUP, 0, middle);
    }
    return 0;
  }
  if (command == "drop" && argc >= 5) {
    const POINT point{std::atol(argv[2]), std::atol(argv[3])};
    return DropFiles(main, point, argv + 4, argc - 4);
  }
  if (command == "drop-on" && argc >= 4) {
    // The window found first may be a panel that is going (it destroys its controls before
    // itself): look again, with a deadline, for the panel that has the control.
    POINT point;
    bool found = MiddleOf(main, std::atoi(argv[2]), &point);
    for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 5000; Sleep(50)) {
      if (HWND again = MainWindow()) found = MiddleOf(main = again, std::atoi(argv[2]), &point);
    }
    if (!found) {
      std::fprintf(stderr, "no control %s in the panel\n", argv[2]);
      return 1;
    }
    return DropFiles(main, point, argv + 3, argc - 3);
  }
  if (command == "windows") {
    // The panel's other visible windows, one a line: class, tab, title.
    for (HWND window : PanelWindows(main)) std::printf("%s\t%s\n", ClassOf(window).c_str(), TextOf(window).c_str());
    return 0;
  }
  if (command == "responsive") {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) ? 0 : 1;
  }
  if (command == "file-dialog" && argc >= 4)
    return AnswerFileDialog(main, std::strtoul(argv[2], nullptr, 10), argv[3], argc >= 5 ? argv[4] : nullptr);
  if (command == "input" && argc >= 4)
    return AnswerInputBox(main, std::strtoul(argv[2], nullptr, 10), argv[3], argc >= 5 ? argv[4] : nullptr);
  return Usage();
}
