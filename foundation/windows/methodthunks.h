// Executable thunks that turn an object method into a plain hook procedure
// (LRESULT CALLBACK (int code, WPARAM, LPARAM)), for system callbacks that carry no user data.
#pragma once

#include <windows.h>

// A method bound to its object: code(object, code, wParam, lParam).
struct TQPXHookMethod {
    LRESULT (*Code)(void* object, int code, WPARAM wParam, LPARAM lParam) = nullptr;
    void* Object = nullptr;
};

using THookProcThunk = HOOKPROC;

// A callable hook procedure that calls the method; freed with FreeMethodThunk.
THookProcThunk AllocMethodThunk(const TQPXHookMethod& method);
// Nil is ignored. The thunk goes back to the free list (reused last freed first).
void FreeMethodThunk(THookProcThunk thunk);
// Releases every page (end of the process).
void FreeThunkPages();

// How many thunks a page holds, and how many pages are committed.
int ThunksPerPage();
int ThunkPageCount();

// A window procedure bound to its object: code(object, message, wParam, lParam). The thunk takes
// the window handle's place, so one thunk serves one window, which its object knows.
struct TQPXWndMethod {
    LRESULT (*Code)(void* object, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    void* Object = nullptr;
};

// A window procedure (for SetWindowLongPtr GWLP_WNDPROC) that calls the method; freed with
// FreeWndProcThunk once no window uses it.
WNDPROC AllocWndProcThunk(const TQPXWndMethod& method);
// Nil is ignored.
void FreeWndProcThunk(WNDPROC thunk);
