// The coordinates and window-information panels, the window picker and the icon capture, built on a
// real main window in a scratch working directory. The pointer is never moved here: where a test needs
// the picker to look at a given window, it replaces the pointer query and the query of the window
// under it, and leaves every other query to the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/logic/utf8.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/image_file.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const information_fields[] = {L"var_hwnd",      L"var_clsname",     L"var_title",
                                             L"var_thread_id", L"var_process_id",  L"var_process",
                                             L"var_p_bin",     L"var_mem_percent", L"var_num_threads"};
const wchar_t* const coordinate_fields[] = {L"var_top", L"var_right", L"var_left", L"var_bottom",
                                            L"var_point"};

const std::wstring icon_png = L"./Project/static/icon.png";
const std::wstring placeholder_png = L"./Project/static/picture_temp.png";

// What a field shows, from whichever panel has it.
std::wstring field(const wchar_t* name) {
    if (module::window_information_vars != nullptr) {
        if (auto it = module::window_information_vars->find(name);
            it != module::window_information_vars->end())
            return it->second->get();
    }
    if (module::vars_dict != nullptr) {
        if (auto it = module::vars_dict->find(name); it != module::vars_dict->end()) return it->second->get();
    }
    ADD_FAILURE() << "no field " << testing::PrintToString(std::wstring(name));
    return {};
}

// Whether a widget's window draws a border: its frame is then larger than its client area.
bool has_border(const toolkit::Widget& widget) {
    RECT outer{}, client{};
    GetWindowRect(widget.handle(), &outer);
    GetClientRect(widget.handle(), &client);
    return outer.right - outer.left != client.right || outer.bottom - outer.top != client.bottom;
}

std::map<std::wstring, std::wstring> all_fields() {
    std::map<std::wstring, std::wstring> out;
    for (const wchar_t* name : information_fields)
        out[name] = field(name);
    for (const wchar_t* name : coordinate_fields)
        out[name] = field(name);
    return out;
}

// The panels as start-up builds them, at a given rate, in the current working directory.
struct Panels : support::Program {
    explicit Panels(double rate)
        : Program(rate, {module::panel::position, module::panel::window_information}) {}
};

struct PngHeader {
    int width = 0, height = 0, bit_depth = 0, colour_type = 0;
};

// The IHDR chunk of a PNG file: colour type 2 is RGB without alpha, 6 is RGB with alpha.
PngHeader png_header(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[26] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    EXPECT_EQ(in.gcount(), 26) << file;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 12), 4), "IHDR") << file;
    auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    return {be(16), be(20), b[24], b[25]};
}

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The picture an image shows is the one in its file.
bool shows_file(const toolkit::Image& image, const std::wstring& file) {
    return image.path() == file && image.pixels() == platform::read_image_file(file).bgra;
}

class Inspection : public testing::Test {
  protected:
    void SetUp() override { panels.emplace(1.0); }
    void TearDown() override { panels.reset(); }
    support::ScratchDir scratch;
    std::optional<Panels> panels;
};

// ---- The panels before any drag ------------------------------------------------------------------

TEST_F(Inspection, BeforeTheFirstDragAllFourteenFieldsAreEmptyAndReadOnlyAndThereIsNoTarget) {
    ASSERT_NE(module::window_information_vars, nullptr);
    ASSERT_NE(module::vars_dict, nullptr);
    EXPECT_EQ(module::window_information_vars->size(), 9u);
    EXPECT_EQ(module::vars_dict->size(), 5u);
    for (const auto& [name, text] : all_fields())
        EXPECT_EQ(text, L"") << testing::PrintToString(name);
    // Every entry of both panels refuses typing.
    std::vector<HWND> edits;
    EnumChildWindows(
        panels->window().handle(),
        [](HWND child, LPARAM out) {
            if (_wcsicmp(support::class_name(child).c_str(), L"Edit") == 0)
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edits));
    EXPECT_EQ(edits.size(), 14u);
    for (HWND edit : edits)
        EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(Store::hwnd.load(), nullptr);
    EXPECT_TRUE(shows_file(*module::image_file2, placeholder_png));
    EXPECT_TRUE(shows_file(*module::image_file, L"./Project/static/key_temp.png"));
}

// A program torn down leaves nothing of its panels behind: no reference into a builder, a canvas or a
// picture of the window that is gone, so the next program in the process starts as the first did.
TEST(PanelState, ATornDownProgramLeavesNoReferenceIntoItsPanels) {
    support::ScratchDir scratch;
    {
        Panels panels(1.0);
        ASSERT_NE(module::vars_dict, nullptr);
        ASSERT_NE(module::window_information_vars, nullptr);
        ASSERT_NE(module::image_file2, nullptr);
        ASSERT_NE(module::finder_canvas, nullptr);
    }
    EXPECT_EQ(module::vars_dict, nullptr);
    EXPECT_EQ(module::window_information_vars, nullptr);
    EXPECT_EQ(module::image_file, nullptr);
    EXPECT_EQ(module::image_file2, nullptr);
    EXPECT_EQ(module::finder_canvas, nullptr);
    EXPECT_EQ(module::icon_canvas, nullptr);
}

TEST_F(Inspection, PanelsHaveTheirTitlesAndTheirLabelsInTableOrder) {
    // The two groups are the main window's; their titles are their frames' texts.
    std::vector<std::wstring> titles;
    EnumChildWindows(
        panels->window().handle(),
        [](HWND child, LPARAM out) {
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 32);
            if (_wcsicmp(cls, L"Button") == 0 &&
                (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
                reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(support::window_text(child));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&titles));
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"坐标", L"窗口信息"}));

    // Each frame lies under every other child of its group: above them it would hide them all.
    std::vector<HWND> frames;
    EnumChildWindows(
        panels->window().handle(),
        [](HWND child, LPARAM out) {
            if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
                _wcsicmp(support::class_name(child).c_str(), L"Button") == 0)
                reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&frames));
    ASSERT_EQ(frames.size(), 2u);
    for (HWND frame : frames) {
        EXPECT_EQ(GetWindow(frame, GW_HWNDNEXT), nullptr) << "a child of the group lies under its frame";
        EXPECT_NE(GetWindow(frame, GW_HWNDPREV), nullptr);
    }

    std::vector<std::wstring> labels;
    for (const toolkit::Label* label : module::finder_canvas->parent()->children_of<toolkit::Label>())
        labels.push_back(label->text());
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"窗口句柄", L"窗口类名", L"窗口标题", L"线程ID", L"进程ID",
                                                 L"进程名称", L"进程路径", L"CPU用量", L"线程数"}));
}

