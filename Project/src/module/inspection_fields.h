// How the inspection panels put a value into a field: as its display text, and only when the text
// differs from what the field shows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Project/logic/value_text.h"
#include "Project/platform/handle_types.h"
#include "Project/platform/types.h"
#include "Project/toolkit/toolkit.h"

namespace module {

// A drag repeats the same values at almost every motion, and each change of an entry's text costs a
// redraw (about 0.3 ms per field under Wine): a text that is there already is left alone.
inline void show(toolkit::TextVar& field, std::wstring_view text) {
    if (field.get() != text) field.set(text);
}
inline void show(toolkit::TextVar& field, long long value) {
    show(field, logic::integer_text(value));
}
inline void show(toolkit::TextVar& field, unsigned long long value) {
    show(field, logic::unsigned_text(value));
}
inline void show(toolkit::TextVar& field, double value) {
    show(field, logic::double_text(value));
}
inline void show(toolkit::TextVar& field, platform::point value) {
    show(field, logic::point_text(value.x, value.y));
}
// A window shows as its handle's number, in decimal: the one place where a handle becomes a number.
inline void show(toolkit::TextVar& field, HWND window) {
    show(field, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
}

} // namespace module
