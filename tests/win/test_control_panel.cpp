// The control panel "控制": its group, its five buttons in table order, and what each press runs.
#include <gtest/gtest.h>

#include <cmath>

#include "Project/src/globals/store.h"
#include "tests/win/test_control_common.h"

namespace {

using control_test::OpenRecorder;
using control_test::Panel;
using control_test::StdoutCapture;

// Builds the real panel through the shared test helper and checks it two ways. The parameterized
// test compares the group and its children with a table of unscaled texts, positions and styles,
// multiplied by the rate under test. The press tests find buttons by their text and look at the
// effect: the window's topmost style, or the printed line and the recorded folder. The open button
// takes its input from the global Store, so that test sets the fields itself before each press.
struct ExpectedButton {
    const wchar_t* text;
    double x, y;
    toolkit::Style style;
};

constexpr ExpectedButton table[] = {
    {L"窗口前台", 12, 48, toolkit::Style::primary},         {L"取消置顶", 96, 8, toolkit::Style::primary},
    {L"脚本置顶", 12, 8, toolkit::Style::primary},          {L"结束进程", 96, 48, toolkit::Style::danger},
    {L"打开文件所在位置", 32, 88, toolkit::Style::primary},
};

class ControlPanel : public ::testing::TestWithParam<double> {};

TEST_P(ControlPanel, GroupAndButtonsAtTheirScaledPlaces) {
    const double rate = GetParam();
    Panel panel(rate);
    ASSERT_NE(panel.group, nullptr) << "a group titled 控制";
    EXPECT_EQ(panel.group->text(), L"控制");
    EXPECT_EQ(panel.group->style(), toolkit::Style::primary);
    const toolkit::Geometry& g = panel.group->requested();
    // The requested position is the top left corner, so half the size is added to get the centre:
    // at rate 1.0 the group starts at x 346 (436 - 90) and y 284 (356 - 72).
    EXPECT_DOUBLE_EQ(g.x + g.width / 2, 436 * rate) << "centred at x 436";
    EXPECT_DOUBLE_EQ(g.y + g.height / 2, 356 * rate) << "centred at y 356";
    EXPECT_DOUBLE_EQ(g.width, 180 * rate);
    EXPECT_DOUBLE_EQ(g.height, 144 * rate);

    const auto& children = panel.group->children();
    // Stops the test on a mismatch, because the loop indexes both lists by the table's size.
    ASSERT_EQ(children.size(), std::size(table)) << "five buttons and nothing else";
    for (std::size_t i = 0; i < std::size(table); ++i) {
        auto* button = toolkit::as<toolkit::Button>(children[i].get());
        ASSERT_NE(button, nullptr) << "widget " << i;
        EXPECT_EQ(button->text(), table[i].text) << "order " << i;
        EXPECT_EQ(button->style(), table[i].style) << "order " << i;
        EXPECT_DOUBLE_EQ(button->requested().x, table[i].x * rate) << "order " << i;
        EXPECT_DOUBLE_EQ(button->requested().y, table[i].y * rate) << "order " << i;
        EXPECT_TRUE(button->visible()) << "order " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ControlPanel, ::testing::Values(1.0, 1.25, 1.5), [](const auto& info) {
    // Test names can't hold a dot, so 1.25 becomes rate_125.
    return "rate_" + std::to_string(std::lround(info.param * 100));
});

bool topmost(const toolkit::MainWindow& window) {
    return (GetWindowLongPtrW(window.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The buttons run their actions by name: the pinning pair on the main window.
TEST(ControlPanelPress, PinningButtonsSwitchTheMainWindow) {
    Panel panel(1.0);
    ASSERT_NE(panel.group, nullptr);
    toolkit::Button* pin = panel.button(L"脚本置顶");
    toolkit::Button* unpin = panel.button(L"取消置顶");
    ASSERT_TRUE(pin && unpin);
    // Pinning comes first: a window that was never pinned would pass the unpin check without the
    // button doing anything.
    pin->press();
    EXPECT_TRUE(topmost(panel.window));
    unpin->press();
    EXPECT_FALSE(topmost(panel.window));
}

TEST(ControlPanelPress, OpenButtonPrintsAndOpensTheTargetsFolder) {
    Panel panel(1.0);
    ASSERT_NE(panel.group, nullptr);
    toolkit::Button* open = panel.button(L"打开文件所在位置");
    ASSERT_NE(open, nullptr);
    OpenRecorder opens;

    Store::hwnd = nullptr;
    {
        StdoutCapture out;
        open->press();
        EXPECT_EQ(out.finish(), "") << "no target yet";
    }
    EXPECT_TRUE(OpenRecorder::opened.empty());

    Store::hwnd = GetDesktopWindow();
    // The expected folder is this path without its last backslash and file name.
    Store::p_bin = L"C:\\Program Files\\Demo\\demo.exe";
    Store::process_id = 12;
    StdoutCapture out;
    open->press();
    EXPECT_EQ(out.finish(), "C:\\Program Files\\Demo\n");
    EXPECT_EQ(OpenRecorder::opened, std::vector<std::wstring>{L"C:\\Program Files\\Demo"});
    // Store outlives the test, so the target is cleared for whatever runs next in this process.
    Store::hwnd = nullptr;
}

} // namespace
