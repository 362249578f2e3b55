// The control actions that show the question box or move the foreground: ending the target's process
// tree, and bringing the target window to the front.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Project/method/target_actions.h"
#include "Project/platform/debug_output.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/test_control_common.h"

namespace {

using control_test::BoxAnswer;
using control_test::parse_command_line;
using control_test::StartRecorder;
using support::milliseconds;

// Processes that stand for the picked one: a yes ends the picked process when the runs leave it
// running, and with every start recorded none of them ends anything.
std::vector<std::unique_ptr<control_test::ProcessTree>> stand_ins;

// A target whose process still runs: the identity kept beside the fields is a process of this test's own
// that may be ended, process_identity when given, otherwise a new one.
void set_stand_in_target(HWND hwnd, std::wstring p_bin, std::uint32_t process_id,
                         std::optional<DWORD> process_identity = std::nullopt) {
    if (hwnd != nullptr && !process_identity) {
        stand_ins.push_back(std::make_unique<control_test::ProcessTree>(0));
        process_identity = stand_ins.back()->root_id();
    }
    support::set_target(hwnd, std::move(p_bin), process_id,
                        hwnd == nullptr ? platform::process{} : platform::open_process(*process_identity));
}

// The program's state afresh after each test, the stand-ins' processes let go of first.
struct TargetReset : ::testing::Test {
    void TearDown() override {
        support::reset_program(1.0);
        stand_ins.clear();
    }
};

std::wstring taskkill() {
    return control_test::system_directory() + L"\\taskkill.exe";
}

using Kill = TargetReset;

TEST_F(Kill, AnsweredNoStartsNothing) {
    StartRecorder starts;
    set_stand_in_target(support::stand_in_window, L"C:\\tools\\x.exe", 4321);
    BoxAnswer answer(IDNO);
    method::kill();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(answer.message_shown());
    // Also where the system's own font has no Chinese (Wine's).
    EXPECT_TRUE(answer.message_readable());
    EXPECT_TRUE(StartRecorder::starts.empty());
}

TEST_F(Kill, WithoutTargetStillAsksAndYesStartsNothing) {
    StartRecorder starts;
    set_stand_in_target(nullptr, L"", 0);
    BoxAnswer answer(IDYES);
    method::kill();
    EXPECT_TRUE(answer.answered()) << "the question is asked without a target too";
    EXPECT_TRUE(StartRecorder::starts.empty());
}

// Under its fixed message the question says what a yes ends, in the user's words, or that nothing
// will end: before any pick, and once the picked process has ended since the pick.
enum class Picked { nothing, running, ended };

struct QuestionCase {
    const char* label;
    Picked picked;
    std::wstring p_bin;
    std::wstring detail; // with 〈id〉 for the picked process's ID
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.label;
}

class KillQuestion : public TargetReset, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(KillQuestion, NamesUnderItsMessageWhatAYesEnds) {
    StartRecorder starts;
    std::uint32_t id = 0;
    if (GetParam().picked != Picked::nothing) {
        stand_ins.push_back(std::make_unique<control_test::ProcessTree>(0));
        id = stand_ins.back()->root_id();
        set_stand_in_target(support::stand_in_window, GetParam().p_bin, id, id);
    } else {
        set_stand_in_target(nullptr, L"", 0);
    }
    if (GetParam().picked == Picked::ended) {
        platform::unique_kernel_handle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
        ASSERT_TRUE(process && TerminateProcess(process.get(), 1));
        ASSERT_TRUE(
            support::wait_until([] { return !Store::process_identity.running(); }, milliseconds(10000)));
    }
    std::wstring detail = GetParam().detail;
    if (const std::size_t at = detail.find(L"〈id〉"); at != std::wstring::npos)
        detail.replace(at, 4, std::to_wstring(id));

    BoxAnswer answer(IDNO);
    method::kill();
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.message_shown()) << "the fixed message stays a control of its own";
    EXPECT_EQ(answer.other_texts(), std::vector<std::wstring>{detail});
    // Drawn with its glyphs, whole, between the message and the buttons.
    EXPECT_EQ(answer.other_texts_problems(), "");
    EXPECT_TRUE(answer.message_readable());
}

