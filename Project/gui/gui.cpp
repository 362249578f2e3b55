// The widget builder: records with their defaults, layout units times the rate, registries, named actions.
#include "Project/gui/gui.h"

#include <cmath>
#include <stdexcept>

#include "Project/logic/scale_rate.h"
#include "Project/logic/utf8.h"
#include "Project/logic/value_text.h"
#include "Project/platform/console.h"

// ---- Value and Record ----

double Value::number() const {
    // get_if yields null for any other kind, so a mismatch leaves as a table_error, which callers
    // can catch and wrap, rather than as the variant's own exception.
    if (const double* n = std::get_if<double>(&v_)) return *n;
    throw table_error("a number was expected");
}

const std::wstring& Value::text() const {
    if (const std::wstring* t = std::get_if<std::wstring>(&v_)) return *t;
    throw table_error("a text was expected");
}

// Never throws for a wrong kind, unlike number() and text(), so names, callbacks and arguments may
// be written in a table as numbers: 5 serves as the text "5".
std::wstring Value::as_text() const {
    if (const std::wstring* t = std::get_if<std::wstring>(&v_)) return *t;
    if (const double* n = std::get_if<double>(&v_)) {
        // Below 9.0e15 a double holds each whole number exactly and the cast fits a long long, so
        // 3.0 goes out as the integer 3. Infinity passes the first test but fails the second, and
        // NaN fails the first, so neither reaches the cast.
        if (std::trunc(*n) == *n && std::fabs(*n) < 9.0e15)
            return logic::integer_text(static_cast<long long>(*n));
        return logic::double_text(*n);
    }
    return {};
}

const Value* Record::find(std::string_view key) const {
    // A linear search in the order written: when a key appears twice, the first one wins. The
    // pointer leads into this record and is good only while the record lives.
    for (const auto& [name, value] : keys_)
        if (name == key) return &value;
    return nullptr;
}

namespace {

std::string describe(std::string_view kind, std::wstring_view text) {
    std::string where(kind);
    // Text "OK" of kind label gives: label "OK". Entries have no text and pass an empty one, so
    // their messages carry the kind alone.
    if (!text.empty()) {
        where += " \"";
        where += logic::to_utf8(text);
        where += "\"";
    }
    return where;
}

// A key that the record must have, as a number.
double required_number(const Record& record, std::string_view key, std::string_view kind,
                       std::wstring_view text) {
    const Value* value = record.find(key);
    if (value == nullptr)
        throw table_error(describe(kind, text) + " has no key \"" + std::string(key) + "\"");
    // A key written with a null value is found, so it ends here as "not a number" and not above as
    // a missing key.
    if (!value->is_number())
        throw table_error(describe(kind, text) + ": the key \"" + std::string(key) + "\" is not a number");
    return value->number();
}

// A style key: absent -> "primary"; present -> its text.
toolkit::Style style_key(const Record& record, std::string_view key, std::string_view kind,
                         std::wstring_view text) {
    // Uses find and not given, so a null style does not fall back to the default: text() throws
    // for it, and the handler below adds the widget to the message, as it does for an unknown
    // style name.
    const Value* value = record.find(key);
    if (value == nullptr) return toolkit::Style::primary;
    try {
        return toolkit::style_from_name(value->text());
    } catch (const std::exception& failure) {
        throw table_error(describe(kind, text) + ": " + failure.what());
    }
}

// Present and not null.
const Value* given(const Record& record, std::string_view key) {
    const Value* value = record.find(key);
    return value != nullptr && !value->is_null() ? value : nullptr;
}

void report(std::wstring_view text) {
    platform::write_stderr_line(text);
}

} // namespace

// ---- GUI ----

GUI::GUI(toolkit::MainWindow& window, double rate, action_lookup find_action)
    : GUI(window, &window, rate, find_action) {}

// Only the rate and the lookup are taken from maker. The registries start empty, so a widget named
// in a group is found through the group's builder and not through maker's. The null main window is
// what makes set_init_window refuse.
GUI::GUI(toolkit::Container& container, const GUI& maker)
    : GUI(container, nullptr, maker.screen_scale_rate, maker.find_action_) {}

GUI::GUI(toolkit::Container& container, toolkit::MainWindow* main_window, double rate, action_lookup find_action)
    : init_window_name(container), screen_scale_rate(rate), main_window_(main_window), find_action_(find_action) {
    // Both public constructors end up here, so this one check lets the setters call the lookup
    // without testing it again.
    if (find_action_ == nullptr) throw std::logic_error("a builder needs the lookup of its actions");
    // Fonts grow with the layout, not with a DPI that can disagree with the rate.
    init_window_name.set_layout_rate(screen_scale_rate);
}

