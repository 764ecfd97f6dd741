// The in-process notification bus: objects announce events by number to whoever listens,
// without knowing the listeners. One process-wide dispatcher keeps every subscription keyed by
// code range; each participant holds a TNotifier (INotifier), which sends with its owner as
// sender and drops its own subscriptions when it is freed.
//
// The bus has no lock: subscribing, unsubscribing and dispatching all happen on one thread (the
// UI thread). A callback may notify again, subscribe, unsubscribe or free its notifier: the
// dispatcher defers changes to its tables until the outermost dispatch ends.
#pragma once

#include "foundation/lists/rangelist.h"
#include "runtime/com/com.h"
#include "runtime/lists/list.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Parameters travel as pointer-sized values, in practice the addresses of wrapper objects.
using TNotifyParam = INT_PTR;

// A callback bound to an object: Code is called with Data. Subscriptions are matched by Code
// alone, so each method bound with NotificationCallback has a code of its own.
using TNotificationProc = void (*)(void* data, int32_t code, void* sender,
                                   const TNotifyParam* params, int32_t count);
struct TNotificationCallback {
    TNotificationProc Code = nullptr;
    void* Data = nullptr;
};

// Binds a method void C::M(int32_t code, void* sender, const TNotifyParam* params, int32_t count).
template <auto Method, class C> struct TNotificationThunk {
    static void Call(void* data, int32_t code, void* sender, const TNotifyParam* params,
                     int32_t count)
    {
        (static_cast<C*>(data)->*Method)(code, sender, params, count);
    }
};
template <auto Method, class C> TNotificationCallback NotificationCallback(C* object)
{
    return {&TNotificationThunk<Method, C>::Call, object};
}

enum TNotifyLinkPending : uint8_t { npNone, npAddition, npRemoval };

// One subscription.
class TNotifyLink {
public:
    TNotifyLink(int32_t id, int32_t low, int32_t high, TNotificationCallback callback,
                void* senderFilter)
        : Id(id), Low(low), High(high), Callback(callback), SenderFilter(senderFilter)
    {
    }

    // The code lies in [Low, High], the sender passes the filter, the link is enabled and not
    // on its way out.
    bool Accepts(int32_t code, void* sender) const
    {
        return code >= Low && code <= High && (SenderFilter == nullptr || SenderFilter == sender) &&
               Enabled && Pending != npRemoval;
    }

    const int32_t Id; // unique, from 1, in creation order
    const int32_t Low;
    const int32_t High;
    const TNotificationCallback Callback;
    void* const SenderFilter; // nullptr: any sender
    bool Enabled = true;
    TNotifyLinkPending Pending = npNone;
};

// The process-wide dispatcher; it owns the links that were added to it.
class TNotificationCtrl {
public:
    TNotificationCtrl();
    ~TNotificationCtrl();
    TNotificationCtrl(const TNotificationCtrl&) = delete;
    TNotificationCtrl& operator=(const TNotificationCtrl&) = delete;

    // A new link, not yet added.
    TNotifyLink* CreateLink(int32_t low, int32_t high, TNotificationCallback callback,
                            void* senderFilter);
    // Outside a dispatch the tables change at once (and a removed link is freed); during one the
    // change waits for the end of the outermost dispatch, and a link on its way out is no longer
    // called. RemoveLink clears the variable.
    void AddLink(TNotifyLink* link);
    void RemoveLink(TNotifyLink*& link);
    // Calls every accepting link of the code's range, then the accepting links that became
    // pending during the dispatch. Exceptions of callbacks propagate, after the pending changes
    // were applied.
    void Notify(int32_t code, void* sender, const TNotifyParam* params, int32_t count);
    // Applies the pending changes; nothing while a dispatch runs.
    void ApplyPending();

    bool Dispatching() const { return dispatching_; }
    // Links waiting for the end of the outermost dispatch.
    int32_t PendingCount() const { return static_cast<int32_t>(pending_.size()); }
    // Distinguishes a dispatcher from a later one at the same address.
    uint64_t Serial() const { return serial_; }

private:
    void MakePending(TNotifyLink* link, TNotifyLinkPending state);

    std::vector<TNotifyLink*> pending_;
    TRangeList ranges_{1, nullptr}; // links ordered by identity
    int32_t nextLinkId_ = 1;
    bool dispatching_ = false;
    uint64_t serial_;
};

// The process-wide dispatcher, created on first use.
TNotificationCtrl& GetNotificationCtrl();
// Frees it with its links (process end); notifiers freed later leave it alone.
void DoneNotificationCtrl();