INSTANTIATE_TEST_SUITE_P(
    Table, KillQuestion,
    ::testing::Values(
        QuestionCase{"running", Picked::running, L"C:\\Windows\\notepad.exe",
                     L"notepad.exe（进程 ID 〈id〉）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        QuestionCase{"running_in_a_folder_with_spaces", Picked::running, L"D:\\下载\\后台 工具\\kestrova.exe",
                     L"kestrova.exe（进程 ID 〈id〉）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        QuestionCase{"ended_since_the_pick", Picked::ended, L"C:\\Windows\\notepad.exe",
                     L"notepad.exe（进程 ID 〈id〉）已经结束，不会结束任何程序。"},
        QuestionCase{"no_target", Picked::nothing, L"", L"尚未选取目标窗口，不会结束任何程序。"}),
    [](const auto& info) { return std::string(info.param.label); });

// The line under a question's message, shown by the toolkit's box itself: where the system's face has
// the text's glyphs (ASCII alone, and on Windows Chinese too) as much as where it needs another face.
// Under the line the box keeps the space the system leaves under its message, the line's own gap
// above it aside.
struct LineCase {
    const char* label;
    std::wstring message;
    std::wstring detail;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.label;
}

class QuestionLine : public TargetReset, public ::testing::WithParamInterface<LineCase> {};

TEST_P(QuestionLine, IsShownUnderTheMessageWithTheSystemsSpaceBelowIt) {
    const LineCase& c = GetParam();
    LONG plain_space = -1;
    {
        BoxAnswer answer(IDNO, c.message);
        toolkit::ask_yes_no(L"提示", c.message, toolkit::Question::warning);
        ASSERT_TRUE(answer.answered());
        ASSERT_TRUE(answer.message_shown());
        plain_space = answer.layout().buttons_top - answer.layout().message_bottom;
    }
    BoxAnswer answer(IDNO, c.message);
    toolkit::ask_yes_no(L"提示", c.message, toolkit::Question::warning, c.detail);
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(answer.other_texts(), std::vector<std::wstring>{c.detail}) << "the line is not there";
    EXPECT_EQ(answer.other_texts_problems(), "");
    const BoxAnswer::Layout& shown = answer.layout();
    const auto [top, bottom] = shown.others.front();
    const LONG gap_above = top - shown.message_bottom;
    const LONG space_below = shown.buttons_top - bottom;
    EXPECT_GT(gap_above, 0) << "the line touches the message";
    EXPECT_GE(space_below, plain_space)
        << "under the line " << space_below << " pixels, under the message alone " << plain_space
        << ", with a gap of " << gap_above << " above the line: the room made for it lacks its gap";
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuestionLine,
    ::testing::Values(LineCase{"ascii_in_the_systems_face", L"Close the process?",
                               L"notepad.exe and what it started end."},
                      LineCase{"chinese", L"是否关闭该进程？",
                               L"notepad.exe（进程 ID 42）及其启动的程序将被强制结束，未保存的内容会丢失。"}),
    [](const auto& info) { return std::string(info.param.label); });

// The box of the question as it comes up, read from another thread: its default button and its icon;
// then Enter is pressed in it, as a user who answers with the keyboard alone does.
struct EnterInTheBox {
    EnterInTheBox() {
        thread = std::thread([this] {
            support::wait_until(
                [&] {
                    HWND box = support::find_top_window(L"#32770", L"提示", GetCurrentProcessId());
                    if (box == nullptr || !IsWindowVisible(box)) return false;
                    for (const int id : {IDYES, IDNO})
                        if ((GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) ==
                            BS_DEFPUSHBUTTON)
                            default_button = id;
                    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
                         child = GetWindow(child, GW_HWNDNEXT))
                        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                            support::class_name(child) == L"Static")
                            icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                    // The box's own loop takes it as a key of the dialog.
                    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
                    PostMessageW(box, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
                    pressed = true;
                    return true;
                },
                milliseconds(20000));
        });
    }
    ~EnterInTheBox() {
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
    std::atomic<bool> pressed{false};
    int default_button = 0;
    HICON icon = nullptr;
};

// Enter alone must not end a process: 否 is the default button, and the box warns.
TEST_F(Kill, EnterAloneAnswersNoUnderAWarning) {
    StartRecorder starts;
    set_stand_in_target(support::stand_in_window, L"C:\\tools\\x.exe", 4321);
    EnterInTheBox box;
    method::kill();
    box.thread.join();
    ASSERT_TRUE(box.pressed.load());
    EXPECT_EQ(box.default_button, IDNO);
    EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_WARNING));
    EXPECT_TRUE(StartRecorder::starts.empty());
}

