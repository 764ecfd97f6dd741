#include "toolbar/engine/actionroad/actionmanager.h"

#include "runtime/core/exceptions.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "toolbar/engine/actionbase/actiontable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace actionmanager_test {

namespace {

using namespace toolbarengine;

// A provider whose names, answers, delays and failures a test sets; it records the names it is
// asked to run and on which thread. Like a provider written outside the library, it keeps the
// worker-thread promise of its S_OK without telling COM anything about it (no IAgileObject).
class TTestProvider final : public rt::TInterfacedObject<IActions, IKVOCancellableActions> {
public:
    explicit TTestProvider(std::wstring names) : names_(std::move(names)) {}

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        if (failNames)
            return E_FAIL;
        rt::TBStr text;
        text.Attach(*names);
        *names = rt::TBStr(AppendToCommaText(text.ToWString(), {names_})).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList*,
                                            VARIANT* result) override
    {
        VariantInit(result);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(rt::TBStr(std::wstring_view(name ? name : L"")).ToWString());
            threads_.push_back(GetCurrentThreadId());
        }
        if (delay > 0) {
            const DWORD start = GetTickCount();
            while (!cancelled && GetTickCount() - start < static_cast<DWORD>(delay))
                Sleep(5);
        }
        if (raiseCode != S_OK)
            throw rt::EOleSysError(raise, raiseCode);
        if (!raise.empty())
            throw rt::EConvertError(raise);
        *result = answer.ToRaw();
        ++finished;
        return answerCode;
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override
    {
        return allowWorker ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE CancelPendingActions() override
    {
        cancelCalls++;
        cancelled = true;
        return S_OK;
    }

    std::vector<std::wstring> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    DWORD CallThread(size_t index)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.at(index);
    }

    bool failNames = false;
    bool allowWorker = false;
    int delay = 0;
    std::string raise;
    HRESULT raiseCode = S_OK; // raise an EOleSysError with this code instead
    rt::Variant answer;
    HRESULT answerCode = S_OK;
    std::atomic<int> finished{0};
    std::atomic<int> cancelCalls{0};
    std::atomic<bool> cancelled{false};

private:
    std::wstring names_;
    std::mutex mutex_;
    std::vector<std::wstring> calls_;
    std::vector<DWORD> threads_;
};

// Records every property list "SetValue" receives, as name=value lines in the list's order.
class TSetValueRecorder final : public rt::TInterfacedObject<IActions> {
public:
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        rt::TBStr text;
        text.Attach(*names);
        *names = rt::TBStr(AppendToCommaText(text.ToWString(), {L"SetValue"})).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        VariantInit(result);
        std::string record;
        LONG count = 0;
        parameters->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            rt::TBStr name;
            parameters->GetName(i, name.Out());
            VARIANT value;
            parameters->GetValueAt(i, &value);
            const rt::Variant held = rt::Variant::Attach(value);
            record += name.ToString() + "=" + rt::VarToStr(held) + "(" +
                      rt::VarTypeAsText(rt::VarType(held)) + ");";
        }
        received.push_back(record);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }

    std::vector<std::string> received;
};

class ActionManager : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        manager_ = rt::MakeComObject<TActionManager>();
        recorder_ = rt::MakeComObject<TSetValueRecorder>();
        ASSERT_EQ(manager_->RegisterActions(recorder_.Get()), S_OK);
    }
    void TearDown() override
    {
        if (manager_)
            manager_->Finalize();
        manager_.Reset();
        EngineTest::TearDown();
    }
    rt::ComPtr<TTestProvider> Provider(const wchar_t* names)
    {
        const auto provider = rt::MakeComObject<TTestProvider>(names);
        EXPECT_EQ(manager_->RegisterActions(provider.Get()), S_OK);
        return provider;
    }
    HRESULT Run(const std::wstring& name, bool asynchronous = false,
                const std::wstring& resultValueName = L"", bool persist = false)
    {
        result_ = rt::Variant(123);
        return manager_->ExecuteAction(name, nullptr, asynchronous, resultValueName, persist,
                                       result_);
    }

    rt::ComPtr<TActionManager> manager_;
    rt::ComPtr<TSetValueRecorder> recorder_;
    rt::Variant result_;
};

