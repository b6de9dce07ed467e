// A small Windows-side helper for the end-to-end tests: finds the panel's window, reads its
// controls and sends it messages, printing what it sees on stdout in the ANSI code page (GBK).
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

HWND WaitForWindow(const char* className, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowA(className, nullptr);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}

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

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

HWND ChildByText(HWND parent, const char* text) {
  for (HWND child : Children(parent))
    if (TextOf(child) == text) return child;
  return nullptr;
}

HWND ChildByClass(HWND parent, const char* className) {
  for (HWND child : Children(parent))
    if (ClassOf(child) == className) return child;
  return nullptr;
}

// Prints "left top width height" of a child relative to its parent's client area.
void PrintChildRect(HWND parent, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  std::printf("%ld %ld %ld %ld", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

struct DialogSearch {
  DWORD process;
  bool found;
};

BOOL CALLBACK FindDialogOf(HWND top, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(top, &owner);
  if (owner == search->process && IsWindowVisible(top) && ClassOf(top) == "#32770") search->found = true;
  return TRUE;
}

// Prints a control's size and then its last `rows` rows of pixels as they are on the screen, one
// row a line, each pixel as RRGGBB. Read from the screen, not asked of the window: what the
// user sees, whoever painted it.
int PrintBottomRows(HWND control, int rows) {
  RECT rect;
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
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
    std::printf("%d %d\n", width, height);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) std::printf(x ? " %06lx" : "%06lx", pixels[y * width + x] & 0xFFFFFFul);
      std::printf("\n");
    }
  }
  SelectObject(copyDc, previous);
  DeleteObject(copy);
  DeleteDC(copyDc);
  ReleaseDC(nullptr, screen);
  return copied ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "wprobe wait <class> <ms> | close <class> | esc <class> [control text] | controls <class>\n"
               "       window <class> | screen | desktop | link <lnk path> | alive <class> | dialog <title>\n"
               "       message <class> <msg> <wparam> <lparam> | child-message <class> <child class> <msg> <wp> <lp>\n"
               "       click-id <class> <control id> | click-text <class> <text> | key <class> <child class> <vk>\n"
               "       combo-texts <class> | no-dialog <class> | bottom-rows <class> <control id> <rows>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "screen") {
    std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
  }
  if (command == "desktop") {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return 1;
    std::printf("%s\n", path);
    return 0;
  }
  if (command == "link" && argc >= 3) {
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    int result = 1;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t wide[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, argv[2], -1, wide, MAX_PATH);
      if (SUCCEEDED(file->Load(wide, STGM_READ))) {
        char target[MAX_PATH] = "";
        int show = 0;
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetShowCmd(&show);
        std::printf("%s\n%d\n", target, show);
        result = 0;
      }
    }
    if (file) file->Release();
    if (link) link->Release();
    return result;
  }
  if (command == "dialog" && argc >= 3) {
    // A message box by its title: prints its text, then answers it with its first button and
    // waits until it has gone. The box is found before it is shown, and a BM_CLICK sent to a box
    // that is not yet active can be lost; the button's WM_COMMAND to the box is not.
    HWND box = nullptr;
    for (int i = 0; i < 200 && !box; ++i) {
      box = FindWindowA("#32770", argv[2]);
      if (!box || !IsWindowVisible(box)) box = nullptr, Sleep(50);
    }
    if (!box) return 1;
    for (HWND child : Children(box))
      if (ClassOf(child) == "Static" && !TextOf(child).empty()) std::printf("%s\n", TextOf(child).c_str());
    HWND button = ChildByClass(box, "Button");
    if (!button) return 1;
    const WPARAM pressed = MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED);
    for (DWORD start = GetTickCount(); IsWindow(box); Sleep(50)) {
      if (GetTickCount() - start > 10000) return 1;
      PostMessageA(box, WM_COMMAND, pressed, reinterpret_cast<LPARAM>(button));
    }
    return 0;
  }
  if (argc < 3) return Usage();
  const char* className = argv[2];
  if (command == "wait") {
    HWND window = WaitForWindow(className, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 20000);
    if (!window) return 1;
    std::printf("%p\n", static_cast<void*>(window));
    return 0;
  }
  HWND window = FindWindowA(className, nullptr);
  if (command == "alive") return window ? 0 : 1;
  if (!window) {
    std::fprintf(stderr, "no window of class %s\n", className);
    return 1;
  }
  if (command == "close") return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == "esc") {
    HWND target = argc > 3 ? ChildByText(window, argv[3]) : window;
    if (!target) return 1;
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    return 0;
  }
  if (command == "window") {
    RECT rect;
    GetWindowRect(window, &rect);
    std::printf("%ld %ld %ld %ld\n%08lx %08lx\n%d %d\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), IsZoomed(window) ? 1 : 0,
                IsIconic(window) ? 1 : 0);
    return 0;
  }
  if (command == "controls") {
    // One line per child: class, visible, rect, id, style, text.
    for (HWND child : Children(window)) {
      std::printf("%s\t%d\t", ClassOf(child).c_str(), IsWindowVisible(child) ? 1 : 0);
      PrintChildRect(window, child);
      std::printf("\t%d\t%08lx\t%s\n", GetDlgCtrlID(child),
                  static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)), TextOf(child).c_str());
    }
    return 0;
  }
  if (command == "click-id" && argc >= 4) {
    // A click as the button itself makes one (BM_CLICK presses and releases it).
    HWND child = GetDlgItem(window, std::atoi(argv[3]));
    if (!child) return 1;
    PostMessageA(child, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "click-text" && argc >= 4) {
    HWND child = ChildByText(window, argv[3]);
    if (!child) return 1;
    PostMessageA(child, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "key" && argc >= 5) {
    // A key pressed on a child control, handled by the control as typed keys are.
    HWND child = ChildByClass(window, argv[3]);
    if (!child) return 1;
    const WPARAM key = std::strtoul(argv[4], nullptr, 0);
    PostMessageA(child, WM_KEYDOWN, key, 1);
    PostMessageA(child, WM_KEYUP, key, 0xC0000001);
    return 0;
  }
  if (command == "bottom-rows" && argc >= 5) {
    HWND child = GetDlgItem(window, std::atoi(argv[3]));
    if (!child) return 1;
    return PrintBottomRows(child, std::atoi(argv[4]));
  }
  if (command == "combo-texts") {
    // The output list's entries, one a line: data, tab, text; the selected one marked with "*".
    HWND combo = ChildByClass(window, "ComboBox");
    if (!combo) return 1;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // Asked for in UTF-16: Wine hands the ANSI form across processes as UTF-16 bytes.
      wchar_t wide[256] = L"";
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
      char text[512] = "";
      WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
      std::printf("%s%ld\t%s\n", i == selected ? "*" : "", static_cast<long>(SendMessageA(combo, CB_GETITEMDATA, i, 0)),
                  text);
    }
    return 0;
  }
  if (command == "no-dialog") {
    // Whether the process that owns the window shows a dialog (a message box) of its own now.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    DialogSearch search{process, false};
    EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
    return search.found ? 1 : 0;
  }
  if (command == "message" && argc >= 6) {
    LRESULT result = SendMessageA(window, std::strtoul(argv[3], nullptr, 0), std::strtoul(argv[4], nullptr, 0),
                                  std::strtol(argv[5], nullptr, 0));
    std::printf("%ld\n", static_cast<long>(result));
    return 0;
  }
  if (command == "child-message" && argc >= 7) {
    // The window found first may be one that is going (a panel that was just closed destroys its
    // controls before itself): look again, with a deadline, until a window of the class has the child.
    HWND child = ChildByClass(window, argv[3]);
    for (DWORD start = GetTickCount(); !child && GetTickCount() - start < 5000; Sleep(50)) {
      if (HWND again = FindWindowA(className, nullptr)) child = ChildByClass(again, argv[3]);
    }
    if (!child) {
      std::fprintf(stderr, "no child of class %s in a window of class %s\n", argv[3], className);
      return 1;
    }
    LRESULT result = SendMessageA(child, std::strtoul(argv[4], nullptr, 0), std::strtoul(argv[5], nullptr, 0),
                                  std::strtol(argv[6], nullptr, 0));
    std::printf("%ld\n", static_cast<long>(result));
    return 0;
  }
  return Usage();
}
