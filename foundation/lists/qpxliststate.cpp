// The work of every list operation (plain state) and its locking (thread-safe state).
#include "foundation/lists/qpxliststate.h"

#include "runtime/core/scopeexit.h"

#include <cstring>

namespace {

// Short lists always shift the records behind the index.
constexpr int32_t kFrontInsertMinimum = 32;

[[noreturn]] void RaiseIndexOutOfBounds(int64_t index)
{
    throw EQPXListIndexOutOfBounds("List index out of bounds: " + std::to_string(index));
}

} // namespace

// --- plain state: the work ------------------------------------------------------------------

int32_t TQPXListStateNotThreadSafe::Add(const void* record)
{
    int32_t index = list_.count_;
    const bool appends = !list_.sorted_ || (list_.count_ > 0 && Compare(record, Last()) > 0);
    if (!appends && Find(record, index)) {
        switch (list_.duplicates_) {
        case ldIgnore:
            return index;
        case ldError:
            throw EQPXListDuplicateError("List does not allow duplicates");
        case ldAccept:
            break; // the found index is the first equal record: the new one goes before it
        }
    }
    return InsertRecord(index, record);
}

void TQPXListStateNotThreadSafe::Insert(int32_t index, const void* record)
{
    if (list_.sorted_)
        throw EQPXListInsertSortedListError("Cannot call Insert on sorted list");
    if (index < 0 || index > list_.count_)
        RaiseIndexOutOfBounds(index);
    InsertRecord(index, record);
}

int32_t TQPXListStateNotThreadSafe::InsertRecord(int32_t index, const void* record)
{
    // A record inside the list would shift (or move away) under our feet: work on a copy.
    std::unique_ptr<std::max_align_t[]> copy;
    if (list_.ContainsAddress(record)) {
        copy = list_.NewRecordBuffer();
        std::memcpy(copy.get(), record, list_.BytesFor(1));
        record = copy.get();
    }

    const int32_t count = list_.count_;
    // The records on the shorter side of the index move: those before it into the room in
    // front of the list, or those behind it one place up.
    const bool fromFront = count >= kFrontInsertMinimum && index < count / 2;
    std::byte* slot;
    if (fromFront) {
        slot = list_.OpenFrontSlot(index);
    } else {
        list_.GrowStorage(count + 1);
        slot = list_.Record(index);
        if (index < count)
            list_.MoveItems(list_.Record(index + 1), slot, count - index);
    }
    std::memset(slot, 0, static_cast<size_t>(list_.itemSize_));
    // A copy that fails closes the slot it was to fill again.
    auto closeOnFailure = rt::ScopeExit([&] {
        if (fromFront)
            list_.CloseFrontSlot(index);
        else if (index < count)
            list_.MoveItems(slot, list_.Record(index + 1), count - index);
    });
    list_.CopyItem(record, slot);
    closeOnFailure.Release();
    list_.count_ = count + 1;
    SetFindCache(index, slot);
    return index;
}

void TQPXListStateNotThreadSafe::Delete(int32_t index, int32_t count)
{
    if (index < 0 || index >= list_.count_)
        RaiseIndexOutOfBounds(index);
    const int64_t end = int64_t(index) + count;
    // A negative count would grow the list over records that were never initialised.
    if (count < 0 || end > list_.count_)
        throw EQPXListDeleteRangeError("Delete range out of bounds: from " + std::to_string(index) +
                                       " to " + std::to_string(end));
    list_.FinalizeItems(list_.Record(index), count);
    const int32_t behind = list_.count_ - index - count;
    list_.count_ -= count;
    if (count > 0 && behind > 0)
        list_.MoveItems(list_.Record(index), list_.Record(index + count), behind);
    list_.DecommitFrom(list_.BytesFor(list_.count_));
    ResetFindCache();
}

int32_t TQPXListStateNotThreadSafe::Remove(const void* record)
{
    const int32_t index = IndexOf(record);
    if (index >= 0)
        Delete(index, 1);
    ResetFindCache();
    return index;
}

void TQPXListStateNotThreadSafe::Exchange(int32_t index1, int32_t index2, void* buffer)
{
    if (list_.sorted_)
        throw EQPXListExchangeSortedListError("Cannot call Exchange on sorted list");
    if (index1 < 0 || index1 >= list_.count_)
        RaiseIndexOutOfBounds(index1);
    if (index2 < 0 || index2 >= list_.count_)
        RaiseIndexOutOfBounds(index2);
    if (index1 != index2)
        list_.SwapRecords(index1, index2, buffer);
    ResetFindCache();
}

