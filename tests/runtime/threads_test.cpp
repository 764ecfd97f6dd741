#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/threads/hiddenwindow.h"
#include "runtime/threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace threads_test {

using namespace rt;

namespace {

// A thread whose Execute is the function it was given.
class TScriptThread : public TThread {
public:
    using TScript = std::function<void(TScriptThread&)>;
    explicit TScriptThread(TScript script, bool createSuspended = true)
        : TThread(createSuspended), script_(std::move(script))
    {
    }
    using TThread::SetReturnValue;

protected:
    void Execute() override { script_(*this); }

private:
    TScript script_;
};

bool InMain()
{
    return GetCurrentThreadId() == MainThreadID();
}

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

std::string MessageOf(const std::exception_ptr& error)
{
    if (!error)
        return "none";
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    } catch (...) {
        // What the tests compare: anything that is not one of ours.
        return "other";
    }
}

const char kBoxTitle[] = "Synchronize inside a message box";

void CloseBox()
{
    if (HWND box = FindWindowA(nullptr, kBoxTitle))
        PostMessageA(box, WM_COMMAND, IDOK, 0);
}

void CALLBACK CloseBoxLate(HWND, UINT, UINT_PTR, DWORD)
{
    CloseBox();
}

} // namespace

TEST(CriticalSection, ReentrantAndExclusive)
{
    TCriticalSection section;
    auto tryFromOtherThread = [&] {
        bool entered = false;
        std::thread([&] {
            entered = section.TryEnter();
            if (entered)
                section.Leave();
        }).join();
        return entered;
    };
    {
        TLockGuard outer(section);
        section.Acquire(); // the owner enters again
        EXPECT_TRUE(section.TryEnter());
        section.Leave();
        section.Release();
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());
}

TEST(Event, ResetModesAndTimeouts)
{
    // Steps: S set, R reset, + a wait that must be signalled, - a wait that must time out.
    struct Case {
        bool manualReset;
        bool initialState;
        const char* steps;
    };
    const Case cases[] = {
        {true, true, "++R-S++"}, // manual reset stays signalled until reset
        {false, true, "+-S+-"},  // auto reset: each wait consumes the signal
        {true, false, "-S+R-"},
        {false, false, "-SR-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TEvent event(c.manualReset, c.initialState);
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'S')
                event.SetEvent();
            else if (*step == 'R')
                event.ResetEvent();
            else
                EXPECT_EQ(event.WaitFor(0), *step == '+' ? wrSignaled : wrTimeout);
        }
    }

    TSimpleEvent simple;
    const DWORD start = GetTickCount();
    EXPECT_EQ(simple.WaitFor(120), wrTimeout);
    EXPECT_GE(GetTickCount() - start, 100u);
    std::thread([&] { simple.SetEvent(); }).join();
    EXPECT_EQ(simple.WaitFor(), wrSignaled);
}

TEST(Event, NamesShareOneObject)
{
    const std::string name = "rt-event-test-" + std::to_string(GetCurrentProcessId());
    TEvent first(false, false, name);
    TEvent second(true, false, name); // opens the existing auto-reset event
    first.SetEvent();
    EXPECT_EQ(second.WaitFor(0), wrSignaled);
    EXPECT_EQ(first.WaitFor(0), wrTimeout);

    const std::string mutexName = name + "-mutex";
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
    ASSERT_NE(mutex, nullptr);
    try {
        TEvent clash(true, false, mutexName);
        ADD_FAILURE() << "an event over a mutex's name was created";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), DWORD(ERROR_INVALID_HANDLE));
    }
    CloseHandle(mutex);
}

namespace {
std::atomic<DWORD> g_createdId{0};
std::atomic<DWORD> g_failedId{0};
} // namespace

TEST(Thread, ExceptionsNeverEscapeTheThread)
{
    SetThreadHooks([](DWORD id) { g_createdId = id; },
                   [](DWORD id, const std::exception_ptr&) { g_failedId = id; });
    struct Case {
        const char* name;
        bool raisedInMain;
    };
    for (const Case c : {Case{"in Execute", false}, Case{"inside Synchronize", true}}) {
        SCOPED_TRACE(c.name);
        std::atomic<DWORD> raisedIn{0};
        auto raise = [&] {
            raisedIn = GetCurrentThreadId();
            throw EConvertError("broken input");
        };
        TThreadPtr<TScriptThread> thread(new TScriptThread([&](TScriptThread& self) {
            self.SetReturnValue(3);
            if (c.raisedInMain)
                self.Synchronize(raise);
            else
                raise();
            self.SetReturnValue(4); // never reached
        }));
        EXPECT_EQ(g_createdId, thread->ThreadID());
        thread->Start();
        EXPECT_EQ(thread->WaitFor(), 3u);
        EXPECT_EQ(MessageOf(thread->FatalException()), "EConvertError: broken input");
        EXPECT_EQ(raisedIn == MainThreadID(), c.raisedInMain);
        EXPECT_EQ(g_failedId, thread->ThreadID());
    }
    SetThreadHooks(nullptr, nullptr);
}

