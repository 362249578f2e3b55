// Starting a program directly by its full path, and the shell's open action without an error box.
#include <gtest/gtest.h>

#include <future>

#include "Project/logic/command_line.h"
#include "Project/platform/error.h"
#include "tests/win/test_control_common.h"

namespace {

using control_test::ArgsRecord;
using control_test::wait_for_record;
using support::milliseconds;

// Starts a small recorder program through the platform layer and compares what it reports with
// what was asked for. The fixture points the recorder at a fresh scratch folder through
// environment variables, and each test then waits for the record filed under the started process's
// id. With that record the tests check arguments, program choice, an immediate return and handle
// inheritance. The remaining tests cover the path of a system program, a missing program, and a
// missing folder given to the shell.
std::wstring recorder() {
    return support::fixture_path(L"record_args");
}

// The recorder writes into the scratch folder; the variables reach it through the inherited environment.
struct RecordingStart : ::testing::Test {
    support::ScratchDir scratch{support::ScratchDir::Assets::none};
    void SetUp() override {
        SetEnvironmentVariableW(L"KESTROVA_RECORD_DIR", scratch.path().c_str());
        // A null value deletes the variable, so a setting inherited from outside can't make the
        // recorder hold or probe in a test that didn't ask for it.
        SetEnvironmentVariableW(L"KESTROVA_RECORD_HOLD", nullptr);
        SetEnvironmentVariableW(L"KESTROVA_PROBE_HANDLE", nullptr);
    }
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests; TearDown also runs after a failed ASSERT in the test body.
    void TearDown() override {
        SetEnvironmentVariableW(L"KESTROVA_RECORD_DIR", nullptr);
        SetEnvironmentVariableW(L"KESTROVA_RECORD_HOLD", nullptr);
        SetEnvironmentVariableW(L"KESTROVA_PROBE_HANDLE", nullptr);
    }
};

TEST(SystemProgram, IsTheFileInTheSystemDirectory) {
    const std::wstring path = platform::system_program(L"taskkill.exe");
    EXPECT_EQ(path, control_test::system_directory() + L"\\taskkill.exe");
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the system's taskkill.exe exists";
}

struct ArgumentCase {
    const char* label;
    std::vector<std::wstring> arguments;
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.label;
}

// Takes only the parameter interface, since TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class StartedArguments : public RecordingStart, public ::testing::WithParamInterface<ArgumentCase> {};

// What the tool builds is what the started program reads back, each argument one value.
TEST_P(StartedArguments, ReachTheProgramAsBuilt) {
    const std::wstring program = recorder();
    const std::wstring line = logic::build_command_line(program, GetParam().arguments);
    const DWORD pid = platform::create_program_process(program, line).id();
    const std::optional<ArgsRecord> record = wait_for_record(scratch.path(), pid);
    ASSERT_TRUE(record) << "the recorder ran";
    EXPECT_EQ(record->command_line, line);
    // The program's own path is argv[0], so the four arguments of "plain" give five entries.
    ASSERT_EQ(record->argv.size(), GetParam().arguments.size() + 1);
    EXPECT_EQ(record->argv[0], program);
    for (std::size_t i = 0; i < GetParam().arguments.size(); ++i)
        EXPECT_EQ(record->argv[i + 1], GetParam().arguments[i]) << "argument " << i;
}

// Each case targets a quoting rule of Windows command lines. Backslashes count as escapes only
// before a quote: for a\\"b the two must be doubled and one more added for the quote, five in all.
// A quoted argument ending in a backslash needs it doubled, or it would escape the closing quote
// and swallow "next". An empty argument disappears unless it is written as a pair of quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, StartedArguments,
    ::testing::Values(ArgumentCase{"plain", {L"/F", L"/T", L"/PID", L"4242"}},
                      ArgumentCase{"spaces", {L"/IM", L"C:\\Program Files\\My App\\app.exe"}},
                      ArgumentCase{"trailing_backslash", {L"C:\\dir with space\\", L"next"}},
                      ArgumentCase{"backslashes_before_quote", {L"a\\\\\"b", L"c\\"}},
                      ArgumentCase{"quotes", {L"say \"hi\"", L"\""}}, ArgumentCase{"empty", {L"", L"x", L""}},
                      ArgumentCase{"tab", {L"a\tb"}}, ArgumentCase{"chinese", {L"C:\\工具 箱\\程序.exe"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The program that runs is the one named, whatever the command line's first word says.
TEST_F(RecordingStart, RunsTheNamedProgramNotTheCommandLinesFirstWord) {
    const std::wstring line = L"taskkill.exe /F /PID 1";
    const DWORD pid = platform::create_program_process(recorder(), line).id();
    const std::optional<ArgsRecord> record = wait_for_record(scratch.path(), pid);
    ASSERT_TRUE(record);
    // Compares the files themselves, so a different spelling of the same path still matches.
    EXPECT_TRUE(std::filesystem::equivalent(record->program, recorder()));
    EXPECT_EQ(record->command_line, line);
}

TEST_F(RecordingStart, ReturnsWhileTheProgramStillRuns) {
    // The process id keeps the event name apart from that of another test process running at the
    // same time.
    const std::wstring name = L"kestrova-hold-" + std::to_wstring(GetCurrentProcessId());
    platform::unique_kernel_handle hold(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(hold);
    // Has to be set before the start, because a child gets its copy of the environment when it is
    // created.
    SetEnvironmentVariableW(L"KESTROVA_RECORD_HOLD", name.c_str());

    const platform::process process = platform::create_program_process(recorder(), L"record_args");
    // The record proves that the recorder really got going before its running state is checked.
    ASSERT_TRUE(wait_for_record(scratch.path(), process.id()));
    EXPECT_TRUE(process.running())
        << "the recorder waits for the event, so the start did not wait for the recorder";
    SetEvent(hold.get());
    // The process that came back is the one that was started: its end is seen through it.
    EXPECT_TRUE(process.wait_for_end(20000));
}

// An inheritable handle of the tool stays the tool's: the started program cannot use it.
TEST_F(RecordingStart, HandsNoHandleToTheProgram) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    platform::unique_kernel_handle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    // An inherited handle has the same numeric value in the child, so passing the number as text
    // is enough for the probe to try it.
    const std::wstring value = std::to_wstring(reinterpret_cast<ULONG_PTR>(event.get()));
    SetEnvironmentVariableW(L"KESTROVA_PROBE_HANDLE", value.c_str());

    const DWORD pid = platform::create_program_process(recorder(), L"record_args").id();
    const std::optional<ArgsRecord> record = wait_for_record(scratch.path(), pid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->probe_handle, L"failed");
    // A zero timeout only polls: the event is still unsignalled, which confirms the recorder's own
    // report from this side. This has to come before the inheriting start below, since a
    // manual-reset event stays signalled.
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // The probe does reach an inherited handle: the same start with inheritance signals the event.
    std::wstring line = L"record_args";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line buffer, hence the mutable string. The fifth
    // argument, TRUE, turns inheritance on and is what this start is meant to differ in.
    ASSERT_TRUE(CreateProcessW(recorder().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started));
    // The caller owns both returned handles, and these wrappers take them over.
    platform::unique_kernel_handle thread(started.hThread), process(started.hProcess);
    const std::optional<ArgsRecord> inherited = wait_for_record(scratch.path(), started.dwProcessId);
    ASSERT_TRUE(inherited);
    EXPECT_EQ(inherited->probe_handle, L"signalled");
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(RecordingStart, MissingProgramThrowsAndStartsNothing) {
    // The folder exists and only the file is missing, which gives ERROR_FILE_NOT_FOUND rather than
    // the path error.
    const std::wstring missing = (scratch.path() / L"no such program.exe").wstring();
    try {
        platform::create_program_process(missing, L"x");
        FAIL() << "no exception";
    } catch (const platform::error& failure) {
        EXPECT_EQ(failure.code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
        EXPECT_NE(std::string(failure.what()).find("CreateProcessW"), std::string::npos);
    }
    EXPECT_TRUE(control_test::records_in(scratch.path()).empty());
}

// The call must come back by itself: an error box would hold it until someone answered.
TEST(FolderOpen, MissingFolderFailsWithoutAnErrorBox) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const std::wstring missing = (scratch.path() / L"no such folder").wstring();
    // Runs on a thread of its own so that a blocked call can't block the test; the task captures
    // by reference, so the thread must be joined before this scope ends.
    std::packaged_task<bool()> open([&] { return platform::shell_open_folder(missing); });
    std::future<bool> accepted = open.get_future();
    std::thread opener(std::move(open));
    HWND box = nullptr;
    const bool returned = support::wait_until(
        [&] {
            // #32770 is the window class of standard dialogs, and the process id limits the search
            // to boxes raised by this process. The wait ends as soon as a box appears or the call
            // finishes.
            box = support::find_top_window(L"#32770", std::nullopt, GetCurrentProcessId());
            return box != nullptr || accepted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        milliseconds(30000));
    // Closing the box lets the blocked call return; without that the join below could wait
    // forever.
    if (box != nullptr) PostMessageW(box, WM_CLOSE, 0, 0);
    opener.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(box, nullptr) << "the shell showed a box";
    EXPECT_FALSE(accepted.get());
}

} // namespace
