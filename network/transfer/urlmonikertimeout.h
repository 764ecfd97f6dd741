// The inactivity watchdog of one HTTP transfer: every signal restarts a full wait; a wait that
// runs out while the transfer is still running aborts it as timed out.
#pragma once

#include "runtime/core/handles.h"
#include "runtime/threads/threads.h"

#include <cstdint>

class TUrlMoniker;

class TUrlMonikerTimeoutThread : public rt::TThread {
public:
    // Raises EUMkTimeoutThreadCantCreateEvent when the wake event cannot be made. The thread
    // starts at once.
    static TUrlMonikerTimeoutThread* Start(TUrlMoniker& moniker, uint32_t timeout);
    // Restarts the wait.
    void Rearm();
    // Ends the thread, waits for it and frees the object.
    void Stop();

protected:
    void Execute() override;

private:
    TUrlMonikerTimeoutThread(TUrlMoniker& moniker, uint32_t timeout, rt::TKernelHandle event);

    TUrlMoniker& moniker_;
    uint32_t timeout_;
    rt::TKernelHandle event_; // auto-reset
};
