#include "network/updater/softwarecomponentlist.h"

#include "network/updater/softwareupdatertools.h"

#include <algorithm>

int TGUIDList::IndexOf(const std::string& guid) const
{
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), guid,
        [](const TEntry& entry, const std::string& key) { return entry.GUID < key; });
    if (it == entries_.end() || it->GUID != guid)
        return -1;
    return static_cast<int>(it - entries_.begin());
}

int TGUIDList::Add(const std::string& guid)
{
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), guid,
        [](const TEntry& entry, const std::string& key) { return entry.GUID < key; });
    if (it == entries_.end() || it->GUID != guid)
        it = entries_.insert(it, TEntry{guid, nullptr});
    return static_cast<int>(it - entries_.begin());
}

void TSortedTextList::Add(const std::string& text)
{
    auto it = std::lower_bound(lines_.begin(), lines_.end(), text);
    if (it == lines_.end() || *it != text)
        lines_.insert(it, text);
}

bool TSortedTextList::Contains(const std::string& text) const
{
    return std::binary_search(lines_.begin(), lines_.end(), text);
}

void TSortedTextList::Assign(const std::vector<std::string>& lines)
{
    lines_.clear();
    for (const std::string& line : lines)
        Add(line);
}

int TApplicationList::IndexOf(const std::string& guid) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->GUID == guid)
            return static_cast<int>(i);
    return -1;
}

TApplicationVersion* TApplicationList::Find(const std::string& guid)
{
    return Get(IndexOf(guid));
}

TApplicationVersion* TApplicationList::Add(const std::string& guid)
{
    entries_.push_back(std::make_unique<TApplicationVersion>());
    entries_.back()->GUID = guid;
    return entries_.back().get();
}

TApplicationVersion* TApplicationList::Get(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

const TApplicationVersion* TApplicationList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

std::string TSoftwareComponentItem::UpdateLocation() const
{
    if (!updateLocation_.empty())
        return updateLocation_;
    return owner_ != nullptr ? owner_->Address : std::string();
}

TUpdateFileType TSoftwareComponentItem::UpdateFileType() const
{
    if (updateFileType_ != ufUnknown)
        return updateFileType_;
    return owner_ != nullptr ? owner_->FileType : ufUnknown;
}

std::string TSoftwareComponentItem::RSASignatureAddress() const
{
    return rsaSignatureAddress_.empty() ? UpdateLocation() : rsaSignatureAddress_;
}

TSoftwareComponentList::~TSoftwareComponentList()
{
    if (OnDestroy)
        OnDestroy(*this);
    Clear();
}

void TSoftwareComponentList::Add(TSoftwareComponentItem* item)
{
    std::unique_ptr<TSoftwareComponentItem> guard(ownsItems_ ? item : nullptr);
    items_.push_back(item);
    (void)guard.release();
    if (ownsItems_)
        item->owner_ = this;
    sorted_ = false;
}

TSoftwareComponentItem* TSoftwareComponentList::FindByGUID(const std::string& guid) const
{
    if (items_.empty())
        return nullptr;
    if (sorted_) {
        auto it = std::lower_bound(items_.begin(), items_.end(), guid,
                                   [](const TSoftwareComponentItem* item, const std::string& key) {
                                       return item->GUID < key;
                                   });
        return it != items_.end() && (*it)->GUID == guid ? *it : nullptr;
    }
    for (TSoftwareComponentItem* item : items_)
        if (item->GUID == guid)
            return item;
    return nullptr;
}

int TSoftwareComponentList::IndexOf(const TSoftwareComponentItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TSoftwareComponentList::Sort()
{
    if (sorted_)
        return;
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TSoftwareComponentItem* a, const TSoftwareComponentItem* b) {
                         return a->GUID < b->GUID;
                     });
    sorted_ = true;
}

void TSoftwareComponentList::Clear()
{
    std::vector<TSoftwareComponentItem*> items;
    items.swap(items_);
    if (ownsItems_)
        for (TSoftwareComponentItem* item : items)
            delete item;
    sorted_ = true;
}

void TSoftwareComponentList::Replace(int index, TSoftwareComponentItem* item)
{
    TSoftwareComponentItem* old = items_[static_cast<size_t>(index)];
    if (old == item)
        return;
    items_[static_cast<size_t>(index)] = item;
    if (ownsItems_) {
        item->owner_ = this;
        delete old;
    }
}

std::string TSoftwareComponentList::UpdateInformationFileName() const
{
    return SplitUpdateUrl(Address + File).FileName;
}