struct RateCase {
    double rate;
    double finder, icon;  // requested canvas sides, pixels
    int key, placeholder; // picture sides, pixels
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << "rate " << c.rate;
}

class PanelsAtRate : public testing::TestWithParam<RateCase> {};

TEST_P(PanelsAtRate, CanvasesAndPicturesHaveTheSizesOfTheRate) {
    const RateCase c = GetParam();
    support::ScratchDir scratch;
    Panels panels(c.rate);
    const toolkit::Canvas& finder = *module::finder_canvas;
    EXPECT_DOUBLE_EQ(finder.requested().width, c.finder);
    EXPECT_DOUBLE_EQ(finder.requested().height, c.finder);
    EXPECT_DOUBLE_EQ(finder.requested().x, 408 * c.rate);
    EXPECT_DOUBLE_EQ(finder.requested().y, 100 * c.rate);
    EXPECT_FALSE(has_border(finder)) << "a border of -3 pixels draws none";
    EXPECT_EQ(finder.cursor(), toolkit::Cursor::target);
    ASSERT_EQ(finder.items().size(), 2u);
    // The grey square first, the finder picture over it.
    const auto* square = std::get_if<toolkit::Canvas::RectangleItem>(&finder.items()[0]);
    ASSERT_NE(square, nullptr) << "the first item is a rectangle";
    EXPECT_DOUBLE_EQ(square->x1, 2 * c.rate);
    EXPECT_DOUBLE_EQ(square->y1, 2 * c.rate);
    EXPECT_DOUBLE_EQ(square->x2, 42 * c.rate);
    EXPECT_DOUBLE_EQ(square->y2, 42 * c.rate);
    EXPECT_EQ(square->outline, toolkit::colour_from_name(L"grey"));
    const auto* key = std::get_if<toolkit::Canvas::ImageItem>(&finder.items()[1]);
    ASSERT_NE(key, nullptr) << "the second item is a picture";
    EXPECT_EQ(key->image, module::image_file.get());
    EXPECT_DOUBLE_EQ(key->centre_x, 23 * c.rate);
    EXPECT_DOUBLE_EQ(key->centre_y, 23 * c.rate);

    const toolkit::Canvas& icon = *module::icon_canvas;
    EXPECT_DOUBLE_EQ(icon.requested().width, c.icon);
    EXPECT_DOUBLE_EQ(icon.requested().height, c.icon);
    EXPECT_DOUBLE_EQ(icon.requested().x, 332 * c.rate);
    EXPECT_DOUBLE_EQ(icon.requested().y, 92 * c.rate);
    EXPECT_FALSE(has_border(icon)) << "a border of -3 pixels draws none";
    EXPECT_EQ(icon.cursor(), toolkit::Cursor::arrow);
    ASSERT_EQ(icon.items().size(), 2u);
    // The picture first, the grey square drawn over it.
    const auto* placeholder = std::get_if<toolkit::Canvas::ImageItem>(&icon.items()[0]);
    ASSERT_NE(placeholder, nullptr) << "the first item is a picture";
    EXPECT_EQ(placeholder->image, module::image_file2.get());
    EXPECT_DOUBLE_EQ(placeholder->centre_x, 29 * c.rate);
    EXPECT_DOUBLE_EQ(placeholder->centre_y, 29 * c.rate);
    const auto* frame = std::get_if<toolkit::Canvas::RectangleItem>(&icon.items()[1]);
    ASSERT_NE(frame, nullptr) << "the second item is a rectangle";
    EXPECT_DOUBLE_EQ(frame->x1, 2 * c.rate);
    EXPECT_DOUBLE_EQ(frame->x2, 55 * c.rate);
    EXPECT_DOUBLE_EQ(frame->y2, 55 * c.rate);
    EXPECT_EQ(frame->outline, toolkit::colour_from_name(L"grey"));

    // The copies keep the pictures' transparency: the canvases blend them by their alpha.
    const PngHeader key_temp = png_header(scratch.static_dir() / L"key_temp.png");
    EXPECT_EQ(key_temp.width, c.key);
    EXPECT_EQ(key_temp.height, c.key);
    EXPECT_EQ(key_temp.colour_type, 6) << "RGB with alpha";
    const PngHeader picture_temp = png_header(scratch.static_dir() / L"picture_temp.png");
    EXPECT_EQ(picture_temp.width, c.placeholder);
    EXPECT_EQ(picture_temp.height, c.placeholder);
    EXPECT_EQ(picture_temp.colour_type, 6) << "RGB with alpha";
    EXPECT_EQ(module::image_file->width(), c.key);
    EXPECT_EQ(module::image_file2->width(), c.placeholder);
    EXPECT_EQ(module::image_file2->height(), c.placeholder);
}

INSTANTIATE_TEST_SUITE_P(Rates, PanelsAtRate,
                         testing::Values(RateCase{1.0, 48.5, 65, 32, 44},
                                         RateCase{1.25, 60.625, 81.25, 40, 55},
                                         RateCase{1.5, 72.75, 97.5, 48, 66},
                                         RateCase{1.75, 84.875, 113.75, 56, 77},
                                         // 32 x 1.15 and 44 x 1.15 are truncated, not rounded.
                                         RateCase{1.15, 55.775, 74.75, 36, 50}));

