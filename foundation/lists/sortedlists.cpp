#include "foundation/lists/sortedlists.h"

#include "foundation/core/exceptions.h"
#include "runtime/core/scopeexit.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// --- TNotifyList ------------------------------------------------------------------------------

TNotifyList::~TNotifyList()
{
    // The base destructor drops its pointers silently; owners bound to OnDeleted must hear of
    // every item that goes.
    Clear();
}

void TNotifyList::Notify(void* item, rt::TListNotification action)
{
    if (!item)
        return;
    switch (action) {
    case rt::lnAdded:
        if (OnAdded)
            OnAdded(item, action);
        break;
    case rt::lnExtracted:
        if (OnExtracted)
            OnExtracted(item, action);
        break;
    case rt::lnDeleted:
        if (OnDeleted)
            OnDeleted(item, action);
        break;
    }
    if (OnNotify)
        OnNotify(item, action);
}

// --- TSortedList ------------------------------------------------------------------------------

TSortedList::TSortedList() : list_(std::make_unique<TNotifyList>())
{
    list_->OnDeleted = [this](void* item, rt::TListNotification) { FreeItem(item); };
}

TSortedList::~TSortedList()
{
    Clear();
}

int32_t TSortedList::Add(void* item)
{
    int32_t index = list_->Count();
    if (!compare_ || (index > 0 && CompareItems(list_->Last(), item) < 0)) {
        list_->Add(item);
    } else {
        Find(item, index);
        list_->Insert(index, item);
    }
    SetLastFound(item, index);
    return index;
}

void TSortedList::Delete(int32_t index)
{
    list_->Delete(index);
    ClearLastFound();
}

void TSortedList::Clear()
{
    list_->Clear();
    ClearLastFound();
}

bool TSortedList::Find(void* item, int32_t& index)
{
    const int32_t remembered = FindLastFound(item);
    if (remembered >= 0) {
        index = remembered;
        return true;
    }
    bool found = false;
    if (compare_) {
        int32_t low = 0;
        int32_t high = list_->Count() - 1;
        while (low <= high) {
            const int32_t mid = low + (high - low) / 2;
            void* current = list_->Get(mid);
            const int32_t c = identityMatch_ && current == item ? 0 : CompareItems(current, item);
            if (c < 0) {
                low = mid + 1;
            } else if (c > 0) {
                high = mid - 1;
            } else {
                low = mid;
                found = true;
                break;
            }
        }
        index = low;
    } else {
        index = list_->IndexOf(item);
        found = index >= 0;
    }
    if (found)
        SetLastFound(list_->Get(index), index);
    else
        ClearLastFound();
    return found;
}

int32_t TSortedList::IndexOf(void* item)
{
    int32_t index;
    return Find(item, index) ? index : -1;
}

void TSortedList::SetCompare(TSortedListCompare compare, void* context)
{
    if (compare == compare_)
        return;
    compare_ = compare;
    context_ = context;
    if (compare_ && list_->Count() > 0) {
        ClearLastFound();
        QuickSort(0, list_->Count() - 1);
    }
}

void TSortedList::SetLastFound(void* item, int32_t index)
{
    lastFound_ = item;
    lastFoundIndex_ = index;
}

int32_t TSortedList::FindLastFound(void* item)
{
    if (lastFoundIndex_ < 0)
        return -1;
    if (identityMatch_ && item == lastFound_)
        return lastFoundIndex_;
    if (compare_ && CompareItems(lastFound_, item) == 0)
        return lastFoundIndex_;
    return -1;
}

void TSortedList::FreeItem(void*)
{
}

// Hoare partitioning around the value of the middle item. Exchange moves the pointers without
// notifying anyone: sorting is neither an addition nor a deletion.
void TSortedList::QuickSort(int32_t low, int32_t high)
{
    while (low < high) {
        int32_t i = low;
        int32_t j = high;
        void* pivot = list_->Get(low + (high - low) / 2);
        while (i <= j) {
            // The bounds only matter for a compare that is not a consistent order.
            while (i < high && CompareItems(list_->Get(i), pivot) < 0)
                ++i;
            while (j > low && CompareItems(list_->Get(j), pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    list_->Exchange(i, j);
                ++i;
                --j;
            }
        }
        if (low < j)
            QuickSort(low, j);
        low = i;
    }
}

// --- TOwnedPointerList, TSortedObjectList -----------------------------------------------------

TOwnedPointerList::~TOwnedPointerList()
{
    Clear();
}

void TOwnedPointerList::FreeItem(void* item)
{
    std::free(item);
}

TSortedObjectList::~TSortedObjectList()
{
    Clear();
}

void TSortedObjectList::FreeItem(void* item)
{
    if (ownsObjects_)
        delete static_cast<rt::TObject*>(item);
}

// --- TObjectRecordList ------------------------------------------------------------------------

namespace {

void* KeyOf(const void* record)
{
    void* key;
    std::memcpy(&key, record, sizeof key);
    return key;
}

} // namespace

TObjectRecordList::TObjectRecordList(int32_t recordSize) : recordSize_(recordSize)
{
    if (recordSize < static_cast<int32_t>(sizeof(void*)))
        throw EQPXListException("Invalid record size: " + std::to_string(recordSize));
    SetCompare(&CompareKey, this);
    // A record is never the key it is searched by.
    SetIdentityMatch(false);
}

int32_t TObjectRecordList::CompareKey(void*, void* record, void* key)
{
    const std::less<void*> less;
    void* recordKey = KeyOf(record);
    return less(recordKey, key) ? -1 : less(key, recordKey) ? 1 : 0;
}

void* TObjectRecordList::AddRecord(void* key)
{
    void* record = std::malloc(static_cast<size_t>(recordSize_));
    if (!record)
        throw rt::EOutOfMemory("Out of memory");
    std::memcpy(record, &key, sizeof key);
    int32_t index = GetCount();
    auto freeOnFailure = rt::ScopeExit([record] { std::free(record); });
    if (index > 0 && CompareKey(nullptr, List().Last(), key) < 0) {
        List().Add(record);
    } else {
        Find(key, index);
        List().Insert(index, record);
    }
    freeOnFailure.Release();
    SetLastFound(record, index);
    return record;
}
