#include "network/transfer/bindingthread.h"

#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/module.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr UINT RelayMessage = WM_APP + 0x4E0;
constexpr wchar_t RelayWindowClass[] = L"TBindingThreadRelay";

// A notification handed to the calling thread. Posted, not sent, so that its handler runs as any
// message of the thread's loop does, not inside a call from another thread (where the system
// refuses a handler's own calls to other apartments).
struct TRelayCall {
    enum : int { Queued, Running, Done, GivenUp };
    std::shared_ptr<TBindingThread> thread;
    std::function<HRESULT()> call;
    HRESULT answer = S_OK;
    std::atomic<int> state{Queued};
    HANDLE answered = nullptr; // the binding thread's, signalled when Done
};

LRESULT CALLBACK RelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != RelayMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    const std::shared_ptr<TRelayCall> relayed(
        std::move(*reinterpret_cast<std::shared_ptr<TRelayCall>*>(lParam)));
    delete reinterpret_cast<std::shared_ptr<TRelayCall>*>(lParam);
    int expected = TRelayCall::Queued;
    // Let go of on this thread, or given up by the binding's thread: nothing of the caller's is
    // reached.
    if (relayed->thread->LetGone() ||
        !relayed->state.compare_exchange_strong(expected, TRelayCall::Running))
        return 0;
    try {
        relayed->answer = relayed->call();
    } catch (...) {
        relayed->answer = E_FAIL;
    }
    relayed->state = TRelayCall::Done;
    if (relayed->answered != nullptr)
        SetEvent(relayed->answered);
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
    rt::TKernelHandle wake; // auto-reset: a transfer was handed over
    std::shared_ptr<TBindingThread> next;
};

namespace {

constexpr DWORD WorkerIdleTime = 30000;

std::mutex workersLock;
std::vector<TBindingThread::TWorker*> idleWorkers;

} // namespace

std::shared_ptr<TBindingThread> TBindingThread::Start(TJob first)
{
    std::shared_ptr<TBindingThread> thread(new TBindingThread);
    thread->callerThread_ = GetCurrentThreadId();
    thread->relayWindow_ = RelayWindowOfThisThread();
    if (thread->relayWindow_ == nullptr)
        rt::RaiseLastOSError("Making the window a transfer's notifications are answered in");
    thread->wake_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    thread->answered_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread->letGoEvent_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!thread->wake_ || !thread->answered_ || !thread->letGoEvent_)
        rt::RaiseLastOSError("Making the events of a transfer's thread");
    thread->jobs_.push_back(std::move(first));
    {
        std::lock_guard<std::mutex> guard(workersLock);
        if (!idleWorkers.empty()) {
            TWorker* const worker = idleWorkers.back();
            idleWorkers.pop_back();
            worker->next = thread;
            SetEvent(worker->wake.Get());
            return thread;
        }
    }
    auto worker = std::make_unique<TWorker>();
    worker->wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!worker->wake)
        rt::RaiseLastOSError("Making the event of a transfer's thread");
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
            std::shared_ptr<TBindingThread> thread = std::move(worker->next);
            if (thread)
                thread->Run();
            thread.reset();
            {
                std::lock_guard<std::mutex> guard(workersLock);
                idleWorkers.push_back(worker.get());
            }
            if (WaitForSingleObject(worker->wake.Get(), WorkerIdleTime) == WAIT_OBJECT_0)
                continue;
            std::lock_guard<std::mutex> guard(workersLock);
            const auto found = std::find(idleWorkers.begin(), idleWorkers.end(), worker.get());
            if (found != idleWorkers.end()) {
                idleWorkers.erase(found);
                break;
            }
            // Handed a transfer just as the wait ran out: its wake, already set, is taken now, so
            // that it does not wake the thread again once idle and list it twice.
            WaitForSingleObject(worker->wake.Get(), 0);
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
        const HANDLE wake = wake_.Get();
        MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (!letGo_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

HRESULT TBindingThread::Relay(const std::function<HRESULT()>& call, HRESULT gone)
{
    if (letGo_)
        return gone;
    if (GetCurrentThreadId() == callerThread_)
        return call();
    auto relayed = std::make_shared<TRelayCall>();
    relayed->thread = shared_from_this();
    relayed->call = call;
    relayed->answered = answered_.Get();
    ResetEvent(answered_.Get());
    auto* const parameter = new std::shared_ptr<TRelayCall>(relayed);
    if (!PostMessageW(relayWindow_, RelayMessage, 0, reinterpret_cast<LPARAM>(parameter))) {
        delete parameter;
        return gone;
    }
    const HANDLE waits[] = {answered_.Get(), letGoEvent_.Get()};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (relayed->state == TRelayCall::Done)
            return relayed->answer;
        if (woke == WAIT_OBJECT_0 + 1) {
            // A handler already running is waited for: it may still use what it was handed.
            int expected = TRelayCall::Queued;
            if (relayed->state.compare_exchange_strong(expected, TRelayCall::GivenUp))
                return gone;
            WaitForSingleObject(answered_.Get(), INFINITE);
            return relayed->answer;
        }
        if (woke != WAIT_OBJECT_0)
            return gone;
    }
}

void TBindingThread::Notify(std::function<void()> call)
{
    if (letGo_)
        return;
    if (GetCurrentThreadId() == callerThread_) {
        call();
        return;
    }
    auto relayed = std::make_shared<TRelayCall>();
    relayed->thread = shared_from_this();
    relayed->call = [call = std::move(call)] {
        call();
        return S_OK;
    };
    auto* const parameter = new std::shared_ptr<TRelayCall>(relayed);
    if (!PostMessageW(relayWindow_, RelayMessage, 0, reinterpret_cast<LPARAM>(parameter)))
        delete parameter;
}

void TBindingThread::Post(TJob job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (letGo_)
            return;
        jobs_.push_back(std::move(job));
    }
    SetEvent(wake_.Get());
}

void TBindingThread::LetGo(TJob last)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (letGo_)
            return;
        last_ = std::move(last);
        letGo_ = true;
    }
    SetEvent(letGoEvent_.Get());
    SetEvent(wake_.Get());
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
