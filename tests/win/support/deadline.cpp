// A bound on calls that must return: a watchdog that ends the test program with a message naming the
// call that did not return in time.
#include <gtest/gtest.h>

#include <cstdio>

#include "Project/platform/error.h"
#include "tests/win/support/support.h"

namespace support {

Deadline::Deadline(std::string what, milliseconds bound, source_place where)
    : returned_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!returned_) platform::throw_last_error("CreateEventW");
    std::string test;
    if (const auto* info = testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    std::string message = std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                          ": Failure\n" + what + " did not return within " + std::to_string(bound.count()) +
                          " ms\n[  FAILED  ] " + test + "\n";
    const HANDLE returned = returned_.get();
    watchdog_ = std::thread([returned, bound, message = std::move(message)] {
        if (WaitForSingleObject(returned, static_cast<DWORD>(bound.count())) != WAIT_TIMEOUT) return;
        // The call is still running on its thread and may use anything the test would destroy while
        // unwinding, so nothing of the test can safely go on: say what hung and end the program.
        std::fputs(message.c_str(), stdout);
        std::fflush(stdout);
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), deadline_exit_code);
    });
}

Deadline::~Deadline() {
    SetEvent(returned_.get());
    watchdog_.join();
}

} // namespace support