void GUI::set_init_window(std::wstring_view window_title, std::array<double, 2> size,
                          const std::wstring& icon) {
    if (main_window_ == nullptr)
        throw std::logic_error("set_init_window dresses the main window; this builder is a group's");
    toolkit::MainWindow& window = *main_window_;
    window.set_title(window_title);
    window.set_client_size(logic::truncate_pixels(size[0], screen_scale_rate),
                           logic::truncate_pixels(size[1], screen_scale_rate));
    window.move_to(0, 0);
    window.set_resizable(false);
    window.set_icon_from_file(icon);
}

toolkit::Group& GUI::set_init_labelframe(std::wstring_view text, double x, double y, double width,
                                         double height, std::wstring_view position,
                                         std::wstring_view labelframe_style) {
    toolkit::Style style;
    // Style and position are both resolved before add_group is called, so a bad name throws
    // without leaving an unplaced group in the container.
    try {
        style = toolkit::style_from_name(labelframe_style);
    } catch (const std::exception& failure) {
        throw table_error(describe("labelled group", text) + ": " + failure.what());
    }
    const double w = width * screen_scale_rate;
    const double h = height * screen_scale_rate;
    // The anchor names the point of the group that lies at (x, y).
    double fx = 0.5, fy = 0.5;
    // The empty branch keeps the halves set above. Other names overwrite just the axis that leaves
    // the middle: "n" sets fy to 0 and keeps fx at 0.5.
    if (position == L"center") {
    } else if (position == L"nw") {
        fx = 0, fy = 0;
    } else if (position == L"n") {
        fy = 0;
    } else if (position == L"ne") {
        fx = 1, fy = 0;
    } else if (position == L"w") {
        fx = 0;
    } else if (position == L"e") {
        fx = 1;
    } else if (position == L"sw") {
        fx = 0, fy = 1;
    } else if (position == L"s") {
        fy = 1;
    } else if (position == L"se") {
        fx = 1, fy = 1;
    } else {
        throw table_error(describe("labelled group", text) + ": unknown position \"" +
                          logic::to_utf8(position) + "\"");
    }
    toolkit::Group& group = init_window_name.add_group(text, style);
    // With rate 1.5, a group of 80 by 40 at (100, 50) measures 120 by 60 pixels. Centred, its
    // corner is 150 - 60 = 90 and 75 - 30 = 45; with "ne" it is 150 - 120 = 30 and 75.
    group.place(x * screen_scale_rate - fx * w, y * screen_scale_rate - fy * h, w, h);
    return group;
}

void GUI::set_label(const Table& create_label_component) {
    const double rate = screen_scale_rate;
    for (const auto& [text, record] : create_label_component) {
        const toolkit::Style style = style_key(record, "label_style", "label", text);
        const Value* name = given(record, "name");
        // A null or empty name counts as no name, and such a label falls through to the part that
        // requires x and y.
        if (name != nullptr && !name->as_text().empty()) {
            toolkit::Label& label = init_window_name.add_label(text, style, toolkit::FontRole::label);
            label_name[name->as_text()] = &label;
            // A named label without a position waits, unseen, until another part places it.
            const Value* x = given(record, "x");
            const Value* y = given(record, "y");
            // The kind is tested before number() is called, so a text as position leaves the label
            // unplaced instead of throwing.
            if (x != nullptr && y != nullptr && x->is_number() && y->is_number() && x->number() != 0 &&
                y->number() != 0)
                label.place(x->number() * rate, y->number() * rate);
            continue;
        }
        // Read before add_label, so a record without a position adds no widget. Labels from
        // earlier records of the same table remain when a later one throws.
        const double x = required_number(record, "x", "label", text);
        const double y = required_number(record, "y", "label", text);
        toolkit::Label& label = init_window_name.add_label(text, style, toolkit::FontRole::label);
        label.place(x * rate, y * rate);
    }
}

void GUI::set_entry(const EntryTable& create_entry_component) {
    const double rate = screen_scale_rate;
    for (const Record& record : create_entry_component) {
        const Value* var = given(record, "var");
        const std::wstring var_name = var != nullptr ? var->as_text() : std::wstring();
        const std::string kind = var_name.empty() ? "entry" : "entry " + logic::to_utf8(var_name);
        const double x = required_number(record, "x", kind, {});
        const double y = required_number(record, "y", kind, {});
        const double width = required_number(record, "width", kind, {});

        // A state key that is present counts, even when null: null makes the field editable.
        toolkit::EntryState entry_state = toolkit::EntryState::read_only;
        if (const Value* state = record.find("state")) {
            if (state->is_null() || (state->is_text() && state->text() == L"normal"))
                entry_state = toolkit::EntryState::editable;
            else if (state->is_text() && state->text() == L"readonly")
                entry_state = toolkit::EntryState::read_only;
            else
                throw table_error(kind + ": unknown state");
        }
        const toolkit::Style style = style_key(record, "entry_style", kind, {});
        const Value* height_key = given(record, "height");
        const double height = height_key != nullptr ? height_key->number() : 28 * rate;

        toolkit::TextVar* variable = nullptr;
        if (var != nullptr) {
            owned_vars_.push_back(std::make_unique<toolkit::TextVar>());
            variable = owned_vars_.back().get();
            local_vars[var_name] = variable;
        }
        toolkit::Entry& entry = init_window_name.add_entry(variable, entry_state, style);
        entry.place(x * rate, y * rate, width * rate, height);
        if (var != nullptr) entry_value[L"entry_" + var_name] = &entry;
    }
}