TEST(ActionConvention, AppendToCommaText)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> names;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", {L"First", L"Second"}, L"First,Second"},
        {L"Text", {L"Name"}, L"Text,Name"},
        {L"Text", {L""}, L"Text,"},
        {L"", {L"", L"B"}, L"B"},
        {L"A", {L"", L"B"}, L"A,,B"},
        {L"Text", {}, L"Text"},
        {L"", {}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendToCommaText(c.text, c.names), c.expected) << c.text;
}

TEST(ActionConvention, TableListsItsRowsAndFindsANameIgnoringCase)
{
    enum class TKey { Open, Close, Unknown };
    // The second "OPEN" row can never be found: the first row with a name wins.
    const TActionTable<TKey> table = {
        {L"Open", TKey::Open},
        {L"Close", TKey::Close},
        {L"OPEN", TKey::Close},
    };
    std::wstring names;
    table.AppendNames(names);
    EXPECT_EQ(names, L"Open,Close,OPEN");
    names = L"Before";
    table.AppendNames(names);
    EXPECT_EQ(names, L"Before,Open,Close,OPEN");

    struct Case {
        const wchar_t* name;
        TKey key;
    };
    const Case cases[] = {
        {L"Open", TKey::Open},    {L"oPEN", TKey::Open},     {L"CLOSE", TKey::Close},
        {L"", TKey::Unknown},     {L"Open ", TKey::Unknown}, {L"Open,Close", TKey::Unknown},
        {L"Opem", TKey::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Find(c.name, TKey::Unknown), c.key) << c.name;
    // The listed spelling, for traces that name the action.
    EXPECT_STREQ(table.NameOf(TKey::Close), L"Close");
    EXPECT_EQ(table.NameOf(TKey::Unknown), nullptr);
}

TEST_F(ActionManager, RegistersTheNonEmptyPiecesOfTheNamesText)
{
    struct Case {
        const wchar_t* names;
        std::vector<std::wstring> registered;
        std::vector<std::wstring> absent;
    };
    const Case cases[] = {
        {L"Open,,Close,", {L"Open", L"Close", L"close"}, {L""}},
        {L",Lone", {L"Lone"}, {L""}},
        // Pieces are not trimmed.
        {L"Left, Right", {L"Left", L" Right"}, {L"Right"}},
        {L"", {}, {L""}},
    };
    for (const Case& c : cases) {
        const auto manager = rt::MakeComObject<TActionManager>();
        const auto provider = rt::MakeComObject<TTestProvider>(c.names);
        EXPECT_EQ(manager->RegisterActions(provider.Get()), S_OK);
        for (const std::wstring& name : c.registered)
            EXPECT_TRUE(manager->IsActionRegistered(name)) << c.names << " / " << name;
        for (const std::wstring& name : c.absent)
            EXPECT_FALSE(manager->IsActionRegistered(name)) << c.names << " / " << name;
    }
}

TEST_F(ActionManager, ProviderWithoutNamesIsRefused)
{
    const auto provider = rt::MakeComObject<TTestProvider>(L"Never");
    provider->failNames = true;
    EXPECT_EQ(manager_->RegisterActions(provider.Get()), E_FAIL);
    EXPECT_FALSE(manager_->IsActionRegistered(L"Never"));
    EXPECT_EQ(manager_->UnregisterActions(provider.Get()), E_FAIL);
    EXPECT_EQ(manager_->RegisterActions(nullptr), E_FAIL);
    EXPECT_EQ(Traces(), "trace 1 Unable to retrieve available actions for an IActions\n"
                        "trace 1 Unable to retrieve available actions for an IActions.\n"
                        "trace 1 Unable to retrieve available actions for an IActions\n");
}

TEST_F(ActionManager, LaterProviderOverridesAndKeepsTheFirstSpelling)
{
    const auto first = Provider(L"GetValue");
    first->allowWorker = true;
    const auto second = Provider(L"getvalue,Other");
    second->allowWorker = true;
    EXPECT_EQ(Traces(), "trace 0 An action is already defined for this action name. The new "
                        "action will override the old one. (ActionName: getvalue)\n");

    // The caller's spelling reaches the provider in a synchronous run...
    EXPECT_EQ(Run(L"GETVALUE"), S_OK);
    // ...and the registered one on a worker thread.
    EXPECT_EQ(Run(L"GETVALUE", true, L"Target"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->received.size() == 1; }));
    EXPECT_EQ(first->Calls().size(), 0u);
    EXPECT_EQ(second->Calls(), (std::vector<std::wstring>{L"GETVALUE", L"GetValue"}));
    EXPECT_NE(second->CallThread(1), GetCurrentThreadId());

    // Unregistering the first provider leaves the name with the second one.
    EXPECT_EQ(manager_->UnregisterActions(first.Get()), S_OK);
    EXPECT_TRUE(manager_->IsActionRegistered(L"GetValue"));
    EXPECT_EQ(manager_->UnregisterActions(second.Get()), S_OK);
    EXPECT_FALSE(manager_->IsActionRegistered(L"GetValue"));
    EXPECT_FALSE(manager_->IsActionRegistered(L"Other"));
    EXPECT_TRUE(manager_->IsActionRegistered(L"SETVALUE"));
}

