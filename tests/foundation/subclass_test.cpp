#include "foundation/windows/subclass.h"

#include "window_fixture.h"

#include <string>
#include <vector>

namespace subclass_test {

namespace {

constexpr UINT kProbe = WM_APP + 17;

// A subclasser held through its interface, with a log of what its callback saw.
struct TProbe {
    ISubclasser* Subclasser = NewSubclasser();
    ~TProbe() { Subclasser->Release(); }
};

class SubclassTest : public WindowTest {
protected:
    // Sends the probe through the real window; the edit's own procedure answers 0 to it, so
    // the previous window procedure is recorded by a hook placed before any subclasser.
    LRESULT Send() { return SendMessageA(edit->Handle(), kProbe, 0, 0); }
    void SetUp() override
    {
        WindowTest::SetUp();
        edit->HandleNeeded();
        auto original = edit->WindowProc;
        edit->WindowProc = [this, original](forms::TMessage& message) {
            if (message.Msg == kProbe)
                log.push_back("prev");
            original(message);
        };
    }
    TSubclassCallback Logger(const std::string& name, uint8_t answer)
    {
        return [this, name, answer](forms::TControl*, forms::TMessage& message, int phase) {
            if (message.Msg == kProbe) {
                log.push_back(name + std::to_string(phase));
                return answer;
            }
            return uint8_t(scPassOn);
        };
    }
    std::vector<std::string> log;
};

// Callbacks run by subclasser identity, not by order of subclassing.
void Ordered(TProbe& a, TProbe& b, TProbe*& first, TProbe*& second)
{
    first = a.Subclasser < b.Subclasser ? &a : &b;
    second = first == &a ? &b : &a;
}

} // namespace

TEST_F(SubclassTest, AnswersOfCallbacksDecideWhatRuns)
{
    struct Case {
        uint8_t First, Second;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {scPassOn, scPassOn, {"A0", "B0", "prev"}},
        {scHandled, scPassOn, {"A0"}},
        {scCallMeAfter, scPassOn, {"A0", "B0", "prev", "A1"}},
        {scCallMeAfter, scCallMeAfter, {"A0", "B0", "prev", "A1", "B1"}},
        {scCallMeAfter, scHandled, {"A0", "B0"}},
    };
    for (const Case& c : cases) {
        TProbe a, b;
        TProbe *first, *second;
        Ordered(a, b, first, second);
        first->Subclasser->Subclass(edit, Logger("A", c.First));
        second->Subclasser->Subclass(edit, Logger("B", c.Second));
        log.clear();
        Send();
        EXPECT_EQ(c.Expected, log) << int(c.First) << "/" << int(c.Second);
    }
    // Both probes went: the window procedure is the one from before.
    log.clear();
    Send();
    EXPECT_EQ(std::vector<std::string>{"prev"}, log);
    EXPECT_EQ(0, SubclassLinkCount(GetCurrentThreadId()));
}

TEST_F(SubclassTest, HandledCallbackSetsTheAnswer)
{
    TProbe a;
    a.Subclasser->Subclass(edit, [](forms::TControl*, forms::TMessage& message, int) {
        if (message.Msg != kProbe)
            return uint8_t(scPassOn);
        message.Result = 42;
        return uint8_t(scHandled);
    });
    EXPECT_EQ(42, Send());
}

TEST_F(SubclassTest, SubclassingAgainReplacesTheCallback)
{
    TProbe a;
    a.Subclasser->Subclass(edit, Logger("old", scPassOn));
    a.Subclasser->Subclass(edit, Logger("new", scPassOn));
    Send();
    EXPECT_EQ((std::vector<std::string>{"new0", "prev"}), log);
    EXPECT_EQ(1, SubclassLinkCount(GetCurrentThreadId()));
}

TEST_F(SubclassTest, UnsubclassInsideCallbackRestoresAtOnceAndPurgesAtTheEnd)
{
    TProbe a, b;
    TProbe *first, *second;
    Ordered(a, b, first, second);
    const DWORD thread = GetCurrentThreadId();
    bool restoredInside = false;
    int linksInside = 0;
    first->Subclasser->Subclass(
        edit, [&](forms::TControl* control, forms::TMessage& message, int phase) -> uint8_t {
            if (message.Msg != kProbe)
                return scPassOn;
            log.push_back("A" + std::to_string(phase));
            first->Subclasser->Unsubclass(control);
            second->Subclasser->Unsubclass(control);
            EXPECT_FALSE(first->Subclasser->IsSubclassed(control));
            linksInside = SubclassLinkCount(thread);
            // The previous window procedure is back: a nested message skips the dispatcher.
            std::vector<std::string> before = log;
            SendMessageA(edit->Handle(), kProbe, 0, 0);
            restoredInside = log.size() == before.size() + 1 && log.back() == "prev";
            return scCallMeAfter;
        });
    second->Subclasser->Subclass(edit, Logger("B", scPassOn));
    Send();
    EXPECT_EQ((std::vector<std::string>{"A0", "prev", "prev"}), log);
    EXPECT_TRUE(restoredInside);
    EXPECT_EQ(2, linksInside); // marked, not yet deleted
    EXPECT_EQ(0, SubclassLinkCount(thread));
}

TEST_F(SubclassTest, SubclassingAgainRevivesALinkWaitingForThePurge)
{
    TProbe a;
    a.Subclasser->Subclass(edit,
                           [&](forms::TControl* control, forms::TMessage& message, int) -> uint8_t {
                               if (message.Msg != kProbe)
                                   return scPassOn;
                               log.push_back("first");
                               a.Subclasser->Unsubclass(control);
                               a.Subclasser->Subclass(control, Logger("revived", scPassOn));
                               return scPassOn;
                           });
    Send();
    log.clear();
    Send();
    EXPECT_EQ((std::vector<std::string>{"revived0", "prev"}), log);
    EXPECT_TRUE(a.Subclasser->IsSubclassed(edit));
    EXPECT_EQ(1, SubclassLinkCount(GetCurrentThreadId()));
}

TEST_F(SubclassTest, DestroyingTheControlRemovesItsLinks)
{
    TProbe a, b;
    a.Subclasser->Subclass(edit, Logger("A", scPassOn));
    b.Subclasser->Subclass(edit, Logger("B", scPassOn));
    b.Subclasser->Subclass(form, Logger("F", scPassOn));
    forms::TControl* gone = edit;
    delete edit;
    edit = nullptr;
    EXPECT_FALSE(a.Subclasser->IsSubclassed(gone));
    EXPECT_FALSE(b.Subclasser->IsSubclassed(gone));
    EXPECT_EQ(1, SubclassLinkCount(GetCurrentThreadId()));
    EXPECT_TRUE(b.Subclasser->IsSubclassed(form));
    b.Subclasser->UnsubclassAll();
    EXPECT_EQ(0, SubclassLinkCount(GetCurrentThreadId()));
}

TEST_F(SubclassTest, WorkerThreadKeepsItsOwnComponent)
{
    EXPECT_NE(GetSubclassCtrl(), GetThreadSubclassCtrl(GetCurrentThreadId() + 4));
    EXPECT_EQ(GetSubclassCtrl(), GetThreadSubclassCtrl(GetCurrentThreadId()));
}

}  // namespace subclass_test
