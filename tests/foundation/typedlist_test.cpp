#include "foundation/system/systools.h"
#include "foundation/lists/typedlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace typedlist_test {

namespace {

// Knows where it was made: an object whose bytes were moved without its constructor finds
// self != this. Counts the live objects and those destroyed in the wrong place.
struct TTracked {
    TTracked() : self(this) { ++live; }
    TTracked(const TTracked&) : self(this) { ++live; }
    TTracked(TTracked&&) noexcept : self(this) { ++live; }
    TTracked& operator=(const TTracked&) { return *this; }
    ~TTracked()
    {
        if (self != this)
            ++misplaced;
        --live;
    }
    bool Intact() const { return self == this; }

    const TTracked* self;
    static inline int live = 0;
    static inline int misplaced = 0;
};

// 48 bytes: records straddle pages and regions. Short names live inside the string object
// itself, long ones on the heap; both break when the bytes are moved raw.
struct TNamedRecord {
    std::string name;
    TTracked tracked;
    int32_t number = 0;
};

std::string NameOf(int32_t number)
{
    return number % 2 ? "n" + std::to_string(number)
                      : "a name too long for the small-string buffer #" + std::to_string(number);
}

class TNamedList : public TQPXTypedList<TNamedRecord> {
public:
    using TQPXTypedList::TQPXTypedList;
    void Add(int32_t number) { TQPXTypedList::Add(TNamedRecord{NameOf(number), {}, number}); }

protected:
    int32_t Compare(const TNamedRecord& a, const TNamedRecord& b) override
    {
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    }
};

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

void ExpectIntact(TNamedList& list)
{
    ASSERT_EQ(TTracked::live, list.Count());
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TNamedRecord& r = *list.GetItem(i);
        ASSERT_TRUE(r.tracked.Intact()) << i;
        ASSERT_EQ(r.name, NameOf(r.number)) << i;
    }
}

} // namespace

TEST(QPXTypedList, RecordsWithStringsSurviveGrowthSortingAndAForcedMove)
{
    TTracked::live = 0;
    TTracked::misplaced = 0;
    {
        TNamedList list;
        const int32_t total = 6000;
        int32_t added = 0;
        for (; added < 3000; ++added)
            list.Add((added * 7919) % total);
        ExpectIntact(list);

        // Take the address space behind the list: the next growth moves every record.
        const void* before = list.GetItem(0);
        const uint64_t reserved = RoundUp(uint64_t(list.GetCapacity()) * sizeof(TNamedRecord),
                                          GetAllocationGranularity());
        void* block = VirtualAlloc(reinterpret_cast<char*>(list.GetItem(0)) + reserved,
                                   GetAllocationGranularity(), MEM_RESERVE, PAGE_NOACCESS);
        for (const int32_t capacity = list.GetCapacity(); list.Count() <= capacity; ++added)
            list.Add((added * 7919) % total);
        if (block)
            VirtualFree(block, 0, MEM_RELEASE);
        EXPECT_NE(list.GetItem(0), before) << "the list did not move";
        ExpectIntact(list);

        for (; added < total; ++added)
            list.Add((added * 7919) % total);
        // Shifts both ways, a swap, and items copied from the list into it.
        list.Insert(0, *list.GetItem(1));
        list.Insert(list.Count(), *list.GetItem(2));
        list.Delete(0, 1);
        list.Delete(list.Count() - 1, 1);
        list.Delete(10, 100);
        list.Exchange(0, list.Count() - 1);
        ExpectIntact(list);

        list.SetSorted(true);
        ASSERT_EQ(list.Count(), total - 100);
        for (int32_t i = 1; i < list.Count(); ++i)
            ASSERT_LT(list.GetItem(i - 1)->number, list.GetItem(i)->number);
        ExpectIntact(list);

        list.SetCount(list.Count() / 2);
        ExpectIntact(list);
        list.SetCount(list.Count() + 5); // new records are made, not left as raw bytes
        EXPECT_TRUE(list.GetItem(list.Count() - 1)->name.empty());
        EXPECT_TRUE(list.GetItem(list.Count() - 1)->tracked.Intact());
    }
    EXPECT_EQ(TTracked::live, 0);
    EXPECT_EQ(TTracked::misplaced, 0);
}

