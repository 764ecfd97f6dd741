// Threads and synchronisation objects over the Windows API: critical sections, events and
// thread objects whose results come back to the main thread through Synchronize and Queue.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace rt {

// The thread that initialised the runtime: the thread that started the program, or the thread
// that loaded the library when the runtime lives in a DLL. It is taken by a static initialiser of
// the runtime, so it is valid before any unit initialisation runs.
DWORD MainThreadID();

// A re-entrant lock: the owning thread may enter it again and leaves it as often as it entered.
class TCriticalSection {
public:
    TCriticalSection();
    ~TCriticalSection();
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter();
    void Leave();
    void Acquire() { Enter(); }
    void Release() { Leave(); }
    // Enters without waiting; false when another thread holds the section.
    [[nodiscard]] bool TryEnter();

private:
    CRITICAL_SECTION section_;
};

// Holds a critical section for the lifetime of the guard.
class TLockGuard {
public:
    explicit TLockGuard(TCriticalSection& section) : section_(section) { section_.Enter(); }
    ~TLockGuard() { section_.Leave(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TCriticalSection& section_;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A Windows event. A named event that already exists is opened instead, keeping the reset mode
// and state it has. Raises EOSError when the event can be neither created nor opened (for
// instance when the name belongs to another kind of object).
class TEvent {
public:
    TEvent(bool manualReset, bool initialState, const std::string& name = {});
    // Unnamed, manual reset, not signalled.
    TEvent() : TEvent(true, false) {}
    virtual ~TEvent();
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // wrError leaves the Windows error code in LastError().
    TWaitResult WaitFor(DWORD timeout = INFINITE);
    HANDLE Handle() const { return handle_.Get(); }
    DWORD LastError() const { return lastError_; }

private:
    TKernelHandle handle_;
    DWORD lastError_ = 0;
};

// An unnamed manual-reset event, not signalled at creation.
class TSimpleEvent : public TEvent {
public:
    TSimpleEvent() : TEvent(true, false) {}
};

// Called with the new thread's id right after a thread object created its (still suspended)
// thread, and in the thread itself after Execute raised. They let the error-reporting layer record
// who created a thread and report its death. Set them at start-up, before threads are created.
using TThreadCreatedHook = void (*)(DWORD threadId);
using TThreadFailedHook = void (*)(DWORD threadId, const std::exception_ptr& error);
void SetThreadHooks(TThreadCreatedHook created, TThreadFailedHook failed);

// A thread object: derive from it and implement Execute.
//
// Construction always creates the Windows thread suspended: a base constructor cannot run the
// derived Execute before the derived parts exist. TThread(false) asks for the thread to run once
// the object is complete, which AfterConstruction does; NewThread<T>(...) constructs and calls it.
//
// Execute never lets an exception out: it is kept in FatalException and the thread ends normally.
// Afterwards OnTerminate runs in the main thread (through Synchronize), and a FreeOnTerminate
// thread then deletes itself in its own thread.
//
// Deleting a thread object that still runs would destroy the derived parts under Execute: stop it
// first (Terminate and WaitFor), or use Free(), which does both, or own it with TThreadPtr.
class TThread {
public:
    explicit TThread(bool createSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread when it was constructed with createSuspended false.
    void AfterConstruction();
    // Runs a thread that has not been started yet; raises EThread when it was started before.
    void Start();
    // Like Start, but does nothing for a thread that already runs.
    void Resume();
    // Asks Execute to stop; Execute looks at Terminated().
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }

    // Waits until the thread has ended and returns its ReturnValue. In the main thread it keeps
    // running Synchronize and Queue calls meanwhile, so a worker that synchronizes cannot deadlock
    // the waiter; every waiting thread also serves messages sent to its own windows. Raises EThread
    // for a thread that was never started, that frees itself, or when a thread waits for itself.
    DWORD WaitFor();
    // Terminates the thread, lets a never-started thread end without running Execute, waits for
    // it and deletes the object.
    void Free();

    HANDLE Handle() const { return handle_.Get(); }
    DWORD ThreadID() const { return threadId_; }
    int ReturnValue() const { return returnValue_; }
    // The exception that ended Execute, or null.
    std::exception_ptr FatalException() const { return fatalException_; }

    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    using TNotifyEvent = std::function<void(TThread& sender)>;
    const TNotifyEvent& OnTerminate() const { return onTerminate_; }
    // Set it before the thread starts.
    void SetOnTerminate(TNotifyEvent handler) { onTerminate_ = std::move(handler); }

    // Runs the method in the main thread and returns when it has run; an exception it raises is
    // raised again in the caller. Called in the main thread, the method runs at once. Any thread
    // may call the static form. The main thread runs waiting methods from whatever message loop
    // it is in, modal ones included (a message to a hidden window of the main thread, made when
    // the main thread first creates a thread object, waits for one or calls CheckSynchronize),
    // from WaitFor and from CheckSynchronize.
    void Synchronize(std::function<void()> method) { Synchronize(this, std::move(method)); }
    static void Synchronize(TThread* thread, std::function<void()> method);
    // Hands the method to the main thread and returns at once; queued methods run in the order
    // they were queued, interleaved in that order with synchronized ones. Called in the main
    // thread, the method runs at once.
    void Queue(std::function<void()> method) { Queue(this, std::move(method)); }
    static void Queue(TThread* thread, std::function<void()> method);

protected:
    virtual void Execute() = 0;
    void SetReturnValue(int value) { returnValue_ = value; }

private:
    static unsigned __stdcall ThreadProc(void* parameter);
    void StopAndWait();
    void WaitForEnd();

    TKernelHandle handle_;
    DWORD threadId_ = 0;
    bool createSuspended_;
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
    std::exception_ptr fatalException_;
    TNotifyEvent onTerminate_;
};

// Constructs a thread object and starts it unless its constructor asked for a suspended thread.
template <class T, class... Args> T* NewThread(Args&&... args)
{
    T* thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
}

// Owns a thread object and stops it before deleting it.
struct TThreadDeleter {
    void operator()(TThread* thread) const { thread->Free(); }
};
template <class T> using TThreadPtr = std::unique_ptr<T, TThreadDeleter>;

// Runs the synchronized and queued methods that are waiting, in the main thread. With a timeout,
// waits up to that many milliseconds for one to arrive when none is waiting. Returns whether a
// method ran. An exception of a queued method is raised to the caller (the others stay queued).
// Raises EThread when called from another thread. Normally not needed: the main thread's message
// loop, any modal loop and the main thread's WaitFor run them already.
bool CheckSynchronize(DWORD timeout = 0);

} // namespace rt
