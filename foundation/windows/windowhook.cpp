#include "foundation/windows/windowhook.h"

TQPXWindowHookEx* CreateWindowHookEx(int hookId, HINSTANCE module, DWORD threadId,
                                     const TQPXHookMethod& method)
{
    THookProcThunk thunk = AllocMethodThunk(method);
    HHOOK hook = SetWindowsHookExA(hookId, thunk, module, threadId);
    if (hook == nullptr) {
        const DWORD error = GetLastError();
        FreeMethodThunk(thunk);
        SetLastError(error);
        return nullptr;
    }
    return new TQPXWindowHookEx(hook, thunk);
}

bool FreeWindowHookEx(TQPXWindowHookEx*& hook)
{
    if (hook == nullptr)
        return true;
    const bool unhooked = UnhookWindowsHookEx(hook->hook_) != FALSE;
    if (unhooked || GetLastError() == ERROR_INVALID_HOOK_HANDLE) {
        FreeMethodThunk(hook->thunk_);
        delete hook;
        hook = nullptr;
    }
    return unhooked;
}
