#include "foundation/lists/objectlists.h"
#include "foundation/lists/sortedlists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace sortedlists_test {

namespace {

// Records its own destruction in a shared set, so a test sees which objects a list freed.
class TWatched : public rt::TObject {
public:
    TWatched(int id, std::set<int>& freed) : id_(id), freed_(freed) {}
    ~TWatched() override { freed_.insert(id_); }

private:
    int id_;
    std::set<int>& freed_;
};

// Items are ints in an array; the list orders them by value and counts its comparisons.
struct TIntCompare {
    int calls = 0;
    static int32_t Compare(void* context, void* listItem, void* searchedItem)
    {
        ++static_cast<TIntCompare*>(context)->calls;
        const int a = *static_cast<int*>(listItem);
        const int b = *static_cast<int*>(searchedItem);
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

std::vector<int> Values(TSortedList& list)
{
    std::vector<int> values;
    for (int32_t i = 0; i < list.Count(); ++i)
        values.push_back(*static_cast<int*>(list.GetItem(i)));
    return values;
}

} // namespace

TEST(NotifyList, ReportsEachActionToItsCallbackThenToOnNotify)
{
    std::vector<std::string> log;
    int a = 1, b = 2, c = 3;
    auto record = [&log](const char* name) {
        return [&log, name](void* item, rt::TListNotification action) {
            log.push_back(std::string(name) + ":" + std::to_string(*static_cast<int*>(item)) + ":" +
                          std::to_string(action));
        };
    };
    {
        TNotifyList list;
        list.OnAdded = record("added");
        list.OnDeleted = record("deleted");
        list.OnExtracted = record("extracted");
        list.OnNotify = record("notify");

        list.Add(&a);
        list.Insert(0, &b);
        list.Add(&c);
        list.Extract(&b);
        list.Delete(0);
        // A nil item is reported nowhere, whatever happens to it.
        list.Add(nullptr);
        list.Delete(list.Count() - 1);
        list.Add(nullptr);
        EXPECT_EQ(log.size(), 10u);
        // Destruction reports what is still in the list.
    }
    const std::vector<std::string> expected = {
        "added:1:0",     "notify:1:0", "added:2:0",   "notify:2:0", "added:3:0",   "notify:3:0",
        "extracted:2:1", "notify:2:1", "deleted:1:2", "notify:1:2", "deleted:3:2", "notify:3:2",
    };
    EXPECT_EQ(log, expected);
}

TEST(SortedList, WithoutCompareKeepsInsertionOrderAndFindsByIdentity)
{
    int items[] = {5, 1, 5, 3};
    TSortedList list;
    for (int& item : items)
        list.Add(&item);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 1, 5, 3}));

    // Equal values at other addresses are other items.
    int alsoFive = 5;
    EXPECT_EQ(list.IndexOf(&alsoFive), -1);
    EXPECT_EQ(list.LastFoundIndex(), -1);
    EXPECT_EQ(list.IndexOf(&items[2]), 2);
    EXPECT_EQ(list.IndexOf(&items[3]), 3);
    int32_t index = -1;
    EXPECT_TRUE(list.Find(&items[0], index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.LastFound(), &items[0]);

    list.Delete(0);
    EXPECT_EQ(list.LastFoundIndex(), -1);
    EXPECT_EQ(list.IndexOf(&items[3]), 2);
}

TEST(SortedList, KeepsCompareOrderAndPutsAnEqualItemBeforeTheOneFound)
{
    struct TCase {
        std::vector<int> adds;
        std::vector<int> expected;
        std::vector<int> indexes; // what each Add returned
    };
    const TCase cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {0, 0, 1}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 2, 3}},
        {{4, 3, 2, 1}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {{2, 7, 2, 5, 2}, {2, 2, 2, 5, 7}, {0, 1, 0, 2, 1}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.adds));
        std::vector<int> items = test.adds;
        TIntCompare compare;
        TSortedList list;
        list.SetCompare(&TIntCompare::Compare, &compare);
        std::vector<int> indexes;
        for (int& item : items)
            indexes.push_back(list.Add(&item));
        EXPECT_EQ(Values(list), test.expected);
        EXPECT_EQ(indexes, test.indexes);
        // The item just added is found without a search.
        compare.calls = 0;
        int32_t index = -1;
        EXPECT_TRUE(list.Find(&items.back(), index));
        EXPECT_EQ(index, test.indexes.back());
        EXPECT_EQ(compare.calls, 0);
    }

    // A duplicate goes before the equal item it found.
    int first = 2, second = 2;
    TIntCompare compare;
    TSortedList list;
    list.SetCompare(&TIntCompare::Compare, &compare);
    list.Add(&first);
    EXPECT_EQ(list.Add(&second), 0);
    EXPECT_EQ(list.GetItem(0), &second);
    EXPECT_EQ(list.GetItem(1), &first);

    // Searching by an equal value at another address; a missing value gives its insertion point.
    int probe = 2, missing = 3;
    int32_t index = -1;
    EXPECT_TRUE(list.Find(&probe, index));
    EXPECT_EQ(*static_cast<int*>(list.GetItem(index)), 2);
    EXPECT_FALSE(list.Find(&missing, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.LastFoundIndex(), -1);
}

