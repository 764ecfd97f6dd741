#include "network/transfer/bindingthread.h"

#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/module.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr UINT RelayMessage = WM_APP + 0x4E0;
constexpr wchar_t RelayWindowClass[] = L"TBindingThreadRelay";

LRESULT CALLBACK RelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != RelayMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    const std::shared_ptr<TBindingThread> thread(
        std::move(*reinterpret_cast<std::shared_ptr<TBindingThread>*>(lParam)));
    delete reinterpret_cast<std::shared_ptr<TBindingThread>*>(lParam);
    thread->AnswerQueued();
    return 0;
}

// One message-only window per calling thread, made on first use and gone with the thread.
HWND RelayWindowOfThisThread()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = RelayWindowProc;
        windowClass.hInstance = rt::ThisModule();
        windowClass.lpszClassName = RelayWindowClass;
        RegisterClassW(&windowClass);
    });
    thread_local HWND window = nullptr;
    if (window == nullptr || !IsWindow(window))
        window = CreateWindowExW(0, RelayWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 rt::ThisModule(), nullptr);
    return window;
}

} // namespace

// The threads bindings live on, kept a while once their transfer has let go, so that a transfer
// does not pay for a thread, its apartment and the system's windows there each time. A thread
// whose transfer it is still inside the system's code for is not among them.
struct TBindingThread::TWorker {
    // Auto-reset: a transfer was handed over, or something of the transfer's to look at.
    std::shared_ptr<rt::TKernelHandle> signal;
    std::shared_ptr<TBindingThread> next; // under workersLock
};

namespace {

constexpr DWORD WorkerIdleTime = 30000;

std::mutex workersLock;
std::vector<TBindingThread::TWorker*> idleWorkers;
// Threads whose transfer has been let go and that are still finishing it: the next transfer
// handed to one of them is taken as soon as it is done, with no wake.
std::vector<TBindingThread::TWorker*> finishingWorkers;

} // namespace

std::shared_ptr<TBindingThread> TBindingThread::Start(TJob first)
{
    std::shared_ptr<TBindingThread> thread(new TBindingThread);
    thread->callerThread_ = GetCurrentThreadId();
    thread->relayWindow_ = RelayWindowOfThisThread();
    if (thread->relayWindow_ == nullptr)
        rt::RaiseLastOSError("Making the window a transfer's notifications are answered in");
    thread->jobs_.push_back(std::move(first));
    {
        std::lock_guard<std::mutex> guard(workersLock);
        if (!finishingWorkers.empty()) {
            TWorker* const worker = finishingWorkers.back();
            finishingWorkers.pop_back();
            thread->worker_ = worker;
            thread->signal_ = worker->signal;
            worker->next = thread;
            return thread;
        }
        if (!idleWorkers.empty()) {
            TWorker* const worker = idleWorkers.back();
            idleWorkers.pop_back();
            thread->worker_ = worker;
            thread->signal_ = worker->signal;
            worker->next = thread;
            SetEvent(worker->signal->Get());
            return thread;
        }
    }
    auto worker = std::make_unique<TWorker>();
    worker->signal =
        std::make_shared<rt::TKernelHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!*worker->signal)
        rt::RaiseLastOSError("Making the event of a transfer's thread");
    thread->worker_ = worker.get();
    thread->signal_ = worker->signal;
    worker->next = thread;
    // The thread keeps this image loaded while it runs: a library may be asked to unload while a
    // transfer it left is still inside the system's code on that thread.
    HMODULE image = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&TBindingThread::ThreadProc), &image);
    auto* const parameter = new std::pair<TWorker*, HMODULE>(worker.get(), image);
    HANDLE handle = CreateThread(nullptr, 0, &TBindingThread::ThreadProc, parameter, 0, nullptr);
    if (handle == nullptr) {
        const DWORD error = GetLastError();
        delete parameter;
        if (image != nullptr)
            FreeLibrary(image);
        rt::RaiseLastOSError(error, "Starting the thread of a transfer");
    }
    worker.release();
    CloseHandle(handle);
    return thread;
}

