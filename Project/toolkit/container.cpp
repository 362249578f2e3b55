// Child controls: labels, entries, buttons, radio buttons, and the text variables they show.

#include <algorithm>

#include "Project/logic/value_text.h"
#include "Project/platform/error.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

using detail::hwnd_of;

// ---- Widget ----

Widget::Widget(Container* parent, void* window) : window_(window), parent_(parent) {
    SetWindowLongPtrW(hwnd_of(window_), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Widget::~Widget() {
    if (IsWindow(hwnd_of(window_))) SetWindowLongPtrW(hwnd_of(window_), GWLP_USERDATA, 0);
}

platform::window_handle Widget::handle() const noexcept {
    return reinterpret_cast<platform::window_handle>(window_);
}

void Widget::place(double x, double y) {
    const Geometry natural = natural_size();
    place(x, y, natural.width, natural.height);
}

namespace {

// Whole pixels at the last moment: each edge is rounded, and the size is what lies between them.
RECT pixel_rect(const Container& parent, const Geometry& g) {
    const platform::point origin = parent.content_origin();
    return {detail::to_pixels(origin.x + g.x), detail::to_pixels(origin.y + g.y),
            detail::to_pixels(origin.x + g.x + g.width), detail::to_pixels(origin.y + g.y + g.height)};
}

} // namespace

void Widget::place(double x, double y, double width, double height) {
    requested_ = {x, y, width, height};
    const RECT r = pixel_rect(*parent_, requested_);
    SetWindowPos(hwnd_of(window_), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Widget::hide() {
    ShowWindow(hwnd_of(window_), SW_HIDE);
}

bool Widget::visible() const {
    // The widget's own state, whether or not its parents are shown yet.
    return (GetWindowLongPtrW(hwnd_of(window_), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::wstring Widget::text() const {
    HWND window = hwnd_of(window_);
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

Geometry Widget::natural_size() const {
    RECT r{};
    GetWindowRect(hwnd_of(window_), &r);
    return {0, 0, static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
}

// ---- Label ----

void Label::set_text(std::wstring_view text) {
    SetWindowTextW(hwnd_of(window_), std::wstring(text).c_str());
}

Geometry Label::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(hwnd_of(window_)), text());
    return {0, 0, static_cast<double>(size.cx), static_cast<double>(size.cy)};
}

// ---- Entry ----

namespace {
// Set while the program itself writes entry texts, so the fields' change notices are not read as typing.
bool writing_entries = false;

struct writing_scope {
    bool previous = writing_entries;
    writing_scope() { writing_entries = true; }
    ~writing_scope() { writing_entries = previous; }
};
} // namespace

struct EntryHooks {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR data) {
        auto* entry = reinterpret_cast<Entry*>(data);
        switch (message) {
        case WM_GETDLGCODE:
            // A field that watches key presses sees every key, Tab and Enter included.
            if (entry->key_press_) return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wparam, lparam);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (entry->key_press_) {
                const auto bits = static_cast<std::uint32_t>(lparam);
                entry->key_press_(KeyPress{static_cast<std::uint32_t>(wparam), (bits >> 16) & 0xFF,
                                           (bits & (1u << 24)) != 0, (bits & (1u << 30)) != 0});
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &procedure, 1);
            break;
        }
        return DefSubclassProc(window, message, wparam, lparam);
    }

    // The user's typing changes the variable, as the variable's setting changes the field.
    static void changed(Entry& entry) {
        if (entry.variable_ == nullptr || writing_entries) return;
        entry.variable_->value_ = entry.text();
        writing_scope writing;
        for (Entry* other : entry.variable_->entries_)
            if (other != &entry) SetWindowTextW(hwnd_of(other->window_), entry.variable_->value_.c_str());
    }
};

void detail::entry_changed(Entry& entry) {
    EntryHooks::changed(entry);
}

Entry::Entry(Container* parent, void* window, Style style, TextVar* variable)
    : Widget(parent, window), style_(style), variable_(variable) {
    SetWindowSubclass(hwnd_of(window_), &EntryHooks::procedure, 1, reinterpret_cast<DWORD_PTR>(this));
    if (variable_ != nullptr) {
        variable_->entries_.push_back(this);
        writing_scope writing;
        SetWindowTextW(hwnd_of(window_), variable_->value_.c_str());
    }
}

Entry::~Entry() {
    if (IsWindow(hwnd_of(window_))) RemoveWindowSubclass(hwnd_of(window_), &EntryHooks::procedure, 1);
    if (variable_ != nullptr) std::erase(variable_->entries_, this);
}

bool Entry::read_only() const {
    return (GetWindowLongPtrW(hwnd_of(window_), GWL_STYLE) & ES_READONLY) != 0;
}

void Entry::on_key_press(std::function<void(const KeyPress&)> handler) {
    key_press_ = std::move(handler);
}

void Entry::on_key_press(std::function<void()> handler) {
    if (!handler) {
        key_press_ = nullptr;
        return;
    }
    key_press_ = [handler = std::move(handler)](const KeyPress&) { handler(); };
}

void Entry::focus() {
    SetFocus(hwnd_of(window_));
}

// ---- Button ----

void Button::press() {
    if (on_press_) on_press_();
}

Geometry Button::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(hwnd_of(window_)), text());
    return {0, 0, static_cast<double>(size.cx + 24), static_cast<double>(size.cy + 14)};
}

// ---- RadioButton ----

RadioButton::RadioButton(Container* parent, void* window, Style style, TextVar* variable, std::wstring value,
                         std::function<void()> on_choose)
    : Widget(parent, window), style_(style), variable_(variable), value_(std::move(value)),
      on_choose_(std::move(on_choose)) {
    variable_->radios_.push_back(this);
    sync();
}

RadioButton::~RadioButton() {
    if (variable_ != nullptr) std::erase(variable_->radios_, this);
}

bool RadioButton::checked() const {
    return SendMessageW(hwnd_of(window_), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void RadioButton::choose() {
    if (variable_ != nullptr) variable_->set(value_);
    if (on_choose_) on_choose_();
}

void RadioButton::sync() {
    const bool on = variable_ != nullptr && variable_->get() == value_;
    SendMessageW(hwnd_of(window_), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

Geometry RadioButton::natural_size() const {
    const SIZE size = detail::text_extent(detail::window_font(hwnd_of(window_)), text());
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    return {0, 0, static_cast<double>(box + 6 + size.cx + 2),
            static_cast<double>(std::max<int>(box, size.cy) + 4)};
}

// ---- TextVar ----

TextVar::~TextVar() {
    for (Entry* entry : entries_)
        entry->variable_ = nullptr;
    for (RadioButton* radio : radios_)
        radio->variable_ = nullptr;
}

void TextVar::set(std::wstring_view value) {
    // Rewriting a field with the text it shows costs a full repaint of the control and nothing else.
    if (value == value_) {
        for (RadioButton* radio : radios_)
            radio->sync();
        return;
    }
    value_.assign(value);
    writing_scope writing;
    for (Entry* entry : entries_)
        SetWindowTextW(hwnd_of(entry->window_), value_.c_str());
    for (RadioButton* radio : radios_)
        radio->sync();
}

void TextVar::set(long long value) {
    set(std::wstring_view(logic::integer_text(value)));
}

void TextVar::set(unsigned long long value) {
    set(std::wstring_view(logic::unsigned_text(value)));
}

void TextVar::set(double value) {
    set(std::wstring_view(logic::double_text(value)));
}

void TextVar::set(platform::point value) {
    set(std::wstring_view(logic::point_text(value.x, value.y)));
}

// ---- Container ----

namespace {

HWND create_child(HWND parent, const wchar_t* window_class, std::wstring_view text, DWORD style, HFONT font) {
    const std::wstring caption(text);
    HWND child = CreateWindowExW(0, window_class, caption.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0,
                                 0, 0, parent, nullptr, detail::instance(), nullptr);
    if (child == nullptr) platform::throw_last_error("CreateWindowEx");
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

} // namespace

Container::~Container() = default;

platform::window_handle Container::handle() const noexcept {
    return reinterpret_cast<platform::window_handle>(window_);
}

Label& Container::add_label(std::wstring_view text, Style style, bool label_font) {
    HWND window =
        create_child(hwnd_of(window_), WC_STATICW, text, SS_LEFT | SS_NOPREFIX,
                     detail::font_for(label_font ? detail::FontRole::label : detail::FontRole::message,
                                      layout_rate_, text));
    children_.push_back(std::make_unique<Label>(this, window, style));
    child_added();
    return static_cast<Label&>(*children_.back());
}

Entry& Container::add_entry(TextVar* variable, bool read_only, Style style) {
    HWND window = create_child(hwnd_of(window_), WC_EDITW, L"",
                               WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (read_only ? ES_READONLY : 0),
                               detail::font_for(detail::FontRole::message, layout_rate_, L""));
    children_.push_back(std::make_unique<Entry>(this, window, style, variable));
    child_added();
    return static_cast<Entry&>(*children_.back());
}

Button& Container::add_button(std::wstring_view text, Style style, std::function<void()> on_press) {
    HWND window = create_child(hwnd_of(window_), WC_BUTTONW, text, WS_TABSTOP | BS_PUSHBUTTON | BS_OWNERDRAW,
                               detail::font_for(detail::FontRole::message, layout_rate_, text));
    children_.push_back(std::make_unique<Button>(this, window, style, std::move(on_press)));
    child_added();
    return static_cast<Button&>(*children_.back());
}

RadioButton& Container::add_radio(std::wstring_view text, Style style, TextVar& variable, std::wstring value,
                                  std::function<void()> on_choose) {
    HWND window = create_child(hwnd_of(window_), WC_BUTTONW, text, WS_TABSTOP | BS_RADIOBUTTON,
                               detail::font_for(detail::FontRole::message, layout_rate_, text));
    children_.push_back(std::make_unique<RadioButton>(this, window, style, &variable, std::move(value),
                                                      std::move(on_choose)));
    child_added();
    return static_cast<RadioButton&>(*children_.back());
}

Canvas& Container::add_canvas(double width, double height, int border, Cursor cursor) {
    HWND window = create_child(hwnd_of(window_), detail::canvas_class, L"", 0,
                               detail::font_for(detail::FontRole::message, layout_rate_, L""));
    children_.push_back(std::make_unique<Canvas>(this, window, width, height, border, cursor));
    child_added();
    return static_cast<Canvas&>(*children_.back());
}

Group& Container::add_group(std::wstring_view text, Style style) {
    groups_.push_back(std::make_unique<Group>(this, text, style));
    return *groups_.back();
}

// ---- Group ----

Group::Group(Container* parent, std::wstring_view text, Style style) : style_(style) {
    detail::instance();
    // A group's widgets belong to the same layout as the group itself.
    layout_rate_ = parent->layout_rate();
    HWND window = CreateWindowExW(
        WS_EX_CONTROLPARENT, detail::group_class, std::wstring(text).c_str(), WS_CHILD | WS_CLIPSIBLINGS, 0,
        0, 0, 0, hwnd_of(reinterpret_cast<void*>(parent->handle())), nullptr, detail::instance(), nullptr);
    if (window == nullptr) platform::throw_last_error("CreateWindowEx(group)");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Container*>(this)));
    window_ = window;
    // The frame and caption are a real group box, so the caption is the window text a reader finds.
    frame_ = create_child(window, WC_BUTTONW, text, BS_GROUPBOX | WS_VISIBLE,
                          detail::font_for(detail::FontRole::message, layout_rate_, text));
    parent_ = parent;
}

void Group::place(double x, double y, double width, double height) {
    requested_ = {x, y, width, height};
    const RECT r = pixel_rect(*parent_, requested_);
    SetWindowPos(hwnd_of(window_), HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(hwnd_of(frame_), HWND_BOTTOM, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

void Group::child_added() {
    // A new child window goes to the bottom of its siblings; the frame must stay under all of them.
    SetWindowPos(hwnd_of(frame_), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

platform::point Group::content_origin() const {
    // Inside the frame and below the caption, so no child covers the caption.
    const SIZE caption = detail::text_extent(detail::window_font(hwnd_of(frame_)), L"Ag");
    return {4, caption.cy + 2};
}

std::wstring Group::text() const {
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd_of(window_), buffer, 256);
    return buffer;
}

platform::window_handle Group::frame_handle() const noexcept {
    return reinterpret_cast<platform::window_handle>(frame_);
}

} // namespace toolkit
