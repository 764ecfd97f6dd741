#include "network/transfer/urlmonikertimeout.h"

#include "network/transfer/urlmoniker.h"
#include "runtime/text/sysutils.h"

TUrlMonikerTimeoutThread* TUrlMonikerTimeoutThread::Start(TUrlMoniker& moniker, uint32_t timeout)
{
    rt::TKernelHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!event) {
        throw EUMkTimeoutThreadCantCreateEvent(
            rt::Format("Can't create wake event in TUrlMonikerTimeoutThread (%d)",
                       {static_cast<int>(GetLastError())}));
    }
    auto* thread = new TUrlMonikerTimeoutThread(moniker, timeout, std::move(event));
    thread->AfterConstruction();
    return thread;
}

TUrlMonikerTimeoutThread::TUrlMonikerTimeoutThread(TUrlMoniker& moniker, uint32_t timeout,
                                                   rt::TKernelHandle event)
    : rt::TThread(false), moniker_(moniker), timeout_(timeout), event_(std::move(event))
{
}

void TUrlMonikerTimeoutThread::Rearm()
{
    SetEvent(event_.Get());
}

void TUrlMonikerTimeoutThread::Stop()
{
    Terminate();
    SetEvent(event_.Get());
    try {
        Free();
    } catch (...) {
        // The transfer is over either way.
    }
}

void TUrlMonikerTimeoutThread::Execute()
{
    while (!Terminated()) {
        const DWORD wait = WaitForSingleObject(event_.Get(), timeout_);
        if (wait == WAIT_TIMEOUT && !Terminated() && moniker_.Running())
            moniker_.WatchdogExpired();
        else if (wait == WAIT_FAILED)
            break;
    }
}
