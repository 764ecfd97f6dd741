#include "foundation/core/notifier.h"

#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex ctrlLock;
TNotificationCtrl* ctrlInstance = nullptr;
std::atomic<uint64_t> lastSerial{0};

TNotificationCtrl* CurrentCtrl()
{
    std::lock_guard<std::mutex> lock(ctrlLock);
    return ctrlInstance;
}

} // namespace

// ---- Dispatcher ----------------------------------------------------------------------------

TNotificationCtrl::TNotificationCtrl() : serial_(++lastSerial)
{
}

TNotificationCtrl::~TNotificationCtrl()
{
    // A link may cover several ranges, and a pending addition is in none yet.
    std::vector<TNotifyLink*> links(pending_);
    for (int32_t i = 0; i < ranges_.Count(); ++i) {
        for (void* link : ranges_.Items(i).Objects)
            links.push_back(static_cast<TNotifyLink*>(link));
    }
    std::sort(links.begin(), links.end(), std::less<TNotifyLink*>());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (TNotifyLink* link : links)
        delete link;
}

TNotifyLink* TNotificationCtrl::CreateLink(int32_t low, int32_t high,
                                           TNotificationCallback callback, void* senderFilter)
{
    return new TNotifyLink(nextLinkId_++, low, high, callback, senderFilter);
}

void TNotificationCtrl::MakePending(TNotifyLink* link, TNotifyLinkPending state)
{
    if (link->Pending == npNone)
        pending_.push_back(link);
    link->Pending = state;
}

void TNotificationCtrl::AddLink(TNotifyLink* link)
{
    // The ranges never change while a dispatch walks them.
    if (dispatching_)
        MakePending(link, npAddition);
    else
        ranges_.Add(link->Low, link->High, link);
}

void TNotificationCtrl::RemoveLink(TNotifyLink*& link)
{
    TNotifyLink* const removed = link;
    link = nullptr;
    if (removed == nullptr)
        return;
    if (dispatching_) {
        MakePending(removed, npRemoval);
    } else {
        ranges_.Remove(removed->Low, removed->High, removed);
        delete removed;
    }
}

void TNotificationCtrl::Notify(int32_t code, void* sender, const TNotifyParam* params,
                               int32_t count)
{
    // Callbacks may change the caller's array; they all see what was sent.
    const std::vector<TNotifyParam> values(params, params + (params ? std::max(count, 0) : 0));
    const TNotifyParam* const data = values.empty() ? nullptr : values.data();
    const int32_t size = static_cast<int32_t>(values.size());
    const bool wasDispatching = dispatching_;
    dispatching_ = true;
    const auto finish = [this, wasDispatching] {
        dispatching_ = wasDispatching;
        if (!wasDispatching)
            ApplyPending();
    };
    auto finishAtEnd = rt::ScopeExit([&finish] { finish(); });
    if (const TRangeObjects* links = ranges_.Lookup(code)) {
        for (size_t i = 0; i < links->size(); ++i) {
            const TNotifyLink* link = static_cast<const TNotifyLink*>((*links)[i]);
            if (link->Accepts(code, sender))
                link->Callback.Code(link->Callback.Data, code, sender, data, size);
        }
    }
    // Links subscribed during the dispatch already hear it; the list may grow meanwhile.
    for (size_t i = 0; i < pending_.size(); ++i) {
        const TNotifyLink* link = pending_[i];
        if (link->Accepts(code, sender))
            link->Callback.Code(link->Callback.Data, code, sender, data, size);
    }
}

void TNotificationCtrl::ApplyPending()
{
    if (dispatching_)
        return;
    std::vector<TNotifyLink*> pending;
    pending.swap(pending_);
    for (TNotifyLink* link : pending) {
        if (link->Pending == npRemoval) {
            ranges_.Remove(link->Low, link->High, link);
            delete link;
        } else {
            link->Pending = npNone;
            ranges_.Add(link->Low, link->High, link);
        }
    }
}

TNotificationCtrl& GetNotificationCtrl()
{
    std::lock_guard<std::mutex> lock(ctrlLock);
    if (ctrlInstance == nullptr)
        ctrlInstance = new TNotificationCtrl();
    return *ctrlInstance;
}

void DoneNotificationCtrl()
{
    TNotificationCtrl* ctrl;
    {
        std::lock_guard<std::mutex> lock(ctrlLock);
        ctrl = std::exchange(ctrlInstance, nullptr);
    }
    delete ctrl;
}

// ---- Notifier ------------------------------------------------------------------------------

TNotifier::TNotifier(void* owner) : owner_(owner)
{
}

TNotifier::~TNotifier()
{
    TNotificationCtrl* ctrl = CurrentCtrl();
    if (ctrl == nullptr || ctrl->Serial() != ctrlSerial_)
        return; // the dispatcher that held the links is gone, and freed them
    for (int32_t i = links_.Count() - 1; i >= 0; --i) {
        TNotifyLink* link = Link(i);
        ctrl->RemoveLink(link);
    }
}

TNotificationCtrl& TNotifier::Ctrl()
{
    TNotificationCtrl& ctrl = GetNotificationCtrl();
    if (ctrl.Serial() != ctrlSerial_) {
        links_.Clear();
        ctrlSerial_ = ctrl.Serial();
    }
    return ctrl;
}

