// Runs a callable when a scope ends, on the normal path and when an exception leaves it. Undo
// work that must happen only on failure releases the guard once the work has succeeded:
//     auto undo = rt::ScopeExit([&] { ::DeleteFileW(path.c_str()); });
//     WriteEverything(path);
//     undo.Release();
// An error the callable raises on the normal path reaches the caller as if the callable had been
// called there; while another exception leaves the scope, that one is the error the caller gets
// and the callable's own is dropped (a second exception in flight would end the process).
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace rt {

template <class F> class [[nodiscard]] TScopeExit {
public:
    explicit TScopeExit(F action) noexcept(std::is_nothrow_move_constructible_v<F>)
        : action_(std::move(action)), unwinding_(std::uncaught_exceptions())
    {
    }
    TScopeExit(TScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : action_(std::move(other.action_)), unwinding_(other.unwinding_),
          armed_(std::exchange(other.armed_, false))
    {
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    TScopeExit& operator=(TScopeExit&&) = delete;
    ~TScopeExit() noexcept(false)
    {
        if (!armed_)
            return;
        if (std::uncaught_exceptions() == unwinding_) {
            action_();
            return;
        }
        try {
            action_();
        } catch (...) {
            // The exception already leaving the scope is the one its caller must see.
        }
    }

    // The scope succeeded: the callable will not run.
    void Release() noexcept { armed_ = false; }

private:
    F action_;
    int unwinding_;
    bool armed_ = true;
};

template <class F> TScopeExit<std::decay_t<F>> ScopeExit(F&& action)
{
    return TScopeExit<std::decay_t<F>>(std::forward<F>(action));
}

} // namespace rt
