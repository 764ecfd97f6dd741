#include "foundation/core/notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace notifier_test {

namespace {

using rt::ComPtr;

// Records each call as "<name>:<code>" in a shared log and may act on it.
class TListener {
public:
    TListener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log)
    {
    }

    void OnNotify(int32_t code, void* sender, const TNotifyParam* params, int32_t count)
    {
        log_.push_back(name_ + ':' + std::to_string(code));
        lastSender = sender;
        lastParams.assign(params, params + count);
        if (onCall)
            onCall(code);
    }
    void OnOther(int32_t code, void*, const TNotifyParam*, int32_t)
    {
        log_.push_back(name_ + "/other:" + std::to_string(code));
    }

    TNotificationCallback Callback() { return NotificationCallback<&TListener::OnNotify>(this); }
    TNotificationCallback Other() { return NotificationCallback<&TListener::OnOther>(this); }

    std::function<void(int32_t)> onCall;
    void* lastSender = nullptr;
    std::vector<TNotifyParam> lastParams;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class NotifierTest : public testing::Test {
protected:
    ComPtr<INotifier> NewNotifier(void* owner)
    {
        ComPtr<INotifier> notifier = rt::MakeComObject<TNotifier>(owner);
        return notifier;
    }
    void TearDown() override
    {
        EXPECT_FALSE(GetNotificationCtrl().Dispatching());
        DoneNotificationCtrl();
    }

    std::vector<std::string> log;
    char senderA = 'a';
    char senderB = 'b';
};

TEST_F(NotifierTest, RangeAndSenderFilters)
{
    struct TCase {
        const char* name;
        int32_t low, high;
        bool filterA;
        int32_t code;
        bool fromA;
        bool received;
    } cases[] = {
        {"inside the range", 30001, 30007, false, 30003, true, true},
        {"low end", 30001, 30007, false, 30001, true, true},
        {"high end", 30001, 30007, false, 30007, true, true},
        {"below", 30001, 30007, false, 30000, true, false},
        {"outside", 30001, 30007, false, 30011, true, false},
        {"filter passes its sender", 30001, 30001, true, 30001, true, true},
        {"filter refuses other senders", 30001, 30001, true, 30001, false, false},
        {"no filter takes any sender", 30001, 30001, false, 30001, false, true},
        {"negative codes", -5, 5, false, -1, true, true},
    };
    ComPtr<INotifier> fromA = NewNotifier(&senderA);
    ComPtr<INotifier> fromB = NewNotifier(&senderB);
    for (const TCase& c : cases) {
        log.clear();
        TListener listener("L", log);
        ComPtr<INotifier> own = NewNotifier(&listener);
        own->SubscribeRange(c.low, c.high, c.filterA ? &senderA : nullptr, listener.Callback());
        (c.fromA ? fromA : fromB)->Notify(c.code);
        EXPECT_EQ(log.size(), c.received ? 1u : 0u) << c.name;
        if (c.received) {
            EXPECT_EQ(listener.lastSender, c.fromA ? &senderA : &senderB) << c.name;
        }
    }
}

TEST_F(NotifierTest, ParametersArePointerSizedAndCopied)
{
    TListener listener("L", log);
    ComPtr<INotifier> own = NewNotifier(&listener);
    own->Subscribe(30003, nullptr, listener.Callback());
    TListener second("M", log);
    ComPtr<INotifier> secondOwn = NewNotifier(&second);
    secondOwn->Subscribe(30003, nullptr, second.Callback());

    TStringWrapper text("file.bin");
    TIntegerWrapper percent(42);
    TNotifyParam params[] = {reinterpret_cast<TNotifyParam>(&text),
                             reinterpret_cast<TNotifyParam>(&percent)};
    // The first listener to run scribbles on the caller's array; the other must not see it.
    bool scribbled = false;
    auto scribble = [&](int32_t) {
        if (!scribbled) {
            params[1] = 0;
            scribbled = true;
        }
    };
    listener.onCall = scribble;
    second.onCall = scribble;
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    sender->NotifyWithParams(30003, params, 2);

    for (TListener* l : {&listener, &second}) {
        ASSERT_EQ(l->lastParams.size(), 2u);
        EXPECT_EQ(reinterpret_cast<TStringWrapper*>(l->lastParams[0])->Value, "file.bin");
        EXPECT_EQ(l->lastParams[1], reinterpret_cast<TNotifyParam>(&percent));
    }
}

TEST_F(NotifierTest, SubscribeIdsMatchingAndUnsubscribe)
{
    TListener listener("L", log);
    TListener twin("T", log); // same method, other object: matched by the method alone
    ComPtr<INotifier> own = NewNotifier(&listener);
    ComPtr<INotifier> sender = NewNotifier(&senderA);

    const int32_t first = own->Subscribe(1, nullptr, listener.Callback());
    const int32_t second = own->Subscribe(1, &senderA, listener.Callback());
    EXPECT_EQ(second, first + 1);
    const int32_t codes[] = {2, 3, 4};
    EXPECT_EQ(own->SubscribeCodes(codes, 3, nullptr, listener.Callback()), second + 3);

    EXPECT_TRUE(own->IsSubscribed(1, 1, nullptr, listener.Callback()));
    EXPECT_TRUE(own->IsSubscribed(1, 1, &senderA, twin.Callback()));
    EXPECT_FALSE(own->IsSubscribed(1, 1, &senderB, listener.Callback())); // exact filter
    EXPECT_FALSE(own->IsSubscribed(1, 2, nullptr, listener.Callback()));
    EXPECT_FALSE(own->IsSubscribed(1, 1, nullptr, listener.Other()));

    sender->Notify(1);
    EXPECT_EQ(log, (std::vector<std::string>{"L:1", "L:1"}));

    // A nil filter removes the links with any filter; then there is nothing left to remove.
    own->Unsubscribe(1, nullptr, twin.Callback());
    EXPECT_FALSE(own->IsSubscribed(1, 1, &senderA, listener.Callback()));
    EXPECT_THROW(own->Unsubscribe(1, nullptr, listener.Callback()), rt::EListError);
    EXPECT_THROW(own->UnsubscribeById(first), rt::EListError);
    EXPECT_THROW(own->DisableRange(1, 1, nullptr, listener.Callback()), rt::EListError);
    EXPECT_THROW(own->EnableById(first), rt::EListError);

    own->UnsubscribeCodes(codes, 2, nullptr, listener.Callback());
    own->UnsubscribeById(second + 3);
    log.clear();
    for (int32_t code : {1, 2, 3, 4})
        sender->Notify(code);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotifierTest, DisabledLinksStaySubscribed)
{
    TListener listener("L", log);
    ComPtr<INotifier> own = NewNotifier(&listener);
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    const int32_t narrow = own->SubscribeRange(30001, 30007, nullptr, listener.Callback());
    own->SubscribeRange(30000, 30020, nullptr, listener.Other());

    TNotifyLink* link = own->DisableRange(30001, 30007, nullptr, listener.Callback());
    EXPECT_EQ(link->Id, narrow);
    sender->Notify(30003);
    EXPECT_EQ(log, (std::vector<std::string>{"L/other:30003"}));
    EXPECT_TRUE(own->IsSubscribed(30001, 30007, nullptr, listener.Callback()));

    own->EnableById(narrow);
    own->DisableAllInRange(30000, 30010); // holds the narrow link only
    log.clear();
    sender->Notify(30003);
    EXPECT_EQ(log, (std::vector<std::string>{"L/other:30003"}));

    own->EnableAllInRange(30000, 30020);
    own->DisableById(narrow + 1);
    log.clear();
    sender->Notify(30003);
    EXPECT_EQ(log, (std::vector<std::string>{"L:30003"}));
    own->EnableRange(30000, 30020, nullptr, listener.Other());
    log.clear();
    sender->Notify(30003);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NotifierTest, FreedNotifierDropsItsLinks)
{
    {
        TListener listener("L", log);
        ComPtr<INotifier> own = NewNotifier(&listener);
        own->Subscribe(7, nullptr, listener.Callback());
    }
    // The listener is gone; calling it would touch freed memory.
    NewNotifier(&senderA)->Notify(7);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotifierTest, UnsubscribeInsideACallback)
{
    TListener listener("L", log);
    ComPtr<INotifier> own = NewNotifier(&listener);
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    own->Subscribe(5, nullptr, listener.Callback());
    own->Subscribe(6, nullptr, listener.Callback());
    listener.onCall = [&](int32_t code) {
        if (code == 5) {
            own->Unsubscribe(5, nullptr, listener.Callback());
            EXPECT_FALSE(own->IsSubscribed(5, 5, nullptr, listener.Callback()));
            // Nested: not called again, while other links still work; freed at the end.
            sender->Notify(5);
            sender->Notify(6);
            EXPECT_EQ(GetNotificationCtrl().PendingCount(), 1);
        }
    };
    sender->Notify(5);
    EXPECT_EQ(log, (std::vector<std::string>{"L:5", "L:6"}));
    EXPECT_EQ(GetNotificationCtrl().PendingCount(), 0);
    log.clear();
    sender->Notify(5);
    sender->Notify(6);
    EXPECT_EQ(log, (std::vector<std::string>{"L:6"}));
}

TEST_F(NotifierTest, SubscribeDuringADispatch)
{
    TListener first("F", log);
    TListener late("N", log);
    ComPtr<INotifier> firstOwn = NewNotifier(&first);
    ComPtr<INotifier> lateOwn = NewNotifier(&late);
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    firstOwn->Subscribe(9, nullptr, first.Callback());
    bool subscribed = false;
    first.onCall = [&](int32_t) {
        if (!subscribed) {
            subscribed = true;
            lateOwn->SubscribeRange(8, 10, nullptr, late.Callback());
            lateOwn->Subscribe(11, nullptr, late.Other()); // out of the code: not called
            // The tables being walked stay as they are until the dispatch ends.
            EXPECT_EQ(GetNotificationCtrl().PendingCount(), 2);
        }
    };
    sender->Notify(9);
    EXPECT_EQ(log, (std::vector<std::string>{"F:9", "N:9"}));
    // Once the dispatch ended the new links sit in the tables: each is called once (links of
    // one code run in no promised order).
    log.clear();
    sender->Notify(9);
    std::sort(log.begin(), log.end());
    sender->Notify(11);
    EXPECT_EQ(log, (std::vector<std::string>{"F:9", "N:9", "N/other:11"}));
}

TEST_F(NotifierTest, NotifierFreedInItsOwnCallback)
{
    TListener listener("L", log);
    ComPtr<INotifier> own = NewNotifier(&listener);
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    own->SubscribeRange(1, 10, nullptr, listener.Callback());
    listener.onCall = [&](int32_t code) {
        if (code == 1) {
            own.Reset(); // the owner lets go of its notifier, the last reference
            EXPECT_EQ(GetNotificationCtrl().PendingCount(), 1); // removal deferred
            sender->Notify(2); // its links are no longer called, even in this dispatch
        }
    };
    sender->Notify(1);
    EXPECT_EQ(log, (std::vector<std::string>{"L:1"}));
    log.clear();
    sender->Notify(1);
    sender->Notify(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotifierTest, RaisingCallbackStillAppliesPendingLinks)
{
    TListener thrower("X", log);
    TListener late("N", log);
    TListener leaving("G", log);
    ComPtr<INotifier> throwerOwn = NewNotifier(&thrower);
    ComPtr<INotifier> lateOwn = NewNotifier(&late);
    ComPtr<INotifier> leavingOwn = NewNotifier(&leaving);
    ComPtr<INotifier> sender = NewNotifier(&senderA);
    throwerOwn->Subscribe(4, nullptr, thrower.Callback());
    leavingOwn->Subscribe(3, nullptr, leaving.Callback());
    bool raise = true;
    thrower.onCall = [&](int32_t) {
        if (raise) {
            raise = false;
            lateOwn->Subscribe(3, nullptr, late.Callback());
            leavingOwn->Unsubscribe(3, nullptr, leaving.Callback());
            throw rt::Exception("callback failed");
        }
    };
    EXPECT_THROW(sender->Notify(4), rt::Exception);
    EXPECT_FALSE(GetNotificationCtrl().Dispatching());
    EXPECT_EQ(GetNotificationCtrl().PendingCount(), 0);

    log.clear();
    sender->Notify(3);
    sender->Notify(4);
    EXPECT_EQ(log, (std::vector<std::string>{"N:3", "X:4"}));
}

TEST_F(NotifierTest, WrappersHoldTheirValues)
{
    ComPtr<INotifier> notifier = NewNotifier(&senderA);
    TNotifier* object = static_cast<TNotifier*>(notifier.Get());
    {
        TInterfaceWrapper wrapper(notifier.Get());
        EXPECT_EQ(object->RefCount(), 2u);
        EXPECT_EQ(wrapper.Value.Get(), notifier.Get());
    }
    EXPECT_EQ(object->RefCount(), 1u);
    ComPtr<INotifier> queried;
    EXPECT_EQ(notifier.As(&queried), S_OK);
}

} // namespace

}  // namespace notifier_test
