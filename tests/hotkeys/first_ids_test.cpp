// The ids of a fresh process: the start-up walk is the first to register, so its ids are the very
// first ones. A process of its own, so nothing has taken an id before.
#include <windows.h>
#include <gtest/gtest.h>

#include "binding.h"
#include "hotkeys.h"
#include "test_panel.h"

namespace {

using hotkeystest::TestFolder;
using hotkeystest::TestPanel;

TEST(FirstIds, ThreeStoredBindingsGet33001To33003InControlTableOrder) {
  TestFolder folder;
  // Written in another order than the table's: 按钮_音效44, then 按钮_音效123, then the stop button.
  folder.Write("[hotkey]\r\nbtn_stop=90,3\r\nbtn123=89,3\r\nbtn44=88,3\r\n");
  TestPanel panel(folder);
  ASSERT_EQ(hotkeys::LastIssuedId(), 0);
  EXPECT_FALSE(hotkeys::IsIssuedId(33001));
  hotkeys::RegisterStoredHotkeys(panel);

  EXPECT_EQ(panel.Tag(panel["按钮_音效44"]), "33001,88,3");
  EXPECT_EQ(panel.Tag(panel["按钮_音效123"]), "33002,89,3");
  EXPECT_EQ(panel.Tag(panel["按钮_停止播放"]), "33003,90,3");
  // (id, issued)
  const std::pair<int, bool> issued[] = {{33000, false}, {33001, true}, {33003, true}, {33004, false}};
  for (const auto& [id, expected] : issued) EXPECT_EQ(hotkeys::IsIssuedId(id), expected) << id;

  // A notification with each id reaches its button.
  for (int id : {33001, 33002, 33003}) SendMessageA(panel.MainWindow(), WM_HOTKEY, id, 0);
  EXPECT_EQ(panel.played, (std::vector<std::string>{"搞笑1", "吹一声口哨"}));
  EXPECT_EQ(panel.stops, 1);
}

}  // namespace
