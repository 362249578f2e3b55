// The real program at 96, 120 and 144 DPI: every control fits beside its neighbours at every DPI.
//
// Under Wine the scale rate is 1.0 at any DPI (every process is told the physical width), so the
// layout stays at 800 x 448 while the DPI changes; fonts made for the DPI instead of the layout would
// push labels into their fields and cut button texts. Wine reads the DPI
// (HKCU\Control Panel\Desktop\LogPixels) when a process starts, and the test prefix is shared with
// tests running in parallel, so each DPI gets a prefix of its own: a copy of the test prefix's
// registry beside the same drive C:, with a server of its own on the same display.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

struct Control {
    int number = 0, parent = 0;
    std::string kind;
    bool visible = false;
    RECT rect{};
    std::string text;
};

struct Report {
    int dpi = 0, width = 0, height = 0;
    std::vector<Control> controls;
};

Report read_report(const std::filesystem::path& file) {
    Report report;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "dpi") {
            fields >> report.dpi;
        } else if (word == "client") {
            fields >> report.width >> report.height;
        } else if (word == "control") {
            Control c;
            int visible = 0;
            fields >> c.number >> c.parent >> c.kind >> visible >> c.rect.left >> c.rect.top >>
                c.rect.right >> c.rect.bottom;
            c.visible = visible != 0;
            std::getline(fields >> std::ws, c.text);
            report.controls.push_back(c);
        }
    }
    return report;
}

// The prefix copy, the DPI and the probe, as one shell script run by the system's shell. A Unix
// program started from Wine has no process handle that waits for it, so the script reports its end
// in a file of its own: the probe's exit status, written once everything it started is gone. Each
// step is bounded and logged with the time it began, so a step that hangs is named in the log.
constexpr const char* script = R"sh(set -u
dpi=$1 probe=$2 program=$3 directory=$4 report=$5 work=$6
exec >"$work/dpi-$dpi.log" 2>&1
step() { echo "$(date +%H:%M:%S.%N | cut -c1-12) $*"; }
step "started"
status=1
base=$WINEPREFIX
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-dpi.XXXXXX")
finish() {
    step "ending the server of $prefix"
    WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix timeout 20 wineserver -w 2>/dev/null || true
    rm -rf "$prefix"
    step "ended with status $status"
    echo "$status" >"$work/dpi-$dpi.status.part" && mv "$work/dpi-$dpi.status.part" "$work/dpi-$dpi.status"
}
trap finish EXIT
set -e
step "copying the prefix"
cp -a "$base/dosdevices" "$base/system.reg" "$base/user.reg" "$base/userdef.reg" "$prefix/"
[ ! -e "$base/.update-timestamp" ] || cp -a "$base/.update-timestamp" "$prefix/"
ln -s "$(cd "$base/drive_c" && pwd -P)" "$prefix/drive_c"
export WINEPREFIX=$prefix
step "setting LogPixels"
timeout -k 5 30 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
step "running the probe"
set +e
timeout -k 5 50 wine "$probe" "$program" "$directory" "$report"
status=$?
step "the probe ended with $status"
)sh";

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Report run_at(int dpi, const support::ScratchDir& dir, std::chrono::steady_clock::time_point deadline) {
    const std::filesystem::path script_file = dir.path() / L"dpi.sh";
    std::ofstream(script_file, std::ios::binary) << script;
    const std::wstring name = std::to_wstring(dpi);
    const std::filesystem::path report = dir.path() / (L"layout-" + name + L".txt");
    const std::filesystem::path status = dir.path() / (L"dpi-" + name + L".status");
    {
        // Wine starts a Unix program by forking, and waits for the exec.
        support::Deadline bound("starting the shell for " + std::to_string(dpi) + " DPI", 20s);
        support::start_unix_program(L"Z:\\bin\\sh",
                                    {support::unix_path(script_file), name,
                                     support::fixture_path(L"layout_probe"), support::program_path(),
                                     dir.path().wstring(), report.wstring(), support::unix_path(dir.path())});
    }
    // The script bounds each of its steps; the test bounds the three runs together, within the time
    // after which the test is ended as hung, so that a run that hangs is named with its log.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const bool ended = support::wait_until([&] { return std::filesystem::exists(status); },
                                           std::max(left, std::chrono::milliseconds(0)));
    const std::string log = read_file(dir.path() / (L"dpi-" + name + L".log"));
    EXPECT_TRUE(ended) << "the probe at " << dpi << " DPI did not end\n" << log;
    EXPECT_EQ(read_file(status), "0\n") << "the probe at " << dpi << " DPI failed\n" << log;
    return read_report(report);
}

