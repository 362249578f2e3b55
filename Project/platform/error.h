// platform::error: a failed Windows call, named, with the system's own message.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class error : public std::runtime_error {
  public:
    // code is a GetLastError value, or an HRESULT when is_hresult is set.
    error(std::string_view call, unsigned long code, bool is_hresult = false);
    // A call that failed without setting an error code: what happened, in words, and code() 0. A
    // borrowed system code would put the system's message for something else beside the call.
    error(std::string_view call, std::string_view what);
    unsigned long code() const noexcept { return code_; }

  private:
    unsigned long code_;
};

// A process that has ended, asked about by its ID: an answer, not a system failure, and told apart
// from one so that a caller can say that the process is gone.
class process_ended : public error {
  public:
    process_ended(std::string_view call, std::uint32_t process_id);
    std::uint32_t process_id() const noexcept { return process_id_; }

  private:
    std::uint32_t process_id_;
};

// Throws platform::error for call with the thread's last error.
[[noreturn]] void throw_last_error(std::string_view call);

// Throws platform::error for call when hr is a failure.
void check_hresult(long hr, std::string_view call);

} // namespace platform
