// The Windows-side helper of the hotkey end-to-end tests: presses key combinations into the system
// while a window of its own has the focus, reads the panel's tooltips out of the panel's process,
// has one show by resting the pointer on a button, opens the capture dialog with a right-button
// release and drives it. Prints in GBK.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kDialogClass[] = "SfxHotkeyDialog";
constexpr int kEntryId = 100;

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

HWND WaitFor(const char* className, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowA(className, nullptr);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(20);
  }
}

LRESULT CALLBACK FocusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A visible window of the probe's own, made the foreground window, so the keys go to it and not to
// the panel.
HWND MakeFocusWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FocusWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "HotkeysProbeFocus";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  SetForegroundWindow(window);
  SetFocus(window);
  MSG message;
  const DWORD start = GetTickCount();
  while (GetForegroundWindow() != window && GetTickCount() - start < 5000) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return window;
}

void AddKey(std::vector<INPUT>& inputs, WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  inputs.push_back(input);
}

// press <vk> <modifiers: Ctrl 1, Shift 2, Alt 4>: prints "focus <class of the foreground window>".
int Press(WORD vk, int modifiers) {
  HWND own = MakeFocusWindow();
  std::vector<WORD> held;
  if (modifiers & 1) held.push_back(VK_CONTROL);
  if (modifiers & 2) held.push_back(VK_SHIFT);
  if (modifiers & 4) held.push_back(VK_MENU);
  std::vector<INPUT> inputs;
  for (WORD key : held) AddKey(inputs, key, false);
  AddKey(inputs, vk, false);
  AddKey(inputs, vk, true);
  for (auto key = held.rbegin(); key != held.rend(); ++key) AddKey(inputs, *key, true);
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  std::printf("focus %s\n", ClassOf(GetForegroundWindow()).c_str());
  DestroyWindow(own);
  return sent == inputs.size() ? 0 : 1;
}

struct TooltipSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindTooltip(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<TooltipSearch*>(lParam);
  if (lstrcmpiA(ClassOf(window).c_str(), TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == search->owner) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Memory in another process, for the tooltip messages that carry pointers.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, size_t bytes)
      : process_(process), address_(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBlock() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  char* Address() const { return static_cast<char*>(address_); }
  bool Write(size_t offset, const void* data, size_t bytes) const {
    return WriteProcessMemory(process_, Address() + offset, data, bytes, nullptr) != FALSE;
  }
  bool Read(size_t offset, void* data, size_t bytes) const {
    return ReadProcessMemory(process_, Address() + offset, data, bytes, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  void* address_;
};

// tooltips <main class>: one line per child control: control id, tab, tooltip text or "-" when the
// control is no tool of the panel's tooltip control.
int Tooltips(const char* mainClass) {
  HWND main = FindWindowA(mainClass, nullptr);
  if (!main) return 1;
  TooltipSearch search{main, nullptr};
  EnumWindows(FindTooltip, reinterpret_cast<LPARAM>(&search));
  DWORD processId = 0;
  GetWindowThreadProcessId(main, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return 1;
  constexpr size_t kTextBytes = 1024;
  RemoteBlock block(process, sizeof(TTTOOLINFOA) + kTextBytes);
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string tip = "-";
    if (search.found && block.Address()) {
      TTTOOLINFOA tool{};
      tool.cbSize = TTTOOLINFOA_V2_SIZE;
      tool.hwnd = main;
      tool.uId = reinterpret_cast<UINT_PTR>(child);
      tool.lpszText = block.Address() + sizeof tool;
      const char nothing = '\0';
      block.Write(0, &tool, sizeof tool);
      block.Write(sizeof tool, &nothing, 1);
      if (SendMessageA(search.found, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(block.Address()))) {
        block.Write(0, &tool, sizeof tool);
        block.Write(sizeof tool, &nothing, 1);
        SendMessageA(search.found, TTM_GETTEXTA, kTextBytes, reinterpret_cast<LPARAM>(block.Address()));
        char text[kTextBytes] = "";
        block.Read(sizeof tool, text, kTextBytes - 1);
        tip = text;
      }
    }
    std::printf("%d\t%s\n", GetDlgCtrlID(child), tip.c_str());
  }
  CloseHandle(process);
  return 0;
}

// The pointer to a point of the screen, as the mouse moves it: the window under it gets
// WM_MOUSEMOVE from the system, which SetCursorPos alone does not promise.
bool MovePointer(POINT to) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // The middle of the pixel in the 0..65535 scale, so rounding lands on it either way.
  input.mi.dx = static_cast<LONG>((to.x * 65536LL + 32768) / width);
  input.mi.dy = static_cast<LONG>((to.y * 65536LL + 32768) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &input, sizeof input) != 1) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    POINT at{};
    GetCursorPos(&at);
    if (std::abs(at.x - to.x) <= 1 && std::abs(at.y - to.y) <= 1) return true;
    if (GetTickCount() - start > 2000) return false;
    Sleep(10);
  }
}

