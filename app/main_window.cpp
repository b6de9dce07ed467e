#include "main_window.h"

#include <commctrl.h>

#include <cstdlib>

#include "handlers.h"
#include "support_links.h"

namespace app {

namespace {

// Control ids say what a control is, so automation and tests can tell the buttons apart:
// effect button n has 2000 + n, custom slot n 3000 + n, every other control 1000 + its place in
// the control table.
constexpr int kFirstControlId = 1000;
constexpr int kEffectButtonIdBase = 2000;
constexpr int kCustomSlotIdBase = 3000;

// The number at the end of a layout name ("按钮_音效123", "按钮_自定义音效_5").
int TrailingNumber(const std::string& name) {
  const size_t digits = name.find_last_not_of("0123456789") + 1;
  return std::atoi(name.c_str() + digits);
}

int ControlIdFor(const layout::Control& spec, int tableIndex) {
  if (spec.kind == layout::Kind::Button && spec.page > 0)  // effect buttons (pages 1-5), custom slots (6)
    return (spec.page == layout::kPageCount ? kCustomSlotIdBase : kEffectButtonIdBase) + TrailingNumber(spec.name);
  return kFirstControlId + tableIndex;
}

struct WindowClassOf {
  const char* className;
  DWORD style;
};

WindowClassOf ClassFor(layout::Kind kind) {
  switch (kind) {
    case layout::Kind::Label: return {"Static", SS_LEFT | SS_NOTIFY};
    case layout::Kind::Tab: return {WC_TABCONTROLA, TCS_FOCUSNEVER};
    case layout::Kind::Button: return {"Button", BS_PUSHBUTTON};
    case layout::Kind::ComboBox: return {"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL};
    case layout::Kind::Slider: return {TRACKBAR_CLASSA, TBS_HORZ | TBS_NOTICKS};
    case layout::Kind::GroupBox: return {"Button", BS_GROUPBOX};
    case layout::Kind::Picture: return {"Static", SS_BITMAP | SS_NOTIFY};
    case layout::Kind::Component: break;
  }
  return {nullptr, 0};
}

// The dropped-down list of a combo box needs room below its 20-pixel edit line.
constexpr int kComboListHeight = 200;

}  // namespace

MainWindow& TheMainWindow() {
  static MainWindow window;
  return window;
}

bool MainWindow::Create(HINSTANCE instance, HICON icon, HICON smallIcon) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = win::ObjectWindowProc<MainWindow>;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExA(&windowClass);

  const int left = (GetSystemMetrics(SM_CXSCREEN) - layout::kMainWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - layout::kMainHeight) / 2;
  // A popup with only the minimise box: no sizing border, no maximise, no system caption.
  window_ = CreateWindowExA(WS_EX_APPWINDOW, kClassName, "", WS_POPUP | WS_MINIMIZEBOX | WS_CLIPCHILDREN, left, top,
                            layout::kMainWidth, layout::kMainHeight, nullptr, nullptr, instance, this);
  if (!window_) return false;
  CreateControls(instance);
  // Clips dragged from the Explorer may be dropped on the custom slots.
  DragAcceptFiles(window_, TRUE);
  return true;
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void MainWindow::CreateControls(HINSTANCE instance) {
  controlFont_ = skin::MakeFont(12);
  labelFont_ = skin::MakeFont(11);

  const auto& table = layout::MainWindowControls();
  int tableIndex = 0;
  for (const layout::Control& spec : table) {
    HWND control = CreateControl(instance, spec, ControlIdFor(spec, tableIndex++));
    controls_.emplace_back(&spec, control);
    if (control) {
      byName_[spec.name] = control;
      names_[control] = &spec.name;
    }
  }
  // The containers lie under the controls drawn on them.
  for (const char* container : {layout::kTabName, "分组框1"}) {
    if (HWND window = FindControl(container))
      SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (HWND tab = FindControl(layout::kTabName)) {
    int index = 0;
    for (const char* title : layout::PageTitles()) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(title);
      SendMessageA(tab, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&item));
    }
  }
  if (HWND slider = FindControl("滑块条1")) {
    SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageA(slider, TBM_SETPAGESIZE, 0, 10);
    SendMessageA(slider, TBM_SETLINESIZE, 0, 1);
    SendMessageA(slider, TBM_SETPOS, TRUE, 100);
  }
  if (HWND picture = FindControl("图片框3")) {
    contactPicture_ = skin::Bitmap(links::LoadContactPicture(instance));
    if (contactPicture_.Get()) {
      SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(contactPicture_.Get()));
      ShowWindow(picture, SW_SHOWNA);
    }
  }
  // Page 1 is shown first: its controls were made visible above and the others hidden, so there
  // is nothing to switch here.
}

