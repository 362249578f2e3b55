// Redirects one of this process's standard handles into a pipe, to read what the program wrote.
#pragma once
#include <windows.h>

#include <string>

namespace support {

// which is STD_OUTPUT_HANDLE or STD_ERROR_HANDLE; the old handle comes back on destruction.
class StdCapture {
  public:
    explicit StdCapture(DWORD which) : which_(which) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
        CreatePipe(&read_, &write_, &sa, 1 << 16);
        old_ = GetStdHandle(which_);
        SetStdHandle(which_, write_);
    }
    StdCapture(const StdCapture&) = delete;
    StdCapture& operator=(const StdCapture&) = delete;
    ~StdCapture() {
        SetStdHandle(which_, old_);
        CloseHandle(write_);
        CloseHandle(read_);
    }
    // Everything written so far.
    std::string text() const {
        std::string out;
        DWORD available = 0;
        while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(read_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            out.append(buffer, got);
        }
        return out;
    }

  private:
    DWORD which_;
    HANDLE read_ = nullptr, write_ = nullptr, old_ = nullptr;
};

} // namespace support