TBindingThread::~TBindingThread() = default;

DWORD WINAPI TBindingThread::ThreadProc(void* parameter)
{
    HMODULE image = nullptr;
    {
        std::unique_ptr<std::pair<TWorker*, HMODULE>> owned(
            static_cast<std::pair<TWorker*, HMODULE>*>(parameter));
        image = owned->second;
        const std::unique_ptr<TWorker> worker(owned->first);
        rt::TComInitGuard com;
        for (;;) {
            std::shared_ptr<TBindingThread> thread;
            {
                std::lock_guard<std::mutex> guard(workersLock);
                thread = std::move(worker->next);
            }
            // Woken with no transfer handed over (a late wake of the last one): still idle.
            if (thread) {
                thread->Run();
                thread.reset();
                std::lock_guard<std::mutex> guard(workersLock);
                const auto finishing =
                    std::find(finishingWorkers.begin(), finishingWorkers.end(), worker.get());
                if (finishing != finishingWorkers.end())
                    finishingWorkers.erase(finishing);
                // Handed the next transfer while finishing this one.
                if (worker->next)
                    continue;
                idleWorkers.push_back(worker.get());
            }
            if (WaitForSingleObject(worker->signal->Get(), WorkerIdleTime) == WAIT_OBJECT_0)
                continue;
            std::lock_guard<std::mutex> guard(workersLock);
            const auto found = std::find(idleWorkers.begin(), idleWorkers.end(), worker.get());
            if (found != idleWorkers.end()) {
                idleWorkers.erase(found);
                break;
            }
            // Handed a transfer just as the wait ran out: taken at the top.
        }
    }
    if (image != nullptr && image != GetModuleHandleW(nullptr))
        FreeLibraryAndExitThread(image, 0);
    return 0;
}

void TBindingThread::Run()
{
    for (;;) {
        std::vector<TJob> jobs;
        TJob last;
        {
            std::lock_guard<std::mutex> guard(lock_);
            jobs.swap(jobs_);
            if (letGo_)
                last = std::move(last_);
        }
        for (TJob& job : jobs) {
            if (letGo_)
                break;
            try {
                job(*this);
            } catch (...) {
            }
        }
        // Jobs not run still go here, with whatever of the system's they hold.
        jobs.clear();
        if (letGo_) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                jobs.swap(jobs_);
                if (!last)
                    last = std::move(last_);
            }
            jobs.clear();
            if (last) {
                try {
                    last(*this);
                } catch (...) {
                }
            }
            return;
        }
        {
            // A wake taken by a wait inside the jobs or the notifications is not waited for.
            std::lock_guard<std::mutex> guard(lock_);
            if (!jobs_.empty() || letGo_)
                continue;
        }
        const HANDLE wake = signal_->Get();
        MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (!letGo_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// A notification handed to the calling thread. Queued and posted, not sent, so that its handler
// runs as any message of the thread's loop does, not inside a call from another thread (where the
// system refuses a handler's own calls to other apartments).
struct TBindingThread::TRelayCall {
    enum : int { Queued, Running, Done, GivenUp };
    std::function<HRESULT()> call;
    HRESULT answer = S_OK;
    std::atomic<int> state{Queued};
    bool waited = false; // the binding's thread waits for the answer
};

void TBindingThread::Queue(std::shared_ptr<TRelayCall> relayed, bool quiet)
{
    // One message at a time is on its way: it answers whatever is queued by the time it arrives,
    // so that a run of notifications costs the calling thread one wake.
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(std::move(relayed));
        if (messagePending_ || quiet)
            return;
        messagePending_ = true;
    }
    auto* const parameter = new std::shared_ptr<TBindingThread>(shared_from_this());
    if (!PostMessageW(relayWindow_, RelayMessage, 0, reinterpret_cast<LPARAM>(parameter))) {
        delete parameter;
        // Nothing reaches the caller: whatever waits is given its answer of a caller gone.
        std::deque<std::shared_ptr<TRelayCall>> lost;
        {
            std::lock_guard<std::mutex> guard(lock_);
            lost.swap(queued_);
            messagePending_ = false;
        }
        for (const auto& call : lost) {
            int expected = TRelayCall::Queued;
            call->state.compare_exchange_strong(expected, TRelayCall::GivenUp);
        }
        SetEvent(signal_->Get());
    }
}

