#include "foundation/windows/subclass.h"

#include "forms/framework/component.h"
#include "runtime/threads/threads.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

class TSubclassItem;

// One (subclasser, control) hook.
class TSubclassLink {
public:
    TSubclassItem* Item;
    TSubclasser* Subclasser;
    TSubclassCallback Callback;
    bool Removed = false;
};

// One subclassed control with the window procedure it had before.
class TSubclassItem {
public:
    TSubclassItem(forms::TControl* control, TQPXSubclassCtrl* owner)
        : Control(control), Owner(owner)
    {
    }
    ~TSubclassItem() { Unhook(); }
    void Hook();
    void Unhook();
    void UpdateHook();
    int IndexOf(TSubclasser* subclasser) const;

    forms::TControl* Control;
    forms::TWndMethod OldWndProc;
    // Ordered by subclasser identity: the order callbacks run in.
    std::vector<std::pair<TSubclasser*, TSubclassLink*>> Links;
    bool Hooked = false;
    TQPXSubclassCtrl* Owner;
};

// The subclassing state of one thread: only that thread touches it.
class TQPXSubclassCtrl : public forms::TComponent {
public:
    TQPXSubclassCtrl() : forms::TComponent(nullptr), ThreadId(GetCurrentThreadId()) {}
    ~TQPXSubclassCtrl() override;

    void AddLink(forms::TControl* control, TSubclasser* subclasser, TSubclassCallback callback);
    void RemoveLink(TSubclassLink* link);
    void SubclassWndProc(TSubclassItem* item, forms::TMessage& message);
    int LinkCount() const { return static_cast<int>(LinkList.size()); }

    DWORD ThreadId;
    std::vector<std::unique_ptr<TSubclassLink>> LinkList;
    std::map<forms::TControl*, TSubclassItem*> ControlMap;
    bool Dispatching = false;

protected:
    void Notification(forms::TComponent* component, forms::TOperation operation) override;

private:
    void RemoveItemLinks(TSubclassItem* item);
    void Purge();
};

// --- per-thread components -------------------------------------------------------------------

namespace {

struct TSubclassGlobals {
    std::mutex Lock;
    std::unique_ptr<TQPXSubclassCtrl> Main;
    std::map<DWORD, std::unique_ptr<TQPXSubclassCtrl>> Threads;
    std::atomic<TQPXSubclassCtrl*> Last{nullptr};
    bool Finalized = false;

    void FreeAll()
    {
        Last = nullptr;
        Main.reset();
        Threads.clear();
    }
};

// Never destroyed itself: a control still hooked at finalisation keeps the components until the
// last Unsubclass frees them.
TSubclassGlobals& Globals()
{
    static TSubclassGlobals* globals = new TSubclassGlobals();
    return *globals;
}

struct TSubclassFinalization {
    ~TSubclassFinalization()
    {
        TSubclassGlobals& g = Globals();
        g.Finalized = true;
        if (g.Main == nullptr || g.Main->LinkCount() == 0)
            g.FreeAll();
    }
} subclassFinalization;

void FreeAfterFinalization()
{
    TSubclassGlobals& g = Globals();
    if (g.Finalized && g.Main != nullptr && g.Main->LinkCount() == 0)
        g.FreeAll();
}

} // namespace

TQPXSubclassCtrl* GetThreadSubclassCtrl(DWORD threadId)
{
    TSubclassGlobals& g = Globals();
    TQPXSubclassCtrl* last = g.Last.load();
    if (last != nullptr && last->ThreadId == threadId)
        return last;
    std::lock_guard<std::mutex> lock(g.Lock);
    TQPXSubclassCtrl* found;
    if (threadId == rt::MainThreadID()) {
        if (g.Main == nullptr)
            g.Main = std::make_unique<TQPXSubclassCtrl>();
        found = g.Main.get();
    } else {
        auto& slot = g.Threads[threadId];
        if (slot == nullptr) {
            slot = std::make_unique<TQPXSubclassCtrl>();
            slot->ThreadId = threadId;
        }
        found = slot.get();
    }
    g.Last = found;
    return found;
}

TQPXSubclassCtrl* GetSubclassCtrl()
{
    return GetThreadSubclassCtrl(GetCurrentThreadId());
}

void InitSubclassLock()
{
    Globals();
}

int SubclassLinkCount(DWORD threadId)
{
    return GetThreadSubclassCtrl(threadId)->LinkCount();
}

// --- TSubclassItem ---------------------------------------------------------------------------

