// The widget builder on real windows: scaling, defaults, registries and the failure rules.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win/support/std_capture.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "Project/gui/gui.h"
#include "Project/logic/utf8.h"
#include "Project/method/actions.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

// Builds the path of a file in the static directory; the caller gives a bare file name, and the
// joining slash is added here.
std::wstring assets(const wchar_t* name) {
    return std::wstring(KESTROVA_STATIC_DIR) + L"/" + name;
}

HWND hwnd(const toolkit::Widget& w) {
    return w.handle();
}

// A main window with its builder at a given rate, as start-up makes them, in a program whose state
// begins afresh and is put back before they go (the click type, which their actions change, with it).
struct Screen {
    // The reset comes first, so that the window and the builder are made in fresh state. The
    // window must exist before the builder, which is given a reference to it.
    explicit Screen(double rate) {
        support::reset_program(rate);
        window = std::make_unique<toolkit::MainWindow>();
        builder = std::make_unique<GUI>(*window, rate, &method::find_action);
    }
    // A destructor's body runs before the members are destroyed, so the window and the builder
    // still exist during this reset. It passes on the rate that Store holds at that moment.
    ~Screen() { support::reset_program(Store::screen_scale_rate); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    // The order of these two members matters: they are destroyed in reverse, so the builder goes
    // before the window it was made for.
    std::unique_ptr<toolkit::MainWindow> window;
    std::unique_ptr<GUI> builder;
};

// One rate and the client size expected for a layout of 800 x 448 at that rate.
struct WindowCase {
    double rate;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup and prints the rate for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.rate;
}

class MainWindowSize : public testing::TestWithParam<WindowCase> {};

// The expected sizes separate truncation from rounding. At 1.33 the height is 448 x 1.33 = 595.84,
// which gives 595 and not 596. At 1.15 the width is 800 x 1.15, which in double falls just below
// 920 and gives 919.
TEST_P(MainWindowSize, ClientAreaIsTruncatedProductAtTopLeftAndFixed) {
    const WindowCase c = GetParam();
    Screen screen(c.rate);
    screen.builder->set_init_window(L"Kestrova", {800, 448}, assets(L"favicon.ico"));
    HWND window = screen.window->handle();

    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, c.width);
    EXPECT_EQ(client.bottom - client.top, c.height);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    // Without a thick frame the user cannot drag the border, and without the maximize box the
    // title bar offers no other size.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(screen.window->title(), L"Kestrova");
    // WM_GETICON answers 0 while no icon of that size has been set on the window, so both sizes
    // have to be set.
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, MainWindowSize,
                         testing::Values(WindowCase{1.0, 800, 448}, WindowCase{1.25, 1000, 560},
                                         WindowCase{1.33, 1064, 595}, WindowCase{1.15, 919, 515}));

// The title and size are applied before the icon is loaded. A failing icon therefore leaves a
// window that already has both, and the checks after the catch rely on that order.
TEST(SetInitWindow, MissingOrBrokenIconFailsNamingTheFileAfterTitleAndSize) {
    Screen screen(1.0);
    try {
        screen.builder->set_init_window(L"Kestrova", {800, 448}, L"./no/such/favicon.ico");
        // FAIL leaves the test function, so the checks below run only when the call has thrown.
        FAIL() << "a missing icon must fail";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("favicon.ico"), std::string::npos) << failure.what();
    }
    EXPECT_EQ(screen.window->title(), L"Kestrova");
    RECT client{};
    // A client rectangle starts at 0,0, so its right edge alone is the width.
    GetClientRect(screen.window->handle(), &client);
    EXPECT_EQ(client.right, 800);

    // A PNG is no icon.
    EXPECT_ANY_THROW(screen.builder->set_init_window(L"Kestrova", {800, 448}, assets(L"key.png")));
}

// A builder made over a group has no main window to dress. The call has to throw before it changes
// anything: the main window's title stays empty and the group keeps its caption.
TEST(SetInitWindow, AGroupsBuilderDressesNoWindow) {
    Screen screen(1.0);
    toolkit::Group& group = screen.builder->set_init_labelframe(L"控制", 436, 356, 180, 144);
    GUI panel(group, *screen.builder);
    EXPECT_ANY_THROW(panel.set_init_window(L"Kestrova", {800, 448}, assets(L"favicon.ico")));
    EXPECT_EQ(screen.window->title(), L"");
    EXPECT_EQ(group.text(), L"控制");
}