TEST(Thread, TerminateStartAndWaitRules)
{
    std::atomic<int> rounds{0};
    TThreadPtr<TScriptThread> looper(new TScriptThread([&](TScriptThread& self) {
        while (!self.Terminated()) {
            ++rounds;
            Sleep(1);
        }
        self.SetReturnValue(rounds > 0 ? 1 : 2);
    }));
    EXPECT_THROW(looper->WaitFor(), EThread); // never started: it would wait forever
    looper->Start();
    EXPECT_THROW(looper->Start(), EThread);
    looper->Resume(); // a running thread stays as it is
    while (rounds == 0)
        Sleep(1);
    EXPECT_FALSE(looper->Finished());
    looper->Terminate();
    EXPECT_EQ(looper->WaitFor(), 1u);
    EXPECT_TRUE(looper->Finished());
    EXPECT_FALSE(looper->FatalException());

    // Freed without being started: Execute never runs.
    std::atomic<bool> ran{false};
    (new TScriptThread([&](TScriptThread&) { ran = true; }))->Free();
    EXPECT_FALSE(ran);

    // Constructed as running: NewThread starts it once it is complete.
    TThreadPtr<TScriptThread> running(
        NewThread<TScriptThread>([](TScriptThread& self) { self.SetReturnValue(8); }, false));
    EXPECT_EQ(running->WaitFor(), 8u);

    // Nobody may wait for a thread that deletes itself.
    auto* selfFreeing = new TScriptThread([](TScriptThread&) {});
    selfFreeing->SetFreeOnTerminate(true);
    EXPECT_THROW(selfFreeing->WaitFor(), EThread);
    selfFreeing->SetFreeOnTerminate(false);
    selfFreeing->Free();

    bool refused = false;
    std::thread([&] {
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
}

TEST(Thread, FreeOnTerminateDeletesInTheWorker)
{
    struct TLog {
        std::vector<std::string> lines;
        TEvent gone;
    };
    class TSelfFreeing : public TThread {
    public:
        TSelfFreeing(TLog& log) : TThread(true), log_(log) { SetFreeOnTerminate(true); }
        ~TSelfFreeing() override
        {
            log_.lines.push_back(InMain() ? "deleted in main" : "deleted in worker");
            log_.gone.SetEvent();
        }

    protected:
        void Execute() override
        {
            TLog& log = log_;
            Queue([&log] { log.lines.push_back("queued call"); });
        }

    private:
        TLog& log_;
    };

    // Without OnTerminate the thread goes away at once; what it queued still runs afterwards.
    TLog quiet;
    (new TSelfFreeing(quiet))->Start();
    ASSERT_EQ(quiet.gone.WaitFor(10000), wrSignaled);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(quiet.lines, (std::vector<std::string>{"deleted in worker", "queued call"}));

    // OnTerminate runs in the main thread before the object is deleted.
    TLog told;
    auto* thread = new TSelfFreeing(told);
    thread->SetOnTerminate([&told](TThread&) {
        told.lines.push_back(InMain() ? "terminated in main" : "terminated in worker");
    });
    thread->Start();
    const DWORD start = GetTickCount();
    while (told.gone.WaitFor(0) != wrSignaled && GetTickCount() - start < 10000)
        CheckSynchronize(10);
    EXPECT_EQ(told.lines,
              (std::vector<std::string>{"queued call", "terminated in main", "deleted in worker"}));
}

TEST(Synchronize, ReachesTheMainThreadWhereverItWaits)
{
    enum TMainWait { InWaitFor, InOwnMessageLoop, InMessageBox, InCheckSynchronize };
    for (TMainWait wait : {InWaitFor, InOwnMessageLoop, InMessageBox, InCheckSynchronize}) {
        SCOPED_TRACE(wait);
        bool waiting = false;
        bool inMainWhileWaiting = true;
        std::vector<int> log;
        auto record = [&](int step) {
            log.push_back(step);
            inMainWhileWaiting = inMainWhileWaiting && InMain() && waiting;
        };
        auto endWait = [wait] {
            if (wait == InOwnMessageLoop)
                PostQuitMessage(0);
            else if (wait == InMessageBox)
                CloseBox();
        };
        TThreadPtr<TScriptThread> worker(new TScriptThread([&](TScriptThread& self) {
            self.Queue([&] { record(1); });
            self.Synchronize([&] { record(2); });
            self.Queue([&] { record(3); });
            self.Queue([&] { record(4); });
            self.Synchronize([&] {
                record(5);
                endWait();
            });
            self.SetReturnValue(5);
        }));

        waiting = true;
        worker->Start();
        // Each wait ends by the last synchronized call, or fails after ten seconds.
        if (wait == InWaitFor) {
            EXPECT_EQ(worker->WaitFor(), 5u);
        } else if (wait == InOwnMessageLoop) {
            const UINT_PTR timer = SetTimer(nullptr, 0, 10000, nullptr);
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                if (message.message == WM_TIMER && message.wParam == timer)
                    break;
                DispatchMessageA(&message);
            }
            KillTimer(nullptr, timer);
        } else if (wait == InMessageBox) {
            const UINT_PTR timer = SetTimer(nullptr, 0, 10000, CloseBoxLate);
            MessageBoxA(nullptr, "A worker synchronizes.", kBoxTitle, MB_OK);
            KillTimer(nullptr, timer);
        } else {
            const DWORD start = GetTickCount();
            while (log.size() < 5 && GetTickCount() - start < 10000)
                CheckSynchronize(100);
        }
        waiting = false;

        EXPECT_EQ(worker->WaitFor(), 5u);
        EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(inMainWhileWaiting);
    }
}

TEST(Synchronize, FailedQueuedCallsReachTheMainThreadsHandler)
{
    static std::exception_ptr handled;
    SetApplicationHandleException([](std::exception_ptr error) { handled = error; });
    bool ran = false;

    // CheckSynchronize raises it to its caller; the calls behind it stay queued.
    std::thread([&] {
        TThread::Queue(nullptr, [] { throw EConvertError("first"); });
        TThread::Queue(nullptr, [&] { ran = true; });
    }).join();
    EXPECT_THROW(CheckSynchronize(), EConvertError);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_TRUE(ran);

    // Run from the message loop, it goes to the application's handler.
    std::thread([] { TThread::Queue(nullptr, [] { throw EConvertError("second"); }); }).join();
    PumpMessages();
    EXPECT_EQ(MessageOf(handled), "EConvertError: second");

    SetApplicationHandleException(nullptr);
    handled = nullptr;
}

TEST(AllocateHWnd, HiddenTopLevelWindowServedByItsThread)
{
    auto alive = std::make_shared<int>(0);
    DWORD servedBy = 0;
    HWND window = AllocateHWnd(
        [alive, &servedBy](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_USER + 7) {
                servedBy = GetCurrentThreadId();
                return LRESULT(wParam + lParam);
            }
            if (message == WM_USER + 8)
                throw EConvertError("handler failed");
            return std::nullopt;
        });
    ASSERT_NE(window, nullptr);

    // Peers find it among the top-level windows by its class.
    struct TSearch {
        HWND target;
        bool found;
    } search{window, false};
    EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(data);
            char className[64] = {};
            GetClassNameA(candidate, className, sizeof className);
            if (candidate == s->target && lstrcmpiA(className, "TPUtilWindow") == 0)
                s->found = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.found);
    EXPECT_FALSE(IsWindowVisible(window));

    // A worker's SendMessage reaches the callable in the owning thread, even while that thread
    // waits for the worker.
    TThreadPtr<TScriptThread> sender(new TScriptThread([window](TScriptThread& self) {
        self.SetReturnValue(int(SendMessageA(window, WM_USER + 7, 3, 4)));
    }));
    sender->Start();
    EXPECT_EQ(sender->WaitFor(), 7u);
    EXPECT_EQ(servedBy, MainThreadID());

    // Messages the callable leaves go to the default procedure.
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("util"));
    char text[16] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "util");

    // An exception stops at the window procedure.
    static std::exception_ptr handled;
    SetApplicationHandleException([](std::exception_ptr error) { handled = error; });
    EXPECT_EQ(SendMessageA(window, WM_USER + 8, 0, 0), 0);
    EXPECT_EQ(MessageOf(handled), "EConvertError: handler failed");
    SetApplicationHandleException(nullptr);
    handled = nullptr;

    EXPECT_EQ(alive.use_count(), 2);
    DeallocateHWnd(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(alive.use_count(), 1); // the callable went with the window
}

