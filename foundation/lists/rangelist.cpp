#include "foundation/lists/rangelist.h"

#include <algorithm>
#include <functional>

TRangeList::TRangeList(int32_t cacheSize, TRangeObjectCompare compare)
    : compare_(compare), cache_(static_cast<size_t>(std::max(cacheSize, 0)))
{
}

TRangeList::~TRangeList() = default;

int32_t TRangeList::CompareObjects(const void* a, const void* b) const
{
    if (compare_)
        return compare_(a, b);
    // Addresses are ordered as addresses: a difference would overflow on 32-bit systems.
    const std::less<const void*> less;
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

bool TRangeList::FindObject(const TRangeObjects& objects, const void* object, size_t& index) const
{
    size_t low = 0;
    size_t high = objects.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int32_t c = CompareObjects(objects[mid], object);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return false;
}

void TRangeList::AddObject(TRangeItem& item, void* object) const
{
    size_t index;
    if (!FindObject(item.Objects, object, index))
        item.Objects.insert(item.Objects.begin() + static_cast<ptrdiff_t>(index), object);
}

bool TRangeList::RemoveObject(TRangeItem& item, const void* object) const
{
    size_t index;
    if (!FindObject(item.Objects, object, index))
        return false;
    item.Objects.erase(item.Objects.begin() + static_cast<ptrdiff_t>(index));
    return true;
}

bool TRangeList::SameObjects(const TRangeItem& a, const TRangeItem& b) const
{
    if (a.Objects.size() != b.Objects.size())
        return false;
    for (size_t i = 0; i < a.Objects.size(); ++i) {
        if (CompareObjects(a.Objects[i], b.Objects[i]) != 0)
            return false;
    }
    return true;
}

bool TRangeList::FindRange(int32_t key, int32_t& index) const
{
    int32_t low = 0;
    int32_t high = Count() - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const TRangeItem& item = *items_[static_cast<size_t>(mid)];
        if (key < item.Low) {
            high = mid - 1;
        } else if (key > item.High) {
            low = mid + 1;
        } else {
            index = mid;
            return true;
        }
    }
    index = low;
    return false;
}

void TRangeList::Split(int32_t index, int32_t key)
{
    TRangeItem& item = *items_[static_cast<size_t>(index)];
    auto tail = std::make_unique<TRangeItem>(TRangeItem{key, item.High, item.Objects});
    items_.insert(items_.begin() + index + 1, std::move(tail));
    item.High = key - 1;
}

void TRangeList::MergeAround(int32_t low, int32_t high)
{
    int32_t i;
    FindRange(low, i);
    i = std::max(i - 1, 0);
    const int64_t last = static_cast<int64_t>(high) + 1;
    while (i + 1 < Count() && items_[static_cast<size_t>(i) + 1]->Low <= last) {
        TRangeItem& left = *items_[static_cast<size_t>(i)];
        const TRangeItem& right = *items_[static_cast<size_t>(i) + 1];
        if (static_cast<int64_t>(left.High) + 1 == right.Low && SameObjects(left, right)) {
            left.High = right.High;
            items_.erase(items_.begin() + i + 1);
        } else {
            ++i;
        }
    }
}

void TRangeList::Add(int32_t low, int32_t high, void* object)
{
    ClearCache();
    if (low > high)
        return;
    int32_t index;
    if (FindRange(low, index) && items_[static_cast<size_t>(index)]->Low < low) {
        Split(index, low);
        ++index;
    }
    // Invariant: no range before index reaches pos, and the range at index starts at pos or
    // behind it.
    int64_t pos = low;
    while (pos <= high) {
        if (index < Count() && items_[static_cast<size_t>(index)]->Low == pos) {
            if (items_[static_cast<size_t>(index)]->High > high)
                Split(index, high + 1);
            TRangeItem& item = *items_[static_cast<size_t>(index)];
            AddObject(item, object);
            pos = static_cast<int64_t>(item.High) + 1;
        } else {
            int64_t end = high;
            if (index < Count() && items_[static_cast<size_t>(index)]->Low <= high)
                end = static_cast<int64_t>(items_[static_cast<size_t>(index)]->Low) - 1;
            auto gap = std::make_unique<TRangeItem>(TRangeItem{
                static_cast<int32_t>(pos), static_cast<int32_t>(end), TRangeObjects{object}});
            items_.insert(items_.begin() + index, std::move(gap));
            pos = end + 1;
        }
        ++index;
    }
    MergeAround(low, high);
}

void TRangeList::Remove(int32_t low, int32_t high, void* object)
{
    ClearCache();
    if (low > high)
        return;
    int32_t index;
    if (!FindRange(high, index))
        --index;
    bool changed = false;
    for (; index >= 0 && items_[static_cast<size_t>(index)]->High >= low; --index) {
        size_t at;
        if (!FindObject(items_[static_cast<size_t>(index)]->Objects, object, at))
            continue;
        if (items_[static_cast<size_t>(index)]->High > high)
            Split(index, high + 1);
        if (items_[static_cast<size_t>(index)]->Low < low) {
            Split(index, low);
            ++index; // the part inside the interval; the loop goes on with the part before it
        }
        TRangeItem& item = *items_[static_cast<size_t>(index)];
        if (item.Objects.size() == 1)
            items_.erase(items_.begin() + index);
        else
            RemoveObject(item, object);
        changed = true;
    }
    if (changed)
        MergeAround(low, high);
}

const TRangeObjects* TRangeList::Lookup(int32_t key)
{
    for (int32_t i = 0; i < cacheCount_; ++i) {
        const TCacheEntry& entry = cache_[static_cast<size_t>(i)];
        if (entry.Key == key)
            return entry.Item ? &entry.Item->Objects : nullptr;
    }
    int32_t index;
    TRangeItem* item = FindRange(key, index) ? items_[static_cast<size_t>(index)].get() : nullptr;
    if (!cache_.empty()) {
        cache_[static_cast<size_t>(cachePosition_)] = {key, item};
        cachePosition_ = (cachePosition_ + 1) % static_cast<int32_t>(cache_.size());
        cacheCount_ = std::min(cacheCount_ + 1, static_cast<int32_t>(cache_.size()));
    }
    return item ? &item->Objects : nullptr;
}

void TRangeList::ClearCache()
{
    cacheCount_ = 0;
    cachePosition_ = 0;
}