void TSubclassItem::Hook()
{
    OldWndProc = Control->WindowProc;
    TSubclassItem* item = this;
    TQPXSubclassCtrl* owner = Owner;
    // The dispatcher may restore the old procedure while it runs, destroying this callable:
    // it works from copies only.
    Control->WindowProc = [item, owner](forms::TMessage& message) {
        owner->SubclassWndProc(item, message);
    };
    Control->FreeNotification(Owner);
    Hooked = true;
}

void TSubclassItem::Unhook()
{
    if (!Hooked)
        return;
    Control->RemoveFreeNotification(Owner);
    Control->WindowProc = OldWndProc;
    Hooked = false;
}

void TSubclassItem::UpdateHook()
{
    const bool live = std::any_of(Links.begin(), Links.end(),
                                  [](const auto& entry) { return !entry.second->Removed; });
    if (live && !Hooked)
        Hook();
    else if (!live && Hooked)
        Unhook();
}

int TSubclassItem::IndexOf(TSubclasser* subclasser) const
{
    for (size_t i = 0; i < Links.size(); ++i)
        if (Links[i].first == subclasser)
            return static_cast<int>(i);
    return -1;
}

// --- TQPXSubclassCtrl ------------------------------------------------------------------------

TQPXSubclassCtrl::~TQPXSubclassCtrl()
{
    if (Dispatching) {
        Dispatching = false;
        Purge();
    }
    for (auto& entry : ControlMap)
        delete entry.second;
    ControlMap.clear();
    LinkList.clear();
}

void TQPXSubclassCtrl::AddLink(forms::TControl* control, TSubclasser* subclasser,
                               TSubclassCallback callback)
{
    TSubclassItem* item;
    auto found = ControlMap.find(control);
    if (found == ControlMap.end()) {
        item = new TSubclassItem(control, this);
        item->Hook();
        ControlMap[control] = item;
    } else {
        item = found->second;
        const int index = item->IndexOf(subclasser);
        if (index >= 0) {
            TSubclassLink* link = item->Links[index].second;
            link->Callback = std::move(callback);
            if (link->Removed) {
                link->Removed = false;
                subclasser->map_.push_back({control, GetCurrentThreadId(), link});
            }
            item->UpdateHook();
            return;
        }
    }
    auto link = std::make_unique<TSubclassLink>();
    link->Item = item;
    link->Subclasser = subclasser;
    link->Callback = std::move(callback);
    TSubclassLink* raw = link.get();
    LinkList.push_back(std::move(link));
    auto position =
        std::lower_bound(item->Links.begin(), item->Links.end(), subclasser,
                         [](const auto& entry, TSubclasser* key) { return entry.first < key; });
    item->Links.insert(position, {subclasser, raw});
    subclasser->map_.push_back({control, GetCurrentThreadId(), raw});
    item->UpdateHook();
}

void TQPXSubclassCtrl::RemoveLink(TSubclassLink* link)
{
    TSubclassItem* item = link->Item;
    if (!link->Removed) {
        const int index = link->Subclasser->IndexOf(item->Control);
        if (index < 0)
            throw EQPXSubclassError("Subclass link not found in subclasser");
        link->Subclasser->RemoveEntry(index);
    }
    if (Dispatching) {
        link->Removed = true;
        item->UpdateHook();
        return;
    }
    const int index = item->IndexOf(link->Subclasser);
    if (index < 0)
        throw EQPXSubclassError("Subclass link not found in subclassed item");
    item->Links.erase(item->Links.begin() + index);
    if (item->Links.empty()) {
        auto found = ControlMap.find(item->Control);
        if (found != ControlMap.end() && found->second == item)
            ControlMap.erase(found);
        delete item;
    }
    auto owned = std::find_if(LinkList.begin(), LinkList.end(),
                              [link](const auto& entry) { return entry.get() == link; });
    if (owned != LinkList.end())
        LinkList.erase(owned);
}

void TQPXSubclassCtrl::RemoveItemLinks(TSubclassItem* item)
{
    for (int i = static_cast<int>(item->Links.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(item->Links.size()))
            continue;
        TSubclassLink* link = item->Links[i].second;
        if (!link->Removed || !Dispatching)
            RemoveLink(link);
    }
}

void TQPXSubclassCtrl::Purge()
{
    for (int i = static_cast<int>(LinkList.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(LinkList.size()))
            continue;
        if (LinkList[i]->Removed)
            RemoveLink(LinkList[i].get());
    }
}

