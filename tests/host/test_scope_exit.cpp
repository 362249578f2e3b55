// The clean-up of a scope: once at its end, however the scope is left, and never once released.
#include "Project/logic/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace {

enum class leaving { at_its_end, by_return, by_exception };

// Leaves a scope that holds a guard counting its runs in runs; what the count was when the scope had
// been left is what the caller sees, before anything else of its own runs.
void leave(leaving how, bool released, int& runs) {
    logic::scope_exit count([&runs]() noexcept { ++runs; });
    if (released) count.release();
    if (how == leaving::by_return) return;
    if (how == leaving::by_exception) throw std::runtime_error("leaving");
}

TEST(ScopeExit, RunsOnceHoweverItsScopeIsLeftUnlessReleased) {
    const struct {
        std::string_view name;
        leaving how;
        bool released;
        int runs;
    } cases[] = {
        {"at its end", leaving::at_its_end, false, 1},
        {"by a return", leaving::by_return, false, 1},
        {"by an exception", leaving::by_exception, false, 1},
        {"at its end, released", leaving::at_its_end, true, 0},
        {"by a return, released", leaving::by_return, true, 0},
        {"by an exception, released", leaving::by_exception, true, 0},
    };
    for (const auto& c : cases) {
        int runs = 0;
        int when_caught = -1;
        try {
            leave(c.how, c.released, runs);
        } catch (const std::runtime_error&) {
            when_caught = runs;
        }
        EXPECT_EQ(runs, c.runs) << c.name;
        // The clean-up is part of leaving: it has run by the time the handler does.
        if (c.how == leaving::by_exception) {
            EXPECT_EQ(when_caught, c.runs) << c.name;
        }
    }
}

} // namespace