class Geometry : public testing::TestWithParam<double> {};

// A group's first two numbers are its centre, while those of labels, entries and buttons are their
// top left corner. At rate 1.25 the group's x is 825 - 310 / 2 = 670 and its y is 270 - 525 / 2 =
// 7.5, and the half pixel is kept in the request.
TEST_P(Geometry, PositionsAndSizesAreLayoutUnitsTimesRateUnrounded) {
    const double rate = GetParam();
    Screen screen(rate);
    toolkit::Group& group = screen.builder->set_init_labelframe(L"后台点击", 660, 216, 248, 420);
    EXPECT_DOUBLE_EQ(group.requested().x, 660 * rate - 248 * rate / 2);
    EXPECT_DOUBLE_EQ(group.requested().y, 216 * rate - 420 * rate / 2);
    EXPECT_DOUBLE_EQ(group.requested().width, 248 * rate);
    EXPECT_DOUBLE_EQ(group.requested().height, 420 * rate);
    EXPECT_EQ(group.text(), L"后台点击");

    GUI panel(group, *screen.builder);
    panel.set_label({{L"点击类型", {{"x", 11}, {"y", 24}}}});
    // The first entry leaves out its height and gets the default of 28 units, scaled by the rate.
    // The second gives 30, which is taken as pixels and not scaled: at rate 1.75 the two are 49
    // and 30 high.
    panel.set_entry({{{"x", 124}, {"y", 60}, {"width", 80}, {"var", L"var_time"}},
                     {{"x", 124}, {"y", 108}, {"width", 80}, {"var", L"var_hotkey"}, {"height", 30}}});
    panel.set_button({{L"启动脚本", {{"x", 16}, {"y", 160}, {"name", L"start"}}}});

    // The label was the first widget put into the group, so it is child 0.
    const auto& label = *group.children().at(0);
    EXPECT_DOUBLE_EQ(label.requested().x, 11 * rate);
    EXPECT_DOUBLE_EQ(label.requested().y, 24 * rate);
    // An entry is registered under its var name with "entry_" in front.
    toolkit::Entry& time = *panel.entry_value.at(L"entry_var_time");
    EXPECT_DOUBLE_EQ(time.requested().x, 124 * rate);
    EXPECT_DOUBLE_EQ(time.requested().width, 80 * rate);
    EXPECT_DOUBLE_EQ(time.requested().height, 28 * rate);
    EXPECT_DOUBLE_EQ(panel.entry_value.at(L"entry_var_hotkey")->requested().height, 30);
    EXPECT_DOUBLE_EQ(panel.get_button_value().at(L"start")->requested().x, 16 * rate);
    EXPECT_DOUBLE_EQ(panel.get_button_value().at(L"start")->requested().y, 160 * rate);

    // On screen the entry is the rounded request, inside the group's content area.
    RECT r{};
    GetWindowRect(hwnd(time), &r);
    // Only the real window has whole pixels. Adding 0.5 before the cast rounds to the nearest: 28
    // x 1.33 = 37.24 gives 37.
    EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(28 * rate + 0.5));
}

INSTANTIATE_TEST_SUITE_P(Rates, Geometry, testing::Values(1.0, 1.25, 1.33, 1.5, 1.75));

// The parameterised tests above are registered under Rates/Geometry, so this plain test can use
// the same suite name without joining them.
TEST(Geometry, ChildrenStayInsideTheGroupAndBelowItsCaption) {
    Screen screen(1.0);
    toolkit::Group& group = screen.builder->set_init_labelframe(L"控制", 436, 356, 180, 144);
    GUI panel(group, *screen.builder);
    // Position 0,0 is the worst case: if the content area began at the frame's own corner, this
    // button would cover the caption.
    panel.set_button({{L"脚本置顶", {{"x", 0}, {"y", 0}}}});
    RECT frame{}, caption_child{};
    GetWindowRect(group.handle(), &frame);
    GetWindowRect(hwnd(*group.children().at(0)), &caption_child);
    EXPECT_GT(caption_child.top, frame.top + 8) << "the caption must stay visible above the content";
    EXPECT_GE(caption_child.left, frame.left);
}

