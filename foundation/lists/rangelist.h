// TRangeList: a sorted list of disjoint integer ranges, each carrying a set of objects. It keys
// the character transitions of the state machine and the subscriptions of the notification bus
// by code, so that one entry can cover a whole range of keys.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Orders the objects of a range: negative when a sorts before b, 0 when they are the same.
using TRangeObjectCompare = int32_t (*)(const void* a, const void* b);

// The objects of one range, sorted by the list's compare function, without duplicates. The
// range list does not own them.
using TRangeObjects = std::vector<void*>;

struct TRangeItem {
    int32_t Low;  // inclusive
    int32_t High; // inclusive
    TRangeObjects Objects;
};

class TRangeList {
public:
    // cacheSize: how many (key, range) answers Lookup remembers; 0 remembers none. Without a
    // compare function objects are ordered by their addresses.
    explicit TRangeList(int32_t cacheSize = 1, TRangeObjectCompare compare = nullptr);
    ~TRangeList();
    TRangeList(const TRangeList&) = delete;
    TRangeList& operator=(const TRangeList&) = delete;

    // Adds the object to every key of [low, high], splitting and creating ranges as needed and
    // merging neighbours that end up with equal objects. An empty interval adds nothing.
    void Add(int32_t low, int32_t high, void* object);
    // Takes the object out of every key of [low, high]; a range left without objects goes.
    void Remove(int32_t low, int32_t high, void* object);
    // The objects of the range holding key, or nullptr. Valid until the next Add or Remove.
    const TRangeObjects* Lookup(int32_t key);
    // True with the index of the range holding key, else False with the index where a range
    // starting at key would be inserted.
    bool FindRange(int32_t key, int32_t& index) const;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TRangeItem& Items(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }

private:
    struct TCacheEntry {
        int32_t Key;
        TRangeItem* Item;
    };

    int32_t CompareObjects(const void* a, const void* b) const;
    // True with the object's index in the sorted list, else False with its insertion index.
    bool FindObject(const TRangeObjects& objects, const void* object, size_t& index) const;
    void AddObject(TRangeItem& item, void* object) const;
    bool RemoveObject(TRangeItem& item, const void* object) const;
    bool SameObjects(const TRangeItem& a, const TRangeItem& b) const;
    // The range at index keeps [Low, key - 1]; [key, High] with a copy of its objects follows.
    void Split(int32_t index, int32_t key);
    // Merges neighbours with equal objects from the range before low up to the one after high.
    void MergeAround(int32_t low, int32_t high);
    void ClearCache();

    std::vector<std::unique_ptr<TRangeItem>> items_;
    TRangeObjectCompare compare_;
    std::vector<TCacheEntry> cache_;
    int32_t cacheCount_ = 0;
    int32_t cachePosition_ = 0;
};
