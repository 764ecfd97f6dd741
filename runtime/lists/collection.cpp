#include "runtime/lists/collection.h"

#include <algorithm>
#include <memory>

namespace rt {

RT_PUBLISH(TCollectionItem, TPersistent)
RT_PUBLISH(TCollection, TPersistent)

// --- TCollectionItem --------------------------------------------------------------------------

TCollectionItem::~TCollectionItem()
{
    if (collection_)
        collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (collection == collection_)
        return;
    if (collection_)
        collection_->RemoveItem(this);
    if (collection)
        collection->InsertItem(this, collection->Count());
}

int TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    const auto& items = collection_->items_;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

// --- TCollection ------------------------------------------------------------------------------

TCollection::TCollection(const TClassInfo& itemClass) : itemClass_(&itemClass)
{
    if (!itemClass.InheritsFrom(TCollectionItem::StaticClassInfo()))
        throw EInvalidOperation(itemClass.ClassName() + " is not a collection item class");
}

TCollection::~TCollection()
{
    Clear();
}

void TCollection::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TCollectionItem* TCollection::Items(int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add()
{
    return Insert(Count());
}

TCollectionItem* TCollection::Insert(int index)
{
    CheckIndex(index, Count() + 1);
    std::unique_ptr<TPersistent> created = itemClass_->NewInstance();
    auto* item = dynamic_cast<TCollectionItem*>(created.get());
    if (!item)
        throw EInvalidOperation("Cannot create an item of class " + itemClass_->ClassName());
    created.release();
    InsertItem(item, index);
    return item;
}

void TCollection::Delete(int index)
{
    delete Items(index); // the item's destructor takes it out
}

void TCollection::Clear()
{
    while (!items_.empty())
        delete items_.back();
}

void TCollection::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    // Copies are made before the old items go, so a failing item Assign loses nothing.
    TCollection copies(*itemClass_);
    for (TCollectionItem* item : other->items_)
        copies.Add()->Assign(item);
    Clear();
    items_.swap(copies.items_);
    for (TCollectionItem* item : items_)
        item->collection_ = this;
}

void TCollection::InsertItem(TCollectionItem* item, int index)
{
    items_.insert(items_.begin() + index, item);
    item->collection_ = this;
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end())
        items_.erase(it);
    item->collection_ = nullptr;
}

} // namespace rt