// Four records cover the combinations. A name registers the label, so three of the four are found
// by name. A named label is hidden without a position, and an x of 0 counts as none: hwnd_tip
// stays hidden although its y is 20. An unnamed label at x 0 is shown.
TEST(Labels, NamedWithoutPositionAreRegisteredButNotShown) {
    Screen screen(1.0);
    GUI& b = *screen.builder;
    b.set_label({{L"请输入正确的值", {{"name", L"time_tip"}, {"label_style", L"danger"}}},
                 {L"未获取到指定的窗口", {{"name", L"hwnd_tip"}, {"x", 0}, {"y", 20}}},
                 {L"左边", {{"x", 0}, {"y", 40}}},
                 {L"有名", {{"name", L"shown"}, {"x", 5}, {"y", 60}}}});
    ASSERT_EQ(b.get_label_name().size(), 3u);
    EXPECT_FALSE(b.get_label_name().at(L"time_tip")->visible());
    EXPECT_EQ(b.get_label_name().at(L"time_tip")->style(), toolkit::Style::danger);
    EXPECT_FALSE(b.get_label_name().at(L"hwnd_tip")->visible());
    EXPECT_TRUE(b.get_label_name().at(L"shown")->visible());
    // Children keep the order of the records and hidden labels count too, so the third record is
    // child 2. Having no name, it can be reached only this way.
    const auto& unnamed = *screen.window->children().at(2);
    EXPECT_TRUE(unnamed.visible());
    EXPECT_DOUBLE_EQ(unnamed.requested().x, 0);
    EXPECT_EQ(unnamed.text(), L"左边");
}

// Fonts are made for the layout's own DPI, 96 x rate, whatever DPI the display reports.
struct FontCase {
    double rate;
    long label_pixels; // 9 points at 96 x rate DPI
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.rate;
}

class Fonts : public testing::TestWithParam<FontCase> {};

// Asks the control itself which font it uses. A null answer means that no font was set and the
// system font is in use. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value. The font still belongs to the control, so it is not deleted here.
LOGFONTW logfont_of(const toolkit::Widget& widget) {
    LOGFONTW logfont{};
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd(widget), WM_GETFONT, 0, 0));
    EXPECT_NE(font, nullptr);
    EXPECT_NE(GetObjectW(font, sizeof logfont, &logfont), 0);
    return logfont;
}

TEST_P(Fonts, LabelFontIsNinePointsAtTheLayoutDpi) {
    const FontCase c = GetParam();
    Screen screen(c.rate);
    screen.builder->set_label({{L"窗口句柄", {{"x", 11}, {"y", 12}}}});
    const toolkit::Widget& label = *screen.window->children().at(0);
    // A negative lfHeight asks for a character height, without the internal leading. Nine points
    // at 96 x rate DPI are 9 x 96 x rate / 72 = 12 x rate pixels: 15.96 at rate 1.33, so 16.
    EXPECT_EQ(logfont_of(label).lfHeight, -c.label_pixels);
    const toolkit::FontInfo font = toolkit::font_of(label);
    EXPECT_EQ(font.point_size, 9);
    EXPECT_EQ(font.height, -c.label_pixels);
}

TEST_P(Fonts, ThemeFontIsTheMessageFontRescaledFromItsDpiToTheLayoutDpi) {
    const FontCase c = GetParam();
    NONCLIENTMETRICSW metrics{};
    // The call checks this size to know which form of the structure it is given, so it has to be
    // set first.
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    HDC screen_dc = GetDC(nullptr);
    // The height of the message font is in pixels for the screen's DPI, so that DPI has to be
    // divided out before the layout's is applied.
    const int made_for = GetDeviceCaps(screen_dc, LOGPIXELSY);
    ReleaseDC(nullptr, screen_dc);
    const double exact = metrics.lfMessageFont.lfHeight * 96.0 * c.rate / made_for;
    // The cast truncates toward zero, so the half is added away from zero. A height of -12 made
    // for 96 DPI becomes -15.96 at rate 1.33, then -16.46, and ends as -16.
    const long expected = static_cast<long>(exact < 0 ? exact - 0.5 : exact + 0.5);

    Screen screen(c.rate);
    toolkit::Group& group = screen.builder->set_init_labelframe(L"后台点击", 300, 200, 248, 300);
    GUI panel(group, *screen.builder);
    panel.set_entry({{{"x", 124}, {"y", 60}, {"width", 80}, {"var", L"var_time"}}});
    panel.set_button({{L"启动脚本", {{"x", 16}, {"y", 160}}}});
    toolkit::TextVar choice;
    panel.set_radiobutton(
        choice, {{L"鼠标左键", {{"x", 84}, {"y", 20}, {"value", 1}, {"callback", L"radiobutton_value"}}}});
    // The group holds no label here, because labels have a font of their own and would not match.
    for (const auto& child : group.children())
        EXPECT_EQ(logfont_of(*child).lfHeight, expected) << child->text();
    // The caption belongs to the group's frame window, which is not among the children, so its
    // font is asked for separately.
    LOGFONTW caption{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(group.frame_handle(), WM_GETFONT, 0, 0)), sizeof caption,
               &caption);
    EXPECT_EQ(caption.lfHeight, expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, Fonts,
                         testing::Values(FontCase{1.0, 12}, FontCase{1.25, 15}, FontCase{1.33, 16},
                                         FontCase{1.5, 18}, FontCase{1.75, 21}));

