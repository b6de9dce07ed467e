#include "slot_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "button_face.h"
#include "gdi.h"
#include "win_handles.h"

namespace custom {

namespace {

// Room for a path longer than MAX_PATH, so a long choice is not refused as "buffer too small".
constexpr DWORD kPathBufferBytes = 4096;

// The input box's layout in pixels, within its client area.
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 108;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kPromptId = 100;
constexpr int kTextId = 101;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The panel's look: its dark violet backdrop, light text, and the skin's button faces.
constexpr COLORREF kBoxColour = RGB(44, 34, 92);
constexpr COLORREF kPromptColour = RGB(238, 240, 255);

// An in-memory dialog template without controls: the controls are made in WM_INITDIALOG with the
// ANSI functions, so every text stays in the ANSI code page. Menu, class and title are empty.
struct alignas(DWORD) EmptyDialogTemplate {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WORD title;
};

struct InputBoxState {
  const std::string* title;
  const std::string* prompt;
  const std::string* initial;
  HFONT font;
  HBRUSH background;
  const skin::CaptionFonts* captionFonts;
  skin::FaceCache* faces;
  std::string entered;
};

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], length + 1)));
  return text;
}

HWND AddControl(HWND box, const char* className, const std::string& text, DWORD style, DWORD exStyle, int id,
                const RECT& place, HFONT font) {
  HWND control = CreateWindowExA(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(box, GWLP_HINSTANCE)), nullptr);
  if (control && font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Sizes the box to its client layout and centres it over its owner (the screen when none).
void PlaceInputBox(HWND box) {
  RECT frame{0, 0, kBoxWidth, kBoxHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(box, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (HWND owner = GetWindow(box, GW_OWNER); owner && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  const int left = around.left + (around.right - around.left - width) / 2;
  const int top = around.top + (around.bottom - around.top - height) / 2;
  SetWindowPos(box, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnInputBoxInit(HWND box, InputBoxState& state) {
  SetWindowTextA(box, state.title->c_str());
  PlaceInputBox(box);
  const int right = kBoxWidth - kMargin;
  AddControl(box, "Static", *state.prompt, SS_LEFT | SS_NOPREFIX, 0, kPromptId, {kMargin, kMargin, right, kMargin + 18},
             state.font);
  HWND text = AddControl(box, "Edit", *state.initial, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kTextId,
                         {kMargin, 34, right, 58}, state.font);
  const int buttonTop = kBoxHeight - kMargin - kButtonHeight;
  // Owner-drawn, so they wear the skin's faces; Enter still means OK (the dialog's default id).
  AddControl(box, "Button", "确定", BS_OWNERDRAW | WS_TABSTOP, 0, IDOK,
             {right - 2 * kButtonWidth - 8, buttonTop, right - kButtonWidth - 8, buttonTop + kButtonHeight},
             state.font);
  AddControl(box, "Button", "取消", BS_OWNERDRAW | WS_TABSTOP, 0, IDCANCEL,
             {right - kButtonWidth, buttonTop, right, buttonTop + kButtonHeight}, state.font);
  // The proposed text is selected, so typing replaces it and Enter keeps it.
  SendMessageA(text, EM_SETSEL, 0, -1);
  SetFocus(text);
}

void OnInputBoxDrawItem(const DRAWITEMSTRUCT& item, const InputBoxState& state) {
  if (item.CtlType != ODT_BUTTON) return;
  FillRect(item.hDC, &item.rcItem, state.background);
  skin::ButtonLook look;
  look.pressed = (item.itemState & ODS_SELECTED) != 0;
  look.focused = (item.itemState & ODS_FOCUS) != 0;
  look.disabled = (item.itemState & ODS_DISABLED) != 0;
  char caption[64] = "";
  GetWindowTextA(item.hwndItem, caption, sizeof caption);
  skin::DrawButtonFace(item.hDC, item.rcItem, look, caption, *state.captionFonts, *state.faces);
}

INT_PTR CALLBACK InputBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrA(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(box, DWLP_USER, lParam);
      OnInputBoxInit(box, *reinterpret_cast<InputBoxState*>(lParam));
      return FALSE;  // the focus was set on the text field
    case WM_CTLCOLORDLG: return state ? reinterpret_cast<INT_PTR>(state->background) : FALSE;
    case WM_CTLCOLORSTATIC:
      if (!state) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wParam), kPromptColour);
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(state->background);
    case WM_DRAWITEM:
      if (!state) return FALSE;
      OnInputBoxDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *state);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) {
        state->entered = TextOf(GetDlgItem(box, kTextId));
        EndDialog(box, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // Cancel, Esc and the close box
        EndDialog(box, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// The file dialog's library is loaded the first time the dialog is wanted, not with the program:
// it brings the printing support with it, which cost the panel's start some 25 ms.
using OpenFileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEA*);
OpenFileDialogFunction OpenFileDialog() {
  static const win::Module library(LoadLibraryA("comdlg32.dll"));
  static const auto function = library ? reinterpret_cast<OpenFileDialogFunction>(
                                             reinterpret_cast<void*>(GetProcAddress(library.Get(), "GetOpenFileNameA")))
                                       : nullptr;
  return function;
}

}  // namespace

bool ClipFileDialog::Show(HWND owner, std::string* path) {
  std::vector<char> file(kPathBufferBytes, '\0');
  lastPath_.copy(file.data(), file.size() - 1);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kPathBufferBytes;
  dialog.lpstrInitialDir = kInitialFolder;
  dialog.lpstrTitle = kTitle;
  // No other option: a typed name need not exist, and the current folder may change.
  dialog.Flags = OFN_HIDEREADONLY;
  const OpenFileDialogFunction openFileDialog = OpenFileDialog();
  if (!openFileDialog || !openFileDialog(&dialog)) return false;
  lastPath_ = file.data();
  *path = lastPath_;
  return true;
}

bool ShowInputBox(HWND owner, const std::string& title, const std::string& prompt, const std::string& initial,
                  std::string* entered) {
  skin::Font font = skin::MakeFont(12);
  skin::Brush background(CreateSolidBrush(kBoxColour));
  const skin::CaptionFonts captionFonts;
  skin::FaceCache faces;
  InputBoxState state{&title, &prompt, &initial, font.Get(), background.Get(), &captionFonts, &faces, {}};
  EmptyDialogTemplate layout{};
  layout.header.style = kBoxStyle;
  layout.header.cx = 200;  // dialog units; the box is sized in pixels when it opens
  layout.header.cy = 80;
  const INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &layout.header, owner, InputBoxProc,
                                                 reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return false;
  *entered = state.entered;
  return true;
}

bool SystemSlotDialogs::ChooseClipFile(HWND owner, std::string* path) { return fileDialog_.Show(owner, path); }

bool SystemSlotDialogs::AskSlotName(HWND owner, const std::string& proposed, std::string* name) {
  return ShowInputBox(owner, kInputTitle, kInputPrompt, proposed, name);
}

SystemSlotDialogs& TheSlotDialogs() {
  static SystemSlotDialogs dialogs;
  return dialogs;
}

}  // namespace custom
