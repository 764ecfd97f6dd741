#include "runtime/threads/threads.h"

#include "runtime/core/exceptions.h"
#include "runtime/threads/hiddenwindow.h"

#include <process.h>

#include <deque>
#include <future>
#include <mutex>

namespace rt {
namespace {

// Static initialisers run in the thread that starts the program or loads the library.
const DWORD g_mainThreadId = GetCurrentThreadId();

std::atomic<TThreadCreatedHook> g_createdHook{nullptr};
std::atomic<TThreadFailedHook> g_failedHook{nullptr};

bool InMainThread()
{
    return GetCurrentThreadId() == MainThreadID();
}

// --- methods waiting for the main thread ----------------------------------------------------

struct TSyncCall {
    std::function<void()> method;
    // Set for Synchronize: the caller waits on it. Null for Queue.
    std::shared_ptr<std::promise<void>> done;
};

// Workers append calls and wake the main thread twice over: the event serves the main thread's
// WaitFor and CheckSynchronize; the message posted to a hidden window of the main thread is
// dispatched by whatever message loop the main thread sits in, modal ones included.
class TSyncQueue {
public:
    TSyncQueue() : signal_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    TSyncQueue(const TSyncQueue&) = delete;
    TSyncQueue& operator=(const TSyncQueue&) = delete;

    HANDLE Signal() const { return signal_; }

    void Add(TSyncCall call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        SetEvent(signal_);
        // One wake message at a time is enough: its handler runs every call waiting by then.
        if (HWND window = window_; window != nullptr && !wakePosted_.exchange(true)) {
            if (!PostMessageA(window, kWakeMessage, 0, 0))
                wakePosted_ = false;
        }
    }

    bool Empty()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_.empty();
    }

    // Runs waiting calls one at a time, so that a call that pumps messages (and so runs this
    // again) and an exception both leave the rest in order.
    bool Run()
    {
        bool ran = false;
        for (;;) {
            TSyncCall call;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (calls_.empty())
                    return ran;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            ran = true;
            if (call.done) {
                try {
                    call.method();
                    call.done->set_value();
                } catch (...) {
                    call.done->set_exception(std::current_exception());
                }
            } else {
                call.method();
            }
        }
    }

    // For callers that have nowhere to raise to: the window procedure and the main thread's wait.
    void RunHandled()
    {
        for (;;) {
            try {
                Run();
                return;
            } catch (...) {
                ApplicationHandleException(std::current_exception());
            }
        }
    }

    // The window lives as long as the process, since workers may post to it at any time;
    // message-only, so that nothing else reaches it once its users are gone.
    void EnsureWindow()
    {
        if (window_ != nullptr || !InMainThread())
            return;
        window_ =
            AllocateMessageHWnd([this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (message != kWakeMessage)
                    return std::nullopt;
                wakePosted_ = false;
                RunHandled();
                return 0;
            });
    }

private:
    static constexpr UINT kWakeMessage = WM_APP + 1;

    std::mutex mutex_;
    std::deque<TSyncCall> calls_;
    HANDLE signal_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> wakePosted_{false};
};

TSyncQueue& SyncQueue()
{
    static TSyncQueue* queue = new TSyncQueue; // never freed: workers may outlive static objects
    return *queue;
}

// Waits for a handle while serving messages sent to this thread's windows and, in the main
// thread, the synchronisation queue.
void WaitServing(HANDLE handle)
{
    const bool mainThread = InMainThread();
    if (mainThread)
        SyncQueue().EnsureWindow();
    HANDLE handles[2] = {handle, SyncQueue().Signal()};
    const DWORD count = mainThread ? 2 : 1;
    for (;;) {
        // MWMO_INPUTAVAILABLE: a message sent before the wait began must wake it too.
        const DWORD result = MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_SENDMESSAGE,
                                                         MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0)
            return;
        if (result == WAIT_FAILED)
            RaiseLastOSError("Waiting for the thread");
        if (mainThread && result == WAIT_OBJECT_0 + 1) {
            SyncQueue().RunHandled();
        } else {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

} // namespace

DWORD MainThreadID()
{
    // Only another static initialiser can ask before ours ran, and those run in the main thread.
    return g_mainThreadId != 0 ? g_mainThreadId : GetCurrentThreadId();
}

// --- TCriticalSection -----------------------------------------------------------------------

TCriticalSection::TCriticalSection()
{
    InitializeCriticalSection(&section_);
}

TCriticalSection::~TCriticalSection()
{
    DeleteCriticalSection(&section_);
}

void TCriticalSection::Enter()
{
    EnterCriticalSection(&section_);
}

void TCriticalSection::Leave()
{
    LeaveCriticalSection(&section_);
}

bool TCriticalSection::TryEnter()
{
    return TryEnterCriticalSection(&section_) != FALSE;
}

// --- TEvent ---------------------------------------------------------------------------------

TEvent::TEvent(bool manualReset, bool initialState, const std::string& name)
    : handle_(
          CreateEventA(nullptr, manualReset, initialState, name.empty() ? nullptr : name.c_str()))
{
    if (!handle_)
        RaiseLastOSError(name.empty() ? std::string("Creating an event")
                                      : "Creating the event \"" + name + "\"");
}

TEvent::~TEvent() = default;

void TEvent::SetEvent()
{
    ::SetEvent(handle_.Get());
}

void TEvent::ResetEvent()
{
    ::ResetEvent(handle_.Get());
}

TWaitResult TEvent::WaitFor(DWORD timeout)
{
    switch (WaitForSingleObject(handle_.Get(), timeout)) {
    case WAIT_OBJECT_0:
        return wrSignaled;
    case WAIT_TIMEOUT:
        return wrTimeout;
    case WAIT_ABANDONED:
        return wrAbandoned;
    default:
        lastError_ = GetLastError();
        return wrError;
    }
}

// --- TThread --------------------------------------------------------------------------------

void SetThreadHooks(TThreadCreatedHook created, TThreadFailedHook failed)
{
    g_createdHook = created;
    g_failedHook = failed;
}

TThread::TThread(bool createSuspended) : createSuspended_(createSuspended)
{
    // A thread created by the main thread will synchronize with it: make sure it can be reached.
    if (InMainThread())
        SyncQueue().EnsureWindow();
    unsigned id = 0;
    handle_.Reset(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &id)));
    if (!handle_) {
        const DWORD error = GetLastError();
        throw EThread("Thread creation error: " + SysErrorMessage(error));
    }
    threadId_ = id;
    if (TThreadCreatedHook hook = g_createdHook) {
        try {
            hook(threadId_);
        } catch (...) {
            // Bookkeeping only: a failure there must not leave a suspended thread behind.
        }
    }
}

