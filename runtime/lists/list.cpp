#include "runtime/lists/list.h"

#include <string>
#include <utility>

namespace rt {

namespace {

constexpr int MaxListSize = 0x7FFFFFFF / 16;

[[noreturn]] void ListError(const char* text, int data)
{
    throw EListError(std::string(text) + " (" + std::to_string(data) + ")");
}

[[noreturn]] void IndexError(int index)
{
    ListError("List index out of bounds", index);
}

// Hoare partitioning around the middle element; equal items may change places.
void QuickSort(std::vector<void*>& items, int low, int high, const TListSortCompare& compare)
{
    while (low < high) {
        int i = low;
        int j = high;
        void* pivot = items[(low + high) / 2];
        while (i <= j) {
            // The bounds only matter for a compare that is not a consistent order.
            while (i < high && compare(items[i], pivot) < 0)
                ++i;
            while (j > low && compare(items[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        }
        if (low < j)
            QuickSort(items, low, j, compare);
        low = i;
    }
}

}  // namespace

TList::~TList()
{
    // Overrides of Notify are gone by now; only the storage is released.
    items_.clear();
}

int TList::Add(void* item)
{
    int index = Count();
    if (index == capacity_)
        Grow();
    items_.push_back(item);
    if (item)
        Notify(item, lnAdded);
    return index;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count())
        IndexError(index);
    if (Count() == capacity_)
        Grow();
    items_.insert(items_.begin() + index, item);
    if (item)
        Notify(item, lnAdded);
}

void TList::Delete(int index)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    void* item = items_[index];
    items_.erase(items_.begin() + index);
    if (item)
        Notify(item, lnDeleted);
}

int TList::Remove(void* item)
{
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item)
{
    int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    // Cleared first so that Delete reports nothing: the item leaves without being deleted.
    items_[index] = nullptr;
    Delete(index);
    Notify(item, lnExtracted);
    return item;
}

void TList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

void TList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count())
        IndexError(index1);
    if (index2 < 0 || index2 >= Count())
        IndexError(index2);
    std::swap(items_[index1], items_[index2]);
}

void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    if (newIndex < 0 || newIndex >= Count())
        IndexError(newIndex);
    if (curIndex < 0 || curIndex >= Count())
        IndexError(curIndex);
    // Moving is neither a deletion nor an addition: no notifications.
    void* item = items_[curIndex];
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, item);
}

int TList::IndexOf(void* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[i] == item)
            return i;
    return -1;
}

void* TList::First() const
{
    return Get(0);
}

void* TList::Last() const
{
    return Get(Count() - 1);
}

void TList::Sort(const TListSortCompare& compare)
{
    if (Count() > 1)
        QuickSort(items_, 0, Count() - 1, compare);
}

void TList::Pack()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!items_[i])
            Delete(i);
}

TList* TList::Expand()
{
    if (Count() == capacity_)
        Grow();
    return this;
}

void* TList::Get(int index) const
{
    if (index < 0 || index >= Count())
        IndexError(index);
    return items_[index];
}

void TList::Put(int index, void* item)
{
    if (index < 0 || index >= Count())
        IndexError(index);
    void* old = items_[index];
    if (item == old)
        return;
    items_[index] = item;
    if (old)
        Notify(old, lnDeleted);
    if (item)
        Notify(item, lnAdded);
}

void TList::SetCount(int count)
{
    if (count < 0 || count > MaxListSize)
        ListError("List count out of bounds", count);
    if (count > capacity_)
        SetCapacity(count);
    if (count > Count())
        items_.resize(count, nullptr);
    else
        for (int i = Count() - 1; i >= count; --i)
            Delete(i);
}

void TList::SetCapacity(int capacity)
{
    if (capacity < Count() || capacity > MaxListSize)
        ListError("List capacity out of bounds", capacity);
    if (capacity == capacity_)
        return;
    if (capacity == 0)
        std::vector<void*>().swap(items_);
    else if (capacity > capacity_)
        items_.reserve(capacity);
    capacity_ = capacity;
}

void TList::Notify(void*, TListNotification)
{
}

void TList::Grow()
{
    int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
    SetCapacity(capacity_ + delta);
}

}  // namespace rt
