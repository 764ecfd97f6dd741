#include "foundation/lists/qpxlist.h"
#include "foundation/system/systools.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace qpxlist_test {

namespace {

// Records of plain bytes: a key, compared as the list's order, and two payload fields, 12 bytes
// in all so that records straddle pages and regions.
struct TPlainRecord {
    int32_t key;
    int32_t tag;
    int32_t check;
};

int32_t CompareKeys(void* context, const void* a, const void* b)
{
    ++*static_cast<int*>(context);
    const int32_t x = static_cast<const TPlainRecord*>(a)->key;
    const int32_t y = static_cast<const TPlainRecord*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

int32_t CompareKeysDescending(void* context, const void* a, const void* b)
{
    return -CompareKeys(context, a, b);
}

class TPlainList : public TQPXList {
public:
    explicit TPlainList(bool threadSafe = false)
        : TQPXList(sizeof(TPlainRecord), &CompareKeys, &compares, threadSafe)
    {
    }
    int32_t Add(int32_t key, int32_t tag = 0)
    {
        const TPlainRecord record{key, tag, key ^ 0x5A5A};
        return TQPXList::Add(&record);
    }
    TPlainRecord& At(int32_t index) { return *static_cast<TPlainRecord*>(GetItem(index)); }
    std::vector<int32_t> Keys()
    {
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < Count(); ++i)
            keys.push_back(At(i).key);
        return keys;
    }

    int compares = 0;

protected:
    void CopyItem(const void* source, void* dest) override
    {
        std::memcpy(dest, source, sizeof(TPlainRecord));
    }
};

class TIntList : public TQPXList {
public:
    TIntList() : TQPXList(4, &Compare, nullptr, false) {}

protected:
    void CopyItem(const void* source, void* dest) override { std::memcpy(dest, source, 4); }

private:
    static int32_t Compare(void*, const void* a, const void* b)
    {
        const int32_t x = *static_cast<const int32_t*>(a);
        const int32_t y = *static_cast<const int32_t*>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

MEMORY_BASIC_INFORMATION Query(const void* address)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(address, &info, sizeof(info));
    return info;
}

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

TEST(QPXList, FirstRecordReservesOneBlockAndCommitsOnePage)
{
    TIntList list;
    const int32_t value = 42;
    list.Add(&value);
    const uint32_t page = GetPageSize();
    EXPECT_EQ(list.GetCapacity(), int32_t(GetAllocationGranularity() / 4));

    void* first = list.GetItem(0);
    EXPECT_EQ(Query(first).State, DWORD(MEM_COMMIT));
    EXPECT_EQ(Query(first).RegionSize, page);
    EXPECT_EQ(Query(static_cast<char*>(first) + page).State, DWORD(MEM_RESERVE));

    // Clear gives the pages back and keeps the address space for the next growth.
    list.Clear();
    EXPECT_EQ(list.GetCapacity(), int32_t(GetAllocationGranularity() / 4));
    EXPECT_EQ(Query(first).State, DWORD(MEM_RESERVE));
    list.Add(&value);
    EXPECT_EQ(list.GetItem(0), first);

    list.Clear();
    list.SetCapacity(0);
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(Query(first).State, DWORD(MEM_FREE));
}

// A list gone gives back every region, also a small list of one block and one page: lists come
// and go by the thousand, and what they kept would stay reserved for the rest of the process.
TEST(QPXList, ADestroyedListReleasesItsAddressSpace)
{
    for (const int32_t used : {1, 3, int32_t(GetPageSize() / 4) + 1, 40000}) {
        void* first = nullptr;
        {
            TIntList list;
            list.SetCount(used);
            first = list.GetItem(0);
        }
        EXPECT_EQ(Query(first).State, DWORD(MEM_FREE)) << used;
    }
}

// The next list must find fresh memory (zero-filled, one page committed at most) whatever the
// list before it held.
TEST(QPXList, NextSmallListFindsFreshMemory)
{
    const uint32_t page = GetPageSize();
    for (const int32_t used : {3, int32_t(page / 4), int32_t(page / 4) + 1, 40000}) {
        {
            TIntList list;
            list.SetCount(used);
            for (int32_t i = 0; i < used; ++i)
                *static_cast<int32_t*>(list.GetItem(i)) = i + 1;
        }
        TIntList next;
        next.SetCount(1024);
        void* first = next.GetItem(0);
        EXPECT_EQ(Query(first).State, DWORD(MEM_COMMIT)) << used;
        EXPECT_EQ(Query(first).RegionSize, page) << used;
        EXPECT_EQ(Query(static_cast<char*>(first) + page).State, DWORD(MEM_RESERVE)) << used;
        for (int32_t i = 0; i < next.Count(); ++i)
            ASSERT_EQ(*static_cast<int32_t*>(next.GetItem(i)), 0) << used << " at " << i;
    }
}

TEST(QPXList, GrowthRuleAndCommittedPages)
{
    struct Case {
        int32_t count;
        int32_t asked; // capacity the growth rule asks for
    } const cases[] = {{200000, 524288}, {100000, 200000}, {131072, 262144}, {3, 6}};
    for (const Case& c : cases) {
        TIntList list;
        list.SetCount(c.count);
        EXPECT_EQ(list.Count(), c.count);
        // Capacity reports what the reserved bytes hold.
        EXPECT_EQ(list.GetCapacity(),
                  int32_t(RoundUp(uint64_t(c.asked) * 4, GetAllocationGranularity()) / 4))
            << c.count;
        const uint64_t committed = RoundUp(uint64_t(c.count) * 4, GetPageSize());
        void* first = list.GetItem(0);
        EXPECT_EQ(Query(first).RegionSize, committed) << c.count;
        EXPECT_EQ(Query(static_cast<char*>(first) + committed).State, DWORD(MEM_RESERVE));

        // Shrinking decommits the pages behind the data at once.
        list.SetCount(1);
        EXPECT_EQ(Query(first).RegionSize, GetPageSize());
    }
}

TEST(QPXList, SortedAddsUnderEachDuplicatesPolicy)
{
    for (TQPXListDuplicates policy : {ldIgnore, ldAccept, ldError}) {
        TPlainList list;
        list.SetSorted(true);
        list.SetDuplicates(policy);
        for (int32_t key : {30, 10, 20})
            list.Add(key, 1);
        ASSERT_EQ(list.Keys(), (std::vector<int32_t>{10, 20, 30}));

        switch (policy) {
        case ldIgnore:
            EXPECT_EQ(list.Add(20, 2), 1);
            EXPECT_EQ(list.Count(), 3);
            EXPECT_EQ(list.At(1).tag, 1);
            break;
        case ldAccept:
            // Each equal record lands before the equal ones already there.
            EXPECT_EQ(list.Add(20, 2), 1);
            EXPECT_EQ(list.Add(20, 3), 1);
            EXPECT_EQ(list.Keys(), (std::vector<int32_t>{10, 20, 20, 20, 30}));
            EXPECT_EQ(list.At(1).tag, 3);
            EXPECT_EQ(list.At(2).tag, 2);
            EXPECT_EQ(list.At(3).tag, 1);
            break;
        case ldError:
            try {
                list.Add(20, 2);
                ADD_FAILURE() << "duplicate accepted";
            } catch (const EQPXListDuplicateError& e) {
                EXPECT_EQ(e.Message(), "List does not allow duplicates");
            }
            EXPECT_EQ(list.Keys(), (std::vector<int32_t>{10, 20, 30}));
            EXPECT_EQ(list.At(1).tag, 1);
            break;
        }
    }
}

TEST(QPXList, AscendingAddsAppendAndTheFindCacheAnswersRepeats)
{
    TPlainList list;
    list.SetSorted(true);
    for (int32_t key = 0; key < 1000; ++key)
        list.Add(key);
    // One comparison with the last record each, no search (the first add meets an empty list).
    EXPECT_EQ(list.compares, 999);

    const TPlainRecord probe{500, 0, 0};
    int32_t index = -1;
    ASSERT_TRUE(list.Find(&probe, index));
    EXPECT_EQ(index, 500);
    list.compares = 0;
    ASSERT_TRUE(list.Find(&probe, index));
    EXPECT_EQ(index, 500);
    EXPECT_EQ(list.compares, 1);

    // Not found: the insertion point, and the cache is emptied.
    const TPlainRecord missing{2000, 0, 0};
    EXPECT_FALSE(list.Find(&missing, index));
    EXPECT_EQ(index, 1000);
    EXPECT_EQ(list.IndexOf(&missing), -1);

    // An unsorted list finds a record just added without scanning.
    TPlainList unsorted;
    for (int32_t key = 0; key < 100; ++key)
        unsorted.Add(key);
    const TPlainRecord last{99, 0, 0};
    unsorted.compares = 0;
    EXPECT_EQ(unsorted.IndexOf(&last), 99);
    EXPECT_EQ(unsorted.compares, 1);
    EXPECT_EQ(unsorted.Remove(&last), 99);
    EXPECT_EQ(unsorted.Remove(&last), -1);
    EXPECT_EQ(unsorted.Count(), 99);
}

TEST(QPXList, SortingAndChangingTheOrder)
{
    TPlainList list;
    for (int32_t i = 0; i < 5000; ++i)
        list.Add((i * 7919) % 5000, i);
    list.Exchange(0, 4999);
    list.SetSorted(true);
    std::vector<int32_t> ascending(5000);
    for (int32_t i = 0; i < 5000; ++i)
        ascending[i] = i;
    EXPECT_EQ(list.Keys(), ascending);

    // A new compare function re-sorts a sorted list.
    int descendingCompares = 0;
    list.SetCompare(&CompareKeysDescending, &descendingCompares);
    EXPECT_GT(descendingCompares, 0);
    EXPECT_EQ(list.At(0).key, 4999);
    EXPECT_EQ(list.At(4999).key, 0);
    for (int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.At(i).check, list.At(i).key ^ 0x5A5A);
}

TEST(QPXList, ErrorsRaiseExactMessagesAndChangeNothing)
{
    struct Case {
        std::function<void(TPlainList&)> call;
        const char* className;
        const char* message;
    };
    const TPlainRecord record{7, 0, 0};
    const Case cases[] = {
        {[](TPlainList& l) { l.GetItem(-1); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: -1"},
        {[](TPlainList& l) { l.GetItem(4); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: 4"},
        {[](TPlainList& l) { l.Delete(3, 2); }, "EQPXListDeleteRangeError",
         "Delete range out of bounds: from 3 to 5"},
        {[](TPlainList& l) { l.Delete(1, -1); }, "EQPXListDeleteRangeError",
         "Delete range out of bounds: from 1 to 0"},
        {[](TPlainList& l) { l.Delete(4, 1); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: 4"},
        {[](TPlainList& l) { l.Exchange(0, 9); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: 9"},
        {[](TPlainList& l) { l.Exchange(-2, 9); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: -2"},
        {[&](TPlainList& l) { l.Insert(5, &record); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: 5"},
        {[&](TPlainList& l) { l.Insert(-1, &record); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: -1"},
        {[](TPlainList& l) { l.SetCount(-1); }, "EQPXListIndexOutOfBounds",
         "List index out of bounds: -1"},
        {[](TPlainList& l) { l.SetCapacity(l.Count() - 1); }, "EQPXListInvalidCapacity",
         "Invalid capacity: 3"},
        {[](TPlainList& l) { l.SetCapacity(-1); }, "EQPXListInvalidCapacity",
         "Invalid capacity: -1"},
        {[&](TPlainList& l) {
             int32_t index;
             l.Find(&record, index);
         },
         "EQPXListFindNotSortedListError", "Cannot call Find on not sorted list"},
        {[&](TPlainList& l) {
             l.SetSorted(true);
             l.Insert(0, &record);
         },
         "EQPXListInsertSortedListError", "Cannot call Insert on sorted list"},
        {[](TPlainList& l) {
             l.SetSorted(true);
             l.Exchange(0, 1);
         },
         "EQPXListExchangeSortedListError", "Cannot call Exchange on sorted list"},
    };
    for (const Case& c : cases) {
        TPlainList list;
        for (int32_t key = 0; key < 4; ++key)
            list.Add(key);
        try {
            c.call(list);
            ADD_FAILURE() << c.message << ": nothing raised";
        } catch (const EQPXListException& e) {
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(list.Keys(), (std::vector<int32_t>{0, 1, 2, 3})) << c.message;
    }
}

TEST(QPXList, InsertDeleteAndAddFromTheListItself)
{
    TPlainList list;
    for (int32_t key = 0; key < 6; ++key)
        list.Add(key);
    const TPlainRecord record{9, 0, 0};
    list.Insert(6, &record); // Count appends
    list.Insert(0, &record);
    list.Delete(2, 3);
    EXPECT_EQ(list.Keys(), (std::vector<int32_t>{9, 0, 4, 5, 9}));
    // The source record lies in the list and shifts while the new record is inserted.
    list.Insert(0, list.GetItem(2));
    EXPECT_EQ(list.Keys(), (std::vector<int32_t>{4, 9, 0, 4, 5, 9}));
}

namespace {

// Blocks the address space right behind a list's reservation, so that its next reservation
// cannot join the existing regions.
class TAddressBlock {
public:
    explicit TAddressBlock(TQPXList& list)
    {
        const uint64_t reserved = RoundUp(uint64_t(list.GetCapacity()) * uint64_t(list.ItemSize()),
                                          GetAllocationGranularity());
        block_ = VirtualAlloc(static_cast<char*>(list.GetItem(0)) + reserved,
                              GetAllocationGranularity(), MEM_RESERVE, PAGE_NOACCESS);
    }
    ~TAddressBlock()
    {
        if (block_)
            VirtualFree(block_, 0, MEM_RELEASE);
    }
    TAddressBlock(const TAddressBlock&) = delete;
    TAddressBlock& operator=(const TAddressBlock&) = delete;

private:
    void* block_;
};

} // namespace

TEST(QPXList, StraddlingRecordsSurviveGrowthAndTheMoveToANewRegion)
{
    TPlainList list;
    auto check = [&list] {
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TPlainRecord& r = list.At(i);
            ASSERT_EQ(r.key, i);
            ASSERT_EQ(r.tag, -i);
            ASSERT_EQ(r.check, i ^ 0x5A5A);
        }
    };
    // 12-byte records do not divide a page or a region: some straddle both.
    int32_t key = 0;
    while (key < 40000)
        list.Add(key, -key), ++key;
    check();

    const void* before = list.GetItem(0);
    {
        TAddressBlock block(list);
        const int32_t capacity = list.GetCapacity();
        while (list.Count() <= capacity)
            list.Add(key, -key), ++key;
    }
    EXPECT_NE(list.GetItem(0), before) << "the list did not move";
    EXPECT_EQ(Query(before).State, DWORD(MEM_FREE));
    check();
}

TEST(QPXList, AFailedMoveKeepsTheRecords)
{
    // Records of one region each: no address space holds the capacity asked for below.
    class TBigList : public TQPXList {
    public:
        TBigList() : TQPXList(65536, &CompareKeys, &compares, false) {}
        int compares = 0;

    protected:
        void CopyItem(const void* source, void* dest) override
        {
            std::memcpy(dest, source, sizeof(TPlainRecord));
        }
    } list;
    for (int32_t key = 0; key < 3; ++key) {
        const TPlainRecord record{key, -key, key ^ 0x5A5A};
        list.Add(&record);
    }
    const int32_t capacity = list.GetCapacity();
    void* first = list.GetItem(0);
    {
        TAddressBlock block(list);
        try {
            list.SetCapacity(INT_MAX);
            ADD_FAILURE() << "an impossible reservation succeeded";
        } catch (const EQPXListVirtualAllocError& e) {
            EXPECT_EQ(e.Message(), "Error #" + std::to_string(e.ErrorCode()));
        } catch (const rt::EOutOfMemory&) {
        }
    }
    EXPECT_EQ(list.GetCapacity(), capacity);
    EXPECT_EQ(list.GetItem(0), first);
    ASSERT_EQ(list.Count(), 3);
    for (int32_t key = 0; key < 3; ++key) {
        const auto* record = static_cast<TPlainRecord*>(list.GetItem(key));
        EXPECT_EQ(record->key, key);
        EXPECT_EQ(record->check, key ^ 0x5A5A);
    }
    const TPlainRecord record{3, 0, 0};
    list.Add(&record);
    EXPECT_EQ(list.Count(), 4);
}

}  // namespace qpxlist_test
