// The thread a transfer's binding lives on. The URL-moniker library does part of a transfer's work
// on the thread that bound it, in the notifications that thread's messages deliver (a response's
// whole header block, say, joined into one text before it is handed on): however long that takes,
// on a thread of its own it holds up neither the transfer's caller nor the limit the caller keeps.
// Every notification the binding gets is handed to the caller's thread as a message of its own
// and answered there, the binding's thread waiting meanwhile; once the caller has let go, nothing
// more reaches it and the binding gets the answers of a transfer left where it stands.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBindingThread : public std::enable_shared_from_this<TBindingThread> {
public:
    // Called on the caller's thread, whose message loop delivers the notifications of an
    // asynchronous transfer (a synchronous one's wait delivers them itself). Starts the thread, a
    // single-threaded apartment, and has it run `first`. Raises when no thread can be made.
    using TJob = std::function<void(TBindingThread& thread)>;
    static std::shared_ptr<TBindingThread> Start(TJob first);
    ~TBindingThread();
    TBindingThread(const TBindingThread&) = delete;
    TBindingThread& operator=(const TBindingThread&) = delete;

    // On the binding's thread: runs `call` on the caller's thread and answers what it answered,
    // or `gone` once the caller has let go (before or while the call waited). On the caller's own
    // thread the call runs at once.
    HRESULT Relay(const std::function<HRESULT()>& call, HRESULT gone);
    // On the binding's thread: `call` runs on the caller's thread in its turn among the relayed
    // calls, not waited for; not at all once the caller has let go. A quiet one does not wake the
    // caller: it runs, in its turn, when the next that does arrives.
    void Notify(std::function<void()> call, bool quiet = false);
    // From the caller's thread: `job` runs on the binding's thread, after what is queued and
    // after the notification it may be answering now. Nothing runs once the caller has let go.
    void Post(TJob job);
    // From the caller's thread: nothing more is handed over or run; `last` runs on the binding's
    // thread (to let go of the system's objects there) and the thread ends.
    void LetGo(TJob last);
    bool LetGone() const { return letGo_; }
    // On the binding's thread, when the system reports the end of a binding; on the caller's,
    // before it has the binding's thread make another.
    void BindingEnded() { bindingEnded_ = true; }
    void BindingBegins() { bindingEnded_ = false; }
    // The caller's thread waits until `done` answers true or `milliseconds` pass, answering the
    // notifications of its transfers meanwhile (and whatever is sent to the thread's windows);
    // no other posted message of the caller's is dispatched. True when done.
    bool WaitAnswering(const std::function<bool()>& done, DWORD milliseconds);

    struct TWorker;
    // On the caller's thread, for its relay message: answers what is queued.
    void AnswerQueued();

private:
    struct TRelayCall;
    void Queue(std::shared_ptr<TRelayCall> relayed, bool quiet);
    TBindingThread() = default;
    static DWORD WINAPI ThreadProc(void* parameter);
    void Run();

    DWORD callerThread_ = 0;
    HWND relayWindow_ = nullptr;
    // The event of the thread this binding lives on, shared with it (and kept while either
    // lasts): set when a job is posted, a notification answered, or the caller lets go. Each
    // wait on it checks what it waits for, so that a wake meant for another wait, or left over
    // from the thread's last transfer, is no more than a look.
    std::shared_ptr<rt::TKernelHandle> signal_;
    TWorker* worker_ = nullptr; // the thread's, while this binding is its transfer
    std::atomic<bool> letGo_{false};
    std::atomic<bool> bindingEnded_{false};
    std::mutex lock_;
    std::vector<TJob> jobs_;
    // Notifications for the caller's thread, and whether a message to answer them is on its way.
    std::deque<std::shared_ptr<TRelayCall>> queued_;
    bool messagePending_ = false;
    TJob last_;
};
