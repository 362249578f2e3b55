// Entry fields: single-line EDIT controls that show a text variable and, when editable, change it.
#include <algorithm>
#include <utility>

#include "Project/logic/scope_exit.h"
#include "Project/platform/debug_output.h"
#include "Project/toolkit/internal.h"

#include <imm.h>

namespace toolkit {

namespace {

// Set while the program itself writes entry texts, so the fields' change notices are not read as typing.
bool writing_entries = false;

constexpr UINT_PTR key_hook_id = 1;

KeyPress key_press_of(WPARAM wparam, LPARAM lparam) noexcept {
    const auto bits = static_cast<std::uint32_t>(lparam);
    return KeyPress{static_cast<std::uint32_t>(wparam), (bits >> 16) & 0xFF, (bits & (1u << 24)) != 0,
                    (bits & (1u << 30)) != 0};
}

// Tab, with or without Shift, as the dialog manager asks a control whether it wants it.
bool is_tab(LPARAM lparam) noexcept {
    const auto* message = reinterpret_cast<const MSG*>(lparam);
    return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_CHAR) &&
           message->wParam == (message->message == WM_KEYDOWN ? VK_TAB : L'\t');
}

// Only a field that watches its keys is subclassed: every other field is a bare EDIT, whose messages
// pass through nothing of ours. As the window procedure, it lets nothing thrown into the system's frames.
LRESULT CALLBACK key_hook(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                          DWORD_PTR data) noexcept {
    Entry& entry = detail::window_access::entry(data);
    const auto& key_press = detail::window_access::key_press(entry);
    std::uint32_t& refused_key = detail::window_access::refused_key(entry);
    switch (message) {
    case WM_GETDLGCODE:
        // A key field sees every key, Enter and Esc included, but Tab: with it the user moves on.
        if (key_press && !is_tab(lparam))
            return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wparam, lparam);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const KeyPress key = key_press_of(wparam, lparam);
        try {
            if (detail::window_access::refused(entry, key)) {
                refused_key = key.virtual_key;
                return 0;
            }
            if (refused_key != 0 && key.virtual_key != refused_key) refused_key = 0;
            if (key_press) key_press(key);
        } catch (...) {
            // The key goes on to the control, as if the field had no handler.
            platform::debug_failure(L"a key field's key press");
        }
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        // What the refused press types, its repeats included, comes before its release.
        if (refused_key != 0) return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wparam == refused_key) refused_key = 0;
        break;
    case WM_NCDESTROY:
        platform::log_if_false(RemoveWindowSubclass(window, &key_hook, key_hook_id), "RemoveWindowSubclass");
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
    if (key_hook_ && IsWindow(window_))
        platform::log_if_false(RemoveWindowSubclass(window_, &key_hook, key_hook_id), "RemoveWindowSubclass");
    if (variable_ != nullptr) std::erase(variable_->entries_, this);
}

bool Entry::read_only() const {
    return (GetWindowLongPtrW(window_, GWL_STYLE) & ES_READONLY) != 0;
}

void Entry::watch_keys() {
    if (!key_hook_)
        key_hook_ = platform::log_if_false(
            SetWindowSubclass(window_, &key_hook, key_hook_id, reinterpret_cast<DWORD_PTR>(this)),
            "SetWindowSubclass");
}

void Entry::on_key_press(std::function<void(const KeyPress&)> handler) {
    key_press_ = std::move(handler);
    if (!key_press_) return;
    watch_keys();
    // With an input method on, a field with an input context receives VK_PROCESSKEY for the keys the
    // method composes with; a key field takes keys, not text.
    platform::log_if_false(ImmAssociateContextEx(window_, nullptr, 0), "ImmAssociateContextEx");
}

void Entry::refuse_keys(std::function<bool(const KeyPress&)> refused) {
    refused_ = std::move(refused);
    if (refused_) watch_keys();
}

void Entry::on_key_press(std::function<void()> handler) {
    if (!handler) {
        on_key_press(std::function<void(const KeyPress&)>());
        return;
    }
    on_key_press([handler = std::move(handler)](const KeyPress&) { handler(); });
}

void Entry::show_variable() {
    const logic::scope_exit restore(
        [previous = std::exchange(writing_entries, true)]() noexcept { writing_entries = previous; });
    platform::log_if_false(SetWindowTextW(window_, variable_->value_.c_str()), "SetWindowTextW");
}

bool Entry::on_command(unsigned code) {
    if (code != EN_CHANGE) return false;
    // The user's typing changes the variable, as the variable's setting changes the field.
    if (variable_ == nullptr || writing_entries) return true;
    variable_->value_ = text();
    for (Entry* other : variable_->entries_)
        if (other != this) other->show_variable();
    variable_->notify();
    return true;
}

} // namespace toolkit
