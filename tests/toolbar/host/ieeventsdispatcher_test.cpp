// The events dispatcher against recording listeners.
#include "tests/toolbar/host/recordinglistener.h"
#include "toolbar/host/ieeventsdispatcher.h"

#include <gtest/gtest.h>

#include <functional>

namespace ieeventsdispatcher_test {

namespace {

struct Url {
    Url(const wchar_t* text)
    {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    ~Url() { VariantClear(&v); }
    VARIANT v;
};

// Runs a step of the test's own after recording each DownloadComplete.
class SteppingListener : public RecordingListener {
public:
    using RecordingListener::RecordingListener;
    std::function<void()> step;
    HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown* sender) override
    {
        const HRESULT result = RecordingListener::DownloadComplete(sender);
        if (step)
            step();
        return result;
    }
};

} // namespace

TEST(IEEventsDispatcher, ListenerAddedTwiceIsCalledTwiceAndRemovedAtOnce)
{
    std::vector<std::string> journal;
    auto dispatcher = rt::MakeComObject<TIEEventsDispatcher>();
    auto a = rt::MakeComObject<RecordingListener>(&journal, "A");
    auto b = rt::MakeComObject<RecordingListener>(&journal, "B");
    dispatcher->AddListener(a.Get());
    dispatcher->AddListener(b.Get());
    dispatcher->AddListener(a.Get());
    Url url(L"http://x/");
    EXPECT_EQ(dispatcher->DocumentComplete(nullptr, nullptr, &url.v), S_OK);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:DocumentComplete http://x/",
                                                 "B:DocumentComplete http://x/",
                                                 "A:DocumentComplete http://x/"}));
    journal.clear();
    dispatcher->RemoveListener(a.Get());
    EXPECT_EQ(dispatcher->Count(), 1);
    dispatcher->DownloadComplete(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"B:DownloadComplete"}));
    // The entries hold references: releasing the dispatcher lets them go.
    const ULONG before = b->RefCount();
    dispatcher.Reset();
    EXPECT_EQ(b->RefCount(), before - 1);
}

// An event reaches the listeners registered when it began, though the first of them removes
// itself and the next one and adds another on the way; a null listener is never registered.
TEST(IEEventsDispatcher, AnEventWalksTheListenersItBeganWith)
{
    std::vector<std::string> journal;
    auto dispatcher = rt::MakeComObject<TIEEventsDispatcher>();
    dispatcher->AddListener(nullptr);
    EXPECT_EQ(dispatcher->Count(), 0);
    auto a = rt::MakeComObject<SteppingListener>(&journal, "A");
    auto b = rt::MakeComObject<RecordingListener>(&journal, "B");
    auto c = rt::MakeComObject<RecordingListener>(&journal, "C");
    TIEEventsDispatcher* events = dispatcher.Get();
    a->step = [events, a = a.Get(), b = b.Get(), c = c.Get()] {
        events->RemoveListener(a);
        events->RemoveListener(b);
        events->AddListener(c);
        events->AddListener(nullptr);
    };
    dispatcher->AddListener(a.Get());
    dispatcher->AddListener(b.Get());
    dispatcher->DownloadComplete(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:DownloadComplete", "B:DownloadComplete"}));
    EXPECT_EQ(dispatcher->Count(), 1);
    journal.clear();
    dispatcher->DownloadComplete(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"C:DownloadComplete"}));
}

TEST(IEEventsDispatcher, SettersAnswerTheLastListenersResultOrMinusOne)
{
    auto dispatcher = rt::MakeComObject<TIEEventsDispatcher>();
    auto* form = reinterpret_cast<forms::TCustomForm*>(0x1000);
    auto* blocker = reinterpret_cast<toolbarlib::TPopupBlocker*>(0x2000);
    EXPECT_EQ(dispatcher->SetHostForm(form), -1);
    EXPECT_EQ(dispatcher->SetPopupBlocker(blocker), -1);
    Url url(L"u");
    EXPECT_EQ(dispatcher->DocumentComplete(nullptr, nullptr, &url.v), S_OK);
    EXPECT_EQ(dispatcher->BeforeNavigate2(nullptr, nullptr, &url.v, nullptr, nullptr, nullptr,
                                          nullptr, nullptr),
              S_OK);

    auto first = rt::MakeComObject<RecordingListener>();
    auto last = rt::MakeComObject<RecordingListener>();
    first->result = 5;
    last->result = 7;
    dispatcher->AddListener(first.Get());
    dispatcher->AddListener(last.Get());
    EXPECT_EQ(dispatcher->SetHostForm(form), 7);
    EXPECT_EQ(dispatcher->SetPopupBlocker(blocker), 7);
    dispatcher->SetWebBrowser(nullptr);
    EXPECT_EQ(first->form, form);
    EXPECT_EQ(first->blocker, blocker);
    // Event results are not looked at.
    EXPECT_EQ(dispatcher->NavigateComplete2(nullptr, nullptr, &url.v), S_OK);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    last->setCancel = VARIANT_TRUE;
    EXPECT_EQ(dispatcher->BeforeNavigate2(nullptr, nullptr, &url.v, nullptr, nullptr, nullptr,
                                          nullptr, &cancel),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
}

TEST(IEEventsDispatcher, ListenersExceptionReachesTheCaller)
{
    std::vector<std::string> journal;
    auto dispatcher = rt::MakeComObject<TIEEventsDispatcher>();
    auto a = rt::MakeComObject<RecordingListener>(&journal, "A");
    auto b = rt::MakeComObject<RecordingListener>(&journal, "B");
    a->raise = true;
    dispatcher->AddListener(a.Get());
    dispatcher->AddListener(b.Get());
    EXPECT_THROW(dispatcher->DownloadComplete(nullptr), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:DownloadComplete"}));
}

} // namespace ieeventsdispatcher_test