TEST(AllocateHWnd, DeallocateFromAnyThreadOrFromItsOwnHandler)
{
    enum TWay { ByOwner, ByOtherThread, FromOwnHandler };
    for (TWay way : {ByOwner, ByOtherThread, FromOwnHandler}) {
        SCOPED_TRACE(way);
        auto alive = std::make_shared<int>(0);
        HWND window = nullptr;
        window =
            AllocateHWnd([alive, &window](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (message != WM_USER + 1)
                    return std::nullopt;
                DeallocateHWnd(window);
                return LRESULT(*alive + 9); // the captures are still there
            });
        if (way == ByOwner)
            DeallocateHWnd(window);
        else if (way == ByOtherThread)
            std::thread([window] { DeallocateHWnd(window); }).join();
        else
            EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 9);
        PumpMessages();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(alive.use_count(), 1);
    }
}

TEST(ComInitGuard, UndoesOnlyWhatSucceeded)
{
    std::thread([] {
        {
            TComInitGuard apartment;
            EXPECT_EQ(apartment.Result(), S_OK);
            {
                TComInitGuard again;
                EXPECT_EQ(again.Result(), S_FALSE); // counted: undone by its guard
                TComInitGuard other(COINIT_MULTITHREADED);
                EXPECT_EQ(other.Result(), RPC_E_CHANGED_MODE);
                EXPECT_FALSE(other.Succeeded());
            }
            // Still initialised once: a failed guard must not have uninitialised.
            TComInitGuard probe;
            EXPECT_EQ(probe.Result(), S_FALSE);
        }
        // Every success was undone.
        TComInitGuard fresh(COINIT_MULTITHREADED);
        EXPECT_EQ(fresh.Result(), S_OK);
    }).join();
}

}  // namespace threads_test
