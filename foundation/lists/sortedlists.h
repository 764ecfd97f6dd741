// Pointer lists for maps between objects: TNotifyList reports every item that enters or leaves
// it; TSortedList keeps its pointers in the order of a compare callback and remembers the last
// item found; its descendants decide what happens to an item that leaves the list, and
// TObjectRecordList maps an object to a record of a size chosen by its user.
//
// These lists take no locks: each user keeps one per thread or guards it.
#pragma once

#include "runtime/lists/list.h"

#include <cstdint>
#include <functional>
#include <memory>

// A pointer list with callbacks on every addition, extraction and deletion of a non-nil item.
// Items still in the list when it is destroyed are reported as deleted.
class TNotifyList : public rt::TList {
public:
    using TNotifyListEvent = std::function<void(void* item, rt::TListNotification action)>;

    TNotifyList() = default;
    ~TNotifyList() override;

    TNotifyListEvent OnAdded;
    TNotifyListEvent OnDeleted;
    TNotifyListEvent OnExtracted;
    // Called after the specific callback, for every action.
    TNotifyListEvent OnNotify;

protected:
    void Notify(void* item, rt::TListNotification action) override;
};

// Orders a list item against a searched item: negative, zero or positive.
using TSortedListCompare = int32_t (*)(void* context, void* listItem, void* searchedItem);

// Pointers kept in the order of a compare callback; without one, in insertion order and found
// by identity. Every item that leaves the list by deletion or clearing goes through FreeItem.
// A descendant that overrides FreeItem calls Clear in its own destructor: the base destructor
// can no longer reach the override.
class TSortedList : public rt::TObject {
public:
    TSortedList();
    ~TSortedList() override;
    TSortedList(const TSortedList&) = delete;
    TSortedList& operator=(const TSortedList&) = delete;

    // Appends when there is no compare callback or the item sorts after the last one, else
    // inserts at the place Find gives (an equal item goes before the one found).
    int32_t Add(void* item);
    void Delete(int32_t index);
    void Clear();
    // True with the index of an equal item, or false with the index where the item would go.
    bool Find(void* item, int32_t& index);
    int32_t IndexOf(void* item);

    int32_t GetCount() const { return list_->Count(); }
    int32_t Count() const { return list_->Count(); }
    void* GetItem(int32_t index) const { return list_->Get(index); }

    // A new callback (compared by its code only) re-sorts a filled list once.
    void SetCompare(TSortedListCompare compare, void* context);
    bool IdentityMatch() const { return identityMatch_; }
    void* LastFound() const { return lastFound_; }
    int32_t LastFoundIndex() const { return lastFoundIndex_; }

protected:
    virtual void SetLastFound(void* item, int32_t index);
    // The remembered index when item is the remembered one, else -1.
    virtual int32_t FindLastFound(void* item);
    // Disposes of an item that leaves the list: nothing here.
    virtual void FreeItem(void* item);

    void SetIdentityMatch(bool identityMatch) { identityMatch_ = identityMatch; }
    TNotifyList& List() { return *list_; }
    int32_t CompareItems(void* listItem, void* searchedItem) const
    {
        return compare_(context_, listItem, searchedItem);
    }
    bool HasCompare() const { return compare_ != nullptr; }

private:
    void ClearLastFound() { SetLastFound(nullptr, -1); }
    void QuickSort(int32_t low, int32_t high);

    std::unique_ptr<TNotifyList> list_;
    void* lastFound_ = nullptr;
    int32_t lastFoundIndex_ = -1;
    TSortedListCompare compare_ = nullptr;
    void* context_ = nullptr;
    bool identityMatch_ = true;
};

// Items are memory blocks from std::malloc, freed when they leave the list.
class TOwnedPointerList : public TSortedList {
public:
    TOwnedPointerList() = default;
    ~TOwnedPointerList() override;

protected:
    void FreeItem(void* item) override;
};

// Objects, deleted when they leave the list if OwnsObjects is set (it is not after construction).
class TSortedObjectList : public TSortedList {
public:
    TSortedObjectList() = default;
    ~TSortedObjectList() override;

    int32_t Add(rt::TObject* object) { return TSortedList::Add(object); }
    rt::TObject* GetItem(int32_t index) const
    {
        return static_cast<rt::TObject*>(TSortedList::GetItem(index));
    }

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

protected:
    void FreeItem(void* item) override;

private:
    bool ownsObjects_ = false;
};

// A map from an object to a record: each item is a block of RecordSize bytes whose first field
// is the key, a pointer to the object. Records are ordered by the key's address, and Find,
// IndexOf and AddRecord take the key itself. Deleting or clearing frees the blocks; nothing
// inside a record is released unless a descendant's FreeItem does so first.
class TObjectRecordList : public TOwnedPointerList {
public:
    // recordSize must hold at least the key.
    explicit TObjectRecordList(int32_t recordSize);

    // A new record for key, at its sorted place (before a record with the same key), remembered
    // as last found. Only the key field is set: the caller fills the rest.
    void* AddRecord(void* key);
    // Records enter only through AddRecord.
    int32_t Add(void* item) = delete;

    int32_t RecordSize() const { return recordSize_; }

private:
    static int32_t CompareKey(void* context, void* record, void* key);

    int32_t recordSize_;
};
