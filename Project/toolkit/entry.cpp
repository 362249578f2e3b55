// Entry fields: single-line EDIT controls that show a text variable and, when editable, change it.
#include <algorithm>

#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

namespace {

// Set while the program itself writes entry texts, so the fields' change notices are not read as typing.
bool writing_entries = false;

struct writing_scope {
    bool previous = writing_entries;
    writing_scope() { writing_entries = true; }
    ~writing_scope() { writing_entries = previous; }
};

constexpr UINT_PTR key_hook_id = 1;

// Only a field that watches its keys is subclassed: every other field is a bare EDIT, whose messages
// pass through nothing of ours.
LRESULT CALLBACK key_hook(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    const auto& key_press = detail::window_access::key_press(*reinterpret_cast<const Entry*>(data));
    switch (message) {
    case WM_GETDLGCODE:
        // A field that watches key presses sees every key, Tab and Enter included.
        if (key_press) return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wparam, lparam);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (key_press) {
            const auto bits = static_cast<std::uint32_t>(lparam);
            key_press(KeyPress{static_cast<std::uint32_t>(wparam), (bits >> 16) & 0xFF,
                               (bits & (1u << 24)) != 0, (bits & (1u << 30)) != 0});
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, &key_hook, key_hook_id);
        break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

} // namespace

Entry::Entry(Container* parent, Style style, TextVar* variable)
    : Widget(parent), style_(style), variable_(variable) {
    if (variable_ != nullptr) variable_->entries_.push_back(this);
}

Entry::~Entry() {
    if (key_hook_ && IsWindow(hwnd_of(window_)))
        RemoveWindowSubclass(hwnd_of(window_), &key_hook, key_hook_id);
    if (variable_ != nullptr) std::erase(variable_->entries_, this);
}

bool Entry::read_only() const {
    return (GetWindowLongPtrW(hwnd_of(window_), GWL_STYLE) & ES_READONLY) != 0;
}

void Entry::on_key_press(std::function<void(const KeyPress&)> handler) {
    key_press_ = std::move(handler);
    if (key_press_ && !key_hook_)
        key_hook_ =
            SetWindowSubclass(hwnd_of(window_), &key_hook, key_hook_id, reinterpret_cast<DWORD_PTR>(this));
}

void Entry::on_key_press(std::function<void()> handler) {
    if (!handler) {
        on_key_press(std::function<void(const KeyPress&)>());
        return;
    }
    on_key_press([handler = std::move(handler)](const KeyPress&) { handler(); });
}

void Entry::focus() {
    SetFocus(hwnd_of(window_));
}

void Entry::show_variable() {
    writing_scope writing;
    SetWindowTextW(hwnd_of(window_), variable_->value_.c_str());
}

bool Entry::on_command(unsigned code) {
    if (code != EN_CHANGE) return false;
    // The user's typing changes the variable, as the variable's setting changes the field.
    if (variable_ == nullptr || writing_entries) return true;
    variable_->value_ = text();
    for (Entry* other : variable_->entries_)
        if (other != this) other->show_variable();
    return true;
}

} // namespace toolkit
