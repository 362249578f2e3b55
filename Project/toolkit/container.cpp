// Containers: they make their widgets and keep them.
#include <algorithm>
#include <vector>

#include "Project/platform/debug_output.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

Container::~Container() = default;

void set_focus_order(const std::vector<const Window*>& in_order) {
    // The dialog manager moves the focus in the order of the siblings, top first: each goes right
    // under the one before it.
    HWND after = HWND_TOP;
    for (const Window* window : in_order) {
        HWND handle = window->handle();
        platform::log_if_false(
            SetWindowPos(handle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
            "SetWindowPos");
        after = handle;
    }
}

void Container::order_focus_by_rows() {
    // A radio button that is not chosen has no tab stop (the system takes it away as it unchecks the
    // button), yet the arrow keys reach it: it keeps its place beside the others of its choice.
    std::vector<const Widget*> stops;
    for (const auto& child : children_)
        if ((GetWindowLongPtrW(child->handle(), GWL_STYLE) & WS_TABSTOP) != 0 ||
            child->kind() == WidgetKind::radio_button)
            stops.push_back(child.get());
    std::stable_sort(stops.begin(), stops.end(), [](const Widget* a, const Widget* b) {
        if (a->requested().y != b->requested().y) return a->requested().y < b->requested().y;
        return a->requested().x < b->requested().x;
    });
    // The dialog manager moves the arrow keys within a group: from a control with WS_GROUP up to the
    // next one. Each control is a group of its own, but the radio buttons of one choice, which follow
    // each other, share the group of the first: the arrows move and choose among them as in a dialog,
    // and on any other control they move nothing.
    const RadioButton* previous_radio = nullptr;
    for (const Widget* widget : stops) {
        const auto* radio = as<RadioButton>(widget);
        const bool joins = radio != nullptr && previous_radio != nullptr && radio->variable_ != nullptr &&
                           radio->variable_ == previous_radio->variable_;
        HWND handle = widget->handle();
        const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
        SetWindowLongPtrW(handle, GWL_STYLE, joins ? style & ~WS_GROUP : style | WS_GROUP);
        previous_radio = radio;
    }
    set_focus_order(std::vector<const Window*>(stops.begin(), stops.end()));
}

void Container::adopt(std::unique_ptr<Widget> child, const ChildWindow& child_window) {
    HWND window = detail::create_window(child.get(), 0, child_window.window_class, child_window.text,
                                        WS_CHILD | WS_CLIPSIBLINGS | child_window.style, self_.handle(),
                                        "CreateWindowEx");
    // A control of a system class never sees lpCreateParams: its object is bound here, before any
    // notification of it can reach this container.
    if (detail::window_of(window) != child.get()) detail::window_access::bind(*child, window);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(child_window.font), FALSE);
    keep(std::move(child));
}

void Container::keep(std::unique_ptr<Widget> child) {
    children_.push_back(std::move(child));
    child_added();
}

Label& Container::add_label(std::wstring_view text, Style style, FontRole font) {
    return make<Label>({WC_STATICW, text, SS_LEFT | SS_NOPREFIX, detail::font_for(font, layout_rate_, text)},
                       style);
}

Entry& Container::add_entry(TextVar* variable, EntryState state, Style style) {
    const unsigned long editing = state == EntryState::read_only ? ES_READONLY : 0;
    // The field is made with its variable's text: a text given at creation sends no change notice.
    return make<Entry>({WC_EDITW, variable != nullptr ? std::wstring_view(variable->get()) : L"",
                        WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | editing,
                        detail::font_for(FontRole::message, layout_rate_, L"")},
                       style, variable);
}

Button& Container::add_button(std::wstring_view text, Style style, std::function<void()> on_press) {
    auto& button = make<Button>({WC_BUTTONW, text, WS_TABSTOP | BS_PUSHBUTTON | BS_OWNERDRAW,
                                 detail::font_for(FontRole::message, layout_rate_, text)},
                                style, std::move(on_press));
    button.take_enter();
    return button;
}

RadioButton& Container::add_radio(std::wstring_view text, Style style, TextVar& variable, std::wstring value,
                                  std::function<void()> on_choose) {
    // A choice of its own begins a group of its own from the start: the system counts the radio
    // buttons from one with WS_GROUP up to the next as one choice, and Wine, as it checks one of
    // them, unchecks the others of that group, those of an earlier choice included.
    const std::vector<RadioButton*> radios = children_of<RadioButton>();
    const bool begins_choice = radios.empty() || radios.back()->variable_ != &variable;
    auto& radio = make<RadioButton>({WC_BUTTONW, text,
                                     WS_TABSTOP | BS_AUTORADIOBUTTON | (begins_choice ? WS_GROUP : 0ul),
                                     detail::font_for(FontRole::message, layout_rate_, text)},
                                    style, &variable, std::move(value), std::move(on_choose));
    radio.sync();
    return radio;
}

Canvas& Container::add_canvas(double width, double height, Cursor cursor) {
    return make<Canvas>(
        {detail::canvas_class, L"", 0, detail::font_for(FontRole::message, layout_rate_, L"")}, width, height,
        cursor);
}

Group& Container::add_group(std::wstring_view text, Style style) {
    // A group makes its own window, of the toolkit's class, with its frame inside.
    auto group = std::unique_ptr<Group>(new Group(this, text, style));
    Group& made = *group;
    keep(std::move(group));
    groups_.push_back(&made);
    return made;
}

} // namespace toolkit
