// Text variables: one value shown by every entry bound to it and checking the radio buttons of its value.
#include "Project/logic/value_text.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

TextVar::~TextVar() {
    for (Entry* entry : entries_)
        entry->variable_ = nullptr;
    for (RadioButton* radio : radios_)
        radio->variable_ = nullptr;
}

void TextVar::set(std::wstring_view value) {
    // Rewriting a field with the text it shows costs a full repaint of the control and nothing else.
    if (value != value_) {
        value_.assign(value);
        for (Entry* entry : entries_)
            entry->show_variable();
        notify();
    }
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

} // namespace toolkit
