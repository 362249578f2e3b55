// The logic beside the click options that the program leaves off until the user turns them on: the
// hotkey combinations' names, the click count, and the status line's texts.
#include <gtest/gtest.h>

#include <string>

#include "Project/logic/click_count.h"
#include "Project/logic/hotkey_combination.h"
#include "Project/logic/run_status.h"

namespace {

using logic::alt_held;
using logic::ctrl_held;
using logic::shift_held;
using logic::win_held;

// Each row is checked both ways: the name is built from the modifier bits and the key, then split
// again, and both parts must come back. The names follow the order CTRL, ALT, SHIFT, WIN, whatever
// order the bits are combined in, so win_held | alt_held with F1 gives ALT+WIN+F1.
TEST(Combination, NamesModifiersFirstInAFixedOrderAndReadsTheNameBack) {
    const struct {
        std::uint8_t modifiers;
        std::wstring_view key;
        std::wstring_view name;
    } cases[] = {
        {logic::no_modifiers, L"X", L"X"},
        {logic::no_modifiers, L"CTRL_L", L"CTRL_L"},
        {ctrl_held, L"F6", L"CTRL+F6"},
        {static_cast<std::uint8_t>(shift_held | ctrl_held), L"S", L"CTRL+SHIFT+S"},
        {static_cast<std::uint8_t>(win_held | alt_held), L"F1", L"ALT+WIN+F1"},
        {static_cast<std::uint8_t>(win_held | shift_held | alt_held | ctrl_held), L"NUMPAD_ADD",
         L"CTRL+ALT+SHIFT+WIN+NUMPAD_ADD"},
        // A key whose own name ends as a modifier's begins is still that key.
        {alt_held, L"SHIFT_R", L"ALT+SHIFT_R"},
    };
    for (const auto& c : cases) {
        const std::wstring name = logic::combination_name(c.modifiers, c.key);
        EXPECT_EQ(name, c.name);
        const logic::combination back = logic::split_combination(name);
        EXPECT_EQ(back.modifiers, c.modifiers) << "modifiers read back from " << name.size() << " chars";
        // key_at is an index into the text that was split, not a string: in CTRL+F6 it must be 5,
        // just past the plus sign.
        EXPECT_EQ(std::wstring_view(name).substr(back.key_at), c.key);
    }
}

// Splitting refuses nothing: it takes modifiers from the front while they keep the fixed order and
// leaves the rest as the key. SHIFT+CTRL+S gives up SHIFT, but CTRL may not follow SHIFT, so
// key_at is 6 and the key reads CTRL+S.
TEST(Combination, TextsThatNameNoModifierKeepThemInTheKeysName) {
    const struct {
        std::wstring_view text;
        std::uint8_t modifiers;
        std::wstring_view key;
    } cases[] = {
        {L"CTRL+", logic::no_modifiers, L"CTRL+"},   // nothing after it
        {L"SHIFT+CTRL+S", shift_held, L"CTRL+S"},    // out of order: no key has that name
        {L"CTRL+CTRL+S", ctrl_held, L"CTRL+S"},      // twice
        {L"CTRL_L", logic::no_modifiers, L"CTRL_L"}, // a modifier alone is a plain key
        {L"", logic::no_modifiers, L""},
    };
    for (const auto& c : cases) {
        const logic::combination parts = logic::split_combination(c.text);
        EXPECT_EQ(parts.modifiers, c.modifiers);
        // substr throws when the index lies past the end, so key_at may be at most the text's
        // length; for the empty text it has to be 0.
        EXPECT_EQ(c.text.substr(parts.key_at), c.key);
    }
}

// SHIFT without a side counts as a modifier key, but a bare CTRL does not, although it is the
// prefix used in combination names.
TEST(Combination, TellsTheModifierKeysThemselves) {
    for (std::wstring_view name :
         {L"CTRL_L", L"CTRL_R", L"ALT_L", L"ALT_R", L"SHIFT_L", L"SHIFT_R", L"SHIFT", L"WIN_L", L"WIN_R"})
        EXPECT_TRUE(logic::is_modifier_name(name));
    for (std::wstring_view name : {L"X", L"F6", L"MENU", L"CAPS_LOCK", L"", L"CTRL"})
        EXPECT_FALSE(logic::is_modifier_name(name));
}

// Zero means no limit and nullopt means refused, so the two must stay apart. 4294967295 is the
// largest 32-bit count; the next number must be refused, since wrapping round to 0 would turn a
// huge limit into none.
TEST(ClickCount, ReadsWholeNumbersFromZeroUpAndTakesAnEmptyTextAsNoLimit) {
    const struct {
        std::wstring_view text;
        std::optional<std::uint32_t> count;
    } cases[] = {
        {L"", 0u},
        {L"   ", 0u},
        {L"0", 0u},
        {L"1", 1u},
        {L" 5 ", 5u},
        {L"0100", 100u},
        {L"4294967295", 4294967295u},
        {L"4294967296", std::nullopt},
        {L"99999999999999999999", std::nullopt},
        {L"-1", std::nullopt},
        {L"+1", std::nullopt},
        {L"1.5", std::nullopt},
        {L"1e3", std::nullopt},
        {L"abc", std::nullopt},
        {L"1 2", std::nullopt},
        {L"\xFF11", std::nullopt}, // a full-width digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::read_click_count(c.text), c.count) << "text of " << c.text.size() << " chars";
}

TEST(RunStatus, SaysWhatTheRunDoesInEachState) {
    using state = logic::run_report::state;
    const auto report = [](state what, int type, double interval, std::uint64_t pairs, std::uint32_t limit,
                           double left, bool gone) {
        logic::run_report r;
        r.what = what;
        // Type 1 gives the text for the left button, 2 the one for the right.
        r.click_type = type;
        r.interval = interval;
        r.pairs = pairs;
        // A limit of 0 leaves the total out of the text; 5 adds it in brackets after the count.
        r.limit = limit;
        // Shown only while stopping, rounded up to a tenth and never below 0.1: 3.21 reads as 3.3,
        // and both 0.0 and -2 read as 0.1.
        r.seconds_left = left;
        // Puts a notice before the running and old_settings texts; at rest the text stays empty
        // even when this is set.
        r.target_gone = gone;
        return r;
    };
    const struct {
        logic::run_report report;
        std::wstring_view text;
    } cases[] = {
        {report(state::rest, 1, 0.5, 12, 0, 0, false), L""},
        {report(state::rest, 1, 0.5, 12, 0, 0, true), L""},
        {report(state::running, 1, 0.5, 12, 0, 0, false), L"正在点击：鼠标左键，每 0.5 秒，已点击 12 次"},
        {report(state::running, 2, 10, 0, 0, 0, false), L"正在点击：鼠标右键，每 10 秒，已点击 0 次"},
        {report(state::running, 1, 0.05, 3, 5, 0, false),
         L"正在点击：鼠标左键，每 0.05 秒，已点击 3 次（共 5 次）"},
        {report(state::running, 1, 1, 7, 0, 0, true),
         L"目标窗口已不存在，点击继续。正在点击：鼠标左键，每 1 秒，已点击 7 次"},
        {report(state::stopping, 1, 10, 4, 0, 3.21, false), L"已停止：本次等待结束时生效（约 3.3 秒后）"},
        {report(state::stopping, 1, 10, 4, 0, 0.0, false), L"已停止：本次等待结束时生效（约 0.1 秒后）"},
        {report(state::stopping, 1, 10, 4, 0, -2, false), L"已停止：本次等待结束时生效（约 0.1 秒后）"},
        {report(state::old_settings, 1, 10, 2, 0, 0, false),
         L"仍按原设置点击（新设置在下次启动时生效）：鼠标左键，每 10 秒，已点击 2 次"},
        {report(state::old_settings, 2, 10, 2, 0, 0, true),
         L"目标窗口已不存在，点击继续。仍按原设置点击（新设置在下次启动时生效）：鼠标右键，每 10 秒，已点击 "
         L"2 次"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::run_status_text(c.report), c.text) << "state " << static_cast<int>(c.report.what);
}

} // namespace