bool overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

std::string describe(const Control& c) {
    std::ostringstream out;
    out << c.kind << " \"" << c.text << "\" (" << c.rect.left << ", " << c.rect.top << ")-(" << c.rect.right
        << ", " << c.rect.bottom << ")";
    return out.str();
}

// Labels, fields, buttons, radio buttons and canvases that show, by their group.
std::map<int, std::vector<Control>> shown_by_group(const Report& report) {
    std::map<int, std::vector<Control>> groups;
    for (const Control& c : report.controls)
        if (c.visible && c.kind != "group" && c.kind != "frame") groups[c.parent].push_back(c);
    return groups;
}

TEST(DisplayDpi, EveryControlFitsAndKeepsItsPlaceAt96And120And144Dpi) {
    if (!support::running_under_wine())
        GTEST_SKIP() << "a display's DPI is set for a whole sign-in on Windows; this runs under Wine";
    support::ScratchDir dir;
    std::map<int, Report> reports;
    const auto deadline = std::chrono::steady_clock::now() + 95s;
    for (const int dpi : {96, 120, 144}) {
        reports[dpi] = run_at(dpi, dir, deadline);
        const Report& report = reports[dpi];
        ASSERT_EQ(report.dpi, dpi) << "the prefix's DPI did not take";
        // Wine tells every process the physical width: the rate, and with it the layout, stay at 1.0.
        EXPECT_EQ(report.width, 800) << dpi;
        EXPECT_EQ(report.height, 448) << dpi;
        const auto groups = shown_by_group(report);
        ASSERT_EQ(groups.size(), 4u) << dpi;
        std::map<int, RECT> group_rects;
        for (const Control& c : report.controls)
            if (c.kind == "group") group_rects[c.number] = c.rect;
        for (const auto& [group, controls] : groups) {
            const RECT inside = group_rects.at(group);
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const RECT r = controls[i].rect;
                // A control reaching past its group is cut off there.
                EXPECT_TRUE(r.left >= inside.left && r.top >= inside.top && r.right <= inside.right &&
                            r.bottom <= inside.bottom)
                    << dpi << " DPI: " << describe(controls[i]) << " leaves its group";
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(overlap(r, controls[j].rect))
                        << dpi << " DPI: " << describe(controls[i]) << " runs into " << describe(controls[j]);
            }
        }
    }
    // Fonts follow the layout, not the DPI: every control is where and as large as at 96 DPI.
    for (const int dpi : {120, 144}) {
        ASSERT_EQ(reports[dpi].controls.size(), reports[96].controls.size()) << dpi;
        for (std::size_t i = 0; i < reports[96].controls.size(); ++i) {
            const Control& at96 = reports[96].controls[i];
            const Control& here = reports[dpi].controls[i];
            EXPECT_EQ(here.text, at96.text);
            // A radio button's circle is drawn by the system for the DPI it reports, so only where the
            // radio button starts is the layout's; that it still fits is checked above.
            const bool same = here.kind == "radio"
                                  ? here.rect.left == at96.rect.left && here.rect.top == at96.rect.top
                                  : EqualRect(&here.rect, &at96.rect) != FALSE;
            EXPECT_TRUE(same) << dpi << " DPI: " << describe(here) << ", at 96 DPI " << describe(at96);
        }
    }
}

} // namespace