TNotifyLink* TNotifier::Link(int32_t index) const
{
    // A missing link (-1) raises the list's index error.
    return static_cast<TNotifyLink*>(links_.Get(index));
}

int32_t TNotifier::FindLink(int32_t low, int32_t high, void* senderFilter,
                            TNotificationCallback callback, bool anyFilter) const
{
    for (int32_t i = links_.Count() - 1; i >= 0; --i) {
        const TNotifyLink* link = Link(i);
        if (link->Low == low && link->High == high && link->Callback.Code == callback.Code &&
            ((anyFilter && senderFilter == nullptr) || link->SenderFilter == senderFilter))
            return i;
    }
    return -1;
}

int32_t TNotifier::FindLinkById(int32_t id) const
{
    for (int32_t i = links_.Count() - 1; i >= 0; --i) {
        if (Link(i)->Id == id)
            return i;
    }
    return -1;
}

void TNotifier::RemoveAt(TNotificationCtrl& ctrl, int32_t index)
{
    TNotifyLink* link = Link(index);
    links_.Delete(index);
    ctrl.RemoveLink(link);
}

void TNotifier::NotifyWithParams(int32_t code, const TNotifyParam* params, int32_t count)
{
    Ctrl().Notify(code, owner_, params, count);
}

void TNotifier::Notify(int32_t code)
{
    Ctrl().Notify(code, owner_, nullptr, 0);
}

int32_t TNotifier::Subscribe(int32_t code, void* senderFilter, TNotificationCallback callback)
{
    return SubscribeRange(code, code, senderFilter, callback);
}

int32_t TNotifier::SubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                  TNotificationCallback callback)
{
    TNotificationCtrl& ctrl = Ctrl();
    std::unique_ptr<TNotifyLink> owned(ctrl.CreateLink(low, high, callback, senderFilter));
    links_.Add(owned.get());
    TNotifyLink* link = owned.release();
    ctrl.AddLink(link);
    return link->Id;
}

int32_t TNotifier::SubscribeCodes(const int32_t* codes, int32_t count, void* senderFilter,
                                  TNotificationCallback callback)
{
    int32_t id = 0;
    for (int32_t i = 0; i < count; ++i)
        id = SubscribeRange(codes[i], codes[i], senderFilter, callback);
    return id;
}

bool TNotifier::IsSubscribed(int32_t low, int32_t high, void* senderFilter,
                             TNotificationCallback callback)
{
    Ctrl();
    return FindLink(low, high, senderFilter, callback, false) >= 0;
}

void TNotifier::Unsubscribe(int32_t code, void* senderFilter, TNotificationCallback callback)
{
    UnsubscribeRange(code, code, senderFilter, callback);
}

void TNotifier::UnsubscribeRange(int32_t low, int32_t high, void* senderFilter,
                                 TNotificationCallback callback)
{
    TNotificationCtrl& ctrl = Ctrl();
    int32_t index = FindLink(low, high, senderFilter, callback, true);
    do {
        RemoveAt(ctrl, index);
        index = FindLink(low, high, senderFilter, callback, true);
    } while (index >= 0);
}

void TNotifier::UnsubscribeCodes(const int32_t* codes, int32_t count, void* senderFilter,
                                 TNotificationCallback callback)
{
    for (int32_t i = 0; i < count; ++i)
        UnsubscribeRange(codes[i], codes[i], senderFilter, callback);
}

void TNotifier::UnsubscribeById(int32_t id)
{
    TNotificationCtrl& ctrl = Ctrl();
    RemoveAt(ctrl, FindLinkById(id));
}

TNotifyLink* TNotifier::DisableRange(int32_t low, int32_t high, void* senderFilter,
                                     TNotificationCallback callback)
{
    Ctrl();
    TNotifyLink* link = Link(FindLink(low, high, senderFilter, callback, false));
    link->Enabled = false;
    return link;
}

TNotifyLink* TNotifier::DisableById(int32_t id)
{
    Ctrl();
    TNotifyLink* link = Link(FindLinkById(id));
    link->Enabled = false;
    return link;
}

void TNotifier::DisableAllInRange(int32_t low, int32_t high)
{
    SetEnabledInRange(low, high, false);
}

TNotifyLink* TNotifier::EnableRange(int32_t low, int32_t high, void* senderFilter,
                                    TNotificationCallback callback)
{
    Ctrl();
    TNotifyLink* link = Link(FindLink(low, high, senderFilter, callback, false));
    link->Enabled = true;
    return link;
}

TNotifyLink* TNotifier::EnableById(int32_t id)
{
    Ctrl();
    TNotifyLink* link = Link(FindLinkById(id));
    link->Enabled = true;
    return link;
}

void TNotifier::EnableAllInRange(int32_t low, int32_t high)
{
    SetEnabledInRange(low, high, true);
}

void TNotifier::SetEnabledInRange(int32_t low, int32_t high, bool enabled)
{
    Ctrl();
    for (int32_t i = 0; i < links_.Count(); ++i) {
        TNotifyLink* link = Link(i);
        if (link->Low >= low && link->High <= high)
            link->Enabled = enabled;
    }
}