struct KillCase {
    const char* label;
    std::wstring p_bin;
    std::uint32_t process_id;
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.label;
}

class KillYes : public TargetReset, public ::testing::WithParamInterface<KillCase> {};

// Two runs of the system's taskkill, forced and with the process tree: by ID, then by the whole path.
TEST_P(KillYes, StartsTaskkillByIdThenByImage) {
    StartRecorder starts;
    set_stand_in_target(support::stand_in_window, GetParam().p_bin, GetParam().process_id);
    BoxAnswer answer(IDYES);
    method::kill();
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(StartRecorder::starts.size(), 2u);

    const std::vector<std::vector<std::wstring>> expected{
        {taskkill(), L"/F", L"/T", L"/PID", std::to_wstring(GetParam().process_id)},
        {taskkill(), L"/F", L"/T", L"/IM", GetParam().p_bin},
    };
    for (std::size_t run = 0; run < 2; ++run) {
        const StartRecorder::Start& start = StartRecorder::starts[run];
        EXPECT_EQ(start.program, taskkill())
            << "run " << run << " names the system's taskkill by its full path";
        EXPECT_EQ(parse_command_line(start.command_line), expected[run])
            << "run " << run << ": " << logic::to_utf8(start.command_line);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KillYes,
                         ::testing::Values(KillCase{"plain", L"C:\\tools\\x.exe", 4321},
                                           KillCase{"spaces", L"C:\\Program Files\\My App\\my app.exe", 8},
                                           KillCase{"chinese", L"D:\\工具 箱\\程序.exe", 123456},
                                           KillCase{"largest_id", L"C:\\x.exe", 4294967292u},
                                           KillCase{"quote_like", L"C:\\a\\b\" /IM other.exe", 16}),
                         [](const auto& info) { return std::string(info.param.label); });

// The panels of the picker beside the control panel, in a scratch folder, and the picker pointed at
// one window: what a drag that ends over that window does.
struct PickerPanels {
    support::ScratchDir scratch;
    control_test::Panel panel{
        1.0, {module::panel::position, module::panel::window_information, module::panel::control}};

    static inline HWND under_pointer = nullptr;
    void pick(HWND window) {
        under_pointer = window;
        module::inspection_calls.cursor_position = [] {
            const POINT p = support::center_of(under_pointer);
            return platform::point{p.x, p.y};
        };
        module::inspection_calls.window_from_point = [](platform::point) { return under_pointer; };
        module::window_information_show_menu();
    }
};

support::ClickTargetOptions out_of_the_way() {
    support::ClickTargetOptions options;
    options.rect = RECT{-1400, -1100, -1040, -860};
    return options;
}

// A picked process that has ended since the pick: its ID may name another program by now, so a yes
// ends nothing, though the question is still asked.
TEST_F(Kill, APickedProcessThatHasEndedSinceThePickStartsNothing) {
    PickerPanels panels;
    support::ClickTarget target(out_of_the_way());
    panels.pick(target.hwnd());
    ASSERT_EQ(Store::process_id, target.pid()) << "the click target is the target";
    target.process().terminate();

    StartRecorder starts;
    BoxAnswer answer(IDYES);
    method::kill();
    EXPECT_TRUE(answer.answered()) << "the question is asked all the same";
    EXPECT_TRUE(StartRecorder::starts.empty()) << StartRecorder::starts.size() << " runs started";
}

// While the picked process runs, the two runs start as ever, by its ID and by its path.
TEST_F(Kill, APickedProcessThatStillRunsGetsBothRuns) {
    PickerPanels panels;
    support::ClickTarget target(out_of_the_way());
    panels.pick(target.hwnd());
    ASSERT_EQ(Store::process_id, target.pid());

    StartRecorder starts;
    BoxAnswer answer(IDYES);
    method::kill();
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(StartRecorder::starts.size(), 2u);
    EXPECT_EQ(parse_command_line(StartRecorder::starts[0].command_line),
              (std::vector<std::wstring>{taskkill(), L"/F", L"/T", L"/PID", std::to_wstring(target.pid())}));
    EXPECT_EQ(parse_command_line(StartRecorder::starts[1].command_line),
              (std::vector<std::wstring>{taskkill(), L"/F", L"/T", L"/IM", Store::p_bin}));
}

enum class Taskkill { systems_own, failing };

struct TreeCase {
    const char* label;
    Taskkill taskkill;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.label;
}

class KillTree : public TargetReset, public ::testing::WithParamInterface<TreeCase> {};

// Whatever taskkill does here (Wine's knows no /T and refuses the whole request), the picked process,
// its child and its grandchild end; a process that is none of them, started after the pick, runs on.
TEST_P(KillTree, EndsThePickedProcessAndItsDescendantsAndNothingElse) {
    std::optional<control_test::RecorderInPlace> recorder;
    if (GetParam().taskkill == Taskkill::failing) recorder.emplace(L"KESTROVA_RECORD_EXIT", L"1");
    control_test::ProcessTree tree(2);
    set_stand_in_target(support::stand_in_window, support::fixture_path(L"process_tree"), tree.root_id(),
                        tree.root_id());
    control_test::ProcessTree unrelated(1);

    BoxAnswer answer(IDYES);
    method::kill();
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(tree.all_end_within(milliseconds(20000))) << "a process of the picked tree still runs";
    // Looked at a while longer: the tool may still be looking for processes the tree started.
    EXPECT_FALSE(support::wait_until([&] { return !unrelated.all_running(); }, milliseconds(1000)))
        << "a process outside the picked tree was ended";
    if (recorder) {
        EXPECT_EQ(recorder->runs(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KillTree,
                         ::testing::Values(TreeCase{"systems_own_taskkill", Taskkill::systems_own},
                                           TreeCase{"taskkill_that_fails", Taskkill::failing}),
                         [](const auto& info) { return std::string(info.param.label); });

// The runs of taskkill and the end of the tree are waited for on a thread of their own: with a taskkill
// that takes about 3 s, kill returns at once and the window answers meanwhile.
TEST_F(Kill, ASlowTaskkillLeavesTheWindowAnswering) {
    const std::wstring hold = L"kestrova-slow-taskkill-" + std::to_wstring(GetCurrentProcessId());
    platform::unique_kernel_handle release(CreateEventW(nullptr, TRUE, FALSE, hold.c_str()));
    ASSERT_TRUE(release);
    control_test::RecorderInPlace recorder(L"KESTROVA_RECORD_HOLD", hold.c_str());
    control_test::ProcessTree picked(0);
    set_stand_in_target(support::stand_in_window, support::fixture_path(L"process_tree"), picked.root_id(),
                        picked.root_id());
    toolkit::MainWindow window;
    window.show();
    const HWND shown = window.handle();

    // The runs end about 3 s after kill is called. Once one has started, and so after the yes, the
    // window is asked whether it answers, as the system asks before it calls a window hung.
    std::atomic<bool> asked{false}, answered{false};
    std::atomic<std::chrono::steady_clock::time_point> run_seen{};
    BoxAnswer answer(IDYES);
    std::thread ender([&] {
        WaitForSingleObject(release.get(), 3000);
        SetEvent(release.get());
    });
    std::thread asker([&] {
        support::wait_until([&] { return recorder.runs() >= 1; }, milliseconds(20000));
        run_seen = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(shown, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
        asked = true;
    });
    method::kill();
    const auto returned = std::chrono::steady_clock::now();
    const bool asked_in_time = support::wait_until([&] { return asked.load(); }, milliseconds(10000));
    ender.join();
    asker.join();
    ASSERT_TRUE(answer.answered());
    // A run is seen a moment after it starts; kill returns right after it starts the runs.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(returned - run_seen.load()).count(), 1000)
        << "kill waited for the runs of taskkill";
    EXPECT_TRUE(asked_in_time && answered.load()) << "the window did not answer while the runs lasted";
    EXPECT_TRUE(picked.all_end_within(milliseconds(20000))) << "the picked process still runs";
}

// A taskkill that ends the picked process leaves the tool nothing to end: the process ends with the exit
// code that taskkill gave it.
TEST_F(Kill, ATaskkillThatWorksLeavesTheToolNothingToEnd) {
    control_test::RecorderInPlace recorder(L"KESTROVA_RECORD_END", L"77");
    control_test::ProcessTree picked(0);
    set_stand_in_target(support::stand_in_window, support::fixture_path(L"process_tree"), picked.root_id(),
                        picked.root_id());
    BoxAnswer answer(IDYES);
    method::kill();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(picked.root_exit_code(milliseconds(20000)), std::optional<DWORD>(77));
}

// A run that cannot start ends the action there, silently: a failed first start skips the second, a
// failed second leaves the first run going. Nothing reaches the caller.
struct FailedStartCase {
    const char* label;
    int fail_at;
    std::size_t starts;
};

class KillFailedStart : public TargetReset, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(KillFailedStart, EndsTheActionThereSilently) {
    StartRecorder starts;
    StartRecorder::fail_at = GetParam().fail_at;
    set_stand_in_target(support::stand_in_window, L"C:\\tools\\x.exe", 4321);
    BoxAnswer answer(IDYES);
    EXPECT_NO_THROW(method::kill());
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(StartRecorder::starts.size(), GetParam().starts);
    // Silent to the user, not to a debugger: one line naming the action and why it failed.
    EXPECT_EQ(platform::last_debug_line(), L"Kestrova: kill failed: start refused");
}

INSTANTIATE_TEST_SUITE_P(Table, KillFailedStart,
                         ::testing::Values(FailedStartCase{"first", 1, 1}, FailedStartCase{"second", 2, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

// The foreground comes from a window of this process, as when the user presses the button.
struct Foreground : TargetReset {
    toolkit::MainWindow window;
    HWND own() const { return window.handle(); }
    void SetUp() override {
        window.show();
        ASSERT_TRUE(support::bring_to_front(own()));
    }
};

// Before any pick the button does nothing; once there is a target, its window comes to the front,
// though it belongs to another process.
TEST_F(Foreground, SetTopBringsTheTargetOfAnotherProcessToTheFront) {
    support::ClickTarget target;
    ASSERT_TRUE(support::bring_to_front(own()));
    set_stand_in_target(nullptr, L"", 0);
    method::set_top();
    EXPECT_NE(GetForegroundWindow(), target.hwnd()) << "no target yet";

    set_stand_in_target(target.hwnd(), L"C:\\x.exe", target.pid());
    method::set_top();
    EXPECT_TRUE(
        support::wait_until([&] { return GetForegroundWindow() == target.hwnd(); }, milliseconds(5000)));
}

// Most of a program's window is a child control, and that is what a user picks: its top-level window
// comes to the front, since a child can never be the foreground window itself.
TEST_F(Foreground, SetTopOnAChildControlBringsItsTopLevelWindowToTheFront) {
    support::ClickTargetOptions options;
    options.edit = L"picked control";
    support::ClickTarget target(options);
    ASSERT_TRUE(support::bring_to_front(own()));
    set_stand_in_target(target.edit(), L"C:\\x.exe", target.pid());
    method::set_top();
    EXPECT_TRUE(
        support::wait_until([&] { return GetForegroundWindow() == target.hwnd(); }, milliseconds(5000)));
}

// A control picked in a dialog that the program's main window owns: the dialog is the control's root
// and comes to the front, not the main window that owns it (the root owner), which would leave the
// dialog behind or hidden.
TEST_F(Foreground, SetTopOnAControlOfAnOwnedDialogBringsTheDialogNotItsOwner) {
    support::ProcessOptions options;
    options.arguments = {L"owned_dialog", L"-1400", L"-1100", L"400", L"300"};
    support::Process program(support::fixture_path(L"layered_controls"), options);
    HWND owner = nullptr, dialog = nullptr, control = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            owner = support::find_top_window(std::nullopt, L"layered owned_dialog", program.pid());
            dialog = support::find_top_window(std::nullopt, L"owned dialog", program.pid());
            control = dialog == nullptr ? nullptr : support::find_child(dialog, L"Edit", L"target");
            return owner != nullptr && control != nullptr && IsWindowVisible(dialog);
        },
        milliseconds(20000)))
        << "layered_controls did not show its dialog";
    ASSERT_EQ(GetWindow(dialog, GW_OWNER), owner);
    ASSERT_TRUE(support::bring_to_front(own()));
    set_stand_in_target(control, L"C:\\x.exe", program.pid());
    method::set_top();
    EXPECT_TRUE(support::wait_until([&] { return GetForegroundWindow() == dialog; }, milliseconds(5000)))
        << "the foreground window is " << GetForegroundWindow() << ", the owner " << owner << ", the dialog "
        << dialog;
}

// A window that has gone since the pick: Windows refuses, and nothing is said.
TEST_F(Foreground, SetTopOnAClosedWindowIsSilent) {
    HWND gone = nullptr;
    {
        support::ClickTarget target;
        gone = target.hwnd();
    }
    ASSERT_TRUE(support::wait_until([&] { return !IsWindow(gone); }, milliseconds(10000)));
    set_stand_in_target(gone, L"C:\\x.exe", 1);
    EXPECT_NO_THROW(method::set_top());
}

using PanelPress = TargetReset;

// The panel's two buttons that ask or move the foreground run their actions by name.
TEST_F(PanelPress, EndProcessButtonAsksThenStartsBothRuns) {
    control_test::Panel panel(1.0);
    ASSERT_NE(panel.group, nullptr);
    toolkit::Button* end = panel.button(L"结束进程");
    ASSERT_NE(end, nullptr);
    StartRecorder starts;
    set_stand_in_target(support::stand_in_window, L"C:\\tools\\x.exe", 4321);
    BoxAnswer answer(IDYES);
    end->press();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(StartRecorder::starts.size(), 2u);
}

TEST_F(PanelPress, ForegroundButtonBringsTheTargetToTheFront) {
    control_test::Panel panel(1.0);
    ASSERT_NE(panel.group, nullptr);
    toolkit::Button* front = panel.button(L"窗口前台");
    ASSERT_NE(front, nullptr);
    support::ClickTarget target;
    const HWND own = panel.window.handle();
    ASSERT_TRUE(support::bring_to_front(own));
    set_stand_in_target(target.hwnd(), L"C:\\x.exe", target.pid());
    front->press();
    EXPECT_TRUE(
        support::wait_until([&] { return GetForegroundWindow() == target.hwnd(); }, milliseconds(5000)));
}

using OpenForReal = TargetReset;

// The real open request: the shell shows the folder in a file-manager window (Explorer's on Windows,
// Wine's explorer under Wine), titled with the folder's name.
TEST_F(OpenForReal, BinShowsTheFolderInAFileManagerWindow) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const std::wstring name = L"打开 文件夹 " + std::to_wstring(GetCurrentProcessId());
    const std::filesystem::path folder = scratch.path() / name;
    std::filesystem::create_directories(folder);
    set_stand_in_target(support::stand_in_window, (folder / L"app.exe").wstring(), 1);

    control_test::StdoutCapture out;
    method::bin();
    EXPECT_EQ(out.finish(), logic::to_utf8(folder.wstring()) + "\n");

    HWND shown = nullptr;
    EXPECT_TRUE(support::wait_until(
        [&] {
            shown = support::find_top_window(L"CabinetWClass", name);
            if (shown == nullptr) shown = support::find_top_window(L"ExplorerWClass", name);
            return shown != nullptr;
        },
        milliseconds(20000)));
    if (shown != nullptr) {
        PostMessageW(shown, WM_CLOSE, 0, 0);
        EXPECT_TRUE(support::wait_until([&] { return !IsWindow(shown); }, milliseconds(10000)));
    }
}

// The tool's process start never searches for taskkill: a taskkill.exe planted beside the tool or in
// its working directory does not run, though a start by bare name would pick either of them.
TEST(KillPlanted, TaskkillBesideTheToolOrInTheWorkingDirectoryNeverRuns) {
    namespace fs = std::filesystem;
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const fs::path app = scratch.path() / L"tool folder";
    const fs::path work = scratch.path() / L"work";
    fs::create_directories(app);
    fs::create_directories(work);
    const fs::path host = app / L"control_action_host.exe";
    fs::copy_file(support::fixture_path(L"control_action_host"), host);
    const auto plant = [&](const fs::path& folder) {
        fs::copy_file(support::fixture_path(L"record_args"), folder / L"taskkill.exe",
                      fs::copy_options::overwrite_existing);
    };
    const auto clear_records = [&](const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == L".args") fs::remove(entry.path());
    };
    const auto run_host = [&](std::vector<std::wstring> arguments) {
        support::ProcessOptions options;
        options.arguments = std::move(arguments);
        options.working_directory = work.wstring();
        options.capture_output = true;
        support::Process process(host.wstring(), options);
        const std::optional<DWORD> code = process.wait(milliseconds(90000));
        return std::make_pair(code, process.output());
    };

    // Both plants are where a search by name looks before the system directory.
    plant(work);
    plant(app);
    auto [bare_code, bare_output] = run_host({L"bare", L"taskkill.exe /F /PID 0"});
    ASSERT_EQ(bare_code, std::optional<DWORD>(0)) << bare_output;
    EXPECT_EQ(control_test::records_in(app).size(), 1u)
        << "a bare name finds the file beside the program first";
    clear_records(app);
    fs::remove(app / L"taskkill.exe");
    auto [cwd_code, cwd_output] = run_host({L"bare", L"taskkill.exe /F /PID 0"});
    ASSERT_EQ(cwd_code, std::optional<DWORD>(0)) << cwd_output;
    EXPECT_EQ(control_test::records_in(work).size(), 1u) << "then the one in the working directory";
    clear_records(work);
    plant(app);

    // The action itself, answered yes, against a process this test owns.
    support::ClickTarget victim;
    auto [code, output] =
        run_host({L"kill", L"yes", std::to_wstring(victim.pid()), support::fixture_path(L"click_target")});
    ASSERT_EQ(code, std::optional<DWORD>(0)) << output;
    std::size_t runs = 0;
    for (std::size_t at = output.find("started="); at != std::string::npos;
         at = output.find("started=", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u) << output;
    EXPECT_TRUE(control_test::records_in(app).empty()) << "the taskkill.exe beside the tool ran";
    EXPECT_TRUE(control_test::records_in(work).empty()) << "the taskkill.exe in the working directory ran";
    // Wine's own taskkill knows no /T and refuses the whole request; the system's ends the target.
    if (!support::running_under_wine()) {
        EXPECT_TRUE(support::wait_until([&] { return !victim.process().running(); }, milliseconds(20000)));
    }
}

// The tool picks its own window and "是" answers "结束进程": the programs it started end, and it ends
// last. Had it ended itself first, the thread that ends the rest would have gone with it; had it never,
// it would exit by itself after 30 s with code 7.
TEST(KillItself, EndsTheProgramsItStartedAndThenItselfLast) {
    support::ScratchDir scratch;
    const std::filesystem::path pids = scratch.path() / L"pids.txt";
    const std::wstring go_name = L"kestrova-picks-itself-" + std::to_wstring(GetCurrentProcessId());
    platform::unique_kernel_handle go(CreateEventW(nullptr, TRUE, FALSE, go_name.c_str()));
    ASSERT_TRUE(go);
    support::ProcessOptions options;
    options.arguments = {pids.wstring(), go_name};
    options.working_directory = scratch.path().wstring();
    support::Process tool(support::fixture_path(L"picks_itself"), std::move(options));

    std::vector<platform::unique_kernel_handle> started;
    ASSERT_TRUE(support::wait_until(
        [&] {
            std::ifstream file(pids);
            std::vector<DWORD> ids;
            for (DWORD id = 0; file >> id;)
                ids.push_back(id);
            return ids.size() == 2 && [&] {
                for (const DWORD id : ids)
                    started.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
                return true;
            }();
        },
        milliseconds(20000)))
        << "the program never said what it started";
    for (const auto& child : started)
        ASSERT_TRUE(child) << "a program it started is gone before the question";
    SetEvent(go.get());

    const auto code = tool.wait(milliseconds(60000));
    ASSERT_TRUE(code.has_value()) << "the program kept running";
    EXPECT_NE(*code, 7u) << "nothing ended the program that picked itself";
    if (*code != 7u) {
        EXPECT_LT(*code, 2u) << "the program stopped before it asked (exit code " << *code << ")";
    }
    // Ended by its own hand as the last of its tree: what it started had ended before it did.
    for (const auto& child : started) {
        EXPECT_EQ(WaitForSingleObject(child.get(), 0), WAIT_OBJECT_0)
            << "a program it started still ran once it had ended: it ended itself first";
        TerminateProcess(child.get(), 1);
    }
}

} // namespace
