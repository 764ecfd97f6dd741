// Runs a callable when a scope ends, on the normal path and when an exception leaves it. Undo
// work that must happen only on failure releases the guard once the work has succeeded:
//     auto undo = rt::ScopeExit([&] { ::DeleteFileW(path.c_str()); });
//     WriteEverything(path);
//     undo.Release();
// The callable must not throw: it runs from a destructor, possibly during unwinding.
#pragma once

#include <type_traits>
#include <utility>

namespace rt {

template <class F> class [[nodiscard]] TScopeExit {
public:
    explicit TScopeExit(F action) noexcept(std::is_nothrow_move_constructible_v<F>)
        : action_(std::move(action))
    {
    }
    TScopeExit(TScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : action_(std::move(other.action_)), armed_(std::exchange(other.armed_, false))
    {
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    TScopeExit& operator=(TScopeExit&&) = delete;
    ~TScopeExit()
    {
        if (armed_)
            action_();
    }

    // The scope succeeded: the callable will not run.
    void Release() noexcept { armed_ = false; }

private:
    F action_;
    bool armed_ = true;
};

template <class F> TScopeExit<std::decay_t<F>> ScopeExit(F&& action)
{
    return TScopeExit<std::decay_t<F>>(std::forward<F>(action));
}

} // namespace rt