TEST_F(ActionManager, SynchronousRunAnswersTheProvidersResult)
{
    const auto provider = Provider(L"Compute");
    provider->answer = rt::Variant(std::wstring(L"done"));
    provider->answerCode = S_FALSE;
    EXPECT_EQ(Run(L"compute"), S_FALSE);
    EXPECT_EQ(rt::VarToWideStr(result_), L"done");
    EXPECT_EQ(provider->CallThread(0), GetCurrentThreadId());

    EXPECT_EQ(Run(L"Missing"), E_FAIL);
    EXPECT_TRUE(rt::VarIsEmpty(result_));
    EXPECT_EQ(Traces(), "trace 0 No registered action for action name: Missing\n");
}

TEST_F(ActionManager, AsynchronousResultIsStoredThroughSetValue)
{
    const auto provider = Provider(L"Fetch");
    provider->allowWorker = true;
    provider->delay = 100;

    // An Empty result with the persist flag: an empty text and "Persist" = True.
    EXPECT_EQ(Run(L"Fetch", true, L"Fetched", true), S_OK);
    EXPECT_TRUE(rt::VarIsEmpty(result_));
    EXPECT_EQ(manager_->ThreadCount(), 1u);
    EXPECT_TRUE(recorder_->received.empty());
    ASSERT_TRUE(PumpUntil([&] { return recorder_->received.size() == 1; }));
    EXPECT_EQ(recorder_->received[0], "Fetched=(OleStr);Persist=True(Boolean);");

    // A value without the flag.
    provider->delay = 0;
    provider->answer = rt::Variant(42);
    EXPECT_EQ(Run(L"Fetch", true, L"Answer", false), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->received.size() == 2; }));
    EXPECT_EQ(recorder_->received[1], "Answer=42(Integer);");
    // Finished workers stay listed until Finalize.
    EXPECT_EQ(manager_->ThreadCount(), 2u);
    EXPECT_EQ(manager_->Finalize(), S_OK);
    EXPECT_EQ(manager_->ThreadCount(), 0u);
    EXPECT_EQ(Traces(), "");
}

TEST_F(ActionManager, AsynchronousRunRefusedByTheProviderStartsNoThread)
{
    const auto provider = Provider(L"Local");
    EXPECT_EQ(Run(L"Local", true, L"Value"), E_FAIL);
    EXPECT_EQ(manager_->ThreadCount(), 0u);
    PumpFor(50);
    EXPECT_TRUE(provider->Calls().empty());
    EXPECT_EQ(Traces(), "trace 1 Failed to execute action: Local. Running asynchronous was "
                        "specified and action doesn'nt support it.\n");
}

TEST_F(ActionManager, ProviderThatAllowsAWorkerRunsThereWithoutAnsweringIAgileObject)
{
    const auto outside = Provider(L"Outside");
    outside->allowWorker = true;
    outside->answer = rt::Variant(std::wstring(L"from the worker"));
    rt::ComPtr<IUnknown> agile;
    ASSERT_EQ(outside->QueryInterface(__uuidof(IAgileObject),
                                      reinterpret_cast<void**>(agile.GetAddressOf())),
              E_NOINTERFACE);
    EXPECT_EQ(Run(L"Outside", true, L"Value"), S_OK);
    EXPECT_EQ(manager_->ThreadCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->received.size() == 1; }));
    EXPECT_EQ(recorder_->received[0], "Value=from the worker(OleStr);");
    EXPECT_NE(outside->CallThread(0), GetCurrentThreadId());
    EXPECT_EQ(Traces(), "");
}

