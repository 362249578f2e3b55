// Radio buttons: checked while their shared variable holds their value.
#include <algorithm>

#include "Project/toolkit/internal.h"

namespace toolkit {

// Turns a click into a write to the shared variable, whose set then calls sync on every bound
// button, so the check marks follow the variable's value.
RadioButton::RadioButton(Container* parent, Style style, TextVar* variable, std::wstring value,
                         std::function<void()> on_choose)
    : Widget(parent), style_(style), variable_(variable), value_(std::move(value)),
      on_choose_(std::move(on_choose)) {
    variable_->radios_.push_back(this);
}

RadioButton::~RadioButton() {
    // A variable destroyed first has already nulled this pointer, so either may go first.
    if (variable_ != nullptr) std::erase(variable_->radios_, this);
}

bool RadioButton::checked() const {
    return SendMessageW(window_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void RadioButton::choose() {
    // The variable is set before the action runs, so the action reads the new value.
    if (variable_ != nullptr) variable_->set(value_);
    if (on_choose_) on_choose_();
}

bool RadioButton::on_command(unsigned code) {
    if (code != BN_CLICKED) return false;
    choose();
    return true;
}

void RadioButton::sync() {
    const bool on = variable_ != nullptr && variable_->get() == value_;
    SendMessageW(window_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

Geometry RadioButton::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(window_), text());
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    // With a 13-pixel box and 40 by 15 text, this gives 61 by 19.
    return {0, 0, static_cast<double>(box + 6 + size.cx + 2),
            static_cast<double>(std::max<int>(box, size.cy) + 4)};
}

} // namespace toolkit