TEST(QPXTypedList, InsertsNearTheFrontTakeRoomBeforeTheList)
{
    TTracked::live = 0;
    TTracked::misplaced = 0;
    {
        // Descending adds to a sorted list: each lands at index 0.
        {
            TNamedList sorted;
            sorted.SetSorted(true);
            for (int32_t number = 5000; number > 0; --number)
                sorted.Add(number);
            ASSERT_EQ(sorted.Count(), 5000);
            for (int32_t i = 0; i < sorted.Count(); ++i)
                ASSERT_EQ(sorted.GetItem(i)->number, i + 1);
            ExpectIntact(sorted);
        }

        // Inserts and deletes anywhere, against a plain vector of the numbers.
        TNamedList list;
        std::vector<int32_t> model;
        std::mt19937 random(1102);
        for (int step = 0; step < 20000; ++step) {
            const auto count = static_cast<int32_t>(model.size());
            if (count > 0 && random() % 3 == 0) {
                const int32_t at = static_cast<int32_t>(random() % uint32_t(count));
                const int32_t n = std::min<int32_t>(1 + random() % 3, count - at);
                list.Delete(at, n);
                model.erase(model.begin() + at, model.begin() + at + n);
            } else {
                // Mostly near the front, some from the list itself.
                const int32_t at = static_cast<int32_t>(random() % uint32_t(count / 4 + 1));
                const int32_t number = step;
                if (count > 0 && random() % 8 == 0) {
                    const int32_t from = static_cast<int32_t>(random() % uint32_t(count));
                    list.Insert(at, *list.GetItem(from));
                    model.insert(model.begin() + at, model[size_t(from)]);
                } else {
                    list.Insert(at, TNamedRecord{NameOf(number), {}, number});
                    model.insert(model.begin() + at, number);
                }
            }
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size()));
        for (int32_t i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list.GetItem(i)->number, model[size_t(i)]) << i;
        ExpectIntact(list);

        // An emptied list starts at the beginning of its reservation again.
        const auto startsItsReservation = [&list] {
            MEMORY_BASIC_INFORMATION info{};
            VirtualQuery(list.GetItem(0), &info, sizeof(info));
            return info.AllocationBase == list.GetItem(0);
        };
        EXPECT_FALSE(startsItsReservation());
        list.Clear();
        list.Add(7);
        EXPECT_TRUE(startsItsReservation());
    }
    EXPECT_EQ(TTracked::live, 0);
    EXPECT_EQ(TTracked::misplaced, 0);
}

namespace {

struct TThreadRecord {
    int32_t key;
    std::string value;
};

class TThreadMap : public TQPXKeyedRecordList<TThreadRecord, &TThreadRecord::key> {
public:
    using TQPXKeyedRecordList::TQPXKeyedRecordList;

protected:
    int32_t CompareKeys(const int32_t& a, const int32_t& b) override
    {
        return a < b ? -1 : a > b ? 1 : 0;
    }
    void InitRecord(TThreadRecord& record) override { record.value = "new"; }
};

} // namespace

TEST(QPXKeyedRecordList, GetOrAddFromTwoThreadsAddsEachKeyOnce)
{
    TThreadMap map(true);
    map.SetSorted(true);
    map.SetDuplicates(ldAccept); // a second add of a key would show as a duplicate
    const int32_t keys = 2000;
    std::atomic<int> ready{0};
    auto worker = [&](int32_t step) {
        ++ready;
        while (ready < 2) {
        }
        for (int32_t i = 0; i < keys; ++i) {
            const int32_t key = step > 0 ? i : keys - 1 - i;
            // The threads meet on the same new keys halfway through. The address returned
            // is only used under the lock: records shift while the other thread adds.
            map.GetOrAddRecord(key);
            TQPXListWriteLock lock(map);
            TThreadRecord* record = map.GetOrAddRecord(key);
            ASSERT_EQ(record->key, key);
            record->value += "+";
        }
    };
    std::thread a(worker, 1);
    std::thread b(worker, -1);
    a.join();
    b.join();

    ASSERT_EQ(map.Count(), keys);
    for (int32_t i = 0; i < keys; ++i) {
        EXPECT_EQ(map.GetItem(i)->key, i);
        EXPECT_EQ(map.GetItem(i)->value, "new++");
    }

    EXPECT_EQ(map.IndexOfKey(17), 17);
    EXPECT_EQ(map.RemoveKey(17), 17);
    EXPECT_EQ(map.IndexOfKey(17), -1);
    EXPECT_EQ(map.GetRecord(17).value, "new"); // added again when missing
    EXPECT_EQ(map.Count(), keys);
}