TEST(PanelPictures, PicturesThatAreNotSquareAreStretchedToTheSquareAndWrittenAtEveryStart) {
    support::ScratchDir scratch;
    logic::pixel_buffer wide{60, 20, std::vector<std::uint8_t>(60 * 20 * 4, 0x80)};
    platform::write_png((scratch.static_dir() / L"key.png").wstring(), wide, platform::Alpha::kept);
    logic::pixel_buffer tall{10, 70, std::vector<std::uint8_t>(10 * 70 * 4, 0x40)};
    platform::write_png((scratch.static_dir() / L"picture.png").wstring(), tall, platform::Alpha::kept);
    {
        Panels panels(1.0);
        EXPECT_EQ(png_header(scratch.static_dir() / L"key_temp.png").width, 32);
        EXPECT_EQ(png_header(scratch.static_dir() / L"key_temp.png").height, 32);
        EXPECT_EQ(png_header(scratch.static_dir() / L"picture_temp.png").width, 44);
        EXPECT_EQ(png_header(scratch.static_dir() / L"picture_temp.png").height, 44);
    }
    // A later start at another rate overwrites both copies.
    Panels again(1.5);
    EXPECT_EQ(png_header(scratch.static_dir() / L"key_temp.png").height, 48);
    EXPECT_EQ(png_header(scratch.static_dir() / L"picture_temp.png").height, 66);
}

TEST(PanelPictures, WithoutTheAssetFolderOrOneOfItsPicturesTheBuildFails) {
    struct Case {
        const char* what;
        const wchar_t* remove; // nullptr: the whole folder is missing
    };
    for (const Case c : {Case{"no Project/static", nullptr}, Case{"no key.png", L"key.png"},
                         Case{"no picture.png", L"picture.png"}}) {
        support::ScratchDir scratch(c.remove == nullptr ? support::ScratchDir::Assets::none
                                                        : support::ScratchDir::Assets::copy);
        if (c.remove != nullptr) fs::remove(scratch.static_dir() / c.remove);
        // The icon from the source copy, so that only the panel can miss its pictures.
        support::Program program(1.0, {}, support::shipped_icon());
        EXPECT_THROW(module::window_information_module(), std::exception) << c.what;
    }
}

// ---- The picker, step by step, with every query replaced -----------------------------------------

// The values one window gives at each step.
struct FakeWindow {
    platform::point cursor;
    std::uintptr_t number; // its handle, which no real window has: every query of it is replaced
    std::wstring title, class_name;
    std::uint32_t thread_id, process_id;
    std::wstring name, path;
    double percent;
    unsigned long threads;
    platform::rect rect;
    std::uint8_t blue; // colour of its icon
    HWND handle() const { return reinterpret_cast<HWND>(number); }
};

const FakeWindow window_a{{10, 20},        1001, L"A 窗口", L"ClassA",    11,  12, L"a.exe",
                          L"C:\\a\\a.exe", 1.5,  3,         {1, 2, 3, 4}, 0x20};
// 0.1 + 0.2 has no short text: it must show all seventeen digits.
const FakeWindow window_b{{-30, -40},           0x7FFF'FFFF'FFF0ull, L"", L"ClassB",      21,  22, L"b.exe",
                          L"D:\\b 目录\\b.exe", 0.1 + 0.2,           7,   {-5, -6, 7, 8}, 0xE0};

// Which field each step sets; steps 1 and 11 to 13 set none of these.
const std::pair<int, const wchar_t*> field_of_step[] = {
    {2, L"var_hwnd"},      {3, L"var_title"},       {4, L"var_clsname"},
    {5, L"var_thread_id"}, {6, L"var_process_id"},  {7, L"var_process"},
    {8, L"var_p_bin"},     {9, L"var_mem_percent"}, {10, L"var_num_threads"}};

std::map<std::wstring, std::wstring> expected_fields(const FakeWindow& w) {
    return {{L"var_hwnd", std::to_wstring(w.number)},
            {L"var_title", w.title},
            {L"var_clsname", w.class_name},
            {L"var_thread_id", std::to_wstring(w.thread_id)},
            {L"var_process_id", std::to_wstring(w.process_id)},
            {L"var_process", w.name},
            {L"var_p_bin", w.path},
            {L"var_mem_percent", w.percent == 1.5 ? L"1.5" : L"0.30000000000000004"},
            {L"var_num_threads", std::to_wstring(w.threads)},
            {L"var_left", std::to_wstring(w.rect.left)},
            {L"var_top", std::to_wstring(w.rect.top)},
            {L"var_right", std::to_wstring(w.rect.right)},
            {L"var_bottom", std::to_wstring(w.rect.bottom)},
            {L"var_point", std::to_wstring(w.cursor.x) + L" " + std::to_wstring(w.cursor.y)}};
}

struct Scenario {
    const FakeWindow* window = &window_a;
    int failing_step = 0; // 1 to 10; 0: none
    bool fail_rect = false;
    bool fail_icon = false;
    // The fields as they were when each step's query began.
    std::map<int, std::map<std::wstring, std::wstring>> seen;
    std::vector<std::uint32_t> looked_up; // process IDs given to steps 6 to 10
    int lists_read = 0;                   // reads of the system's list of processes
    int icon_size = 0;
};
Scenario scenario;

void reach(int step) {
    scenario.seen[step] = all_fields();
    if (scenario.failing_step == step) throw platform::error("injected", ERROR_ACCESS_DENIED);
}

const FakeWindow& w() {
    return *scenario.window;
}