// A corner of the screen that the panel does not cover, so the pointer there is over none of its tools.
bool PointOffPanel(HWND main, POINT* point) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const POINT corners[] = {{width - 2, height - 2}, {1, height - 2}, {width - 2, 1}, {1, 1}};
  for (POINT corner : corners) {
    HWND under = WindowFromPoint(corner);
    if (under != main && !IsChild(main, under)) {
      *point = corner;
      return true;
    }
  }
  return false;
}

// hover <main class> <control id>: moves the pointer off the panel, waits for the panel's tooltip to
// be hidden, moves the pointer onto the middle of the control and prints the tooltip's text once it
// shows for that control; then moves the pointer off again. Only the panel's message loop tells its
// tooltip about the mouse, so the tip shows only if that loop relays.
int Hover(const char* mainClass, int id) {
  HWND main = FindWindowA(mainClass, nullptr);
  HWND control = main ? GetDlgItem(main, id) : nullptr;
  if (!control) {
    std::fprintf(stderr, "no control %d in a %s window\n", id, mainClass);
    return 1;
  }
  TooltipSearch search{main, nullptr};
  EnumWindows(FindTooltip, reinterpret_cast<LPARAM>(&search));
  if (!search.found) {
    std::fprintf(stderr, "the panel has no tooltip control\n");
    return 1;
  }
  HWND tooltip = search.found;
  POINT away{};
  if (!PointOffPanel(main, &away)) {
    std::fprintf(stderr, "the panel covers every corner of the screen\n");
    return 1;
  }
  if (!MovePointer(away)) {
    std::fprintf(stderr, "the pointer did not move off the panel\n");
    return 1;
  }
  DWORD start = GetTickCount();
  while (IsWindowVisible(tooltip)) {
    if (GetTickCount() - start > 5000) {
      std::fprintf(stderr, "the tooltip stayed visible with the pointer off the panel\n");
      return 1;
    }
    Sleep(20);
  }

  RECT rect{};
  GetWindowRect(control, &rect);
  const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  if (WindowFromPoint(middle) != control) {
    std::fprintf(stderr, "control %d is not the window at (%ld, %ld): %s is\n", id, middle.x, middle.y,
                 ClassOf(WindowFromPoint(middle)).c_str());
    return 1;
  }
  if (!MovePointer(middle)) {
    std::fprintf(stderr, "the pointer did not reach (%ld, %ld)\n", middle.x, middle.y);
    return 1;
  }

  DWORD processId = 0;
  GetWindowThreadProcessId(main, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) {
    std::fprintf(stderr, "cannot open the panel's process\n");
    return 1;
  }
  constexpr size_t kTextBytes = 1024;
  int result = 1;
  {
    RemoteBlock block(process, sizeof(TTTOOLINFOA) + kTextBytes);
    start = GetTickCount();
    // The system's initial delay is about half a second; five seconds leave room for a slow VM.
    while (block.Address()) {
      if (IsWindowVisible(tooltip)) {
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.lpszText = block.Address() + sizeof tool;
        const char nothing = '\0';
        block.Write(0, &tool, sizeof tool);
        block.Write(sizeof tool, &nothing, 1);
        if (SendMessageA(tooltip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(block.Address()))) {
          block.Read(0, &tool, sizeof tool);
          char text[kTextBytes] = "";
          block.Read(sizeof tool, text, kTextBytes - 1);
          if (tool.uId == reinterpret_cast<UINT_PTR>(control)) {
            std::printf("%s\n", text);
            result = 0;
            break;
          }
        }
      }
      if (GetTickCount() - start > 5000) {
        std::fprintf(stderr, "no tooltip showed for control %d within 5 s of the pointer resting on it\n", id);
        break;
      }
      Sleep(20);
    }
  }
  CloseHandle(process);
  MovePointer(away);  // leaves the panel as it was found
  return result;
}

