#include "forms/framework/timers.h"
#include "runtime/threads/threads.h"
#include "tests/forms/framework.h"

#include <atomic>

namespace application_test {

using namespace forms;

namespace {

class ApplicationTest : public FormsTest {};

// A one-shot timer that runs an action once.
TTimer* After(unsigned ms, std::function<void()> action)
{
    auto* timer = new TTimer(&Application());
    timer->SetInterval(ms);
    timer->SetOnTimer([timer, action](rt::TPersistent*) {
        timer->SetEnabled(false);
        action();
    });
    return timer;
}

class TSyncWorker : public rt::TThread {
public:
    explicit TSyncWorker(TForm* form) : TThread(true), form_(form) {}
    std::atomic<bool> ranInMainThread{false};

protected:
    void Execute() override
    {
        Sleep(100);
        Synchronize([this] {
            ranInMainThread = GetCurrentThreadId() == rt::MainThreadID();
            form_->SetModalResult(mrYes);
        });
    }

private:
    TForm* form_;
};

} // namespace

TEST_F(ApplicationTest, ModalLoopReturnsTheResultSetFromATimer)
{
    auto* form = new TForm(&Application());
    bool wasModal = false;
    After(50, [&] {
        wasModal = form->Modal() && IsWindowVisible(form->Handle());
        form->SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Modal());
    // Close from a timer: the modal loop ends with mrCancel.
    After(50, [&] { form->Close(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(ApplicationTest, ModalFormDisablesTheOthersAndOnCloseQueryCanRefuse)
{
    auto* owner = new TForm(&Application());
    owner->Show();
    auto* dialog = new TForm(&Application());
    int queries = 0;
    dialog->OnCloseQuery = [&](rt::TPersistent*, bool& canClose) { canClose = ++queries > 1; };
    bool ownerDisabled = false;
    After(50, [&] {
        ownerDisabled = !IsWindowEnabled(owner->Handle());
        dialog->SetModalResult(mrOk); // refused once: the loop goes on
        After(50, [&] { dialog->SetModalResult(mrAbort); });
    });
    EXPECT_EQ(dialog->ShowModal(), mrAbort);
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
}

TEST_F(ApplicationTest, ShowModalRefusesAVisibleForm)
{
    auto* form = new TForm(&Application());
    form->Show();
    try {
        form->ShowModal();
        FAIL();
    } catch (const rt::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot make a visible window modal");
    }
}

TEST_F(ApplicationTest, SynchronizeFromAWorkerRunsDuringShowModal)
{
    auto* form = new TForm(&Application());
    rt::TThreadPtr<TSyncWorker> worker(new TSyncWorker(form));
    worker->Start();
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_TRUE(worker->ranInMainThread);
    worker->WaitFor();
}

TEST_F(ApplicationTest, AnExceptionInAHandlerReachesHandleExceptionAndTheLoopGoesOn)
{
    auto* form = new TForm(&Application());
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    int after = 0;
    TWndMethod original = control->WindowProc;
    // The replaced handlers capture this frame: put the original back however the test ends.
    struct TRestore {
        TControl* control;
        TWndMethod method;
        ~TRestore() { control->WindowProc = method; }
    } restore{control, original};
    control->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_APP + 5)
            throw rt::EConvertError("bad value");
        if (message.Msg == WM_APP + 6)
            ++after;
        original(message);
    };
    PostMessageA(control->Handle(), WM_APP + 5, 0, 0);
    PostMessageA(control->Handle(), WM_APP + 6, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return after == 1; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ErrorText(0), "bad value");
    // EAbort is silent.
    control->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_APP + 7)
            throw rt::EAbort("quiet");
        original(message);
    };
    SendMessageA(control->Handle(), WM_APP + 7, 0, 0);
    EXPECT_EQ(errors.size(), 1u);
    control->WindowProc = original;
    // A timer's handler goes the same way.
    After(10, [] { throw rt::EConvertError("from a timer"); });
    EXPECT_TRUE(PumpUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(ErrorText(1), "from a timer");
}

// Terminating ends the program's loop for good: this test runs in a process of its own
// (see CMakeLists.txt), not with the others.
TEST_F(ApplicationTest, DISABLED_TerminateAsksTheTerminateProcsAndRunEnds)
{
    // A second round (--gtest_repeat) finds the loop ended already.
    if (Application().Terminated())
        GTEST_SKIP() << "the application's loop ended in an earlier round of this process";
    // Without a main form Run returns at once.
    Application().Run();
    auto* main = new TForm(&Application());
    Application().SetMainForm(main);
    bool allow = false;
    int asked = 0;
    Application().AddTerminateProc([&] {
        ++asked;
        return allow;
    });
    After(20, [&] {
        Application().Terminate(); // refused: nothing happens
        allow = true;
        After(20, [&] { main->Close(); }); // closing the main form terminates
    });
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(main->Visible());
}

TEST_F(ApplicationTest, TimersFireWhileEnabledAndStopAtIntervalZero)
{
    auto* timer = new TTimer(&Application());
    int ticks = 0;
    timer->SetInterval(10);
    timer->SetOnTimer([&](rt::TPersistent* sender) {
        EXPECT_EQ(sender, timer);
        ++ticks;
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer->SetInterval(0);
    const int stopped = ticks;
    Pump(100);
    EXPECT_EQ(ticks, stopped);
    timer->SetInterval(10);
    timer->SetEnabled(false);
    Pump(100);
    EXPECT_EQ(ticks, stopped);
    timer->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks > stopped; }));
}

TEST_F(ApplicationTest, ReleasedFormsGoAfterTheirMessages)
{
    auto* form = new TForm(&Application());
    form->Show();
    EXPECT_EQ(Screen().FormCount(), 1);
    bool closed = false;
    form->OnClose = [&](rt::TPersistent*, TCloseAction& action) {
        closed = true;
        action = caFree;
    };
    form->Close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Screen().FormCount(), 1); // still there until its messages are done
    EXPECT_TRUE(PumpUntil([] { return Screen().FormCount() == 0; }));
    EXPECT_EQ(Application().ComponentCount(), 0);
}

TEST_F(ApplicationTest, HintsAskTheControlAndShowTheShortText)
{
    // The hint follows the real cursor, which other test programs move: it runs alone
    // (test_forms_focus).
    if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
        GTEST_SKIP() << "runs alone as test_forms_focus";
    auto* form = new TForm(&Application());
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 200, 100);
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    control->SetBounds(0, 0, 200, 100);
    control->SetHint("Short|Long text");
    control->SetShowHint(true);
    form->Show();
    bool refuse = false;
    int pauseAsked = 0;
    TWndMethod original = control->WindowProc;
    control->WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_HINTSHOWPAUSE) {
            ++pauseAsked;
            *reinterpret_cast<int*>(message.LParam) = 10; // the control wants a short pause
        }
        if (message.Msg == CM_HINTSHOW && refuse) {
            message.Result = 1;
            return;
        }
        original(message);
    };
    std::string shown;
    Application().OnShowHint = [&](std::string& text, bool&, THintInfo& info) {
        shown = text;
        EXPECT_EQ(info.HintControl, control);
    };
    SetCursorPos(150, 150);
    control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(pauseAsked, 1);
    EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }, 2000));
    EXPECT_EQ(shown, "Short");
    ASSERT_NE(Application().HintWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Application().HintWindow()->Handle()));
    Application().CancelHint();
    EXPECT_FALSE(IsWindowVisible(Application().HintWindow()->Handle()));

    // A control that answers CM_HINTSHOW with non-zero shows nothing.
    refuse = true;
    shown.clear();
    control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    Pump(200);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(IsWindowVisible(Application().HintWindow()->Handle()));
    control->WindowProc = original;
    Application().OnShowHint = nullptr;
}

TEST_F(ApplicationTest, HintOperationsGoToTheThreadHooksWhileRunIsNotRunning)
{
    std::vector<std::string> calls;
    TApplication::TThreadHintHooks hooks;
    hooks.MouseMove = [&](TControl*, TMessage&) { calls.push_back("move"); };
    hooks.Activate = [&](TPoint) { calls.push_back("activate"); };
    hooks.Cancel = [&] { calls.push_back("cancel"); };
    hooks.ControlDestroyed = [&](TControl*) { calls.push_back("destroyed"); };
    Application().SetThreadHintHooks(hooks);
    auto* form = new TForm(&Application());
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    control->SetShowHint(true);
    control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    Application().ActivateHint(Point(0, 0));
    Application().CancelHint();
    delete control;
    Application().SetThreadHintHooks({});
    EXPECT_EQ(calls, (std::vector<std::string>{"move", "activate", "cancel", "destroyed"}));
    EXPECT_EQ(Application().HintControl(), nullptr);
}

}  // namespace application_test
