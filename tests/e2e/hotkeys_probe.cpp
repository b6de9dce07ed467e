// The probe of the hotkey end-to-end tests: besides the common verbs, presses key combinations
// into the system while a window of its own has the focus, holds a combination as another
// program would, reads the panel's tooltips out of the panel's process, has one show by resting
// the pointer on a button, opens the capture dialog with a right-button release and drives it.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "probe_core.h"
#include "win_handles.h"

namespace {

using probe::Args;
using probe::ClassOf;
using probe::Number;
using probe::Reply;

constexpr char kDialogClass[] = "SfxHotkeyDialog";
constexpr int kEntryId = 100;

LRESULT CALLBACK FocusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A visible window of the probe's own, made the foreground window, so the keys go to it and not to
// the panel.
win::Window MakeFocusWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FocusWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "HotkeysProbeFocus";
  RegisterClassA(&windowClass);  // fails harmlessly once registered
  win::Window window(CreateWindowExA(0, windowClass.lpszClassName, "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     10, 10, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr));
  SetForegroundWindow(window.Get());
  SetFocus(window.Get());
  MSG message;
  const DWORD start = GetTickCount();
  while (GetForegroundWindow() != window.Get() && GetTickCount() - start < 5000) {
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

UINT HotkeyFlags(int modifiers) {
  UINT flags = 0;
  if (modifiers & 1) flags |= MOD_CONTROL;
  if (modifiers & 2) flags |= MOD_SHIFT;
  if (modifiers & 4) flags |= MOD_ALT;
  return flags;
}

// press <vk> <modifiers: Ctrl 1, Shift 2, Alt 4>: prints "focus <class of the foreground window>".
int Press(const Args& args, Reply& reply) {
  const WORD vk = WORD(Number(args[0]));
  const int modifiers = int(Number(args[1]));
  win::Window own = MakeFocusWindow();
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
  reply.Print("focus %s\n", ClassOf(GetForegroundWindow()).c_str());
  return sent == inputs.size() ? 0 : 1;
}

// hold <vk> <modifiers>: holds a combination as another program would (prints "held", or
// "refused" when someone has it) until release.
int Hold(const Args& args, Reply& reply) {
  // The probe's own thread owns the combination; it reads no messages, so a press of it is simply
  // queued here and never reaches the panel.
  if (!RegisterHotKey(nullptr, int(Number(args[0])), HotkeyFlags(int(Number(args[1]))), UINT(Number(args[0])))) {
    reply.Print("refused\n");
    return 1;
  }
  reply.Print("held\n");
  return 0;
}

// release <vk>: lets go of a combination held with hold.
int Release(const Args& args, Reply&) { return UnregisterHotKey(nullptr, int(Number(args[0]))) ? 0 : 1; }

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

HWND TooltipOf(HWND main) {
  TooltipSearch search{main, nullptr};
  EnumWindows(FindTooltip, reinterpret_cast<LPARAM>(&search));
  return search.found;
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

win::Handle OpenProcessOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return win::Handle(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
}

constexpr size_t kTextBytes = 1024;

// A tool's text asked of the tooltip control in the panel's process (TTM_GETTOOLINFOA, then
// TTM_GETTEXTA); "-" when the control is no tool of it.
std::string ToolText(const RemoteBlock& block, HWND tooltip, HWND main, HWND control) {
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = main;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = block.Address() + sizeof tool;
  const char nothing = '\0';
  block.Write(0, &tool, sizeof tool);
  block.Write(sizeof tool, &nothing, 1);
  if (!SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(block.Address()))) return "-";
  block.Write(0, &tool, sizeof tool);
  block.Write(sizeof tool, &nothing, 1);
  SendMessageA(tooltip, TTM_GETTEXTA, kTextBytes, reinterpret_cast<LPARAM>(block.Address()));
  char text[kTextBytes] = "";
  block.Read(sizeof tool, text, kTextBytes - 1);
  return text;
}

// tooltips <main class>: one line per child control: control id, tab, tooltip text or "-" when the
// control is no tool of the panel's tooltip control.
int Tooltips(const Args& args, Reply& reply) {
  HWND main = FindWindowA(args[0].c_str(), nullptr);
  if (!main) return 1;
  HWND tooltip = TooltipOf(main);
  win::Handle process = OpenProcessOf(main);
  if (!process) return 1;
  RemoteBlock block(process.Get(), sizeof(TTTOOLINFOA) + kTextBytes);
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string tip = tooltip && block.Address() ? ToolText(block, tooltip, main, child) : "-";
    reply.Print("%d\t%s\n", GetDlgCtrlID(child), tip.c_str());
  }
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
int Hover(const Args& args, Reply& reply) {
  const int id = int(Number(args[1]));
  HWND main = FindWindowA(args[0].c_str(), nullptr);
  HWND control = main ? GetDlgItem(main, id) : nullptr;
  if (!control) {
    reply.Complain("no control %d in a %s window\n", id, args[0].c_str());
    return 1;
  }
  HWND tooltip = TooltipOf(main);
  if (!tooltip) {
    reply.Complain("the panel has no tooltip control\n");
    return 1;
  }
  POINT away{};
  if (!PointOffPanel(main, &away)) {
    reply.Complain("the panel covers every corner of the screen\n");
    return 1;
  }
  if (!MovePointer(away)) {
    reply.Complain("the pointer did not move off the panel\n");
    return 1;
  }
  for (DWORD start = GetTickCount(); IsWindowVisible(tooltip); Sleep(20)) {
    if (GetTickCount() - start > 5000) {
      reply.Complain("the tooltip stayed visible with the pointer off the panel\n");
      return 1;
    }
  }

  RECT rect{};
  GetWindowRect(control, &rect);
  const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  if (WindowFromPoint(middle) != control) {
    reply.Complain("control %d is not the window at (%ld, %ld): %s is\n", id, middle.x, middle.y,
                   ClassOf(WindowFromPoint(middle)).c_str());
    return 1;
  }
  if (!MovePointer(middle)) {
    reply.Complain("the pointer did not reach (%ld, %ld)\n", middle.x, middle.y);
    return 1;
  }

  win::Handle process = OpenProcessOf(main);
  if (!process) {
    reply.Complain("cannot open the panel's process\n");
    return 1;
  }
  int result = 1;
  {
    RemoteBlock block(process.Get(), sizeof(TTTOOLINFOA) + kTextBytes);
    // The system's initial delay is about half a second; five seconds leave room for a slow VM.
    for (DWORD start = GetTickCount(); block.Address(); Sleep(20)) {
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
            reply.Print("%s\n", text);
            result = 0;
            break;
          }
        }
      }
      if (GetTickCount() - start > 5000) {
        reply.Complain("no tooltip showed for control %d within 5 s of the pointer resting on it\n", id);
        break;
      }
    }
  }
  MovePointer(away);  // leaves the panel as it was found
  return result;
}

// rbutton-up <main class> <control id>: the release of the right button over a control, as the
// panel's message loop sees it.
int RightButtonUp(const Args& args, Reply&) {
  HWND main = FindWindowA(args[0].c_str(), nullptr);
  HWND control = main ? GetDlgItem(main, int(Number(args[1]))) : nullptr;
  if (!control) return 1;
  PostMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  return 0;
}

// hotkey-dialog [ms]: waits for the capture dialog and prints its title, the entry's value as
// "vk flags", "<width> <height>", "<exstyle hex>" and whether its owner is disabled.
int HotkeyDialog(const Args& args, Reply& reply) {
  HWND dialog = probe::WaitForWindow(kDialogClass, args.empty() ? 10000 : Number(args[0]));
  if (!dialog) {
    reply.Complain("no capture dialog\n");
    return 1;
  }
  const auto value = static_cast<WORD>(SendMessageA(GetDlgItem(dialog, kEntryId), HKM_GETHOTKEY, 0, 0));
  RECT rect{};
  GetWindowRect(dialog, &rect);
  HWND owner = GetWindow(dialog, GW_OWNER);
  reply.Print("%s\n%d %d\n%ld %ld\n%08lx\n%d\n", probe::TextOf(dialog).c_str(), LOBYTE(value), HIBYTE(value),
              rect.right - rect.left, rect.bottom - rect.top,
              static_cast<unsigned long>(GetWindowLongA(dialog, GWL_EXSTYLE)), owner && !IsWindowEnabled(owner));
  return 0;
}

// hotkey-dialog-do <action> [vk flags]: set, ok, cancel, esc, close.
int HotkeyDialogDo(const Args& args, Reply& reply) {
  HWND dialog = probe::WaitForWindow(kDialogClass, 10000);
  if (!dialog) {
    reply.Complain("no capture dialog\n");
    return 1;
  }
  HWND entry = GetDlgItem(dialog, kEntryId);
  const std::string& action = args[0];
  if (action == "set" && args.size() >= 3) {
    SendMessageA(entry, HKM_SETHOTKEY, MAKEWORD(Number(args[1]), Number(args[2])), 0);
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
    reply.Complain("unknown dialog action %s\n", action.c_str());
    return 2;
  }
  return 0;
}

const probe::Verb kHotkeyVerbs[] = {
    {"press", 2, Press, "<vk> <modifiers: Ctrl 1, Shift 2, Alt 4>"},
    {"hold", 2, Hold, "<vk> <modifiers>"},
    {"release", 1, Release, "<vk>"},
    {"tooltips", 1, Tooltips, "<main class>"},
    {"hover", 2, Hover, "<main class> <control id>"},
    {"rbutton-up", 2, RightButtonUp, "<main class> <control id>"},
    {"hotkey-dialog", 0, HotkeyDialog, "[ms]"},
    {"hotkey-dialog-do", 1, HotkeyDialogDo, "set <vk> <flags> | ok | cancel | esc | close"},
};

}  // namespace

int main(int argc, char** argv) {
  return probe::Main(argc, argv, {probe::CommonVerbs(), {kHotkeyVerbs, sizeof kHotkeyVerbs / sizeof kHotkeyVerbs[0]}});
}
