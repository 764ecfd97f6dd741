// TQPXList: a growable array of fixed-size records in reserved virtual memory, committed page by
// page, so that a list of millions of records grows without copying and gives pages back when it
// shrinks. It can keep its records sorted, remembers the last record found, and is made
// thread-safe at construction by choosing a locking state object.
//
// The list moves records as whole units through MoveItems (shifts on insert and delete, swaps
// when sorting, the move into a new region). The byte-level list relocates them as raw bytes;
// the typed template (typedlist.h) overrides the record hooks for items that cannot be
// relocated that way. See docs/foundation-lists.md.
#pragma once

#include "foundation/core/exceptions.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Orders two records: negative when a sorts before b, 0 when equal, positive otherwise.
using TQPXListCompare = int32_t (*)(void* context, const void* a, const void* b);

// What a sorted add does with a record equal to one already in the list.
enum TQPXListDuplicates : uint8_t {
    ldIgnore = 0, // add nothing, answer the existing index
    ldAccept = 1, // add it before the equal records
    ldError = 2,  // raise EQPXListDuplicateError
};

// Read/write synchroniser of a thread-safe list.
class TQPXReadWriteSync {
public:
    virtual ~TQPXReadWriteSync() = default;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
};

// Readers and writers exclude each other alike: one re-entrant critical section, so a thread
// holding the read lock may take the write lock.
class TQPXSimpleRWSync : public TQPXReadWriteSync {
public:
    TQPXSimpleRWSync();
    ~TQPXSimpleRWSync() override;
    TQPXSimpleRWSync(const TQPXSimpleRWSync&) = delete;
    TQPXSimpleRWSync& operator=(const TQPXSimpleRWSync&) = delete;