TThread::~TThread()
{
    if (GetCurrentThreadId() != threadId_)
        StopAndWait();
}

void TThread::AfterConstruction()
{
    if (!createSuspended_)
        Start();
}

void TThread::Start()
{
    if (started_.exchange(true))
        throw EThread("Thread has already been started");
    if (ResumeThread(handle_.Get()) == static_cast<DWORD>(-1)) {
        started_ = false;
        RaiseLastOSError("Starting the thread");
    }
}

void TThread::Resume()
{
    if (!started_)
        Start();
}

DWORD TThread::WaitFor()
{
    if (GetCurrentThreadId() == threadId_)
        throw EThread("A thread cannot wait for itself");
    if (freeOnTerminate_)
        throw EThread("Cannot wait for a thread that frees itself");
    if (!started_)
        throw EThread("Cannot wait for a thread that has not been started");
    WaitForEnd();
    DWORD exitCode = 0;
    GetExitCodeThread(handle_.Get(), &exitCode);
    return exitCode;
}

void TThread::WaitForEnd()
{
    WaitServing(handle_.Get());
}

void TThread::StopAndWait()
{
    Terminate();
    // A never-started thread sees Terminated and skips Execute.
    if (!started_.exchange(true))
        ResumeThread(handle_.Get());
    WaitForEnd();
}

void TThread::Free()
{
    if (GetCurrentThreadId() != threadId_)
        StopAndWait();
    delete this;
}

unsigned __stdcall TThread::ThreadProc(void* parameter)
{
    auto* thread = static_cast<TThread*>(parameter);
    if (!thread->terminated_) {
        try {
            thread->Execute();
        } catch (...) {
            thread->fatalException_ = std::current_exception();
            if (TThreadFailedHook hook = g_failedHook) {
                try {
                    hook(thread->threadId_, thread->fatalException_);
                } catch (...) {
                    // The hook only reports; the failure stays in FatalException either way.
                }
            }
        }
    }
    const bool freeSelf = thread->freeOnTerminate_;
    const auto result = static_cast<unsigned>(thread->returnValue_.load());
    if (thread->onTerminate_) {
        try {
            Synchronize(thread, [thread] { thread->onTerminate_(*thread); });
        } catch (...) {
            // Nothing may escape the thread; keep the failure where the owner looks for one.
            if (!thread->fatalException_)
                thread->fatalException_ = std::current_exception();
        }
    }
    thread->finished_ = true;
    if (freeSelf)
        delete thread;
    return result;
}

void TThread::Synchronize(TThread*, std::function<void()> method)
{
    if (InMainThread()) {
        method();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    SyncQueue().Add({std::move(method), std::move(done)});
    result.get();
}

void TThread::Queue(TThread*, std::function<void()> method)
{
    if (InMainThread()) {
        method();
        return;
    }
    SyncQueue().Add({std::move(method), nullptr});
}

bool CheckSynchronize(DWORD timeout)
{
    if (!InMainThread())
        throw EThread("CheckSynchronize called from thread " +
                      std::to_string(GetCurrentThreadId()) + ", which is not the main thread");
    TSyncQueue& queue = SyncQueue();
    queue.EnsureWindow();
    if (timeout != 0 && queue.Empty())
        WaitForSingleObject(queue.Signal(), timeout);
    return queue.Run();
}

} // namespace rt
