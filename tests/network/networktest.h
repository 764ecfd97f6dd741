// Shared pieces of the network tests: COM for the test thread, a message pump for asynchronous
// transfers and the loopback server.
#pragma once

#include "tests/network/httpserver.h"

#include <objbase.h>

#include <functional>

// Runs the calling thread's message loop until done() holds or the time is up; false on timeout.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeout = 10000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}

class TComScope {
public:
    TComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~TComScope() { CoUninitialize(); }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
};
