// An interface fetched on one thread and used on others: the application object, say, taken on
// the user-interface thread and called from the batch-job worker thread. The object goes into the
// process's global interface table, and each thread takes its own pointer from there, a proxy
// or, for objects that are free-threaded, the object itself. Every thread that takes one must
// have initialised COM; so must the thread that destroys the holder.
#pragma once

#include "runtime/com/com.h"

class TThreadSharedObject {
public:
    // Registers the object (nil: the holder stays empty). Failures raise rt::EOleSysError.
    TThreadSharedObject(IUnknown* Object, REFIID Interface);
    ~TThreadSharedObject();
    TThreadSharedObject(const TThreadSharedObject&) = delete;
    TThreadSharedObject& operator=(const TThreadSharedObject&) = delete;

    explicit operator bool() const { return cookie_ != 0; }

    // A pointer usable on the calling thread; nil for an empty holder. Failures raise.
    rt::ComPtr<IUnknown> Get() const;

private:
    rt::ComPtr<IGlobalInterfaceTable> table_;
    IID interface_;
    DWORD cookie_ = 0;
};

template <typename I> class TThreadShared {
public:
    explicit TThreadShared(I* Object) : shared_(Object, __uuidof(I)) {}

    explicit operator bool() const { return static_cast<bool>(shared_); }
    rt::ComPtr<I> Get() const
    {
        rt::ComPtr<I> result;
        result.Attach(static_cast<I*>(shared_.Get().Detach()));
        return result;
    }

private:
    TThreadSharedObject shared_;
};
