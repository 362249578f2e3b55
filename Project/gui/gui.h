// GUI: builds widgets from declarative tables, scaled by the display's rate, and keeps them by name.
#pragma once
#include <array>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Project/toolkit/toolkit.h"

// A value in a record: null, a number or a text.
class Value {
  public:
    Value(std::nullptr_t) : v_(nullptr) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(double n) : v_(n) {}
    Value(const wchar_t* text) : v_(std::wstring(text)) {}
    Value(std::wstring text) : v_(std::move(text)) {}

    bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(v_); }
    bool is_number() const noexcept { return std::holds_alternative<double>(v_); }
    bool is_text() const noexcept { return std::holds_alternative<std::wstring>(v_); }
    // Throws table_error when the value is not of that kind.
    double number() const;
    const std::wstring& text() const;
    // A number as its display text, a text as it is; null as an empty text.
    std::wstring as_text() const;

  private:
    std::variant<std::nullptr_t, double, std::wstring> v_;
};

// A table record: keys with values. A key that is present counts even when its value is null.
class Record {
  public:
    Record() = default;
    Record(std::initializer_list<std::pair<std::string, Value>> keys) : keys_(keys) {}
    const Value* find(std::string_view key) const;

  private:
    std::vector<std::pair<std::string, Value>> keys_;
};

// Ordered tables: by the widget's text (labels, buttons, radio buttons), or a plain list (entries).
// The keys of a record, with their defaults; positions and sizes are layout units, times the rate:
//   label   x, y (required unless named); name (registers it in label_name: a named label is placed
//           only when both x and y are non-zero numbers, so a position of 0 counts as none and the
//           label waits, unseen, for its panel to place it); label_style ("primary")
//   entry   x, y, width (required); height (pixels as given, not scaled; absent: 28 layout units);
//           var (its text variable, in local_vars, and the field, in entry_value as "entry_" + var);
//           state ("readonly" when absent; null or "normal" makes the field editable: a key that is
//           present counts even when null); entry_style ("primary")
//   button  x, y (required); name (registers it in button_value); callback (an action's name, looked
//           up at each press); fun_p (the action's one argument); btn_style ("primary")
//   radio   x, y (required); value (what the shared variable takes when it is chosen); callback (an
//           action's name that takes the chosen value, looked up when it is built); btn_style
// Styles are the toolkit's names: "primary", "danger", ...
using Table = std::vector<std::pair<std::wstring, Record>>;
using EntryTable = std::vector<Record>;

// An action as button and radio-button records name it by text. The builder knows only this shape;
// the actions themselves, and the table that finds them by name, belong to the layer above, which
// hands its lookup to the main window's builder.
struct NamedAction {
    std::string_view name;
    void (*no_argument)();                   // for records without an argument; null when it needs one
    void (*one_argument)(std::wstring_view); // for records with fun_p, and radio buttons; null when it takes none
};
// The action of that name, or null.
using action_lookup = const NamedAction* (*)(std::string_view name);

// A table that the builder cannot lay out: a required key missing or of the wrong kind, an unknown
// style or action.
class table_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GUI {
  public:
    // The main window's builder: the one that dresses the main window with set_init_window. It keeps
    // the rate it is given, and finds the actions that records name through find_action, at the press
    // of a button and when a radio button is built.
    GUI(toolkit::MainWindow& init_window_name, double screen_scale_rate, action_lookup find_action);
    // A builder for a group that maker made: with maker's rate and actions.
    GUI(toolkit::Container& init_window_name, const GUI& maker);
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    // For the main window's builder only; throws std::logic_error for a group's.
    void set_init_window(std::wstring_view window_title, std::array<double, 2> size,
                         const std::wstring& icon);

    // A labelled group in this builder's container; position names the point that lies at (x, y):
    // "center", "nw", "n", "ne", "w", "e", "sw", "s", "se".
    toolkit::Group& set_init_labelframe(std::wstring_view text, double x, double y, double width,
                                        double height, std::wstring_view position = L"center",
                                        std::wstring_view labelframe_style = L"primary");

    void set_label(const Table& create_label_component);
    void set_entry(const EntryTable& create_entry_component);
    void set_button(const Table& create_button_component);
    void set_radiobutton(toolkit::TextVar& var, const Table& create_radiobutton_component);

    toolkit::Registry<toolkit::TextVar>& get_local_vars() { return local_vars; }
    toolkit::Registry<toolkit::Button>& get_button_value() { return button_value; }
    toolkit::Registry<toolkit::Label>& get_label_name() { return label_name; }

    // The container that this builder creates its widgets in: the main window or a labelled group.
    toolkit::Container& init_window_name;
    const double screen_scale_rate;
    toolkit::Registry<toolkit::TextVar> local_vars;
    toolkit::Registry<toolkit::Entry> entry_value;
    toolkit::Registry<toolkit::Button> button_value;
    toolkit::Registry<toolkit::Label> label_name;

  private:
    GUI(toolkit::Container& container, toolkit::MainWindow* main_window, double rate, action_lookup find_action);
    // The main window, for its own builder; null in a group's.
    toolkit::MainWindow* const main_window_ = nullptr;
    const action_lookup find_action_;
    // Variables stay alive when a later registration replaces them: their fields still show them.
    std::vector<std::unique_ptr<toolkit::TextVar>> owned_vars_;
};