// The face GDI really draws a window's font with, and whether that face has every glyph of text.
struct Drawn {
    // asked is the name in the font's description; face is the one GDI chose for it, which may
    // differ when the font asked for is not installed.
    std::wstring asked, face;
    bool all_glyphs = false;
};

// Selects the window's font into a screen DC, because GDI settles on a real face only then. The
// old font is selected back before the DC is released.
Drawn drawn(HWND window, const std::wstring& text) {
    Drawn result;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW logfont{};
    GetObjectW(font, sizeof logfont, &logfont);
    result.asked = logfont.lfFaceName;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    result.face = face;
    std::vector<WORD> glyphs(text.size());
    // Characters the face lacks are marked 0xFFFF, so one such mark means a missing glyph. A
    // failed call returns GDI_ERROR, which does not equal the length either, and so counts as
    // glyphs missing.
    result.all_glyphs = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                         GGI_MARK_NONEXISTING_GLYPHS) == text.size() &&
                        std::find(glyphs.begin(), glyphs.end(), WORD{0xFFFF}) == glyphs.end();
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return result;
}

// Looks only at whether the key holds any value, not at what the values map. A missing key means
// no replacements, and a failed query leaves the count at 0.
bool wine_replaces_fonts() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return values != 0;
}

TEST(ChineseText, IsDrawnWithAFaceThatHasItsGlyphs) {
    // Wine's ntdll exports this function and that of Windows does not, which tells the two apart
    // at run time.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    // The proof counts only in a prefix as Wine makes it: nothing maps a missing face to a Chinese one.
    if (wine) {
        ASSERT_FALSE(wine_replaces_fonts()) << "the test prefix must have no font replacements";
    }
    Screen screen(1.0);
    toolkit::Group& group = screen.builder->set_init_labelframe(L"窗口信息", 300, 200, 500, 300);
    GUI panel(group, *screen.builder);
    panel.set_label({{L"每次点击间隔时间", {{"x", 16}, {"y", 64}}}});
    panel.set_button({{L"打开文件所在位置", {{"x", 32}, {"y", 88}}}});
    toolkit::TextVar choice;
    panel.set_radiobutton(
        choice, {{L"鼠标右键", {{"x", 84}, {"y", 130}, {"value", 2}, {"callback", L"radiobutton_value"}}}});
    // Pairs each window with the text it shows: the caption's frame first, then every child of the
    // group.
    std::vector<std::pair<HWND, std::wstring>> shown{{group.frame_handle(), L"窗口信息"}};
    for (const auto& child : group.children())
        shown.emplace_back(hwnd(*child), child->text());
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    for (const auto& [window, text] : shown) {
        const Drawn d = drawn(window, text);
        if (wine) {
            EXPECT_TRUE(d.all_glyphs) << logic::to_utf8(text) << " in " << logic::to_utf8(d.face);
        } else {
            // Windows shows Chinese in the faces asked for, through font linking where it must.
            const std::wstring asked =
                text == L"每次点击间隔时间" ? L"微软雅黑" : metrics.lfMessageFont.lfFaceName;
            EXPECT_EQ(d.asked, asked) << logic::to_utf8(text);
        }
    }
}

