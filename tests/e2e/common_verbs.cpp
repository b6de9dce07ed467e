// The verbs every end-to-end test file uses: the panel's window and controls, messages to them,
// its message boxes, and a few facts of the system (screen, desktop folder, a shell link).
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>

#include "probe_core.h"
#include "win_com.h"

namespace probe {

namespace {

// The main window of a class, or a complaint.
HWND MainOf(const std::string& className, Reply& reply) {
  HWND window = FindWindowA(className.c_str(), nullptr);
  if (!window) reply.Complain("no window of class %s\n", className.c_str());
  return window;
}

// Prints "left top width height" of a child relative to its parent's client area.
void PrintChildRect(HWND parent, HWND child, Reply& reply) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  reply.Print("%ld %ld %ld %ld", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int Screen(const Args&, Reply& reply) {
  reply.Print("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return 0;
}

int Desktop(const Args&, Reply& reply) {
  char path[MAX_PATH] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return 1;
  reply.Print("%s\n", path);
  return 0;
}

// link <lnk path>: the link's target and show command.
int Link(const Args& args, Reply& reply) {
  win::ComScope apartment(COINIT_APARTMENTTHREADED);
  win::ComPtr<IShellLinkA> link;
  win::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) ||
      FAILED(file->Load(Widen(args[0]).c_str(), STGM_READ))) {
    reply.Complain("cannot read the link %s\n", args[0].c_str());
    return 1;
  }
  char target[MAX_PATH] = "";
  int show = 0;
  link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetShowCmd(&show);
  reply.Print("%s\n%d\n", target, show);
  return 0;
}

// dialog <title>: a message box by its title: prints its text, then answers it with its first
// button and waits until it has gone. The box is found before it is shown, and a BM_CLICK sent
// to a box that is not yet active can be lost; the button's WM_COMMAND to the box is not.
int Dialog(const Args& args, Reply& reply) {
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box; Sleep(20)) {
    box = FindWindowA("#32770", args[0].c_str());
    if (box && !IsWindowVisible(box)) box = nullptr;
    if (!box && GetTickCount() - start > 10000) {
      reply.Complain("no message box titled %s\n", args[0].c_str());
      return 1;
    }
  }
  for (HWND child : Children(box))
    if (ClassOf(child) == "Static" && !TextOf(child).empty()) reply.Print("%s\n", TextOf(child).c_str());
  HWND button = ChildByClass(box, "Button");
  if (!button) return 1;
  const WPARAM pressed = MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED);
  for (DWORD start = GetTickCount(); IsWindow(box); Sleep(20)) {
    if (GetTickCount() - start > 10000) return 1;
    PostMessageA(box, WM_COMMAND, pressed, reinterpret_cast<LPARAM>(button));
  }
  return 0;
}

int Wait(const Args& args, Reply& reply) {
  HWND window = WaitForWindow(args[0].c_str(), args.size() > 1 ? Number(args[1]) : 20000);
  if (!window) return 1;
  reply.Print("%p\n", static_cast<void*>(window));
  return 0;
}

// gone <class> [ms]: waits until no window of the class is left.
int Gone(const Args& args, Reply& reply) {
  const DWORD limit = args.size() > 1 ? Number(args[1]) : 20000;
  for (DWORD start = GetTickCount(); FindWindowA(args[0].c_str(), nullptr); Sleep(20)) {
    if (GetTickCount() - start > limit) {
      reply.Complain("a window of class %s is still there\n", args[0].c_str());
      return 1;
    }
  }
  return 0;
}

int Alive(const Args& args, Reply&) { return FindWindowA(args[0].c_str(), nullptr) ? 0 : 1; }

int Close(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

// esc <class> [control text]: Esc pressed on the window or one of its controls, through its message loop.
int Esc(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  HWND target = window && args.size() > 1 ? ChildByText(window, args[1]) : window;
  if (!target) return 1;
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  return 0;
}

int Window(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  if (!window) return 1;
  RECT rect;
  GetWindowRect(window, &rect);
  reply.Print("%ld %ld %ld %ld\n%08lx %08lx\n%d %d\n", rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top, static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), IsZoomed(window) ? 1 : 0,
              IsIconic(window) ? 1 : 0);
  return 0;
}