void replace_every_query() {
    auto& c = module::inspection_calls;
    c.cursor_position = [] {
        reach(1);
        return w().cursor;
    };
    c.window_from_point = [](platform::point p) {
        EXPECT_EQ(p, w().cursor);
        reach(2);
        return w().handle();
    };
    c.window_text = [](HWND h) {
        EXPECT_EQ(h, w().handle());
        reach(3);
        return w().title;
    };
    c.class_name = [](HWND h) {
        EXPECT_EQ(h, w().handle());
        reach(4);
        return w().class_name;
    };
    c.window_thread_process_id = [](HWND h) {
        EXPECT_EQ(h, w().handle());
        reach(5);
        return platform::window_owner{w().thread_id, w().process_id};
    };
    c.open_process = [](std::uint32_t id) {
        scenario.looked_up.push_back(id);
        reach(6);
        return platform::process{};
    };
    c.read_process_list = [] {
        ++scenario.lists_read;
        return platform::process_list{};
    };
    c.process_name = [](const platform::process_list&, std::uint32_t id) {
        scenario.looked_up.push_back(id);
        reach(7);
        return w().name;
    };
    c.process_image_path = [](std::uint32_t id) {
        scenario.looked_up.push_back(id);
        reach(8);
        return w().path;
    };
    c.process_memory_percent = [](std::uint32_t id) {
        scenario.looked_up.push_back(id);
        reach(9);
        return w().percent;
    };
    c.process_thread_count = [](const platform::process_list&, std::uint32_t id) {
        scenario.looked_up.push_back(id);
        reach(10);
        return w().threads;
    };
    c.window_rect = [](HWND h) {
        EXPECT_EQ(h, w().handle());
        if (scenario.fail_rect) throw platform::error("injected GetWindowRect", ERROR_INVALID_WINDOW_HANDLE);
        return w().rect;
    };
    c.capture_exe_icon = [](const std::wstring& path, int size) {
        EXPECT_EQ(path, w().path);
        scenario.icon_size = size;
        if (scenario.fail_icon)
            throw platform::error("injected ExtractIconExW", ERROR_RESOURCE_TYPE_NOT_FOUND);
        logic::pixel_buffer bits{size, size,
                                 std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
        for (std::size_t i = 0; i < bits.bgra.size(); i += 4)
            bits.bgra[i] = w().blue;
        return bits;
    };
}

// One run of the picker over a window, with an optional failure.
void run(const FakeWindow& window, int failing_step = 0, bool fail_rect = false, bool fail_icon = false) {
    scenario = Scenario{&window, failing_step, fail_rect, fail_icon, {}, {}, 0, 0};
    module::window_information_show_menu();
}

class Picker : public Inspection {
  protected:
    void SetUp() override {
        Inspection::SetUp();
        replace_every_query();
        // Window A identified completely: every field, the icon and the target are A's.
        run(window_a);
        ASSERT_EQ(all_fields(), expected_fields(window_a));
        ASSERT_TRUE(shows_file(*module::image_file2, icon_png));
        icon_a_ = module::image_file2->pixels();
        ASSERT_EQ(Store::hwnd.load(), window_a.handle());
    }
    void expect_target(const FakeWindow& window) {
        EXPECT_EQ(Store::hwnd.load(), window.handle());
        EXPECT_EQ(Store::p_bin, window.path);
        EXPECT_EQ(Store::process_id, window.process_id);
    }
    std::vector<std::uint8_t> icon_a_;
};

TEST_F(Picker, ACompleteRunShowsEveryValueOfTheNewWindowAndMakesItTheTarget) {
    run(window_b);
    EXPECT_EQ(all_fields(), expected_fields(window_b));
    expect_target(window_b);
    EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
    EXPECT_NE(module::image_file2->pixels(), icon_a_);
    // The process is looked up by its ID at step 6 and again for the name, path, memory and thread
    // count; the name and the thread count come from one read of the list of processes.
    EXPECT_EQ(scenario.looked_up, (std::vector<std::uint32_t>{22, 22, 22, 22, 22}));
    EXPECT_EQ(scenario.lists_read, 1);
    EXPECT_EQ(scenario.icon_size, 32);
}

TEST_F(Picker, EachFieldIsSetRightAfterItsQueryBeforeTheNextQueryBegins) {
    run(window_b);
    const auto a = expected_fields(window_a);
    const auto b = expected_fields(window_b);
    for (int step = 1; step <= 10; ++step) {
        ASSERT_EQ(scenario.seen.count(step), 1u) << "step " << step;
        for (const auto& [setter, name] : field_of_step) {
            const auto& shown = scenario.seen[step].at(name);
            EXPECT_EQ(shown, setter < step ? b.at(name) : a.at(name))
                << "at step " << step << ", field " << testing::PrintToString(std::wstring(name));
        }
    }
}

class PickerFailsAtStep : public Picker, public testing::WithParamInterface<int> {};

TEST_P(PickerFailsAtStep, FieldsBeforeTheStepShowTheNewWindowAndEverythingElseIsKept) {
    const int failing = GetParam();
    run(window_b, failing);
    auto expected = expected_fields(window_a);
    const auto b = expected_fields(window_b);
    for (const auto& [setter, name] : field_of_step)
        if (setter < failing) expected[name] = b.at(name);
    EXPECT_EQ(all_fields(), expected);
    // No later query ran; coordinates, icon and target are A's.
    EXPECT_EQ(scenario.seen.rbegin()->first, failing);
    EXPECT_EQ(scenario.icon_size, 0);
    EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
    EXPECT_EQ(module::image_file2->pixels(), icon_a_);
    expect_target(window_a);
}

INSTANTIATE_TEST_SUITE_P(Steps, PickerFailsAtStep, testing::Range(1, 11),
                         [](const testing::TestParamInfo<int>& info) {
                             return "step" + std::to_string(info.param);
                         });

TEST_F(Picker, AFailedRectangleQueryKeepsTheCoordinatesAndStillShowsTheIconAndStoresTheTarget) {
    run(window_b, 0, /*fail_rect=*/true);
    auto expected = expected_fields(window_b);
    for (const wchar_t* name : coordinate_fields)
        expected[name] = expected_fields(window_a).at(name);
    EXPECT_EQ(all_fields(), expected);
    EXPECT_NE(module::image_file2->pixels(), icon_a_);
    expect_target(window_b);
}

TEST_F(Picker, AFailedIconCaptureShowsThePlaceholderAndStillStoresTheTarget) {
    const std::string icon_before = file_bytes(icon_png);
    run(window_b, 0, false, /*fail_icon=*/true);
    EXPECT_EQ(all_fields(), expected_fields(window_b));
    EXPECT_TRUE(shows_file(*module::image_file2, placeholder_png));
    // A capture that failed before writing leaves the last captured file alone.
    EXPECT_EQ(file_bytes(icon_png), icon_before);
    expect_target(window_b);
}

// Another program holding icon.png open for the moment, as a picture viewer that shows it does.
class IconHolder {
  public:
    explicit IconHolder(const fs::path& file)
        : name_(support::ClickLog::unique_name() + L"-stop"),
          stop_(CreateEventW(nullptr, TRUE, FALSE, name_.c_str())),
          held_(CreateEventW(nullptr, TRUE, FALSE, (name_ + L"-held").c_str())) {
        support::ProcessOptions options;
        options.arguments = {file.wstring(), name_, name_ + L"-held"};
        process_ =
            std::make_unique<support::Process>(support::fixture_path(L"file_holder"), std::move(options));
        // The holder says when it holds the file: a probe of our own that opened the file meanwhile
        // would keep the holder from opening it. A new program can take long to start on a busy
        // machine; one that has ended could not open the file.
        const HANDLE either[] = {held_.get(), process_->handle()};
        EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, 30000), WAIT_OBJECT_0)
            << "the file was never held (the holder " << (process_->running() ? "still runs" : "has ended")
            << ")";
    }
    ~IconHolder() {
        SetEvent(stop_.get());
        process_->wait(std::chrono::milliseconds(10000));
    }

  private:
    std::wstring name_;
    platform::unique_kernel_handle stop_;
    platform::unique_kernel_handle held_;
    std::unique_ptr<support::Process> process_;
};