namespace {

struct TCountedObject {
    explicit TCountedObject(int& freed) : freed_(freed) {}
    ~TCountedObject() { ++freed_; }
    int& freed_;
};

} // namespace

TEST(QPXTypedObjectList, OwnedObjectsAreFreedOnceWhenTheyLeave)
{
    int freed = 0;
    {
        TQPXTypedObjectList<TCountedObject> list(true, true);
        std::vector<TCountedObject*> objects;
        for (int i = 0; i < 4; ++i) {
            objects.push_back(new TCountedObject(freed));
            list.Add(objects.back());
        }
        list.SetSorted(true); // by address
        for (int32_t i = 1; i < list.Count(); ++i)
            EXPECT_TRUE(std::less<TCountedObject*>()(list.GetObject(i - 1), list.GetObject(i)));
        EXPECT_EQ(list.Remove(list.GetObject(0)), 0);
        list.Delete(0, 1);
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(list.Count(), 2);
    }
    EXPECT_EQ(freed, 4);

    TCountedObject kept(freed);
    {
        TQPXTypedObjectList<TCountedObject> list(false, false);
        list.Add(&kept);
    }
    EXPECT_EQ(freed, 4);
}

namespace {

// Pairs ordered by the key alone, so that equal keys show the order the sort leaves them in.
struct TPair {
    int32_t key;
    int32_t serial;
};

class TPairList : public TQPXTypedList<TPair> {
public:
    using TQPXTypedList::TQPXTypedList;

protected:
    int32_t Compare(const TPair& a, const TPair& b) override
    {
        return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    }
};

std::vector<TPair> Contents(TPairList& list)
{
    std::vector<TPair> pairs;
    for (int32_t i = 0; i < list.Count(); ++i)
        pairs.push_back(*list.GetItem(i));
    return pairs;
}

} // namespace

// The typed list's own search and sort (no lock) give what the state object's path gives (the
// base class's calls, and a thread-safe list): the same order of equal keys, the same indexes.
TEST(QPXTypedList, OwnSearchAndSortMatchTheListsPath)
{
    for (TQPXListDuplicates duplicates : {ldAccept, ldIgnore}) {
        TPairList typed;
        TPairList base;
        TPairList locked(true);
        for (TPairList* list : {&typed, &base, &locked}) {
            list->SetDuplicates(duplicates);
            uint32_t seed = 7;
            for (int32_t i = 0; i < 5000; ++i) {
                seed = seed * 1103515245u + 12345u;
                list->Add(TPair{static_cast<int32_t>(seed >> 20) % 300, i});
            }
        }
        typed.SetSorted(true);
        static_cast<TQPXList&>(base).SetSorted(true);
        locked.SetSorted(true);
        const std::vector<TPair> expected = Contents(base);
        for (TPairList* list : {&typed, &locked}) {
            const std::vector<TPair> actual = Contents(*list);
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < actual.size(); ++i)
                ASSERT_TRUE(actual[i].key == expected[i].key &&
                            actual[i].serial == expected[i].serial)
                    << i;
        }
        for (int32_t key = -1; key <= 300; ++key) {
            const TPair probe{key, 0};
            int32_t typedIndex = -2;
            int32_t baseIndex = -2;
            const bool typedFound = typed.Find(probe, typedIndex);
            EXPECT_EQ(typedFound, static_cast<TQPXList&>(base).Find(&probe, baseIndex)) << key;
            EXPECT_EQ(typedIndex, baseIndex) << key;
            EXPECT_EQ(typed.IndexOf(probe), static_cast<TQPXList&>(base).IndexOf(&probe)) << key;
        }
    }
    // Find still asks for a sorted list.
    TPairList unsorted;
    int32_t index = 0;
    EXPECT_THROW(static_cast<void>(unsorted.Find(TPair{1, 0}, index)),
                 EQPXListFindNotSortedListError);
}

}  // namespace typedlist_test
