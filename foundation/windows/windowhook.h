// A Windows hook whose procedure is an object method (through a method thunk).
#pragma once

#include "foundation/windows/methodthunks.h"

#include <windows.h>

class TQPXWindowHookEx {
public:
    TQPXWindowHookEx(HHOOK hook, THookProcThunk thunk) : hook_(hook), thunk_(thunk) {}
    TQPXWindowHookEx(const TQPXWindowHookEx&) = delete;
    TQPXWindowHookEx& operator=(const TQPXWindowHookEx&) = delete;
    LRESULT CallNextHook(int code, WPARAM wParam, LPARAM lParam) const
    {
        return CallNextHookEx(hook_, code, wParam, lParam);
    }
    HHOOK Hook() const { return hook_; }

private:
    friend bool FreeWindowHookEx(TQPXWindowHookEx*& hook);
    HHOOK hook_;
    THookProcThunk thunk_;
};

// Null when SetWindowsHookExA fails (its error stays in GetLastError).
TQPXWindowHookEx* CreateWindowHookEx(int hookId, HINSTANCE module, DWORD threadId,
                                     const TQPXHookMethod& method);
// Null counts as done. Unhooks; when that worked, or Windows no longer knows the handle, the
// object goes and the variable becomes null. True when the unhooking worked.
bool FreeWindowHookEx(TQPXWindowHookEx*& hook);