// controls <class>: one line per child: class, visible, rect, id, style, text.
int Controls(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  if (!window) return 1;
  for (HWND child : Children(window)) {
    reply.Print("%s\t%d\t", ClassOf(child).c_str(), IsWindowVisible(child) ? 1 : 0);
    PrintChildRect(window, child, reply);
    reply.Print("\t%d\t%08lx\t%s\n", GetDlgCtrlID(child), static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
                TextOf(child).c_str());
  }
  return 0;
}

// click-id <class> <control id> | click-text <class> <text>: a click as the button itself makes
// one (BM_CLICK presses and releases it); answers once the panel has handled it ("handled") or
// shows the box it opened ("window").
int ClickId(const Args& args, Reply& reply) {
  HWND control = ControlOf(args[0].c_str(), int(SignedNumber(args[1])), 5000);
  if (!control) {
    reply.Complain("no control %s in a window of class %s\n", args[1].c_str(), args[0].c_str());
    return 1;
  }
  return ReportOutcome(SendAndWait(control, BM_CLICK, 0, 0), reply);
}

int ClickText(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  HWND control = nullptr;
  for (HWND child : window ? Descendants(window) : std::vector<HWND>{})
    if (TextOf(child) == args[1]) control = child;
  if (!control) {
    reply.Complain("no control captioned %s\n", args[1].c_str());
    return 1;
  }
  return ReportOutcome(SendAndWait(control, BM_CLICK, 0, 0), reply);
}

// key <class> <child class> <vk>: a key pressed on a child control, handled by the control as
// typed keys are (through the panel's message loop).
int Key(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  HWND child = window ? ChildByClass(window, args[1]) : nullptr;
  if (!child) return 1;
  const WPARAM key = Number(args[2]);
  PostMessageA(child, WM_KEYDOWN, key, 1);
  PostMessageA(child, WM_KEYUP, key, 0xC0000001);
  return 0;
}

// Prints a control's size and then its last `rows` rows of pixels as they are on the screen, one
// row a line, each pixel as RRGGBB. Read from the screen, not asked of the window: what the
// user sees, whoever painted it.
int BottomRows(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  HWND control = window ? GetDlgItem(window, int(SignedNumber(args[1]))) : nullptr;
  if (!control) return 1;
  RECT rect;
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  int rows = int(SignedNumber(args[2]));
  rows = rows < height ? rows : height;
  if (width <= 0 || rows <= 0) return 1;
  HDC screen = GetDC(nullptr);
  HDC copyDc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -rows;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(copyDc, copy);
  const BOOL copied = bits && BitBlt(copyDc, 0, 0, width, rows, screen, rect.left, rect.bottom - rows, SRCCOPY);
  GdiFlush();
  if (copied) {
    reply.Print("%d %d\n", width, height);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) reply.Print(x ? " %06lx" : "%06lx", pixels[y * width + x] & 0xFFFFFFul);
      reply.Print("\n");
    }
  }
  SelectObject(copyDc, previous);
  DeleteObject(copy);
  DeleteDC(copyDc);
  ReleaseDC(nullptr, screen);
  return copied ? 0 : 1;
}

// combo-texts <class>: the output list's entries, one a line: data, tab, text; the selected one marked with "*".
int ComboTexts(const Args& args, Reply& reply) {
  HWND combo = ChildOfClass(args[0].c_str(), "ComboBox", 5000);
  if (!combo) return 1;
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // Asked for in UTF-16: Wine hands the ANSI form across processes as UTF-16 bytes.
    wchar_t wide[256] = L"";
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
    reply.Print("%s%ld\t%s\n", i == selected ? "*" : "", static_cast<long>(SendMessageA(combo, CB_GETITEMDATA, i, 0)),
                Narrow(wide).c_str());
  }
  return 0;
}

