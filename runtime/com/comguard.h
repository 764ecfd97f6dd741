// COM initialisation of one thread for the lifetime of a guard. Every thread that uses COM
// initialises it for itself; a failed initialisation (for instance a thread already in another
// apartment) is not undone, and the work may go on without it.
#pragma once

#include <objbase.h>

namespace rt {

class TComInitGuard {
public:
    explicit TComInitGuard(DWORD concurrency = COINIT_APARTMENTTHREADED)
        : result_(CoInitializeEx(nullptr, concurrency))
    {
    }
    ~TComInitGuard()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    TComInitGuard(const TComInitGuard&) = delete;
    TComInitGuard& operator=(const TComInitGuard&) = delete;

    // S_OK, S_FALSE (already initialised in this apartment: still counted) or the failure.
    HRESULT Result() const { return result_; }
    bool Succeeded() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

} // namespace rt
