// The state objects behind TQPXList. Every public operation of a list is forwarded to its state:
// the plain state does the work without locking, the thread-safe state wraps the same work in
// the list's synchroniser. Used by qpxlist.cpp only.
#pragma once

#include "foundation/lists/qpxlist.h"

#include <mutex>

class TQPXListState {
public:
    virtual ~TQPXListState() = default;

    virtual int32_t Add(const void* record) = 0;
    virtual void Delete(int32_t index, int32_t count) = 0;
    virtual void Exchange(int32_t index1, int32_t index2, void* buffer) = 0;
    virtual bool Find(const void* record, int32_t& index) = 0;
    virtual void* GetItem(int32_t index) = 0;
    virtual bool IsThreadSafe() = 0;
    virtual int32_t IndexOf(const void* record) = 0;
    virtual void Insert(int32_t index, const void* record) = 0;
    virtual void ResetFindCache() = 0;
    virtual void* Last() = 0;
    virtual void AcquireReadLock() = 0;
    virtual void AcquireWriteLock() = 0;
    virtual int32_t FindInCache(const void* record) = 0;
    virtual int32_t Remove(const void* record) = 0;
    virtual void EnsureCapacity(int32_t capacity) = 0;
    virtual void BeginRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndRead() = 0;
    virtual void EndWrite() = 0;
    virtual void SetCapacity(int32_t capacity) = 0;
    virtual void SetCompare(TQPXListCompare compare, void* context) = 0;
    virtual void SetDuplicates(TQPXListDuplicates duplicates) = 0;
    virtual void SetSorted(bool sorted) = 0;
    virtual void SetUseFindCache(bool useFindCache) = 0;
    virtual void SetCount(int32_t count) = 0;
    virtual void Sort() = 0;
    virtual void SetFindCache(int32_t index, void* record) = 0;
    virtual void ReleaseReadLock() = 0;
    virtual void ReleaseWriteLock() = 0;
};

class TQPXListStateNotThreadSafe : public TQPXListState {
public:
    explicit TQPXListStateNotThreadSafe(TQPXList& list) : list_(list) {}

    int32_t Add(const void* record) override;
    void Delete(int32_t index, int32_t count) override;
    void Exchange(int32_t index1, int32_t index2, void* buffer) override;
    bool Find(const void* record, int32_t& index) override;
    void* GetItem(int32_t index) override;
    bool IsThreadSafe() override { return false; }
    int32_t IndexOf(const void* record) override;
    void Insert(int32_t index, const void* record) override;
    void ResetFindCache() override;
    void* Last() override;
    void AcquireReadLock() override {}
    void AcquireWriteLock() override {}
    int32_t FindInCache(const void* record) override;
    int32_t Remove(const void* record) override;
    void EnsureCapacity(int32_t capacity) override;
    void BeginRead() override { AcquireReadLock(); }
    void BeginWrite() override { AcquireWriteLock(); }
    void EndRead() override { ReleaseReadLock(); }
    void EndWrite() override { ReleaseWriteLock(); }
    void SetCapacity(int32_t capacity) override;
    void SetCompare(TQPXListCompare compare, void* context) override;
    void SetDuplicates(TQPXListDuplicates duplicates) override;
    void SetSorted(bool sorted) override;
    void SetUseFindCache(bool useFindCache) override;
    void SetCount(int32_t count) override;
    void Sort() override;
    void SetFindCache(int32_t index, void* record) override;
    void ReleaseReadLock() override {}
    void ReleaseWriteLock() override {}

protected:
    TQPXList& list_;

private:
    int32_t Compare(const void* a, const void* b) const
    {
        return list_.compare_(list_.context_, a, b);
    }
    int32_t InsertRecord(int32_t index, const void* record);
    void QuickSort(int32_t low, int32_t high, void* buffer);
};

class TQPXListStateThreadSafe : public TQPXListStateNotThreadSafe {
public:
    using TQPXListStateNotThreadSafe::TQPXListStateNotThreadSafe;

    int32_t Add(const void* record) override;
    void Delete(int32_t index, int32_t count) override;
    void Exchange(int32_t index1, int32_t index2, void* buffer) override;
    bool Find(const void* record, int32_t& index) override;
    void* GetItem(int32_t index) override;
    bool IsThreadSafe() override { return true; }
    int32_t IndexOf(const void* record) override;
    void Insert(int32_t index, const void* record) override;
    void ResetFindCache() override;
    void* Last() override;
    void AcquireReadLock() override { Sync().BeginRead(); }
    void AcquireWriteLock() override { Sync().BeginWrite(); }
    int32_t FindInCache(const void* record) override;
    int32_t Remove(const void* record) override;
    void EnsureCapacity(int32_t capacity) override;
    void SetCapacity(int32_t capacity) override;
    void SetCompare(TQPXListCompare compare, void* context) override;
    void SetDuplicates(TQPXListDuplicates duplicates) override;
    void SetSorted(bool sorted) override;
    void SetUseFindCache(bool useFindCache) override;
    void SetCount(int32_t count) override;
    void Sort() override;
    void SetFindCache(int32_t index, void* record) override;
    void ReleaseReadLock() override { Sync().EndRead(); }
    void ReleaseWriteLock() override { Sync().EndWrite(); }

private:
    // Created on first use rather than with the state: the list's constructor cannot reach a
    // descendant's CreateLock.
    TQPXReadWriteSync& Sync();

    std::once_flag syncOnce_;
    std::unique_ptr<TQPXReadWriteSync> sync_;
};