    void BeginRead() override { EnterCriticalSection(&section_); }
    void EndRead() override { LeaveCriticalSection(&section_); }
    void BeginWrite() override { EnterCriticalSection(&section_); }
    void EndWrite() override { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

class TQPXListState;
class TQPXListStateNotThreadSafe;

class TQPXList {
public:
    // Nothing is reserved until the list first grows.
    TQPXList(int32_t itemSize, TQPXListCompare compare, void* context, bool threadSafe);
    virtual ~TQPXList();
    TQPXList(const TQPXList&) = delete;
    TQPXList& operator=(const TQPXList&) = delete;

    int32_t Add(const void* record);
    void Insert(int32_t index, const void* record);
    void Delete(int32_t index, int32_t count = 1);
    int32_t Remove(const void* record);
    // Swaps two records through buffer (one record, suitably aligned) or a buffer of its own.
    void Exchange(int32_t index1, int32_t index2, void* buffer = nullptr);
    void Clear();

    bool Find(const void* record, int32_t& index);
    int32_t IndexOf(const void* record);
    void* GetItem(int32_t index);
    void* Last();
    int32_t FindInCache(const void* record);

    // Read without a lock: bracket with BeginRead/EndRead when they must stay stable.
    int32_t Count() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t ItemSize() const { return itemSize_; }
    bool Sorted() const { return sorted_; }
    TQPXListDuplicates Duplicates() const { return duplicates_; }
    bool UseFindCache() const { return useFindCache_; }

    void SetCapacity(int32_t capacity);
    void EnsureCapacity(int32_t capacity);
    void SetCount(int32_t count);
    void SetCompare(TQPXListCompare compare, void* context);
    void SetDuplicates(TQPXListDuplicates duplicates);
    void SetSorted(bool sorted);
    void SetUseFindCache(bool useFindCache);
    void Sort();
    void ResetFindCache();
    void SetFindCache(int32_t index, void* record);
    bool IsThreadSafe();

    void AcquireReadLock();
    void ReleaseReadLock();
    void AcquireWriteLock();
    void ReleaseWriteLock();
    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();
    void Lock() { BeginWrite(); }
    void Unlock() { EndWrite(); }

protected:
    // Copies one record into a slot that holds no record (zero-filled).
    virtual void CopyItem(const void* source, void* dest) = 0;
    // The synchroniser of the thread-safe state, asked for on the first lock.
    virtual std::unique_ptr<TQPXReadWriteSync> CreateLock();
    // Releases what records own before they leave the list.
    virtual void FinalizeItems(void* first, int32_t count);
    // Prepares records that enter the list by growing Count.
    virtual void InitializeItems(void* first, int32_t count);
    // Relocates count records from source into slots at dest that hold no record; afterwards
    // the source slots hold none. The ranges may overlap. Must not throw.
    virtual void MoveItems(void* dest, void* source, int32_t count);

    // True when p points into the records of the list.
    bool ContainsAddress(const void* p) const;

    // For the typed lists, which search and sort their records themselves (with their compare
    // inline) while no lock is involved and the compare is still their own: the records
    // (contiguous, RecordAt is unchecked), the find cache and the sorted flag.
    bool HasLocks() const { return threadSafe_; }
    bool UsesCompare(TQPXListCompare compare, const void* context) const
    {
        return compare_ == compare && context_ == context;
    }
    void* RecordAt(int32_t index) const { return Record(index); }
    int32_t FindCacheIndex() const { return findCacheIndex_; }
    const void* FindCacheRecord() const { return findCacheRecord_; }
    void StoreFindCache(int32_t index, void* record)
    {
        findCacheIndex_ = index;
        findCacheRecord_ = record;
    }
    void StoreSorted(bool sorted) { sorted_ = sorted; }

private:
    friend class TQPXListStateNotThreadSafe;
    friend class TQPXListStateThreadSafe;

    struct TRegion {
        std::byte* base;
        size_t offset; // from the start of the reservation
        size_t size;
    };

    std::byte* Record(int32_t index) const
    {
        return items_ + static_cast<size_t>(index) * static_cast<size_t>(itemSize_);
    }
    size_t BytesFor(int32_t count) const;
    // Makes room for count records: capacity by the growth rule, then committed pages.
    void GrowStorage(int32_t count);
    void ReserveRecords(int64_t more);
    void MoveToNewRegion(int64_t more);
    void ReleaseRegionsFrom(int32_t capacity);
    void CommitUpTo(size_t bytes);
    void DecommitFrom(size_t bytes);
    void UpdateCapacity();
    // Makes room for a new record at index (below Count) from the free space before record 0:
    // the records before index move one place down, and the new slot is answered. Count is not
    // changed; CloseFrontSlot undoes it.
    std::byte* OpenFrontSlot(int32_t index);
    void CloseFrontSlot(int32_t index);
    void SwapRecords(int32_t index1, int32_t index2, void* buffer);
    // Room for one record outside the list, aligned for any item type.
    std::unique_ptr<std::max_align_t[]> NewRecordBuffer() const;

    std::unique_ptr<TQPXListState> state_;
    bool threadSafe_;
    int32_t itemSize_;
    // Record 0 lies head_ bytes behind the start of the reservation: records added near the
    // front take that room instead of shifting every later record.
    std::byte* base_ = nullptr;
    size_t head_ = 0;
    std::byte* items_ = nullptr;
    int32_t count_ = 0;
    bool sorted_ = false;
    TQPXListDuplicates duplicates_ = ldIgnore;
    TQPXListCompare compare_;
    void* context_;
    size_t committedBytes_ = 0;
    int32_t capacity_ = 0;
    size_t reservedBytes_ = 0;
    std::vector<TRegion> regions_; // oldest first, contiguous in address space
    bool useFindCache_ = true;
    int32_t findCacheIndex_ = -1;
    void* findCacheRecord_ = nullptr;
};

// Holds a list's read or write lock for a scope.
class TQPXListReadLock {
public:
    explicit TQPXListReadLock(TQPXList& list) : list_(list) { list_.BeginRead(); }
    ~TQPXListReadLock() { list_.EndRead(); }
    TQPXListReadLock(const TQPXListReadLock&) = delete;
    TQPXListReadLock& operator=(const TQPXListReadLock&) = delete;

private:
    TQPXList& list_;
};

class TQPXListWriteLock {
public:
    explicit TQPXListWriteLock(TQPXList& list) : list_(list) { list_.BeginWrite(); }
    ~TQPXListWriteLock() { list_.EndWrite(); }
    TQPXListWriteLock(const TQPXListWriteLock&) = delete;
    TQPXListWriteLock& operator=(const TQPXListWriteLock&) = delete;

private:
    TQPXList& list_;
};