void TBindingThread::AnswerQueued()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        messagePending_ = false;
    }
    // A handler may run a message loop of its own: what is queued after this message arrived
    // brings a message of its own, answered there in its turn.
    for (;;) {
        std::shared_ptr<TRelayCall> relayed;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (queued_.empty())
                return;
            relayed = std::move(queued_.front());
            queued_.pop_front();
        }
        int expected = TRelayCall::Queued;
        // Let go of on this thread, or given up by the binding's thread: nothing of the caller's
        // is reached.
        if (letGo_ || !relayed->state.compare_exchange_strong(expected, TRelayCall::Running))
            continue;
        try {
            relayed->answer = relayed->call();
        } catch (...) {
            relayed->answer = E_FAIL;
        }
        relayed->state = TRelayCall::Done;
        if (relayed->waited)
            SetEvent(signal_->Get());
    }
}

HRESULT TBindingThread::Relay(const std::function<HRESULT()>& call, HRESULT gone)
{
    if (letGo_)
        return gone;
    if (GetCurrentThreadId() == callerThread_)
        return call();
    auto relayed = std::make_shared<TRelayCall>();
    relayed->call = call;
    relayed->waited = true;
    Queue(relayed, false);
    for (;;) {
        if (relayed->state == TRelayCall::Done)
            return relayed->answer;
        if (letGo_) {
            // A handler already running is waited for: it may still use what it was handed.
            int expected = TRelayCall::Queued;
            if (relayed->state.compare_exchange_strong(expected, TRelayCall::GivenUp))
                return gone;
        }
        if (relayed->state == TRelayCall::GivenUp)
            return gone;
        if (WaitForSingleObject(signal_->Get(), INFINITE) != WAIT_OBJECT_0)
            return gone;
    }
}

void TBindingThread::Notify(std::function<void()> call, bool quiet)
{
    if (letGo_)
        return;
    if (GetCurrentThreadId() == callerThread_) {
        call();
        return;
    }
    auto relayed = std::make_shared<TRelayCall>();
    relayed->call = [call = std::move(call)] {
        call();
        return S_OK;
    };
    Queue(std::move(relayed), quiet);
}

void TBindingThread::Post(TJob job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (letGo_)
            return;
        jobs_.push_back(std::move(job));
    }
    SetEvent(signal_->Get());
}

void TBindingThread::LetGo(TJob last)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (letGo_)
            return;
    }
    // A thread whose binding the system has ended has nothing of the system's left to run: it
    // is listed before it is let go, so that it finds itself listed (or handed the next
    // transfer) when it has finished. One still inside the system's code is not: it may stay
    // there long. Only the caller's thread lets go.
    if (worker_ != nullptr && bindingEnded_) {
        std::lock_guard<std::mutex> guard(workersLock);
        finishingWorkers.push_back(worker_);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        last_ = std::move(last);
        letGo_ = true;
    }
    SetEvent(signal_->Get());
}

bool TBindingThread::WaitAnswering(const std::function<bool()>& done, DWORD milliseconds)
{
    const DWORD started = GetTickCount();
    for (;;) {
        if (done())
            return true;
        const DWORD passed = GetTickCount() - started;
        if (passed >= milliseconds)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, std::min<DWORD>(milliseconds - passed, 100),
                                    QS_POSTMESSAGE | QS_SENDMESSAGE, 0);
        MSG message;
        while (!done() &&
               PeekMessageW(&message, relayWindow_, RelayMessage, RelayMessage, PM_REMOVE))
            DispatchMessageW(&message);
    }
}