TEST(SortedList, AscendingAddsAppendWithOneComparisonEach)
{
    std::vector<int> items(100);
    for (int i = 0; i < 100; ++i)
        items[i] = i;
    TIntCompare compare;
    TSortedList list;
    list.SetCompare(&TIntCompare::Compare, &compare);
    for (int& item : items)
        list.Add(&item);
    EXPECT_EQ(compare.calls, 99);
    EXPECT_EQ(Values(list), items);
}

TEST(SortedList, SettingACompareSortsAFilledListOnce)
{
    std::vector<int> items = {9, 4, 7, 1, 8, 4, 2};
    TSortedList list;
    for (int& item : items)
        list.Add(&item);
    int32_t index;
    ASSERT_TRUE(list.Find(&items[1], index));

    TIntCompare compare;
    list.SetCompare(&TIntCompare::Compare, &compare);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 4, 7, 8, 9}));
    EXPECT_EQ(list.LastFoundIndex(), -1);
    EXPECT_GT(compare.calls, 0);

    // The same callback again sorts nothing, even with another context.
    compare.calls = 0;
    TIntCompare other;
    list.SetCompare(&TIntCompare::Compare, &other);
    EXPECT_EQ(compare.calls + other.calls, 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 4, 7, 8, 9}));
}

TEST(SortedObjectList, FreesObjectsOnlyWhenItOwnsThem)
{
    enum TLeave { lvDelete, lvClear, lvDestroy };
    for (bool owns : {false, true}) {
        for (TLeave leave : {lvDelete, lvClear, lvDestroy}) {
            SCOPED_TRACE(std::to_string(owns) + " " + std::to_string(leave));
            std::set<int> freed;
            auto* second = new TWatched(2, freed);
            auto* third = new TWatched(3, freed);
            {
                TSortedObjectList list;
                list.SetOwnsObjects(owns);
                list.Add(second);
                list.Add(third);
                EXPECT_EQ(list.GetItem(1), third);
                if (leave == lvDelete)
                    list.Delete(0);
                else if (leave == lvClear)
                    list.Clear();
                if (leave != lvDestroy) {
                    EXPECT_EQ(freed.count(2), owns ? 1u : 0u);
                }
            }
            EXPECT_EQ(freed, owns ? (std::set<int>{2, 3}) : std::set<int>());
            if (!owns) {
                delete second;
                delete third;
            }
        }
    }
}

namespace {

// A record map whose records own a heap text, freed through FreeItem before the block.
struct TNamedRecord {
    void* key;
    std::string* name;
};

class TNamedRecordList : public TObjectRecordList {
public:
    explicit TNamedRecordList(std::vector<std::string>& freed)
        : TObjectRecordList(sizeof(TNamedRecord)), freed_(freed)
    {
    }
    ~TNamedRecordList() override { Clear(); }

    TNamedRecord* Add(void* key, const std::string& name)
    {
        auto* record = static_cast<TNamedRecord*>(AddRecord(key));
        record->name = new std::string(name);
        return record;
    }
    TNamedRecord* At(int32_t index) { return static_cast<TNamedRecord*>(GetItem(index)); }

protected:
    void FreeItem(void* item) override
    {
        std::string* name = static_cast<TNamedRecord*>(item)->name;
        freed_.push_back(*name);
        delete name;
        TObjectRecordList::FreeItem(item);
    }

private:
    std::vector<std::string>& freed_;
};

} // namespace