HWND MainWindow::CreateControl(HINSTANCE instance, const layout::Control& spec, int id) {
  const WindowClassOf windowClass = ClassFor(spec.kind);
  if (!windowClass.className) return nullptr;  // components are not windows

  // Controls on a tab page or in the group box are children of the main window, placed by their
  // container's position, so every event reaches the main window's handlers.
  int left = spec.rect.left;
  int top = spec.rect.top;
  if (!spec.parent.empty()) {
    if (const layout::Control* parent = layout::FindControlSpec(spec.parent)) {
      left += parent->rect.left;
      top += parent->rect.top;
    }
  }
  const int height = spec.kind == layout::Kind::ComboBox ? spec.rect.height + kComboListHeight : spec.rect.height;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | windowClass.style;
  // A picture box stays hidden until it is given its picture: an empty one is a blank patch.
  if (spec.visible && spec.page <= 1 && spec.kind != layout::Kind::Picture) style |= WS_VISIBLE;
  if (spec.tabStop) style |= WS_TABSTOP;
  HWND control = CreateWindowExA(0, windowClass.className, spec.text.c_str(), style, left, top, spec.rect.width, height,
                                 window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  // Push buttons are drawn by the skin, which fits each caption with fonts of its own; giving
  // each of the 248 a font it never draws with would only slow the start.
  if (spec.kind == layout::Kind::Button) return control;
  HFONT font = spec.kind == layout::Kind::Label ? labelFont_.Get() : controlFont_.Get();
  if (control && font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

HWND MainWindow::FindControl(const std::string& name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

const std::string& MainWindow::Tag(HWND control) const {
  static const std::string empty;
  const auto found = tags_.find(control);
  return found == tags_.end() ? empty : found->second;
}

void MainWindow::SetTag(HWND control, const std::string& tag) { tags_[control] = tag; }

void MainWindow::ShowEffectPage(int pageIndex) {
  if (HWND tab = FindControl(layout::kTabName)) SendMessageA(tab, TCM_SETCURSEL, pageIndex, 0);
  for (const auto& [spec, control] : controls_) {
    if (!control || spec->page == 0 || !spec->visible) continue;
    ShowWindow(control, spec->page == pageIndex + 1 ? SW_SHOWNA : SW_HIDE);
  }
}

bool MainWindow::HandleEscape(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !window_) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  // An open drop-down list closes first, as everywhere else in Windows.
  if (HWND combo = FindControl("组合框1"); combo && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
  PostMessageA(window_, WM_CLOSE, 0, 0);
  return true;
}

void MainWindow::SetHandlers(const HandlerRow* rows, size_t count) {
  handlers_ = rows;
  handlerCount_ = count;
}

void MainWindow::RouteEvents(HWND from, HWND to) {
  if (from && to && from != to) routedTo_[from] = to;
}

void MainWindow::Raise(HWND control, Event event, int detail) {
  const auto routed = routedTo_.find(control);
  const std::string& carrier = NameOf(routed == routedTo_.end() ? control : routed->second);
  if (carrier.empty()) return;
  for (size_t i = 0; i < handlerCount_; ++i) {
    if (handlers_[i].event == event && carrier == handlers_[i].control) {
      handlers_[i].handler(control, detail);
      return;
    }
  }
}

void MainWindow::OnMouseButtonMessage(const MSG& message) {
  Event event;
  switch (message.message) {
    case WM_RBUTTONDOWN: event = Event::RightButtonDown; break;
    case WM_RBUTTONUP: event = Event::RightButtonUp; break;
    case WM_LBUTTONDOWN: event = Event::LeftButtonDown; break;
    default: return;
  }
  if (message.hwnd && names_.count(message.hwnd)) Raise(message.hwnd, event);
}

std::vector<HWND> MainWindow::ButtonsNamed(const std::string& prefix) const {
  std::vector<HWND> buttons;
  for (const auto& [spec, control] : controls_) {
    if (control && spec->kind == layout::Kind::Button && spec->name.compare(0, prefix.size(), prefix) == 0)
      buttons.push_back(control);
  }
  return buttons;
}

const std::string& MainWindow::NameOf(HWND control) const {
  static const std::string none;
  const auto found = names_.find(control);
  return found == names_.end() ? none : *found->second;
}

void MainWindow::OnDropFiles(HDROP drop) { FilesDropped(drop); }

void MainWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  if (!control) return;  // menus and accelerators: the window has none
  switch (HIWORD(wParam)) {
    case BN_CLICKED: Raise(control, Event::Click); break;
    case CBN_SELCHANGE: Raise(control, Event::SelectionChanged); break;
  }
}

LRESULT MainWindow::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      MainWindowCloseRequested();
      DestroyWindow(window_);
      return 0;
    case WM_SYSCOMMAND:
      // The layout is fixed: no maximising and no sizing, whatever asks for it.
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) return 0;
      return DefWindowProcA(window_, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = limits->ptMaxTrackSize = POINT{layout::kMainWidth, layout::kMainHeight};
      limits->ptMaxSize = limits->ptMinTrackSize;
      return 0;
    }
    case WM_COMMAND: OnCommand(wParam, lParam); return 0;
    case WM_HSCROLL:
      // Every move of the slider, by mouse, keyboard or wheel; the end of a drag moves nothing.
      if (lParam && LOWORD(wParam) != TB_ENDTRACK) Raise(reinterpret_cast<HWND>(lParam), Event::PositionChanged);
      return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_HOTKEY:
      // Hotkeys reach their handler as a notification of the hidden hotkey label.
      Raise(FindControl("标签_热键"), Event::Notification, static_cast<int>(wParam));
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == FindControl("图片框3")) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      return DefWindowProcA(window_, message, wParam, lParam);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window_, message, wParam, lParam);
  }
}

}  // namespace app