RT_INTERFACE(INotifier, IUnknown, "66B4AD9A-8699-4154-A2BF-9B6569932F6B")
{
    // In-process only: results come back directly and failures raise, as the bus's users
    // expect. A subscription that does not exist raises rt::EListError "List index out of
    // bounds (-1)" from the operations that require one; IsSubscribed asks first.
    virtual void STDMETHODCALLTYPE NotifyWithParams(int32_t code, const TNotifyParam* params,
                                                    int32_t count) = 0;
    virtual void STDMETHODCALLTYPE Notify(int32_t code) = 0;
    virtual int32_t STDMETHODCALLTYPE Subscribe(int32_t code, void* senderFilter,
                                                TNotificationCallback callback) = 0;
    virtual int32_t STDMETHODCALLTYPE SubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                                     TNotificationCallback callback) = 0;
    // One link per code; the id of the last (0 for no codes).
    virtual int32_t STDMETHODCALLTYPE SubscribeCodes(const int32_t* codes, int32_t count,
                                                     void* senderFilter,
                                                     TNotificationCallback callback) = 0;
    virtual bool STDMETHODCALLTYPE IsSubscribed(int32_t low, int32_t high, void* senderFilter,
                                                TNotificationCallback callback) = 0;
    // A nil filter removes matching links whatever their filter.
    virtual void STDMETHODCALLTYPE Unsubscribe(int32_t code, void* senderFilter,
                                               TNotificationCallback callback) = 0;
    virtual void STDMETHODCALLTYPE UnsubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                                    TNotificationCallback callback) = 0;
    virtual void STDMETHODCALLTYPE UnsubscribeCodes(const int32_t* codes, int32_t count,
                                                    void* senderFilter,
                                                    TNotificationCallback callback) = 0;
    virtual void STDMETHODCALLTYPE UnsubscribeById(int32_t id) = 0;
    virtual TNotifyLink* STDMETHODCALLTYPE DisableRange(
        int32_t low, int32_t high, void* senderFilter, TNotificationCallback callback) = 0;
    virtual TNotifyLink* STDMETHODCALLTYPE DisableById(int32_t id) = 0;
    // Every own link whose range lies inside [low, high].
    virtual void STDMETHODCALLTYPE DisableAllInRange(int32_t low, int32_t high) = 0;
    virtual TNotifyLink* STDMETHODCALLTYPE EnableRange(
        int32_t low, int32_t high, void* senderFilter, TNotificationCallback callback) = 0;
    virtual TNotifyLink* STDMETHODCALLTYPE EnableById(int32_t id) = 0;
    virtual void STDMETHODCALLTYPE EnableAllInRange(int32_t low, int32_t high) = 0;
};

class TNotifier : public rt::TInterfacedObject<INotifier> {
public:
    // owner: the sender of this notifier's notifications. Create through rt::MakeComObject.
    explicit TNotifier(void* owner);
    ~TNotifier() override;

    void STDMETHODCALLTYPE NotifyWithParams(int32_t code, const TNotifyParam* params,
                                            int32_t count) override;
    void STDMETHODCALLTYPE Notify(int32_t code) override;
    int32_t STDMETHODCALLTYPE Subscribe(int32_t code, void* senderFilter,
                                        TNotificationCallback callback) override;
    int32_t STDMETHODCALLTYPE SubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                             TNotificationCallback callback) override;
    int32_t STDMETHODCALLTYPE SubscribeCodes(const int32_t* codes, int32_t count,
                                             void* senderFilter,
                                             TNotificationCallback callback) override;
    bool STDMETHODCALLTYPE IsSubscribed(int32_t low, int32_t high, void* senderFilter,
                                        TNotificationCallback callback) override;
    void STDMETHODCALLTYPE Unsubscribe(int32_t code, void* senderFilter,
                                       TNotificationCallback callback) override;
    void STDMETHODCALLTYPE UnsubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                            TNotificationCallback callback) override;
    void STDMETHODCALLTYPE UnsubscribeCodes(const int32_t* codes, int32_t count, void* senderFilter,
                                            TNotificationCallback callback) override;
    void STDMETHODCALLTYPE UnsubscribeById(int32_t id) override;
    TNotifyLink* STDMETHODCALLTYPE DisableRange(int32_t low, int32_t high, void* senderFilter,
                                                TNotificationCallback callback) override;
    TNotifyLink* STDMETHODCALLTYPE DisableById(int32_t id) override;
    void STDMETHODCALLTYPE DisableAllInRange(int32_t low, int32_t high) override;
    TNotifyLink* STDMETHODCALLTYPE EnableRange(int32_t low, int32_t high, void* senderFilter,
                                               TNotificationCallback callback) override;
    TNotifyLink* STDMETHODCALLTYPE EnableById(int32_t id) override;
    void STDMETHODCALLTYPE EnableAllInRange(int32_t low, int32_t high) override;

private:
    // Index in links_ of the newest matching link, or -1. anyFilter: a nil filter matches a
    // link with any filter.
    int32_t FindLink(int32_t low, int32_t high, void* senderFilter, TNotificationCallback callback,
                     bool anyFilter) const;
    int32_t FindLinkById(int32_t id) const;
    TNotifyLink* Link(int32_t index) const;
    // The dispatcher; links of an earlier one that was freed are forgotten (it freed them).
    TNotificationCtrl& Ctrl();
    void RemoveAt(TNotificationCtrl& ctrl, int32_t index);
    void SetEnabledInRange(int32_t low, int32_t high, bool enabled);

    void* owner_;
    rt::TList links_; // TNotifyLink*, not owned
    uint64_t ctrlSerial_ = 0;
};

// Wrappers for notification parameters. The sender creates one, passes its address and frees it
// after the notification returns.
class TStringWrapper {
public:
    explicit TStringWrapper(std::string value) : Value(std::move(value)) {}
    std::string Value;
};

class TIntegerWrapper {
public:
    explicit TIntegerWrapper(int32_t value) : Value(value) {}
    int32_t Value;
};

// Holds a counted reference.
class TInterfaceWrapper {
public:
    explicit TInterfaceWrapper(IUnknown* value) : Value(value) {}
    rt::ComPtr<IUnknown> Value;
};