// Neither waiting mends a read-only icon.png, and a viewer holds it for as long as it shows it: every
// run of a drag shows the placeholder at once, and still stores its target.
TEST_F(Picker, AnIconFileReadOnlyOrHeldByAnotherProgramGivesThePlaceholderAtOnceEveryRun) {
    const fs::path icon = scratch.static_dir() / L"icon.png";
    struct Case {
        const char* what;
        bool read_only;
    };
    for (const Case c : {Case{"read-only", true}, Case{"held open by another program", false}}) {
        SCOPED_TRACE(c.what);
        std::optional<IconHolder> holder;
        if (c.read_only) {
            ASSERT_TRUE(SetFileAttributesW(icon.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            holder.emplace(icon);
        }
        const std::string held_bytes = file_bytes(icon);
        for (const FakeWindow* window : {&window_b, &window_a, &window_b}) {
            const auto began = std::chrono::steady_clock::now();
            run(*window);
            const auto took = std::chrono::steady_clock::now() - began;
            // A run waits at most the drag's short patience for the file. The mark is half the patience
            // of a start-up read, which a run that forgot its own would wait out: far from both, so
            // that a busy machine (a run took up to half a second beside four builds) does not cross it.
            EXPECT_LT(took, platform::start_up_patience / 2)
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            EXPECT_TRUE(shows_file(*module::image_file2, placeholder_png));
            expect_target(*window);
        }
        EXPECT_EQ(file_bytes(icon), held_bytes);
        holder.reset();
        SetFileAttributesW(icon.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Free again, the file takes the next icon.
        run(window_a);
        EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
    }
}

TEST_F(Picker, WithoutThePlaceholderFileAFailedCaptureEndsTheRunBeforeTheTarget) {
    fs::remove(scratch.static_dir() / L"picture_temp.png");
    run(window_b, 0, false, /*fail_icon=*/true);
    // Information and coordinates are B's; the icon keeps A's picture; the target stays A.
    EXPECT_EQ(all_fields(), expected_fields(window_b));
    EXPECT_EQ(module::image_file2->pixels(), icon_a_);
    expect_target(window_a);
}

TEST_F(Picker, AFailedRunAfterACompleteOneLeavesAMixtureAndTheEarlierTarget) {
    // A, then B whose path query fails: B's first six fields beside A's path, memory, threads,
    // coordinates and icon; the target stays A.
    run(window_b, 8);
    const auto a = expected_fields(window_a);
    const auto b = expected_fields(window_b);
    for (const wchar_t* name :
         {L"var_hwnd", L"var_title", L"var_clsname", L"var_thread_id", L"var_process_id", L"var_process"})
        EXPECT_EQ(field(name), b.at(name));
    for (const wchar_t* name :
         {L"var_p_bin", L"var_mem_percent", L"var_num_threads", L"var_left", L"var_point"})
        EXPECT_EQ(field(name), a.at(name));
    expect_target(window_a);
    // And a later complete run over B still makes B the target.
    run(window_b);
    expect_target(window_b);
}

// The run stays silent to the user, and says to a debugger which run ended and why.
TEST_F(Picker, AFailedRunWritesOneDebuggerLineNamingTheRunAndItsFailure) {
    run(window_b, 8);
    // The system's own text of the code follows; its wording differs between systems.
    const std::wstring line = platform::last_debug_line();
    EXPECT_EQ(
        line.rfind(L"Kestrova: window_information_show_menu (a picker run) failed: injected failed (5)", 0),
        0u)
        << logic::to_utf8(line);
}

// ---- The picker over real windows ----------------------------------------------------------------

// Where the replaced pointer query says the pointer is, and the window the replaced window query
// finds there; every other query is the system's. The windows of these tests lie off the screen, so
// that neither they nor the windows of tests running beside them (which may cover any spot of the
// screen) can be in each other's way.
platform::point pointer;
HWND under_pointer = nullptr;
// Runs after the real owner query, to end a process between steps 5 and 6.
support::Process* end_after_owner = nullptr;

void point_at(HWND window) {
    const POINT p = support::center_of(window);
    pointer = {p.x, p.y};
    under_pointer = window;
    module::inspection_calls.cursor_position = [] { return pointer; };
    module::inspection_calls.window_from_point = [](platform::point at) {
        EXPECT_EQ(at, pointer);
        return under_pointer;
    };
}

support::ClickTargetOptions target_options(std::wstring title, bool child = false) {
    support::ClickTargetOptions options;
    options.title = std::move(title);
    options.rect = RECT{-1400, -1100, -1040, -860};
    options.child = child;
    return options;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(fs::path(a).lexically_normal().c_str(), fs::path(b).lexically_normal().c_str()) == 0;
}

TEST_F(Inspection, OverAWindowOfAnotherProcessEveryFieldAndTheTargetDescribeIt) {
    support::ClickTarget target(target_options(L"Kestrova 目标"));
    point_at(target.hwnd());
    module::window_information_show_menu();

    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(target.hwnd(), &pid);
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(target.hwnd()));
    EXPECT_EQ(field(L"var_title"), L"Kestrova 目标");
    EXPECT_EQ(field(L"var_clsname"), L"KestrovaClickTarget");
    EXPECT_EQ(field(L"var_thread_id"), std::to_wstring(thread));
    EXPECT_EQ(field(L"var_process_id"), std::to_wstring(target.pid()));
    EXPECT_EQ(field(L"var_process"), L"click_target.exe");
    EXPECT_TRUE(same_path(field(L"var_p_bin"), support::fixture_path(L"click_target")))
        << field(L"var_p_bin");
    const double percent = std::stod(field(L"var_mem_percent"));
    EXPECT_GT(percent, 0.0);
    EXPECT_LT(percent, 100.0);
    EXPECT_GE(std::stoi(field(L"var_num_threads")), 1);
    const RECT r = support::screen_rect(target.hwnd());
    EXPECT_EQ(field(L"var_left"), std::to_wstring(r.left));
    EXPECT_EQ(field(L"var_top"), std::to_wstring(r.top));
    EXPECT_EQ(field(L"var_right"), std::to_wstring(r.right));
    EXPECT_EQ(field(L"var_bottom"), std::to_wstring(r.bottom));
    EXPECT_EQ(field(L"var_point"), std::to_wstring(pointer.x) + L" " + std::to_wstring(pointer.y));

    EXPECT_EQ(Store::hwnd.load(), target.hwnd());
    EXPECT_EQ(Store::p_bin, field(L"var_p_bin"));
    EXPECT_EQ(Store::process_id, target.pid());
    // The click target carries no icon: the placeholder shows, and the target is stored all the same.
    EXPECT_TRUE(shows_file(*module::image_file2, placeholder_png));
}

TEST_F(Inspection, TheHandleIsTheChildControlUnderThePointerNotItsTopLevelWindow) {
    support::ClickTarget target(target_options(L"with child", /*child=*/true));
    point_at(target.child());
    module::window_information_show_menu();
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(target.child()));
    EXPECT_EQ(_wcsicmp(field(L"var_clsname").c_str(), L"Static"), 0) << field(L"var_clsname");
    const RECT r = support::screen_rect(target.child());
    EXPECT_EQ(field(L"var_left"), std::to_wstring(r.left));
    EXPECT_EQ(field(L"var_bottom"), std::to_wstring(r.bottom));
    EXPECT_EQ(Store::hwnd.load(), target.child());
}

TEST_F(Inspection, AWindowWithoutTitleStillBecomesTheTarget) {
    support::ClickTarget target(target_options(L""));
    // A title from an earlier window must be replaced by the empty one.
    module::window_information_vars->at(L"var_title")->set(L"earlier");
    point_at(target.hwnd());
    module::window_information_show_menu();
    EXPECT_EQ(field(L"var_title"), L"");
    EXPECT_EQ(field(L"var_process"), L"click_target.exe");
    EXPECT_EQ(Store::hwnd.load(), target.hwnd());
    EXPECT_EQ(Store::process_id, target.pid());
}

TEST_F(Inspection, AProcessThatEndsAfterTheOwnerQueryChangesOnlyTheFirstFourFields) {
    support::ClickTarget target(target_options(L"ending"));
    point_at(target.hwnd());
    end_after_owner = &target.process();
    module::inspection_calls.window_thread_process_id = [](HWND h) {
        const platform::window_owner owner = platform::window_thread_process_id(h);
        end_after_owner->terminate();
        return owner;
    };
    module::window_information_show_menu();
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(target.hwnd()));
    EXPECT_EQ(field(L"var_title"), L"ending");
    EXPECT_EQ(field(L"var_clsname"), L"KestrovaClickTarget");
    EXPECT_NE(field(L"var_thread_id"), L"");
    for (const wchar_t* name : {L"var_process_id", L"var_process", L"var_p_bin", L"var_mem_percent",
                                L"var_num_threads", L"var_left", L"var_point"})
        EXPECT_EQ(field(name), L"") << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(Store::hwnd.load(), nullptr);
}