void TQPXSubclassCtrl::SubclassWndProc(TSubclassItem* item, forms::TMessage& message)
{
    const bool wasDispatching = Dispatching;
    Dispatching = true;
    struct TEnd {
        TQPXSubclassCtrl* Self;
        bool WasDispatching;
        ~TEnd() noexcept(false)
        {
            Self->Dispatching = WasDispatching;
            if (!WasDispatching)
                Self->Purge();
        }
    } end{this, wasDispatching};

    forms::TControl* control = item->Control;
    std::vector<TSubclassLink*> after;
    uint8_t result = scPassOn;
    for (size_t i = 0; i < item->Links.size() && result != scHandled; ++i) {
        TSubclassLink* link = item->Links[i].second;
        if (link->Removed)
            continue;
        TSubclassCallback callback = link->Callback; // the callback may replace its own
        result = callback(control, message, 0);
        if (result == scCallMeAfter && !link->Removed)
            after.push_back(link);
    }
    if (result != scHandled) {
        forms::TWndMethod previous = item->OldWndProc;
        if (previous)
            previous(message);
        for (TSubclassLink* link : after)
            if (!link->Removed) {
                TSubclassCallback callback = link->Callback;
                callback(control, message, 1);
            }
    }
    if (message.Msg == WM_NCDESTROY && (control->ComponentState() & forms::csDestroying)) {
        GetSubclassCtrl()->RemoveItemLinks(item);
        auto found = item->Owner->ControlMap.find(control);
        if (found != item->Owner->ControlMap.end() && found->second == item)
            item->Owner->ControlMap.erase(found);
    }
}

void TQPXSubclassCtrl::Notification(forms::TComponent* component, forms::TOperation operation)
{
    forms::TComponent::Notification(component, operation);
    if (operation != forms::opRemove)
        return;
    auto found = ControlMap.find(static_cast<forms::TControl*>(component));
    if (found == ControlMap.end())
        return;
    TSubclassItem* item = found->second;
    // The control is going: its window procedure must not be restored into it.
    item->Hooked = false;
    for (int i = static_cast<int>(item->Links.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(item->Links.size()))
            continue;
        TSubclassLink* link = item->Links[i].second;
        if (!link->Removed || !Dispatching)
            RemoveLink(link);
    }
    found = ControlMap.find(static_cast<forms::TControl*>(component));
    if (found != ControlMap.end() && found->second == item)
        ControlMap.erase(found);
}

// --- TSubclasser -----------------------------------------------------------------------------

TSubclasser::~TSubclasser()
{
    try {
        UnsubclassAll();
    } catch (...) {
        // A destructor must not throw; a window that is gone keeps nothing to restore.
    }
}

HRESULT STDMETHODCALLTYPE TSubclasser::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(ISubclasser)) {
        *object = static_cast<ISubclasser*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TSubclasser::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG STDMETHODCALLTYPE TSubclasser::Release()
{
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

int TSubclasser::IndexOf(forms::TControl* control) const
{
    for (size_t i = 0; i < map_.size(); ++i)
        if (map_[i].Control == control)
            return static_cast<int>(i);
    return -1;
}

void TSubclasser::RemoveEntry(int index)
{
    map_.erase(map_.begin() + index);
}

void STDMETHODCALLTYPE TSubclasser::Subclass(forms::TControl* control, TSubclassCallback callback)
{
    GetSubclassCtrl()->AddLink(control, this, std::move(callback));
}

void STDMETHODCALLTYPE TSubclasser::Unsubclass(forms::TControl* control)
{
    const int index = IndexOf(control);
    if (index >= 0) {
        const TEntry entry = map_[index];
        GetThreadSubclassCtrl(entry.ThreadId)->RemoveLink(entry.Link);
    }
    FreeAfterFinalization();
}

void STDMETHODCALLTYPE TSubclasser::UnsubclassAll()
{
    for (int i = static_cast<int>(map_.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(map_.size()))
            continue;
        const TEntry entry = map_[i];
        GetThreadSubclassCtrl(entry.ThreadId)->RemoveLink(entry.Link);
    }
    FreeAfterFinalization();
}

bool STDMETHODCALLTYPE TSubclasser::IsSubclassed(forms::TControl* control)
{
    return IndexOf(control) >= 0;
}

ISubclasser* NewSubclasser()
{
    ISubclasser* subclasser = new TSubclasser();
    subclasser->AddRef();
    return subclasser;
}