// What counts is whether the state key is there, not its value: null still makes the entry
// editable. The third record has neither state nor var, so it makes a widget but no registry
// entry.
TEST(Entries, StateKeyPresentWithNullIsEditableAbsentIsReadOnly) {
    Screen screen(1.0);
    screen.builder->set_entry({{{"x", 1}, {"y", 1}, {"width", 80}, {"var", L"var_time"}, {"state", nullptr}},
                               {{"x", 1}, {"y", 40}, {"width", 80}, {"var", L"var_hotkey"}},
                               {{"x", 1}, {"y", 80}, {"width", 80}}});
    EXPECT_FALSE(screen.builder->entry_value.at(L"entry_var_time")->read_only());
    EXPECT_TRUE(screen.builder->entry_value.at(L"entry_var_hotkey")->read_only());
    EXPECT_EQ(screen.builder->entry_value.size(), 2u) << "an entry without var registers nothing";
    EXPECT_EQ(screen.window->children().size(), 3u);
    wchar_t cls[32] = {};
    // The entry without var can be reached only as a child of the window. Its class shows that it
    // is a native edit control.
    GetClassNameW(hwnd(*screen.window->children().at(2)), cls, 32);
    EXPECT_STREQ(cls, L"Edit");
}

// The registries map a name to its latest widget and do not own the widgets. The pointers taken
// before the second call stay usable, because the first field and its variable live on.
TEST(Registries, SecondRegistrationReplacesTheFirstWhoseWidgetStays) {
    Screen screen(1.0);
    GUI& b = *screen.builder;
    b.set_entry({{{"x", 1}, {"y", 1}, {"width", 80}, {"var", L"var_a"}}});
    toolkit::TextVar* first_var = b.get_local_vars().at(L"var_a");
    toolkit::Entry* first_entry = b.entry_value.at(L"entry_var_a");
    b.set_entry({{{"x", 1}, {"y", 40}, {"width", 80}, {"var", L"var_a"}}});
    EXPECT_NE(b.get_local_vars().at(L"var_a"), first_var);
    EXPECT_NE(b.entry_value.at(L"entry_var_a"), first_entry);
    EXPECT_TRUE(first_entry->visible());

    // Each field keeps its own variable.
    first_var->set(L"one");
    b.get_local_vars().at(L"var_a")->set(L"two");
    EXPECT_EQ(first_entry->text(), L"one");
    EXPECT_EQ(b.entry_value.at(L"entry_var_a")->text(), L"two");

    // The getters return the registries themselves: later additions show in a kept reference.
    auto& buttons = b.get_button_value();
    b.set_button({{L"甲", {{"x", 1}, {"y", 1}, {"name", L"start"}}}});
    toolkit::Button* first_button = buttons.at(L"start");
    b.set_button({{L"乙", {{"x", 1}, {"y", 1}, {"name", L"start"}}}});
    EXPECT_NE(buttons.at(L"start"), first_button);
    EXPECT_EQ(buttons.at(L"start")->text(), L"乙");
}

TEST(TextVariables, ShowValuesByTheDisplayRules) {
    Screen screen(1.0);
    screen.builder->set_entry({{{"x", 1}, {"y", 1}, {"width", 80}, {"var", L"v"}}});
    toolkit::TextVar& v = *screen.builder->get_local_vars().at(L"v");
    toolkit::Entry& field = *screen.builder->entry_value.at(L"entry_v");
    // Lambdas without captures convert to plain function pointers, so each case can call the
    // overload of set that fits its type.
    struct Case {
        void (*set)(toolkit::TextVar&);
        const wchar_t* shown;
    };
    const Case cases[] = {
        {[](toolkit::TextVar& t) { t.set(1); }, L"1"},
        {[](toolkit::TextVar& t) { t.set(123456789012LL); }, L"123456789012"},
        {[](toolkit::TextVar& t) { t.set(0.1 + 0.2); }, L"0.30000000000000004"},
        {[](toolkit::TextVar& t) { t.set(2.5); }, L"2.5"},
        {[](toolkit::TextVar& t) {
             // A point is shown as x, a space and y.
             t.set(platform::point{-5, 12});
         },
         L"-5 12"},
        {[](toolkit::TextVar& t) { t.set(L"X"); }, L"X"},
    };
    for (const Case& c : cases) {
        c.set(v);
        // Both are checked after each set: the variable's own text and the entry bound to it,
        // which has to follow without a further call.
        EXPECT_EQ(v.get(), c.shown);
        EXPECT_EQ(field.text(), c.shown);
    }
}