bool TQPXListStateNotThreadSafe::Find(const void* record, int32_t& index)
{
    if (!list_.sorted_)
        throw EQPXListFindNotSortedListError("Cannot call Find on not sorted list");
    if (list_.useFindCache_) {
        const int32_t cached = FindInCache(record);
        if (cached >= 0) {
            index = cached;
            return true;
        }
    }
    bool found = false;
    int32_t low = 0;
    int32_t high = list_.count_ - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        std::byte* item = list_.Record(mid);
        const int32_t c = Compare(item, record);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (list_.useFindCache_)
                    SetFindCache(mid, item);
                if (list_.duplicates_ != ldAccept)
                    low = mid;
            }
        }
    }
    index = low;
    if (!found && list_.useFindCache_)
        ResetFindCache();
    return found;
}

int32_t TQPXListStateNotThreadSafe::FindInCache(const void* record)
{
    if (list_.findCacheIndex_ >= 0 && Compare(list_.findCacheRecord_, record) == 0)
        return list_.findCacheIndex_;
    return -1;
}

int32_t TQPXListStateNotThreadSafe::IndexOf(const void* record)
{
    int32_t index = -1;
    if (list_.sorted_) {
        if (!Find(record, index))
            index = -1;
        return index;
    }
    if (list_.useFindCache_) {
        index = FindInCache(record);
        if (index >= 0)
            return index;
    }
    for (int32_t i = 0; i < list_.count_; ++i) {
        if (Compare(record, list_.Record(i)) == 0) {
            index = i;
            break;
        }
    }
    if (index >= 0)
        SetFindCache(index, list_.Record(index));
    else
        ResetFindCache();
    return index;
}

void* TQPXListStateNotThreadSafe::GetItem(int32_t index)
{
    if (index < 0 || index >= list_.count_)
        RaiseIndexOutOfBounds(index);
    return list_.Record(index);
}

void* TQPXListStateNotThreadSafe::Last()
{
    return GetItem(list_.count_ - 1);
}

void TQPXListStateNotThreadSafe::ResetFindCache()
{
    list_.findCacheIndex_ = -1;
    list_.findCacheRecord_ = nullptr;
}

void TQPXListStateNotThreadSafe::SetFindCache(int32_t index, void* record)
{
    list_.findCacheIndex_ = index;
    list_.findCacheRecord_ = record;
}

void TQPXListStateNotThreadSafe::EnsureCapacity(int32_t capacity)
{
    if (list_.capacity_ < capacity)
        SetCapacity(capacity);
}

void TQPXListStateNotThreadSafe::SetCapacity(int32_t capacity)
{
    if (capacity < 0 || capacity < list_.count_)
        throw EQPXListInvalidCapacity("Invalid capacity: " + std::to_string(capacity));
    if (capacity > list_.capacity_)
        list_.ReserveRecords(int64_t(capacity) - list_.capacity_);
    else
        list_.ReleaseRegionsFrom(capacity);
}

void TQPXListStateNotThreadSafe::SetCount(int32_t count)
{
    if (count < 0)
        RaiseIndexOutOfBounds(count);
    const int32_t old = list_.count_;
    if (count == old)
        return;
    if (count < old) {
        list_.FinalizeItems(list_.Record(count), old - count);
        list_.count_ = count;
        list_.DecommitFrom(list_.BytesFor(count));
        ResetFindCache();
        return;
    }
    list_.GrowStorage(count);
    list_.InitializeItems(list_.Record(old), count - old);
    list_.count_ = count;
}

void TQPXListStateNotThreadSafe::SetCompare(TQPXListCompare compare, void* context)
{
    if (compare == list_.compare_)
        return;
    list_.compare_ = compare;
    list_.context_ = context;
    if (list_.sorted_)
        Sort();
}

void TQPXListStateNotThreadSafe::SetDuplicates(TQPXListDuplicates duplicates)
{
    list_.duplicates_ = duplicates;
}

void TQPXListStateNotThreadSafe::SetSorted(bool sorted)
{
    if (sorted == list_.sorted_)
        return;
    list_.sorted_ = sorted;
    if (sorted)
        Sort();
}

void TQPXListStateNotThreadSafe::SetUseFindCache(bool useFindCache)
{
    if (useFindCache == list_.useFindCache_)
        return;
    list_.useFindCache_ = useFindCache;
    ResetFindCache();
}

void TQPXListStateNotThreadSafe::Sort()
{
    if (list_.count_ > 0)
        QuickSort(0, list_.count_ - 1, list_.NewRecordBuffer().get());
    // Records moved: a cached address may now hold an equal record that is not the first.
    ResetFindCache();
}

