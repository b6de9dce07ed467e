/*
 * Builds a test window shaped like the program's main window and records what reaches its window
 * procedure. The constructor registers the class, creates a centred 472 by 610 main window, and
 * stores the address of `log` in GWLP_USERDATA so HostProc can count clicks and close requests. It
 * then creates the children and fills the tab control, combo box and slider. Skin applies the skin
 * calls afterwards, Show displays the window and runs pending messages, and the destructor
 * destroys the window before releasing the skin objects.
 */
#include "test_host.h"

#include <commctrl.h>

#include "page_tabs.h"

namespace skintest {

const char* const kPageTitles[6] = {"主持人专用", "MC喊麦专用", "搞笑类音效", "人物类音效", "生活类音效", "自定义音效"};

namespace {

constexpr char kClassName[] = "SkinTestHost";

// Stands for the program's window procedure: it sees commands and close requests, and leaves the
// window open so tests can go on driving it.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null for messages sent while CreateWindowExA runs, before the constructor
  // stores it, so both cases check it.
  auto* log = reinterpret_cast<HostLog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (log && HIWORD(wParam) == BN_CLICKED) log->clickedIds.push_back(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      if (log) ++log->closeRequests;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterHostClass() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  // A system colour index plus one is how Win32 lets a class background name a system colour.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
}

}  // namespace

// Returns as soon as the queue is empty, without waiting, so a test can run posted and sent work
// before checking results.
void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

TestHost::TestHost(DWORD style) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterHostClass();
  // Centres the window: on a 1920-pixel-wide screen, (1920 - 472) / 2 = 724.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - 472) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - 610) / 2;
  main = CreateWindowExA(0, kClassName, "", style, left, top, 472, 610, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  // `log` is a member of this object and copying is deleted, so the stored address stays valid
  // while the window lives.
  SetWindowLongPtrA(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));

  // Created in the program's control order, so the z-order is the program's too: the strip and
  // the link buttons lie above the tab control, the effect buttons below it.
  const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
  // The link buttons are created right to left, so linkButtons holds ids 2003, 2002 and 2001 in
  // that order.
  linkButtons.push_back(Child("Button", "声卡教学", button, 256, 552, 112, 36, kLinkButtonId + 2));
  linkButtons.push_back(Child("Button", "官方网站", button, 136, 552, 112, 36, kLinkButtonId + 1));
  linkButtons.push_back(Child("Button", "音频购买", button, 16, 552, 112, 36, kLinkButtonId));
  strip = Child("Static", "按钮组", SS_LEFT, 16, 80, 456, 42);
  tab = Child(WC_TABCONTROLA, "", WS_TABSTOP, 16, 96, 440, 360);
  const char* const captions[] = {"群众笑声", "激烈掌声", "女孩子的笑声", "摩托车加油门", "AK47开枪", "打呼噜"};
  for (int i = 0; i < 6; ++i) {
    // Six buttons spaced 72 pixels apart: i = 5 puts the last at x = 384 with id 1006.
    effectButtons.push_back(Child("Button", captions[i], button, 24 + 72 * i, 128, 64, 32, kFirstEffectId + i));
  }
  effectButtons.push_back(Child("Button", "Crazy Frog特效", button, 24, 368, 96, 32, kFirstEffectId + 6));
  // Id 1008 follows the seventh effect button's 1007, but this button is kept apart from
  // effectButtons.
  disabledButton = Child("Button", "暴笑声", button | WS_DISABLED, 128, 368, 64, 32, kFirstEffectId + 7);
  stopButton = Child("Button", "停止播放", button, 368, 464, 88, 56, kStopButtonId);
  volumeLabel = Child("Static", "输出音量大小：", SS_LEFT, 16, 503, 78, 16);
  outputLabel = Child("Static", "输出通道选择：", SS_LEFT, 16, 475, 80, 14);
  slider = Child(TRACKBAR_CLASSA, "", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 104, 504, 248, 16);
  combo = Child("ComboBox", "", WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 104, 472, 248, 200);
  plainLabel = Child("Static", "快捷键", SS_LEFT, 872, 24, 32, 40);
  group = Child("Button", "", BS_GROUPBOX, -24, 536, 512, 96);
  for (const char* entry : {"静音", "系统默认输出"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  // Selects index 1, the second string added.
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(slider, TBM_SETPOS, TRUE, 75);
  for (const char* title : kPageTitles) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title);
    // Inserting at the current count appends each title, so tab indices follow kPageTitles.
    SendMessageA(tab, TCM_INSERTITEMA, SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
}

TestHost::~TestHost() {
  // The program's order: the window goes first, the skin objects at exit.
  if (IsWindow(main)) DestroyWindow(main);
  pageStrip.reset();
  windowSkin.reset();
}

HWND TestHost::Child(const char* className, const char* text, DWORD style, int left, int top, int width, int height,
                     int id) {
  // Every child is visible and parented to `main`, so `main` must already exist; controls given no
  // id get 0.
  return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, main,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// Needs the handles the constructor made. Each call makes new skin objects, and the objects from
// any earlier call are released.
void TestHost::Skin(skin::PageStrip::Callback callback) {
  windowSkin = std::make_unique<skin::WindowSkin>();
  pageStrip = std::make_unique<skin::PageStrip>();
  windowSkin->StartUp(GetModuleHandleA(nullptr));
  skin::FrameOptions frame;
  frame.jpeg = skin::BackgroundJpeg(&frame.jpegBytes);
  windowSkin->SkinTopLevel(main, frame);
  // The tab control's panel gets opacity 100; the group box's panel further down gets 30.
  windowSkin->AddTranslucentPanel(tab, GetSysColor(COLOR_BTNFACE), 100);
  pageStrip->Attach(strip, app::PageTabs());
  for (const char* title : kPageTitles) pageStrip->AddTab(title);
  // The callback is set only after the tabs are added.
  pageStrip->SetCallback(callback);
  windowSkin->MakeLabelTransparent(outputLabel);
  windowSkin->MakeLabelTransparent(volumeLabel);
  windowSkin->AddTranslucentPanel(group, GetSysColor(COLOR_BTNFACE), 30);
}

void TestHost::Show() {
  // UpdateWindow paints at once; Pump then handles whatever showing the window queued.
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  Pump();
}

}  // namespace skintest