// rbutton-up <main class> <control id>: the release of the right button over a control, as the
// panel's message loop sees it.
int RightButtonUp(const char* mainClass, int id) {
  HWND main = FindWindowA(mainClass, nullptr);
  HWND control = main ? GetDlgItem(main, id) : nullptr;
  if (!control) return 1;
  PostMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  return 0;
}

// dialog [ms]: waits for the capture dialog and prints its title, the entry's value as
// "vk flags", "<width> <height>", "<exstyle hex>" and whether its owner is disabled.
int Dialog(DWORD timeoutMs) {
  HWND dialog = WaitFor(kDialogClass, timeoutMs);
  if (!dialog) return 1;
  const auto value = static_cast<WORD>(SendMessageA(GetDlgItem(dialog, kEntryId), HKM_GETHOTKEY, 0, 0));
  RECT rect{};
  GetWindowRect(dialog, &rect);
  HWND owner = GetWindow(dialog, GW_OWNER);
  std::printf("%s\n%d %d\n%ld %ld\n%08lx\n%d\n", TextOf(dialog).c_str(), LOBYTE(value), HIBYTE(value),
              rect.right - rect.left, rect.bottom - rect.top,
              static_cast<unsigned long>(GetWindowLongA(dialog, GWL_EXSTYLE)), owner && !IsWindowEnabled(owner));
  return 0;
}

// dialog-do <action> [vk flags]: set, ok, cancel, esc, close.
int DialogDo(const std::string& action, int vk, int flags) {
  HWND dialog = WaitFor(kDialogClass, 10000);
  if (!dialog) return 1;
  HWND entry = GetDlgItem(dialog, kEntryId);
  if (action == "set") {
    SendMessageA(entry, HKM_SETHOTKEY, MAKEWORD(vk, flags), 0);
  } else if (action == "ok") {
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  } else if (action == "cancel") {
    PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  } else if (action == "esc") {
    PostMessageA(entry, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(entry, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  } else if (action == "close") {
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    return 2;
  }
  return 0;
}

// dialog-gone [ms]: waits until no capture dialog is left.
int DialogGone(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (FindWindowA(kDialogClass, nullptr)) {
    if (GetTickCount() - start > timeoutMs) return 1;
    Sleep(20);
  }
  return 0;
}

// hold <vk> <modifiers> <ms>: holds a combination as another program would, prints "held" once
// it has it (or "refused"), and lets it go when the time is up.
int Hold(UINT vk, int modifiers, DWORD ms) {
  UINT flags = 0;
  if (modifiers & 1) flags |= MOD_CONTROL;
  if (modifiers & 2) flags |= MOD_SHIFT;
  if (modifiers & 4) flags |= MOD_ALT;
  if (!RegisterHotKey(nullptr, 1, flags, vk)) {
    std::printf("refused\n");
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(ms);
  UnregisterHotKey(nullptr, 1);
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "hotkeys_probe press <vk> <modifiers> | tooltips <class> | hover <class> <id> | rbutton-up <class> <id>\n"
      "              dialog [ms] | dialog-do set <vk> <flags> | dialog-do ok|cancel|esc|close\n"
      "              dialog-gone [ms] | hold <vk> <modifiers> <ms>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "press" && argc >= 4) return Press(static_cast<WORD>(std::atoi(argv[2])), std::atoi(argv[3]));
  if (command == "hold" && argc >= 5)
    return Hold(std::strtoul(argv[2], nullptr, 10), std::atoi(argv[3]), std::strtoul(argv[4], nullptr, 10));
  if (command == "tooltips" && argc >= 3) return Tooltips(argv[2]);
  if (command == "hover" && argc >= 4) return Hover(argv[2], std::atoi(argv[3]));
  if (command == "rbutton-up" && argc >= 4) return RightButtonUp(argv[2], std::atoi(argv[3]));
  if (command == "dialog") return Dialog(argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 10000);
  if (command == "dialog-do" && argc >= 3)
    return DialogDo(argv[2], argc >= 5 ? std::atoi(argv[3]) : 0, argc >= 5 ? std::atoi(argv[4]) : 0);
  if (command == "dialog-gone") return DialogGone(argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 10000);
  return Usage();
}