// Records are handled one by one. The first makes its label, the second lacks y and throws, and
// the third is not reached, which leaves one child.
TEST(Failures, MissingRequiredKeyFailsAtThatRecordAndEarlierWidgetsRemain) {
    Screen screen(1.0);
    GUI& b = *screen.builder;
    EXPECT_THROW(
        b.set_label({{L"一", {{"x", 1}, {"y", 1}}}, {L"二", {{"x", 1}}}, {L"三", {{"x", 1}, {"y", 1}}}}),
        table_error);
    EXPECT_EQ(screen.window->children().size(), 1u);
    // Here the width is missing; the button after it lacks x and the radio button lacks y. The
    // child count stays 1 at the end, so the keys are checked before a widget is made.
    EXPECT_THROW(b.set_entry({{{"x", 1}, {"y", 1}}}), table_error);
    EXPECT_THROW(b.set_button({{L"按", {{"y", 1}}}}), table_error);
    toolkit::TextVar shared;
    EXPECT_THROW(
        b.set_radiobutton(shared, {{L"选", {{"x", 1}, {"value", 1}, {"callback", L"radiobutton_value"}}}}),
        table_error);
    EXPECT_EQ(screen.window->children().size(), 1u);
}

TEST(Failures, MessageNamesTheRecordAndTheKey) {
    Screen screen(1.0);
    try {
        screen.builder->set_label({{L"窗口标题", {{"y", 1}}}});
        FAIL();
    } catch (const table_error& failure) {
        const std::string what = failure.what();
        EXPECT_NE(what.find("窗口标题"), std::string::npos) << what;
        // The key is looked for with its quotes, so a stray x elsewhere in the message does not
        // satisfy this.
        EXPECT_NE(what.find("\"x\""), std::string::npos) << what;
    }
}

// Building succeeds although one button has no callback and the other names an unknown one. The
// fault shows at the press: the first report gives the button's text, the second the action's
// name.
TEST(Buttons, WithoutUsableActionReportOnStandardErrorWhenPressedAndGoOn) {
    Screen screen(1.0);
    GUI& b = *screen.builder;
    b.set_button({{L"无", {{"x", 1}, {"y", 1}, {"name", L"none"}}},
                  {L"未知", {{"x", 1}, {"y", 40}, {"name", L"unknown"}, {"callback", L"no_such_action"}}}});
    // The capture begins after the buttons are built, so what it holds comes from the presses.
    support::StdCapture err(STD_ERROR_HANDLE);
    b.get_button_value().at(L"none")->press();
    b.get_button_value().at(L"unknown")->press();
    const std::string text = err.text();
    EXPECT_NE(text.find("无"), std::string::npos) << text;
    EXPECT_NE(text.find("no_such_action"), std::string::npos) << text;
}