void TQPXListStateNotThreadSafe::QuickSort(int32_t low, int32_t high, void* buffer)
{
    int32_t i;
    do {
        i = low;
        int32_t j = high;
        int32_t pivot = low + (high - low) / 2;
        do {
            while (Compare(list_.Record(i), list_.Record(pivot)) < 0)
                ++i;
            while (Compare(list_.Record(j), list_.Record(pivot)) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    list_.SwapRecords(i, j, buffer);
                // The pivot is followed by index, so it moves with the swap.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j)
            QuickSort(low, j, buffer);
        low = i;
    } while (i < high);
}

// --- thread-safe state: the same work under the list's synchroniser ---------------------------

TQPXReadWriteSync& TQPXListStateThreadSafe::Sync()
{
    std::call_once(syncOnce_, [this] { sync_ = list_.CreateLock(); });
    return *sync_;
}

namespace {

class ReadGuard {
public:
    explicit ReadGuard(TQPXListState& state) : state_(state) { state_.AcquireReadLock(); }
    ~ReadGuard() { state_.ReleaseReadLock(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    TQPXListState& state_;
};

class WriteGuard {
public:
    explicit WriteGuard(TQPXListState& state) : state_(state) { state_.AcquireWriteLock(); }
    ~WriteGuard() { state_.ReleaseWriteLock(); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    TQPXListState& state_;
};

} // namespace

using Plain = TQPXListStateNotThreadSafe;

int32_t TQPXListStateThreadSafe::Add(const void* record)
{
    WriteGuard guard(*this);
    return Plain::Add(record);
}

void TQPXListStateThreadSafe::Delete(int32_t index, int32_t count)
{
    WriteGuard guard(*this);
    Plain::Delete(index, count);
}

void TQPXListStateThreadSafe::Exchange(int32_t index1, int32_t index2, void* buffer)
{
    WriteGuard guard(*this);
    Plain::Exchange(index1, index2, buffer);
}

bool TQPXListStateThreadSafe::Find(const void* record, int32_t& index)
{
    ReadGuard guard(*this);
    return Plain::Find(record, index);
}

void* TQPXListStateThreadSafe::GetItem(int32_t index)
{
    ReadGuard guard(*this);
    return Plain::GetItem(index);
}

int32_t TQPXListStateThreadSafe::IndexOf(const void* record)
{
    ReadGuard guard(*this);
    return Plain::IndexOf(record);
}

void TQPXListStateThreadSafe::Insert(int32_t index, const void* record)
{
    WriteGuard guard(*this);
    Plain::Insert(index, record);
}

void TQPXListStateThreadSafe::ResetFindCache()
{
    WriteGuard guard(*this);
    Plain::ResetFindCache();
}

void* TQPXListStateThreadSafe::Last()
{
    ReadGuard guard(*this);
    return Plain::Last();
}

int32_t TQPXListStateThreadSafe::FindInCache(const void* record)
{
    ReadGuard guard(*this);
    return Plain::FindInCache(record);
}

int32_t TQPXListStateThreadSafe::Remove(const void* record)
{
    WriteGuard guard(*this);
    return Plain::Remove(record);
}

void TQPXListStateThreadSafe::EnsureCapacity(int32_t capacity)
{
    WriteGuard guard(*this);
    Plain::EnsureCapacity(capacity);
}

void TQPXListStateThreadSafe::SetCapacity(int32_t capacity)
{
    WriteGuard guard(*this);
    Plain::SetCapacity(capacity);
}

void TQPXListStateThreadSafe::SetCompare(TQPXListCompare compare, void* context)
{
    WriteGuard guard(*this);
    Plain::SetCompare(compare, context);
}

void TQPXListStateThreadSafe::SetDuplicates(TQPXListDuplicates duplicates)
{
    WriteGuard guard(*this);
    Plain::SetDuplicates(duplicates);
}

void TQPXListStateThreadSafe::SetSorted(bool sorted)
{
    WriteGuard guard(*this);
    Plain::SetSorted(sorted);
}

void TQPXListStateThreadSafe::SetUseFindCache(bool useFindCache)
{
    WriteGuard guard(*this);
    Plain::SetUseFindCache(useFindCache);
}

void TQPXListStateThreadSafe::SetCount(int32_t count)
{
    WriteGuard guard(*this);
    Plain::SetCount(count);
}

void TQPXListStateThreadSafe::Sort()
{
    WriteGuard guard(*this);
    Plain::Sort();
}

void TQPXListStateThreadSafe::SetFindCache(int32_t index, void* record)
{
    WriteGuard guard(*this);
    Plain::SetFindCache(index, record);
}
