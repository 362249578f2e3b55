// platform::error: a failed Windows call, named, with the system's own message.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class error : public std::runtime_error {
  public:
    // code is a GetLastError value, or an HRESULT when is_hresult is set.
    error(std::string_view call, unsigned long code, bool is_hresult = false);
    unsigned long code() const noexcept { return code_; }

  private:
    unsigned long code_;
};

// Throws platform::error for call with the thread's last error.
[[noreturn]] void throw_last_error(std::string_view call);

// Throws platform::error for call when hr is a failure.
void check_hresult(long hr, std::string_view call);

} // namespace platform
