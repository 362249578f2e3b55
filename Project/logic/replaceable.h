// A call of the system that a test may replace by one of its own: the function in force, which is
// the system's one unless replaced.
#pragma once
#include <atomic>
#include <type_traits>
#include <utility>

namespace logic {

// Holds a plain function pointer, read atomically at every call, so that a test may put a recorder
// or a failing stand-in in place while the program's threads call through it. replace() puts a
// function in force and returns the one it replaces, so that the test can put that back; a null
// pointer puts the original back. Made at compile time, so the program's first call finds it set.
template <class Function> class replaceable {
    static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>,
                  "a replaceable call is a pointer to a function");

  public:
    explicit constexpr replaceable(Function original) noexcept : original_(original), current_(original) {}
    replaceable(const replaceable&) = delete;
    replaceable& operator=(const replaceable&) = delete;

    Function replace(Function function) noexcept {
        return current_.exchange(function != nullptr ? function : original_);
    }

    template <class... Arguments> decltype(auto) operator()(Arguments&&... arguments) const {
        return current_.load()(std::forward<Arguments>(arguments)...);
    }

  private:
    Function original_;
    std::atomic<Function> current_;
};

} // namespace logic
