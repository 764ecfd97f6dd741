// The root object class and the untyped pointer list (TList).
#pragma once

#include "runtime/core/exceptions.h"

#include <functional>
#include <vector>

namespace rt {

// Root of the runtime's classes: lists that own their objects free them through it.
class TObject {
public:
    virtual ~TObject() = default;
};

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative when item1 sorts before item2, 0 when equal, positive after.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

// A list of pointers. Index errors raise EListError "List index out of bounds (%d)".
// Notify is called for every non-nil pointer that enters or leaves the list (Put, Insert, Delete,
// Clear, Extract); a destructor cannot reach an override, so a derived class that relies on Notify
// calls Clear in its own destructor.
class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // Deletes the first occurrence of item; the result is its former index or -1.
    int Remove(void* item);
    // Takes the first occurrence of item out of the list without deleting it (lnExtracted);
    // nullptr when it is not there.
    void* Extract(void* item);
    virtual void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    int IndexOf(void* item) const;
    void* First() const;
    void* Last() const;
    void Sort(const TListSortCompare& compare);
    // Deletes every nil entry.
    void Pack();
    // Grows the capacity when the list is full.
    TList* Expand();

    void* Get(int index) const;
    void Put(int index, void* item);
    void* Items(int index) const { return Get(index); }

    int Count() const { return static_cast<int>(items_.size()); }
    // Growing adds nil entries; shrinking deletes from the end.
    void SetCount(int count);
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity);

protected:
    virtual void Notify(void* ptr, TListNotification action);
    virtual void Grow();

private:
    std::vector<void*> items_;
    int capacity_ = 0;
};

}  // namespace rt