// A window of this process, shown without activation, so that Wine destroys it without waiting for a
// window manager.
HWND popup(const wchar_t* title, int x, int y, int width, int height) {
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", title, WS_POPUP, x, y, width, height, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return window;
}

// Stands for a process that refuses its path query, as a protected one does, while it lives.
struct RefusedPathQuery {
    RefusedPathQuery() { previous = platform::replace_image_path_query(&refuse); }
    ~RefusedPathQuery() { platform::replace_image_path_query(previous); }
    RefusedPathQuery(const RefusedPathQuery&) = delete;
    RefusedPathQuery& operator=(const RefusedPathQuery&) = delete;
    static std::wstring refuse(void*) {
        throw platform::error("QueryFullProcessImageNameW", ERROR_ACCESS_DENIED);
    }
    platform::image_path_query previous;
};

// The name is read in a step of its own, without the path: such a process shows its ID and name, and
// the run ends at the path step, keeping the rest and the target.
TEST_F(Inspection, AProcessThatRefusesItsPathQueryShowsItsIdAndNameAndTheRunEndsAtThePath) {
    // First a window of this process, whose name differs.
    HWND earlier = popup(L"earlier", -900, -700, 120, 80);
    ASSERT_NE(earlier, nullptr);
    point_at(earlier);
    module::window_information_show_menu();
    ASSERT_EQ(Store::process_id, GetCurrentProcessId());
    const auto before = all_fields();
    ASSERT_EQ(before.at(L"var_process"), L"test_inspection.exe");

    support::ClickTarget refusing(target_options(L"refusing"));
    point_at(refusing.hwnd());
    {
        RefusedPathQuery refused;
        module::window_information_show_menu();
    }
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(refusing.hwnd()));
    EXPECT_EQ(field(L"var_title"), L"refusing");
    EXPECT_EQ(field(L"var_process_id"), std::to_wstring(refusing.pid()));
    EXPECT_EQ(field(L"var_process"), L"click_target.exe");
    for (const wchar_t* name : {L"var_p_bin", L"var_mem_percent", L"var_num_threads", L"var_left", L"var_top",
                                L"var_right", L"var_bottom", L"var_point"})
        EXPECT_EQ(field(name), before.at(name)) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(Store::hwnd.load(), earlier);
    EXPECT_EQ(Store::process_id, GetCurrentProcessId());
    DestroyWindow(earlier);
}