void GUI::set_button(const Table& create_button_component) {
    const double rate = screen_scale_rate;
    for (const auto& [text, record] : create_button_component) {
        const double x = required_number(record, "x", "button", text);
        const double y = required_number(record, "y", "button", text);
        const toolkit::Style style = style_key(record, "btn_style", "button", text);

        std::function<void()> on_press;
        // A null callback is treated like an absent one: the button is still built, and pressing
        // it reports that it has no action.
        if (const Value* callback = given(record, "callback")) {
            const std::string action = logic::to_utf8(callback->as_text());
            const Value* fun_p = given(record, "fun_p");
            // Whether fun_p is given, not what it holds, picks the form of the action, so an empty
            // text still counts as an argument.
            const bool has_argument = fun_p != nullptr;
            const std::wstring argument = has_argument ? fun_p->as_text() : std::wstring();
            const std::wstring button_text = text;
            // Looked up at the press, so a table may name an action that is built later.
            on_press = [find = find_action_, action, has_argument, argument, button_text] {
                const NamedAction* named = find(action);
                if (named == nullptr) {
                    report(L"kestrova: the button \"" + button_text + L"\" names no action \"" +
                           logic::from_utf8(action) + L"\"");
                    return;
                }
                // The record decides which of the two function pointers is needed, and that one
                // must be set. Failures at a press are written to standard error and the press is
                // dropped, since the code that built the table is no longer there to catch an
                // exception.
                if (has_argument ? named->one_argument == nullptr : named->no_argument == nullptr) {
                    report(L"kestrova: the action \"" + logic::from_utf8(action) + L"\" of the button \"" +
                           button_text + (has_argument ? L"\" takes no argument" : L"\" needs an argument"));
                    return;
                }
                if (has_argument)
                    named->one_argument(argument);
                else
                    named->no_argument();
            };
        } else {
            const std::wstring button_text = text;
            on_press = [button_text] {
                report(L"kestrova: the button \"" + button_text + L"\" has no action");
            };
        }
        toolkit::Button& button = init_window_name.add_button(text, style, std::move(on_press));
        button.place(x * rate, y * rate);
        if (const Value* name = given(record, "name")) button_value[name->as_text()] = &button;
    }
}

void GUI::set_radiobutton(toolkit::TextVar& var, const Table& create_radiobutton_component) {
    const double rate = screen_scale_rate;
    for (const auto& [text, record] : create_radiobutton_component) {
        const Value* value = record.find("value");
        // An absent value and a null one both become the empty text.
        const std::wstring value_text = value != nullptr ? value->as_text() : std::wstring();

        // Looked up now: a radio button that names an unknown action is a fault of the table.
        std::function<void()> on_choose;
        if (const Value* callback = given(record, "callback")) {
            const std::string action = logic::to_utf8(callback->as_text());
            const NamedAction* named = find_action_(action);
            if (named == nullptr || named->one_argument == nullptr)
                throw table_error(describe("radio button", text) + ": no action \"" + action +
                                  "\" that takes the chosen value");
            // The closure keeps the address of var, so the caller's variable must outlive the
            // radio buttons built on it. The action's record is also kept by pointer and is not
            // looked up again.
            toolkit::TextVar* shared = &var;
            // Passes what the shared variable holds at that moment, not this record's own value,
            // so the toolkit has to store the choice before it calls this.
            on_choose = [named, shared] { named->one_argument(shared->get()); };
        } else {
            const std::wstring radio_text = text;
            on_choose = [radio_text] {
                report(L"kestrova: the radio button \"" + radio_text + L"\" has no action");
            };
        }
        const double x = required_number(record, "x", "radio button", text);
        const double y = required_number(record, "y", "radio button", text);
        const toolkit::Style style = style_key(record, "btn_style", "radio button", text);
        // Each button of the table is tied to the same var, which is what makes them one set of
        // choices.
        toolkit::RadioButton& radio =
            init_window_name.add_radio(text, style, var, value_text, std::move(on_choose));
        radio.place(x * rate, y * rate);
    }
}
