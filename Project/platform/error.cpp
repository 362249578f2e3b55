// Turns Windows error codes into platform::error with the system's message text.
#include "Project/platform/error.h"

#include <windows.h>

#include "Project/logic/utf8.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

std::string describe(std::string_view call, unsigned long code, bool is_hresult) {
    unique_local_text buffer;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    std::wstring message;
    if (length != 0 && buffer) {
        message.assign(buffer.get(), length);
        while (!message.empty() &&
               (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
            message.pop_back();
    }

    // Any DWORD fits, in either form: the count snprintf returns says nothing that could differ.
    char number[32]{};
    (void)snprintf(number, sizeof number, is_hresult ? "0x%08lX" : "%lu", code);
    std::string text(call);
    text += " failed (";
    text += number;
    text += ")";
    if (!message.empty()) {
        text += ": ";
        text += logic::to_utf8(message);
    }
    return text;
}

} // namespace

error::error(std::string_view call, unsigned long code, bool is_hresult)
    : std::runtime_error(describe(call, code, is_hresult)), code_(code) {}

error::error(std::string_view call, std::string_view what)
    : std::runtime_error(std::string(call) + " failed: " + std::string(what)), code_(0) {}

process_ended::process_ended(std::string_view call, std::uint32_t process_id)
    : error(call, "process " + std::to_string(process_id) + " has ended"), process_id_(process_id) {}

// The code is read before the error is built, since describe calls FormatMessageW, which may
// change it.
void throw_last_error(std::string_view call) {
    throw error(call, GetLastError());
}

// Success codes other than S_OK, such as S_FALSE, pass without a throw.
void check_hresult(long hr, std::string_view call) {
    if (FAILED(hr)) throw error(call, static_cast<unsigned long>(hr), true);
}

} // namespace platform
