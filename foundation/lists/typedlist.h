// Typed lists over TQPXList: TQPXTypedList<T> for any item type, TQPXTypedObjectList<T> for
// object pointers it may own, and TQPXKeyedRecordList for records looked up by a key member.
//
// Items are real C++ objects: the typed list constructs them when they enter the list, moves
// them (move-construct, then destroy the source) when the list shifts, sorts or relocates its
// records, and destroys each exactly once when it leaves. Items whose bytes can simply be
// copied take the byte paths of the base list.
#pragma once

#include "foundation/lists/qpxlist.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The common operations of every typed list (Clear, Delete, Exchange, Sort and the locks) are
// those of TQPXList.
class TQPXListTemplateBase : public TQPXList {
public:
    using TQPXList::TQPXList;
};

template <class T> class TQPXTypedList : public TQPXListTemplateBase {
    // Relocation happens inside operations that must not fail halfway.
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_destructible_v<T>,
                  "items must move and destroy without throwing");
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned items are not supported");

public:
    explicit TQPXTypedList(bool threadSafe = false)
        : TQPXListTemplateBase(static_cast<int32_t>(sizeof(T)), &CompareItems, this, threadSafe)
    {
    }
    // The base destructor can no longer reach FinalizeItems of this class.
    ~TQPXTypedList() override { Clear(); }

    int32_t Add(const T& item)
    {
        if (ContainsAddress(&item)) {
            const T copy(item);
            return TQPXList::Add(&copy);
        }
        return TQPXList::Add(&item);
    }
    void Insert(int32_t index, const T& item)
    {
        if (ContainsAddress(&item)) {
            const T copy(item);
            TQPXList::Insert(index, &copy);
        } else {
            TQPXList::Insert(index, &item);
        }
    }
    // Without locks the search and the sort run here over the typed records, with Compare
    // called directly; they compare and move exactly as the list's own would.
    bool Find(const T& item, int32_t& index)
    {
        return SearchesItself() ? FindItem(item, index) : TQPXList::Find(&item, index);
    }
    int32_t IndexOf(const T& item)
    {
        if (!SearchesItself() || !Sorted())
            return TQPXList::IndexOf(&item);
        int32_t index = -1;
        return FindItem(item, index) ? index : -1;
    }
    void Sort()
    {
        if (!SearchesItself()) {
            TQPXList::Sort();
            return;
        }
        if (Count() > 0)
            QuickSort(static_cast<T*>(RecordAt(0)), 0, Count() - 1);
        // Records moved: a cached address may now hold an equal record that is not the first.
        StoreFindCache(-1, nullptr);
    }
    void SetSorted(bool sorted)
    {
        if (!SearchesItself()) {
            TQPXList::SetSorted(sorted);
            return;
        }
        if (sorted == Sorted())
            return;
        StoreSorted(sorted);
        if (sorted)
            Sort();
    }
    int32_t Remove(const T& item) { return TQPXList::Remove(&item); }
    // The address of the item in the list; valid until the list changes.
    T* GetItem(int32_t index) { return static_cast<T*>(TQPXList::GetItem(index)); }

protected:
    virtual int32_t Compare(const T& a, const T& b) = 0;

    void CopyItem(const void* source, void* dest) override
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memcpy(dest, source, sizeof(T));
        else
            ::new (dest) T(*static_cast<const T*>(source));
    }

    // Plain items keep whatever bytes their slot held, as in the byte-level list.
    void InitializeItems(void* first, int32_t count) override
    {
        // A constructor that raises takes the items made before it down again.
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            std::uninitialized_value_construct_n(static_cast<T*>(first), count);
    }

    void FinalizeItems(void* first, int32_t count) override
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            T* items = static_cast<T*>(first);
            std::destroy(items, items + count);
        }
    }

    void MoveItems(void* dest, void* source, int32_t count) override
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(dest, source, static_cast<size_t>(count) * sizeof(T));
        } else {
            T* to = static_cast<T*>(dest);
            T* from = static_cast<T*>(source);
            if (to == from || count <= 0)
                return;
            // Walk away from the overlap so that each target slot is already vacated.
            if (std::less<T*>()(to, from)) {
                for (int32_t i = 0; i < count; ++i)
                    Relocate(to + i, from + i);
            } else {
                for (int32_t i = count - 1; i >= 0; --i)
                    Relocate(to + i, from + i);
            }
        }
    }

