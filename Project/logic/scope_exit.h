// A clean-up that runs when its scope ends, however it ends, unless it is released first.
#pragma once
#include <type_traits>
#include <utility>

namespace logic {

// Runs its function once, as its scope ends, on a return and on an exception alike; release() says
// that the function is no longer due. It neither copies nor moves, so the clean-up runs in the scope
// where it was written. The function must not throw, as it may run while an exception leaves the
// scope: it is declared noexcept.
template <class Function> class scope_exit {
    static_assert(std::is_nothrow_invocable_v<Function&>, "a clean-up may run while an exception unwinds");

  public:
    explicit scope_exit(Function function) noexcept(std::is_nothrow_move_constructible_v<Function>)
        : function_(std::move(function)) {}
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;
    ~scope_exit() {
        if (due_) function_();
    }

    void release() noexcept { due_ = false; }

  private:
    Function function_;
    bool due_ = true;
};

template <class Function> scope_exit(Function) -> scope_exit<Function>;

} // namespace logic