TEST_F(ActionManager, ProviderExceptionsAreTracedInBothModes)
{
    const auto provider = Provider(L"Boom");
    provider->allowWorker = true;
    provider->raise = "bad thing";
    EXPECT_EQ(Run(L"boom"), E_FAIL);
    EXPECT_TRUE(rt::VarIsEmpty(result_));
    // The trace gives the message as the texts below say; the failure's reason keeps the rest.
    EXPECT_EQ(TakeActionFailureText().rfind(L"EConvertError: bad thing (at tests/", 0), 0u);
    // An exception that carries a code of its own still answers the manager's E_FAIL.
    provider->raiseCode = E_ACCESSDENIED;
    EXPECT_EQ(Run(L"boom"), E_FAIL);
    provider->raiseCode = S_OK;
    EXPECT_EQ(Run(L"boom", true, L"Value", true), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Traces().find("Asynchronous") != std::string::npos; }));
    ASSERT_EQ(manager_->Finalize(), S_OK);
    PumpFor(50);
    EXPECT_TRUE(recorder_->received.empty());
    EXPECT_EQ(Traces(), "trace 1 An exception has been raised while executing action boom: bad "
                        "thing\n"
                        "trace 1 An exception has been raised while executing action boom: bad "
                        "thing\n"
                        "trace 1 Asynchronous Action Thread raised an exception for action Boom "
                        "with message: bad thing\n");
}

TEST_F(ActionManager, FinalizeCancelsWaitsAndKeepsTheRegistry)
{
    const auto provider = Provider(L"Slow");
    provider->allowWorker = true;
    provider->delay = 60000;
    EXPECT_EQ(Run(L"Slow", true, L"Value"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return provider->Calls().size() == 1; }));
    EXPECT_EQ(manager_->Finalize(), S_OK);
    EXPECT_EQ(provider->cancelCalls, 1);
    EXPECT_EQ(provider->finished, 1); // the worker ended before Finalize returned
    EXPECT_EQ(manager_->ThreadCount(), 0u);
    EXPECT_TRUE(manager_->IsActionRegistered(L"Slow"));
    EXPECT_TRUE(manager_->IsActionRegistered(L"SetValue"));
    EXPECT_EQ(manager_->Initialize(), S_OK);
}

TEST_F(ActionManager, ResultQueuedForAFreedWorkerIsDropped)
{
    const auto provider = Provider(L"Quick");
    provider->allowWorker = true;
    EXPECT_EQ(Run(L"Quick", true, L"Value"), S_OK);
    // The worker has posted its result; nothing has pumped it yet.
    MSG message;
    const DWORD start = GetTickCount();
    while (!PeekMessageW(&message, manager_->Window(),
                         TAsynchronousActionThread::WM_ASYNCACTIONDONE,
                         TAsynchronousActionThread::WM_ASYNCACTIONDONE, PM_NOREMOVE) &&
           GetTickCount() - start < 10000)
        Sleep(5);
    ASSERT_EQ(provider->finished, 1);
    EXPECT_EQ(manager_->Finalize(), S_OK);
    PumpFor(100);
    EXPECT_TRUE(recorder_->received.empty());

    // A later run at whatever address is stored once.
    EXPECT_EQ(Run(L"Quick", true, L"Again"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !recorder_->received.empty(); }));
    PumpFor(50);
    EXPECT_EQ(recorder_->received, (std::vector<std::string>{"Again=(OleStr);"}));
}

TEST_F(ActionManager, ResultPostedToAFreedWorkerIsIgnoredByTheWindow)
{
    // The same order as above, the message handed to the window directly: a thread object that
    // is not listed is never touched.
    const auto provider = Provider(L"Quick");
    provider->allowWorker = true;
    EXPECT_EQ(Run(L"Quick", true, L"Value"), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->received.size() == 1; }));
    const WPARAM stale = reinterpret_cast<WPARAM>(manager_.Get());
    SendMessageW(manager_->Window(), TAsynchronousActionThread::WM_ASYNCACTIONDONE, stale, 0);
    EXPECT_EQ(recorder_->received.size(), 1u);
}

} // namespace

}  // namespace actionmanager_test
