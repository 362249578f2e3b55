// Plain value types shared across layers; no Windows header, so logic and state can use them.
#pragma once
#include <cstdint>

namespace platform {

struct point {
    long x = 0;
    long y = 0;
    friend bool operator==(const point&, const point&) = default;
};

struct rect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
    friend bool operator==(const rect&, const rect&) = default;
};

} // namespace platform