TEST_F(Inspection, AWindowDestroyedBetweenQueriesEndsTheRunSilently) {
    HWND doomed = popup(L"doomed", -900, -700, 120, 80);
    ASSERT_NE(doomed, nullptr);
    point_at(doomed);
    module::inspection_calls.window_text = [](HWND h) {
        std::wstring title = platform::window_text(h);
        DestroyWindow(under_pointer);
        return title;
    };
    module::window_information_show_menu();
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(doomed));
    EXPECT_EQ(field(L"var_title"), L"doomed");
    EXPECT_EQ(field(L"var_clsname"), L"");
    EXPECT_EQ(Store::hwnd.load(), nullptr);
}

TEST_F(Inspection, PositionsAndEdgesLeftOfOrAboveTheScreenShowAMinusSign) {
    // Wholly left of and above the screen, where a monitor may be; the pointer on it too.
    HWND window = popup(L"left of the screen", -370, -240, 200, 100);
    ASSERT_NE(window, nullptr);
    point_at(window);
    module::window_information_show_menu();
    EXPECT_EQ(field(L"var_left"), L"-370");
    EXPECT_EQ(field(L"var_top"), L"-240");
    EXPECT_EQ(field(L"var_right"), L"-170");
    EXPECT_EQ(field(L"var_bottom"), L"-140");
    EXPECT_EQ(field(L"var_point"), L"-270 -190");
    EXPECT_EQ(Store::hwnd.load(), window);
    DestroyWindow(window);
}

// ---- The icon capture on real executables --------------------------------------------------------

class IconAtRate : public testing::TestWithParam<RateCase> {};

TEST_P(IconAtRate, TheCapturedIconIsAThreeChannelPngOfTheRatesSizeAndIsShown) {
    const RateCase c = GetParam();
    support::ScratchDir scratch;
    Panels panels(c.rate);
    static int bitmap_side;
    bitmap_side = 0;
    module::inspection_calls.capture_exe_icon = [](const std::wstring& path, int size) {
        bitmap_side = size;
        return platform::capture_exe_icon(path, size);
    };
    module::get_exe_icon(support::program_path());
    EXPECT_EQ(bitmap_side, c.key); // the bitmap is int(32 x rate), like the finder picture
    const PngHeader icon = png_header(scratch.static_dir() / L"icon.png");
    EXPECT_EQ(icon.width, c.placeholder);
    EXPECT_EQ(icon.height, c.placeholder);
    EXPECT_EQ(icon.bit_depth, 8);
    EXPECT_EQ(icon.colour_type, 2) << "RGB, no alpha";
    EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
    EXPECT_NE(module::image_file2->pixels(), platform::read_image_file(placeholder_png).bgra);
}

INSTANTIATE_TEST_SUITE_P(Rates, IconAtRate,
                         testing::Values(RateCase{1.0, 48.5, 65, 32, 44},
                                         RateCase{1.25, 60.625, 81.25, 40, 55},
                                         RateCase{1.5, 72.75, 97.5, 48, 66},
                                         RateCase{1.75, 84.875, 113.75, 56, 77}));

TEST_F(Inspection, AnExecutableWithoutIconsOrThatCannotBeReadShowsThePlaceholderAndKeepsTheLastIcon) {
    module::get_exe_icon(support::program_path());
    ASSERT_TRUE(shows_file(*module::image_file2, icon_png));
    const std::string captured = file_bytes(icon_png);

    const fs::path locked = scratch.path() / L"locked.exe";
    fs::copy_file(support::program_path(), locked);
    HANDLE held = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::ofstream(scratch.path() / L"text.exe") << "MZ but nothing more";
    wchar_t self[MAX_PATH * 2];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));

    struct Case {
        const char* what;
        std::wstring path;
    };
    const Case cases[] = {{"a program without icons", self},
                          {"a program held open without sharing", locked.wstring()},
                          {"a file that is no program", (scratch.path() / L"text.exe").wstring()},
                          {"a missing file", (scratch.path() / L"missing.exe").wstring()}};
    for (const Case& c : cases) {
        module::get_exe_icon(support::program_path());
        ASSERT_TRUE(shows_file(*module::image_file2, icon_png));
        EXPECT_NO_THROW(module::get_exe_icon(c.path)) << c.what;
        EXPECT_TRUE(shows_file(*module::image_file2, placeholder_png)) << c.what;
        EXPECT_EQ(file_bytes(icon_png), captured) << c.what;
    }
    CloseHandle(held);
}

