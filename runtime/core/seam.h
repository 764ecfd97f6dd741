// The one shape of a replaceable platform call or answer (a "seam"). A seam holds a value that
// is empty in production: an empty std::function, an empty std::optional, a null pointer or an
// empty text. Code that reads it takes a copy under the seam's lock, so a seam may be set from
// any thread while others read it. Every setter of a seam returns what it replaced, so that
// TScopedSeam can put it back when a scope ends, also when a test fails early.
#pragma once

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace rt {

template <class T> class TSeam {
public:
    TSeam() = default;
    TSeam(const TSeam&) = delete;
    TSeam& operator=(const TSeam&) = delete;

    // A copy of what is set now.
    T Get() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return value_;
    }

    // Sets the seam and returns what it held before.
    T Set(T value)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        T previous(std::move(value_));
        value_ = std::move(value);
        return previous;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// Sets a seam through its setter for the life of the object and restores the previous value at
// the end of the scope:
//     const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 16);
template <class T> class [[nodiscard]] TScopedSeam {
public:
    template <class Setter, class V>
    TScopedSeam(Setter setter, V&& value)
        : restore_([setter](T previous) { setter(std::move(previous)); }),
          previous_(setter(T(std::forward<V>(value))))
    {
    }
    TScopedSeam(const TScopedSeam&) = delete;
    TScopedSeam& operator=(const TScopedSeam&) = delete;
    ~TScopedSeam() { restore_(std::move(previous_)); }

    // What the seam held before this scope set it.
    const T& Previous() const { return previous_; }

private:
    std::function<void(T)> restore_;
    T previous_;
};

// Deduces the seam's type from its setter: rt::ScopedSeam(SetDialogHook, hook).
template <class R, class A, class V>
TScopedSeam<std::decay_t<R>> ScopedSeam(R (*setter)(A), V&& value)
{
    return TScopedSeam<std::decay_t<R>>(setter, std::forward<V>(value));
}

} // namespace rt
