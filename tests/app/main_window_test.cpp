// The main window made from the layout table: every control a real child of its standard class,
// found by its layout name, captioned, placed by its container, and on its page.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "layout.h"
#include "main_window.h"

namespace {

// The buffer starts empty, so a failed call returns "", which never equals an expected class.
std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Text longer than 255 bytes is cut off; an empty buffer stands for a failed call.
std::string TextOf(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A Component has no window and gets an empty class name; the test skips such rows before
// comparing.
const char* ExpectedClass(layout::Kind kind) {
  switch (kind) {
    case layout::Kind::Label:
    case layout::Kind::Picture: return "Static";
    case layout::Kind::Tab: return "SysTabControl32";
    case layout::Kind::Button:
    case layout::Kind::GroupBox: return "Button";
    case layout::Kind::ComboBox: return "ComboBox";
    case layout::Kind::Slider: return "msctls_trackbar32";
    case layout::Kind::Component: break;
  }
  return "";
}

class MainWindowControls : public ::testing::Test {
 protected:
  // ICC_WIN95_CLASSES registers the tab and trackbar classes before Create. The window is created
  // once for the whole suite, so the current page and tags carry over from one test to the next.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_TRUE(window().Create(GetModuleHandleA(nullptr), nullptr, nullptr));
  }
  static app::MainWindow& window() { return app::TheMainWindow(); }
};

TEST_F(MainWindowControls, EveryLayoutRowIsARealChildInItsPlace) {
  HWND main = window().Handle();
  int index = 0;
  for (const layout::Control& spec : layout::MainWindowControls()) {
    SCOPED_TRACE("row " + std::to_string(index++) + " " + spec.name);
    HWND control = window().FindControl(spec.name);
    // A Component row has no window, so looking it up must return null.
    if (spec.kind == layout::Kind::Component) {
      EXPECT_EQ(control, nullptr);
      continue;
    }
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), main);
    EXPECT_EQ(ClassOf(control), ExpectedClass(spec.kind));
    if (spec.kind != layout::Kind::ComboBox) {
      EXPECT_EQ(TextOf(control), spec.text);
    }
    int left = spec.rect.left, top = spec.rect.top;
    // Rectangles are stored relative to their container. 按钮4 at {280,16} inside 分组框1 at {-24,536}
    // ends up at {256,552} in the main window.
    if (const layout::Control* parent = layout::FindControlSpec(spec.parent)) {
      left += parent->rect.left;
      top += parent->rect.top;
    }
    RECT rect;
    GetWindowRect(control, &rect);
    // The two corners of the RECT are mapped from screen coordinates to the main window's client
    // coordinates.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right - rect.left, spec.rect.width);
    if (spec.kind != layout::Kind::ComboBox) {  // a combo box's window includes its drop-down list
      EXPECT_EQ(rect.bottom - rect.top, spec.rect.height);
    }
    EXPECT_EQ((GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) != 0, spec.tabStop);
  }
}

// The page index is zero-based (page 4 is index 3). Jumping between pages makes each switch change
// visibility, and 标签_热键 must stay hidden on every page.
TEST_F(MainWindowControls, PagesShowOnlyTheirOwnControls) {
  // (page index, a control on it, a control on another page)
  struct Case {
    int pageIndex;
    const char* shown;
    const char* hidden;
  };
  const Case cases[] = {
      {3, "按钮_音效140", "按钮_音效1"},
      {0, "按钮_音效6", "按钮_音效186"},
      {5, "按钮_自定义音效_1", "按钮_音效234"},
      {4, "按钮_音效234", "按钮_自定义音效_30"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    window().ShowEffectPage(cases[i].pageIndex);
    EXPECT_NE(GetWindowLongA(window().FindControl(cases[i].shown), GWL_STYLE) & WS_VISIBLE, 0) << "case " << i;
    EXPECT_EQ(GetWindowLongA(window().FindControl(cases[i].hidden), GWL_STYLE) & WS_VISIBLE, 0) << "case " << i;
    EXPECT_EQ(SendMessageA(window().FindControl(layout::kTabName), TCM_GETCURSEL, 0, 0), cases[i].pageIndex)
        << "case " << i;
    EXPECT_EQ(GetWindowLongA(window().FindControl("标签_热键"), GWL_STYLE) & WS_VISIBLE, 0) << "case " << i;
  }
}

// Tags are stored per control: an untouched control reads "", and a non-ASCII path reads back
// unchanged.
TEST_F(MainWindowControls, TagsBelongToTheirControl) {
  HWND first = window().FindControl("按钮_音效7");
  HWND second = window().FindControl("按钮_音效123");
  EXPECT_EQ(window().Tag(first), "");
  window().SetTag(first, "65,3");
  window().SetTag(second, "C:\\clips\\笑声.mp3");
  EXPECT_EQ(window().Tag(first), "65,3");
  EXPECT_EQ(window().Tag(second), "C:\\clips\\笑声.mp3");
  EXPECT_EQ(window().FindControl("按钮_音效27"), nullptr);  // an unused number
  EXPECT_EQ(window().FindControl(""), nullptr);
}

// The controls are made by their standard class names, one way on every platform: under the
// program's manifest (common controls 6) a name leads to the class that manifest gives it.
TEST_F(MainWindowControls, ControlsAreMadeByTheirClassNames) {
  struct Case {
    const char* control;
    const char* className;
  };
  const Case cases[] = {{"按钮_音效1", "Button"}, {"按钮_自定义音效_30", "Button"}, {"分组框1", "Button"},
                        {"标签4", "Static"},      {"组合框1", "ComboBox"},          {"滑块条1", "msctls_trackbar32"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    WNDCLASSEXA named{};
    named.cbSize = sizeof named;
    // With a null instance, GetClassInfoExA finds the class by that name and returns its atom.
    // Matching that atom shows the control was made from the class the name resolves to.
    const ATOM byName = static_cast<ATOM>(GetClassInfoExA(nullptr, c.className, &named));
    ASSERT_NE(byName, 0);
    HWND control = window().FindControl(c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(static_cast<ATOM>(GetClassLongA(control, GCW_ATOM)), byName);
    EXPECT_EQ(ClassOf(control), c.className);
  }
}

}  // namespace