// windows <class>: the other visible windows of the process that owns the window, one a line:
// class, tab, title.
int Windows(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  if (!window) return 1;
  for (HWND other : OtherWindowsOf(window)) reply.Print("%s\t%s\n", ClassOf(other).c_str(), TextOf(other).c_str());
  return 0;
}

// no-dialog <class>: whether the process that owns the window shows no message box now.
int NoDialog(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  if (!window) return 1;
  for (HWND other : OtherWindowsOf(window))
    if (ClassOf(other) == "#32770") return 1;
  return 0;
}

int Responsive(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  DWORD_PTR result = 0;
  return window && SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) ? 0 : 1;
}

// message <class> <msg> <wparam> <lparam>: sent to the window; prints what its handler returned.
int Message(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  if (!window) return 1;
  LRESULT result = 0;
  const Outcome outcome = SendAndWait(window, UINT(Number(args[1])), Number(args[2]), SignedNumber(args[3]), &result);
  if (outcome == Outcome::Handled) reply.Print("%ld\n", static_cast<long>(result));
  return outcome == Outcome::Handled ? 0 : ReportOutcome(outcome, reply);
}

// post <class> <msg> <wparam> <lparam>: posted to the window, as the system posts a hotkey.
int Post(const Args& args, Reply& reply) {
  HWND window = MainOf(args[0], reply);
  return window && PostMessageA(window, UINT(Number(args[1])), Number(args[2]), SignedNumber(args[3])) ? 0 : 1;
}

// child-message <class> <child class> <msg> <wparam> <lparam>: sent to the first child of the class.
int ChildMessage(const Args& args, Reply& reply) {
  HWND child = ChildOfClass(args[0].c_str(), args[1], 5000);
  if (!child) {
    reply.Complain("no child of class %s in a window of class %s\n", args[1].c_str(), args[0].c_str());
    return 1;
  }
  LRESULT result = 0;
  const Outcome outcome = SendAndWait(child, UINT(Number(args[2])), Number(args[3]), SignedNumber(args[4]), &result);
  if (outcome == Outcome::Handled) reply.Print("%ld\n", static_cast<long>(result));
  return outcome == Outcome::Handled ? 0 : ReportOutcome(outcome, reply);
}

const Verb kCommonVerbs[] = {
    {"screen", 0, Screen, ""},
    {"desktop", 0, Desktop, ""},
    {"link", 1, Link, "<lnk path>"},
    {"dialog", 1, Dialog, "<title>"},
    {"wait", 1, Wait, "<class> [ms]"},
    {"gone", 1, Gone, "<class> [ms]"},
    {"alive", 1, Alive, "<class>"},
    {"close", 1, Close, "<class>"},
    {"esc", 1, Esc, "<class> [control text]"},
    {"window", 1, Window, "<class>"},
    {"controls", 1, Controls, "<class>"},
    {"click-id", 2, ClickId, "<class> <control id>"},
    {"click-text", 2, ClickText, "<class> <text>"},
    {"key", 3, Key, "<class> <child class> <vk>"},
    {"bottom-rows", 3, BottomRows, "<class> <control id> <rows>"},
    {"combo-texts", 1, ComboTexts, "<class>"},
    {"windows", 1, Windows, "<class>"},
    {"no-dialog", 1, NoDialog, "<class>"},
    {"responsive", 1, Responsive, "<class>"},
    {"message", 4, Message, "<class> <msg> <wparam> <lparam>"},
    {"post", 4, Post, "<class> <msg> <wparam> <lparam>"},
    {"child-message", 5, ChildMessage, "<class> <child class> <msg> <wparam> <lparam>"},
};

}  // namespace

VerbTable CommonVerbs() { return {kCommonVerbs, sizeof kCommonVerbs / sizeof kCommonVerbs[0]}; }

}  // namespace probe