TEST_F(Inspection, WithThePlaceholderDeletedAFailedCaptureReachesTheCaller) {
    fs::remove(scratch.static_dir() / L"picture_temp.png");
    wchar_t self[MAX_PATH * 2];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    EXPECT_THROW(module::get_exe_icon(self), std::exception);
    // A capture that succeeds does not need it.
    EXPECT_NO_THROW(module::get_exe_icon(support::program_path()));
    EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
}

// ---- Resources -----------------------------------------------------------------------------------

// A second copy of the tool, in a folder of its own, whose window carries the program's icon.
class OtherTool {
  public:
    explicit OtherTool(const fs::path& folder) {
        fs::create_directories(folder / L"Project" / L"static");
        fs::copy(support::assets_dir(), folder / L"Project" / L"static", fs::copy_options::recursive);
        support::ProcessOptions options;
        options.working_directory = folder.wstring();
        process_ = std::make_unique<support::Process>(support::program_path(), std::move(options));
        const DWORD pid = process_->pid();
        EXPECT_TRUE(support::wait_until(
            [&] {
                window_ = support::find_top_window(std::nullopt, L"Kestrova", pid);
                return window_ != nullptr && IsWindowVisible(window_);
            },
            std::chrono::milliseconds(20000)));
        // Off the screen, out of the way of the windows of other tests.
        SetWindowPos(window_, nullptr, -1300, -1000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HWND window() const { return window_; }
    DWORD pid() const { return process_->pid(); }

  private:
    std::unique_ptr<support::Process> process_;
    HWND window_ = nullptr;
};

TEST_F(Inspection, AThousandRunsOverAWindowWithAnIconLeaveTheGdiHandleCountWhereItWas) {
    OtherTool other(scratch.path() / L"other");
    ASSERT_NE(other.window(), nullptr);
    point_at(other.window());
    module::window_information_show_menu();
    ASSERT_EQ(Store::process_id, other.pid());
    ASSERT_TRUE(same_path(Store::p_bin, support::program_path()));
    ASSERT_TRUE(shows_file(*module::image_file2, icon_png));
    support::pump_messages();

    const std::uint32_t before = support::gdi_handle_count();
    for (int i = 0; i < 1000; ++i)
        module::window_information_show_menu();
    support::pump_messages();
    const std::uint32_t after = support::gdi_handle_count();
    EXPECT_TRUE(shows_file(*module::image_file2, icon_png));
    EXPECT_EQ(Store::process_id, other.pid());
    // One icon, DC or bitmap left behind per run would add a thousand.
    EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}

// The number of kernel handles this process holds. GetProcessHandleCount answers 0 under Wine; there
// the system's table of every process's handles (SystemHandleInformation) is counted instead, whose
// records carry the owner's full process ID under Wine (Windows keeps only its low 16 bits there).
DWORD kernel_handle_count() {
    if (!support::running_under_wine()) {
        DWORD count = 0;
        EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
        return count;
    }
    struct Entry {
        ULONG owner;
        BYTE type, flags;
        USHORT handle;
        void* object;
        ACCESS_MASK access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using query_function = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<query_function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    constexpr ULONG system_handle_information = 16;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status =
            query(system_handle_information, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == static_cast<LONG>(0xC0000004L)) { // STATUS_INFO_LENGTH_MISMATCH
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        EXPECT_GE(status, 0) << "SystemHandleInformation";
        break;
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    DWORD count = 0;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].owner == GetCurrentProcessId()) ++count;
    return count;
}

// Each complete pick keeps the target's process open and closes the one kept before: over a thousand
// picks, in turn over windows of two processes, the process's count of kernel handles stays put.
TEST_F(Inspection, AThousandPicksKeepOneProcessOpenAndLeaveTheKernelHandleCountWhereItWas) {
    // The count sees handles that are left open.
    {
        const DWORD empty = kernel_handle_count();
        std::vector<platform::unique_kernel_handle> events;
        for (int i = 0; i < 10; ++i)
            events.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_EQ(kernel_handle_count(), empty + 10) << "the count does not follow open handles";
    }
    support::ClickTarget first(target_options(L"first"));
    support::ClickTarget second(target_options(L"second"));
    SetWindowPos(second.hwnd(), nullptr, -1400, -800, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const support::ClickTarget* targets[] = {&first, &second};
    point_at(first.hwnd());
    module::window_information_show_menu();
    point_at(second.hwnd());
    module::window_information_show_menu();
    ASSERT_EQ(Store::process_id, second.pid());

    const DWORD before = kernel_handle_count();
    for (int i = 0; i < 1000; ++i) {
        point_at(targets[i % 2]->hwnd());
        module::window_information_show_menu();
    }
    const DWORD after = kernel_handle_count();
    EXPECT_EQ(Store::process_id, second.pid());
    EXPECT_EQ(Store::process_identity.id(), second.pid());
    EXPECT_TRUE(Store::process_identity.running());
    // One process handle left behind per pick would add a thousand.
    EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}

TEST_F(Inspection, AThousandFailingCapturesLeaveTheGdiHandleCountWhereItWas) {
    wchar_t self[MAX_PATH * 2];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    const fs::path text_file = scratch.path() / L"text.exe";
    std::ofstream(text_file) << "no program";
    const std::wstring text = text_file.wstring();
    module::get_exe_icon(self);
    const std::uint32_t before = support::gdi_handle_count();
    for (int i = 0; i < 500; ++i) {
        module::get_exe_icon(self);
        module::get_exe_icon(text);
    }
    const std::uint32_t after = support::gdi_handle_count();
    EXPECT_LE(after, before + 2) << "before " << before << ", after " << after;
}

} // namespace