private:
    static void Relocate(T* to, T* from) noexcept
    {
        ::new (to) T(std::move(*from));
        from->~T();
    }

    bool SearchesItself() const { return !HasLocks() && UsesCompare(&CompareItems, this); }

    bool FindItem(const T& item, int32_t& index)
    {
        if (!Sorted())
            throw EQPXListFindNotSortedListError("Cannot call Find on not sorted list");
        const bool useCache = UseFindCache();
        if (useCache && FindCacheIndex() >= 0 &&
            Compare(*static_cast<const T*>(FindCacheRecord()), item) == 0) {
            index = FindCacheIndex();
            return true;
        }
        T* const items = static_cast<T*>(RecordAt(0));
        const bool firstOfEqual = Duplicates() == ldAccept;
        bool found = false;
        int32_t low = 0;
        int32_t high = Count() - 1;
        while (low <= high) {
            const int32_t mid = low + (high - low) / 2;
            const int32_t c = Compare(items[mid], item);
            if (c < 0) {
                low = mid + 1;
            } else {
                high = mid - 1;
                if (c == 0) {
                    found = true;
                    if (useCache)
                        StoreFindCache(mid, items + mid);
                    if (!firstOfEqual)
                        low = mid;
                }
            }
        }
        index = low;
        if (!found && useCache)
            StoreFindCache(-1, nullptr);
        return found;
    }

    static void Swap(T* a, T* b) noexcept
    {
        alignas(T) unsigned char buffer[sizeof(T)];
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memcpy(buffer, a, sizeof(T));
            std::memcpy(static_cast<void*>(a), b, sizeof(T));
            std::memcpy(static_cast<void*>(b), buffer, sizeof(T));
        } else {
            T* const held = reinterpret_cast<T*>(buffer);
            Relocate(held, a);
            Relocate(a, b);
            Relocate(b, held);
        }
    }

    // The list's quicksort (the middle record as pivot, followed as it moves), so that equal
    // records end in the same order as they always did.
    void QuickSort(T* items, int32_t low, int32_t high)
    {
        int32_t i;
        do {
            i = low;
            int32_t j = high;
            int32_t pivot = low + (high - low) / 2;
            do {
                while (Compare(items[i], items[pivot]) < 0)
                    ++i;
                while (Compare(items[j], items[pivot]) > 0)
                    --j;
                if (i <= j) {
                    if (i != j)
                        Swap(items + i, items + j);
                    if (pivot == i)
                        pivot = j;
                    else if (pivot == j)
                        pivot = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (low < j)
                QuickSort(items, low, j);
            low = i;
        } while (i < high);
    }

    static int32_t CompareItems(void* context, const void* a, const void* b)
    {
        return static_cast<TQPXTypedList*>(context)->Compare(*static_cast<const T*>(a),
                                                             *static_cast<const T*>(b));
    }
};

// Object pointers, ordered by address, freed when they leave a list that owns them.
template <class T> class TQPXTypedObjectList : public TQPXTypedList<T*> {
public:
    TQPXTypedObjectList(bool ownsObjects, bool threadSafe)
        : TQPXTypedList<T*>(threadSafe), ownsObjects_(ownsObjects)
    {
    }
    ~TQPXTypedObjectList() override { this->Clear(); }

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

    T* GetObject(int32_t index)
    {
        TQPXListReadLock lock(*this);
        return *this->GetItem(index);
    }

protected:
    int32_t Compare(T* const& a, T* const& b) override
    {
        const std::less<T*> less;
        return less(a, b) ? -1 : less(b, a) ? 1 : 0;
    }

    void FinalizeItems(void* first, int32_t count) override
    {
        if (ownsObjects_) {
            T** objects = static_cast<T**>(first);
            for (int32_t i = 0; i < count; ++i)
                delete objects[i];
        }
    }

private:
    bool ownsObjects_;
};

// Records looked up by a key member: KeyMember is a pointer to that member (&TRecord::Key).
template <class R, auto KeyMember> class TQPXKeyedRecordList : public TQPXTypedList<R> {
public:
    using TKey = std::remove_cvref_t<decltype(std::declval<R&>().*KeyMember)>;

    using TQPXTypedList<R>::TQPXTypedList;

    // The record with that key, added when missing. The address is valid until the list
    // changes: a caller sharing the list between threads holds its lock while using it.
    R* GetOrAddRecord(const TKey& key)
    {
        TQPXListReadLock read(*this);
        int32_t index = IndexOfKey(key);
        if (index < 0) {
            TQPXListWriteLock write(*this);
            if (this->IsThreadSafe())
                index = IndexOfKey(key);
            if (index < 0) {
                R record{};
                InitRecord(record);
                record.*KeyMember = key;
                index = this->Add(record);
            }
        }
        return this->GetItem(index);
    }

    // A copy of the record with that key (added when missing).
    R GetRecord(const TKey& key)
    {
        TQPXListReadLock read(*this);
        return *GetOrAddRecord(key);
    }

    int32_t IndexOfKey(const TKey& key) { return this->IndexOf(Probe(key)); }
    int32_t RemoveKey(const TKey& key) { return this->Remove(Probe(key)); }

protected:
    int32_t Compare(const R& a, const R& b) override
    {
        return CompareKeys(a.*KeyMember, b.*KeyMember);
    }
    virtual int32_t CompareKeys(const TKey& a, const TKey& b) = 0;
    // Prepares a new record before its key is set.
    virtual void InitRecord(R&) {}

private:
    static R Probe(const TKey& key)
    {
        R record{};
        record.*KeyMember = key;
        return record;
    }
};
