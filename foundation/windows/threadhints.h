// Control hints for forms whose thread does not run the application's loop (band forms in a
// browser's threads, programs that never call Run): each such thread gets its own hint context,
// driven by a thread-local WH_GETMESSAGE hook and timers of its own.
#pragma once

#include "foundation/windows/windowhook.h"
#include "forms/framework/application.h"
#include "forms/framework/timers.h"

class TThreadedHint : public forms::TComponent {
public:
    TThreadedHint();
    ~TThreadedHint() override;

    DWORD ThreadId;
    TQPXWindowHookEx* Hook = nullptr;
    forms::THintWindow* HintWindow = nullptr; // owned by the context
    forms::TControl* HintControl = nullptr;
    forms::TTimer* HintTimer = nullptr; // show (mode 0) or hide (mode 1), one shot; owned
    forms::TTimer* PollTimer = nullptr; // owned
    int TimerMode = 0;
    bool HintActive = false;
    forms::TRect HintCursorRect{}; // screen coordinates
    int UseCount = 0;
};

// A form living outside the main thread calls these in its constructor and destructor.
void RegisterThreadHints();
void UnregisterThreadHints();
// The calling thread's context, or null.
TThreadedHint* GetThreadHintContext();

// The thread twins of the application's hint operations; each does nothing without a context.
void ThreadHintMouseMove(TThreadedHint* context, forms::TControl* control,
                         forms::TMessage& message);
void ActivateThreadHint(TThreadedHint* context, forms::TPoint cursorPos);
void CheckThreadHintMessage(TThreadedHint* context, const MSG& msg);
void StartThreadHintTimer(TThreadedHint* context, int interval, int mode);
void StopThreadHintTimer(TThreadedHint* context);
void HideThreadHintWindow(TThreadedHint* context);
void CancelThreadHint(TThreadedHint* context);
void ThreadHintControlRemoved(TThreadedHint* context, forms::TControl* control);

// Rows from the cursor's hot spot down to its lowest visible row (SM_CYCURSOR when unknown).
int GetCursorHintOffset();

// Sends the application's hint operations to the calling thread's context while its loop does
// not run.
void InstallThreadHintHooks();