TEST(Buttons, ActionIsLookedUpAtThePressAndRunsOnAClick) {
    Screen screen(1.0);
    // fun_p is the text handed to the action, so radiobutton_value gets "2" and leaves 2 in r_v.
    screen.builder->set_button(
        {{L"右", {{"x", 1}, {"y", 1}, {"name", L"b"}, {"callback", L"radiobutton_value"}, {"fun_p", L"2"}}}});
    // A real click on the control, through its window.
    support::must_return("the button's action", std::chrono::milliseconds(2000), [&] {
        // SendMessageW returns when the control has handled the click, so the action's effect can
        // be read right after it.
        SendMessageW(hwnd(*screen.builder->get_button_value().at(L"b")), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(method::r_v.load(), 2);
}

// The builder knows the actions only through the lookup it was given, and the rate only as it was
// given: a group's builder takes both from the builder that made its group, whatever the shared state
// says meanwhile.
std::vector<std::string> asked;
int pressed = 0;
const NamedAction stand_in{"stand_in", [] { ++pressed; }, nullptr};
// Notes every name before deciding, so names it does not know are recorded too. They are kept as
// strings because a string_view may not outlast the call.
const NamedAction* look_up_stand_in(std::string_view name) {
    asked.emplace_back(name);
    return name == stand_in.name ? &stand_in : nullptr;
}

TEST(Buttons, TheBuildersFindTheirActionsThroughTheLookupAndKeepTheRateTheyWereGiven) {
    // Three rates keep the sources apart: the shared state says 1.0, the root builder is given
    // 1.5, and the shared state says 2.0 while the panel is made. Only 1.5 may show up, as in the
    // group's width of 180 x 1.5 = 270.
    Store::screen_scale_rate = 1.0;
    toolkit::MainWindow window;
    GUI root(window, 1.5, &look_up_stand_in);
    toolkit::Group& group = root.set_init_labelframe(L"控制", 436, 356, 180, 144);
    Store::screen_scale_rate = 2.0;
    GUI panel(group, root);
    // Puts the shared rate back to 1.0 before the checks, so a failure cannot leave 2.0 behind.
    Store::screen_scale_rate = 1.0;
    EXPECT_DOUBLE_EQ(panel.screen_scale_rate, 1.5);
    EXPECT_DOUBLE_EQ(group.requested().width, 180 * 1.5);
    // Both are globals that keep their values between runs of this test, so they are cleared
    // before the buttons are made.
    asked.clear();
    pressed = 0;
    panel.set_button({{L"甲", {{"x", 10}, {"y", 20}, {"name", L"a"}, {"callback", L"stand_in"}}},
                      {L"乙", {{"x", 10}, {"y", 60}, {"name", L"b"}, {"callback", L"cycle_click"}}}});
    EXPECT_DOUBLE_EQ(panel.get_button_value().at(L"a")->requested().x, 10 * 1.5);
    EXPECT_TRUE(asked.empty()) << "a button's action is looked up at its press";
    support::must_return("the button's action", std::chrono::milliseconds(2000), [&] {
        SendMessageW(hwnd(*panel.get_button_value().at(L"a")), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(pressed, 1);
    // A name that the lookup does not know is reported, even one the program's own table has.
    support::StdCapture err(STD_ERROR_HANDLE);
    panel.get_button_value().at(L"b")->press();
    EXPECT_NE(err.text().find("cycle_click"), std::string::npos) << err.text();
    // Exactly one lookup for each press, in the order of the presses, and none from the time of
    // building.
    EXPECT_EQ(asked, (std::vector<std::string>{"stand_in", "cycle_click"}));
}

TEST(RadioButtons, ChoosingSetsTheVariableThenCallsTheActionWithItsText) {
    Screen screen(1.0);
    toolkit::TextVar shared;
    // Set before the buttons exist, so the left one, whose value is 1, has to start out checked.
    shared.set(1);
    screen.builder->set_radiobutton(
        shared, {{L"鼠标左键", {{"x", 80}, {"y", 25}, {"value", 1}, {"callback", L"radiobutton_value"}}},
                 {L"鼠标右键", {{"x", 160}, {"y", 25}, {"value", 2}, {"callback", L"radiobutton_value"}}}});
    const auto radios = screen.window->children_of<toolkit::RadioButton>();
    ASSERT_EQ(radios.size(), 2u);
    auto& left = *radios[0];
    auto& right = *radios[1];
    EXPECT_TRUE(left.checked());
    EXPECT_FALSE(right.checked());
    support::must_return("the radio button's action", std::chrono::milliseconds(2000),
                         [&] { SendMessageW(hwnd(right), BM_CLICK, 0, 0); });
    // The variable holds text, so the number 2 of the record reads back as "2". The action
    // received the same text and stored it as the number 2.
    EXPECT_EQ(shared.get(), L"2");
    EXPECT_EQ(method::r_v.load(), 2);
    EXPECT_TRUE(right.checked());
    EXPECT_FALSE(left.checked());
    // The link works both ways: setting the variable from code moves the mark back without a
    // click.
    shared.set(1);
    EXPECT_TRUE(left.checked());
}

// Unlike a plain button, a radio button has its action looked up while it is built, so an unknown
// name throws and leaves no widget. A record without a callback is accepted; choosing it still
// sets the variable and then reports the button by its text.
TEST(RadioButtons, UnknownActionFailsBeforeTheButtonExistsMissingOneReportsOnChoice) {
    Screen screen(1.0);
    toolkit::TextVar shared;
    EXPECT_THROW(screen.builder->set_radiobutton(
                     shared, {{L"甲", {{"x", 1}, {"y", 1}, {"value", 1}, {"callback", L"nope"}}}}),
                 table_error);
    EXPECT_TRUE(screen.window->children().empty());
    screen.builder->set_radiobutton(shared, {{L"乙", {{"x", 1}, {"y", 1}, {"value", 2}}}});
    auto& radio = *screen.window->children_of<toolkit::RadioButton>().at(0);
    // Starts just before the click, so the report found below belongs to that choice.
    support::StdCapture err(STD_ERROR_HANDLE);
    support::must_return("the radio button's report", std::chrono::milliseconds(2000),
                         [&] { SendMessageW(hwnd(radio), BM_CLICK, 0, 0); });
    EXPECT_EQ(shared.get(), L"2");
    EXPECT_NE(err.text().find("乙"), std::string::npos);
}

} // namespace
