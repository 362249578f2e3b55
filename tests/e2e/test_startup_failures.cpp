// Start-up of the real program when the resized copies of its pictures cannot be written into
// Project/static: the failure must stop start-up before any window shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Unwritable {
    const char* name;
    const wchar_t* file; // made a folder, so that writing the file fails whoever runs the test
};

void PrintTo(const Unwritable& u, std::ostream* os) {
    *os << u.name;
}

class UnwritableCopy : public testing::TestWithParam<Unwritable> {
  protected:
    // The tool fails after its main window exists. Under Wine the first window of a session starts the
    // desktop process, which inherits the starter's standard handles and outlives it; started by the
    // tool, it would keep the capture pipes open after the tool has ended. A window of the test's own
    // makes the desktop exist before the tool runs.
    void SetUp() override {
        desktop_ =
            CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override {
        if (desktop_ != nullptr) DestroyWindow(desktop_);
    }
    HWND desktop_ = nullptr;
};

// A read-only attribute on the folder would not do: under Wine, as root, it stops no write.
TEST_P(UnwritableCopy, StopsStartUpWithOneLineOnStandardErrorNamingTheFileAndNoWindow) {
    const Unwritable& c = GetParam();
    support::ScratchDir dir;
    fs::create_directory(dir.static_dir() / c.file);
    support::ProcessOptions options;
    options.working_directory = dir.path().wstring();
    options.capture_output = true;
    support::Process tool(support::program_path(), std::move(options));

    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value()) << "the tool kept running";
    EXPECT_NE(*code, 0u);
    const std::string err = tool.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string file = fs::path(c.file).string();
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_EQ(tool.output().find("当前运行的线程"), std::string::npos) << tool.output();
    EXPECT_EQ(support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid()), nullptr);
    // The folder in the way is left as it was, and no half-made copy beside it.
    EXPECT_TRUE(fs::is_directory(dir.static_dir() / c.file));
    for (const auto& entry : fs::directory_iterator(dir.static_dir()))
        EXPECT_NE(entry.path().extension(), L".tmp") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Assets, UnwritableCopy,
                         testing::Values(Unwritable{"FinderCopy", L"key_temp.png"},
                                         Unwritable{"PlaceholderCopy", L"picture_temp.png"}),
                         [](const testing::TestParamInfo<Unwritable>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
