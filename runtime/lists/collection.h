// Collections: an owned, ordered list of items of one item class, created through that class so
// that a reader can fill a collection from a stream without knowing the item type.
#pragma once

#include "runtime/persistence/typinfo.h"

#include <vector>

namespace rt {

class TCollection;

// Base of collection items. An item belongs to at most one collection, which owns it;
// destroying an item takes it out of its collection.
class TCollectionItem : public TPersistent {
    RT_PUBLISHED
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return collection_; }
    // Moves the item to the end of another collection (nil: to none, the caller then owns it).
    void SetCollection(TCollection* collection);
    // The position in the collection; -1 without one.
    int Index() const;

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
};

// Owns its items. Index errors raise EListError "List index out of bounds (%d)".
class TCollection : public TPersistent {
    RT_PUBLISHED
public:
    // itemClass must be TCollectionItem or a descendant; it is what Add creates.
    explicit TCollection(const TClassInfo& itemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    const TClassInfo& ItemClass() const { return *itemClass_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;

    // A new item of the item class at the end (Add) or at index (Insert).
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();

    // From another collection: replaces the items by new ones assigned from the source's items.
    void Assign(const TPersistent* source) override;

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item, int index);
    void RemoveItem(TCollectionItem* item);
    void CheckIndex(int index, int count) const;

    const TClassInfo* itemClass_;
    std::vector<TCollectionItem*> items_;
};

} // namespace rt