TEST(ObjectRecordList, MapsKeysToRecordsInAddressOrder)
{
    char keys[4];
    std::vector<std::string> freed;
    {
        TNamedRecordList list(freed);
        // Added out of order; records end up ordered by key address.
        list.Add(&keys[2], "c");
        list.Add(&keys[0], "a");
        list.Add(&keys[3], "d");
        TNamedRecord* b = list.Add(&keys[1], "b");
        EXPECT_EQ(list.LastFound(), b);
        ASSERT_EQ(list.Count(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(list.At(i)->key, &keys[i]);
            EXPECT_EQ(*list.At(i)->name, std::string(1, static_cast<char>('a' + i)));
        }
        // Searches take the key, not a record.
        int32_t index = -1;
        EXPECT_TRUE(list.Find(&keys[3], index));
        EXPECT_EQ(index, 3);
        EXPECT_EQ(list.IndexOf(&keys[0]), 0);
        EXPECT_EQ(list.IndexOf(b), -1);

        list.Delete(1);
        EXPECT_EQ(freed, std::vector<std::string>{"b"});
        EXPECT_EQ(list.IndexOf(&keys[1]), -1);
        list.Clear();
        EXPECT_EQ(freed.size(), 4u);
        list.Add(&keys[0], "left for the destructor");
    }
    EXPECT_EQ(freed.back(), "left for the destructor");
}

TEST(ObjectRecordList, AnExistingKeyGetsASecondRecordBeforeTheFirst)
{
    char keys[3];
    std::vector<std::string> freed;
    TNamedRecordList list(freed);
    list.Add(&keys[0], "low");
    TNamedRecord* first = list.Add(&keys[1], "first");
    list.Add(&keys[2], "high");
    // Find the first record so that the last-found pair points at it, then add again.
    ASSERT_EQ(list.IndexOf(&keys[1]), 1);
    TNamedRecord* second = list.Add(&keys[1], "second");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(1), second);
    EXPECT_EQ(list.At(2), first);
    int32_t index = -1;
    ASSERT_TRUE(list.Find(&keys[1], index));
    EXPECT_EQ(list.At(index)->key, &keys[1]);

    // The same without the last-found shortcut: appended keys, then a key from the middle.
    TNamedRecordList fresh(freed);
    fresh.Add(&keys[0], "a");
    fresh.Add(&keys[1], "b");
    fresh.Add(&keys[2], "c");
    fresh.Add(&keys[0], "a2");
    EXPECT_EQ(*fresh.At(0)->name, "a2");
    EXPECT_EQ(*fresh.At(1)->name, "a");
}

TEST(ObjectRecordList, RefusesARecordTooSmallForItsKey)
{
    EXPECT_THROW(TObjectRecordList(static_cast<int32_t>(sizeof(void*)) - 1), EQPXListException);
}

TEST(QPXObjectList, OwnedObjectsAreFreedWhenTheyLeave)
{
    enum TLeave { lvDeleteRange, lvRemove, lvClear, lvDestroy };
    for (bool owns : {false, true}) {
        for (TLeave leave : {lvDeleteRange, lvRemove, lvClear, lvDestroy}) {
            SCOPED_TRACE(std::to_string(owns) + " " + std::to_string(leave));
            std::set<int> freed;
            std::vector<TWatched*> objects;
            for (int id = 0; id < 4; ++id)
                objects.push_back(new TWatched(id, freed));
            std::set<int> left;
            {
                TQPXObjectList list(owns, 0, true);
                for (TWatched* object : objects)
                    list.Add(object);
                EXPECT_EQ(list.GetObject(2), objects[2]);
                EXPECT_EQ(list.IndexOf(objects[3]), 3);
                if (leave == lvDeleteRange) {
                    list.DeleteRange(1, 2);
                    left = {1, 2};
                } else if (leave == lvRemove) {
                    EXPECT_EQ(list.Remove(objects[1]), 1);
                    left = {1};
                } else if (leave == lvClear) {
                    list.Clear();
                    left = {0, 1, 2, 3};
                }
                EXPECT_EQ(freed, owns ? left : std::set<int>{});
            }
            EXPECT_EQ(freed, owns ? (std::set<int>{0, 1, 2, 3}) : std::set<int>());
            if (!owns)
                for (TWatched* object : objects)
                    delete object;
        }
    }
}

TEST(QPXObjectList, RecordsCarryZeroedExtraBytesAndSortByAddress)
{
    rt::TObject objects[3];
    TQPXObjectList list(false, 12, false);
    list.Add(&objects[2]);
    list.Add(&objects[0]);
    auto* record = static_cast<unsigned char*>(list.GetItem(0));
    const unsigned char zeros[12] = {};
    EXPECT_EQ(std::memcmp(record + sizeof(void*), zeros, sizeof zeros), 0);

    list.SetSorted(true);
    list.Add(&objects[1]);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetObject(i), &objects[i]);
    EXPECT_EQ(list.IndexOf(&objects[1]), 1);
}

TEST(QPXObjectList, GetObjectOutOfRangeRaises)
{
    rt::TObject object;
    TQPXObjectList list(false, 0, false);
    list.Add(&object);
    for (int32_t index : {-1, 1}) {
        try {
            list.GetObject(index);
            ADD_FAILURE() << index;
        } catch (const EQPXListIndexOutOfBounds& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds: " + std::to_string(index));
        }
    }
    EXPECT_THROW(TQPXObjectList(false, -1, false), EQPXListException);
}

}  // namespace sortedlists_test
