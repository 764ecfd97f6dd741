// Hidden utility windows: a window owned by the creating thread whose messages go to a callable.
// Other threads reach that thread through messages posted or sent to the window, and modal loops
// of any kind keep serving it, because every loop dispatches window messages.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>

namespace rt {

// Handles one message of a utility window. Returns the message's result, or nothing to leave the
// message to DefWindowProcA.
using TWndMethod =
    std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

// Creates a hidden top-level window of class "TPUtilWindow" in the calling thread, which must
// process messages for it. Top-level (not message-only) so that peers can find it by enumerating
// top-level windows. Messages sent during creation go to DefWindowProcA. Raises EOSError when the
// window cannot be created.
HWND AllocateHWnd(TWndMethod method);

// The same as a message-only window: no enumeration finds it and no broadcast reaches it, so it
// can outlive its users (the runtime's own endpoint for the main thread).
HWND AllocateMessageHWnd(TWndMethod method);

// Destroys a window made by AllocateHWnd or AllocateMessageHWnd and frees its callable (after a
// message it is handling returns). From a thread other than the owner the destruction is posted to
// the owner, since only the owning thread may destroy a window. A null handle does nothing.
void DeallocateHWnd(HWND window);

// Exceptions that reach a window procedure or the main thread's synchronisation pump cannot travel
// further; they go here. The application layer installs its handler (error dialog, error report)
// at start-up; without one, the exception's text goes to the debugger output.
using TExceptionHandler = void (*)(std::exception_ptr error);
void SetApplicationHandleException(TExceptionHandler handler);
void ApplicationHandleException(std::exception_ptr error);

} // namespace rt
