#include "foundation/lists/stringlists.h"
#include "foundation/lists/stringmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace stringlists_test {

namespace {

using TLines = std::vector<std::string>;
using TWideLines = std::vector<std::wstring>;

// A seekable stream that is not a memory stream and hands out at most chunk bytes per read.
class TChunkedStream : public rt::TStream {
public:
    TChunkedStream(std::string data, int32_t chunk) : data_(std::move(data)), chunk_(chunk) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t left = std::max<int64_t>(static_cast<int64_t>(data_.size()) - position_, 0);
        const auto n = static_cast<int32_t>(std::min<int64_t>({left, count, chunk_}));
        if (n > 0)
            std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override
    {
        const int64_t base = origin == rt::soBeginning ? 0
                             : origin == rt::soCurrent ? position_
                                                       : static_cast<int64_t>(data_.size());
        position_ = base + offset;
        return position_;
    }
    using rt::TStream::Seek;

private:
    std::string data_;
    int64_t position_ = 0;
    int32_t chunk_;
};

void Fill(rt::TMemoryStream& stream, const std::string& bytes)
{
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

TLines Lines(rt::TStrings& list)
{
    TLines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

TWideLines Lines(TWideStringList& list)
{
    TWideLines lines;
    for (int32_t i = 0; i < list.Count(); ++i)
        lines.push_back(list.GetString(i));
    return lines;
}

class TWatched : public rt::TObject {
public:
    TWatched(int id, std::set<int>& freed) : id_(id), freed_(freed) {}
    ~TWatched() override { freed_.insert(id_); }

private:
    int id_;
    std::set<int>& freed_;
};

} // namespace

// --- TQPXStringList ---------------------------------------------------------------------------

TEST(QPXStringList, SetTextSplitsAtCarriageReturnLineFeedOnly)
{
    struct TCase {
        std::string text;
        TLines expected;
    };
    const TCase cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a\nb"}},
        {"a\rb\r\n\r\nc", {"a\rb", "", "c"}},
        {"\r\n", {"", ""}},
        {"a\r\r\nb\n\r", {"a\r", "b\n\r"}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.text));
        TQPXStringList list;
        list.Add("old");
        list.SetTextStr(test.text);
        EXPECT_EQ(Lines(list), test.expected);
    }
    TQPXStringList list;
    list.Add("old");
    list.SetText(static_cast<const char*>(nullptr));
    EXPECT_EQ(list.Count(), 0);
}

TEST(QPXStringList, GetTextEndsEveryItemWithCarriageReturnLineFeed)
{
    TQPXStringList list;
    EXPECT_EQ(list.GetTextStr(), "");
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.GetTextStr(), "a\r\nb\r\n");
    list.Clear();
    list.Add("");
    EXPECT_EQ(list.Text(), "\r\n");
}

TEST(QPXStringList, LoadFromStreamReadsFromThePositionToTheEndOrAFirstNull)
{
    struct TCase {
        std::string bytes;
        int64_t position;
        TLines expected;
    };
    const TCase cases[] = {
        {"a\r\nb", 0, {"a", "b"}},
        {"skip|a\nb\r\nc", 5, {"a\nb", "c"}},
        {std::string("a\r\nb\0c", 6), 0, {"a", "b"}},
        {"abc", 3, {""}},
        {"", 0, {""}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.bytes));
        TQPXStringList inPlace;
        rt::TMemoryStream memory;
        Fill(memory, test.bytes);
        memory.SetPosition(test.position);
        inPlace.LoadFromStream(memory);
        EXPECT_EQ(Lines(inPlace), test.expected);

        TQPXStringList buffered;
        TChunkedStream chunked(test.bytes, 2);
        chunked.SetPosition(test.position);
        buffered.LoadFromStream(chunked);
        EXPECT_EQ(Lines(buffered), test.expected);
    }
}

TEST(QPXStringList, NamesAndTextsAreCaseSensitiveUntilSwitched)
{
    TQPXStringList list;
    list.Add("abc");
    list.Add("name=1");
    EXPECT_EQ(list.IndexOf("ABC"), -1);
    EXPECT_EQ(list.IndexOfName("NAME"), -1);
    EXPECT_EQ(list.Values("NAME"), "");
    EXPECT_EQ(list.Values("name"), "1");

    list.SetCaseSensitive(false);
    EXPECT_EQ(list.IndexOf("ABC"), 0);
    EXPECT_EQ(list.IndexOfName("NAME"), 1);
    EXPECT_EQ(list.Values("Name"), "1");
    // Only ASCII letters fold: a byte above 127 matches only itself.
    list.Add("\xE9t\xE9");
    EXPECT_EQ(list.IndexOf("\xC9T\xC9"), -1);
    EXPECT_EQ(list.IndexOf("\xE9T\xE9"), 2);
}

TEST(QPXStringList, SortedListsFollowTheItemListRules)
{
    TQPXStringList list;
    list.SetSorted(true);
    for (const char* s : {"b", "D", "a", "c"})
        list.Add(s);
    EXPECT_EQ(Lines(list), (TLines{"D", "a", "b", "c"})); // ordinal: upper case first
    EXPECT_EQ(list.Add("a"), 1);                          // ignored duplicate
    EXPECT_EQ(list.Count(), 4);
    int32_t index = -1;
    EXPECT_TRUE(list.Find("c", index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.Find("bb", index));
    EXPECT_EQ(index, 3);

    list.SetCaseSensitive(false);
    EXPECT_EQ(Lines(list), (TLines{"a", "b", "c", "D"}));
    EXPECT_EQ(list.IndexOf("d"), 3);

    list.SetDuplicates(ldError);
    EXPECT_THROW(list.Add("B"), EQPXListDuplicateError);
    EXPECT_THROW(list.Insert(0, "x"), EQPXListInsertSortedListError);
    EXPECT_THROW(list.Exchange(0, 1), EQPXListExchangeSortedListError);
    EXPECT_THROW(list.Move(0, 1), EQPXListInsertSortedListError);
    EXPECT_EQ(Lines(list), (TLines{"a", "b", "c", "D"}));

    TQPXStringList unsorted;
    EXPECT_THROW(unsorted.Find("a", index), EQPXListFindNotSortedListError);
    EXPECT_THROW(unsorted.Get(0), EQPXListIndexOutOfBounds);
}

TEST(QPXStringList, OwnedObjectsAreFreedWhenReplacedOrDeletedButNotWhenMoved)
{
    std::set<int> freed;
    auto* one = new TWatched(1, freed);
    auto* two = new TWatched(2, freed);
    auto* three = new TWatched(3, freed);
    auto* four = new TWatched(4, freed);
    {
        TQPXStringList list(true);
        list.AddObject("one", one);
        list.AddObject("two", two);
        list.InsertObject(0, "three", three);

        // Putting the object it already holds frees nothing; another one frees the old one.
        list.PutObject(1, one);
        EXPECT_TRUE(freed.empty());
        list.PutObject(1, four);
        EXPECT_EQ(freed, std::set<int>{1});

        // Moving keeps the object alive and with its text, either way.
        list.Move(0, 2);
        list.Move(2, 1);
        list.Move(1, 2);
        EXPECT_EQ(Lines(list), (TLines{"one", "two", "three"}));
        EXPECT_EQ(list.GetObject(0), four);
        EXPECT_EQ(list.GetObject(2), three);
        EXPECT_EQ(list.IndexOfObject(two), 1);
        EXPECT_EQ(freed, std::set<int>{1});
        EXPECT_THROW(list.Move(0, 3), EQPXListIndexOutOfBounds);

        list.Delete(1);
        EXPECT_EQ(freed, (std::set<int>{1, 2}));
    }
    EXPECT_EQ(freed, (std::set<int>{1, 2, 3, 4}));

    // Without ownership nothing is freed.
    freed.clear();
    TWatched kept(5, freed);
    {
        TQPXStringList list;
        list.AddObject("kept", &kept);
        list.PutObject(0, nullptr);
        list.AddObject("again", &kept);
        list.Clear();
    }
    EXPECT_TRUE(freed.empty());
}

TEST(QPXStringList, WorksOverAGivenItemList)
{
    TQPXStringItemList items(false, false);
    {
        TQPXStringList list(&items, false);
        list.SetCommaText("x,\"y z\"");
        EXPECT_EQ(list.CommaText(), "x,\"y z\"");
        TQPXStringList copy;
        copy.Assign(list);
        copy.AddStrings(list);
        EXPECT_EQ(Lines(copy), (TLines{"x", "y z", "x", "y z"}));
    }
    // The list did not own the items: they are still there.
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.GetItem(1)->Text, "y z");
}

TEST(QPXStringList, AThreadSafeListTakesAddsFromSeveralThreads)
{
    TQPXStringList list(false, true);
    list.SetSorted(true);
    list.SetDuplicates(ldAccept);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 300; ++i) {
                list.Add("t" + std::to_string(t) + "-" + std::to_string(i));
                list.IndexOf("t0-0");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(list.Count(), 1200);
    for (int i = 1; i < list.Count(); ++i)
        ASSERT_LT(list.Get(i - 1), list.Get(i));
}

// --- maps -------------------------------------------------------------------------------------

TEST(QPXStringValueMap, NamesAreUniqueAndCaseSensitive)
{
    TQPXStringValueMap map;
    map.Add("b", "2");
    map.Add("a", "1");
    map.Add("B", "upper");
    try {
        map.Add("a", "again");
        ADD_FAILURE();
    } catch (const EQPXListDuplicateError& e) {
        EXPECT_EQ(e.Message(), "List does not allow duplicates");
    }
    ASSERT_EQ(map.Count(), 3);
    EXPECT_EQ(map.GetName(0), "B");
    EXPECT_EQ(map.GetName(1), "a");
    EXPECT_EQ(map.GetValue(2), "2");

    struct TCase {
        const char* name;
        bool found;
        const char* value;
    };
    const TCase cases[] = {
        {"a", true, "1"}, {"b", true, "2"}, {"B", true, "upper"}, {"A", false, ""}, {"", false, ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::string value = "stale";
        EXPECT_EQ(map.TryGetValue(test.name, value), test.found);
        EXPECT_EQ(value, test.value);
        EXPECT_EQ(map.IndexOfName(test.name) >= 0, test.found);
    }
    EXPECT_THROW(map.GetValue(3), EQPXListIndexOutOfBounds);
}

TEST(QPXStringValueMap, SwitchingToCaseInsensitiveResortsWithoutADuplicateCheck)
{
    TQPXStringValueMap map(true);
    for (const char* name : {"name", "Other", "Name", "alpha"})
        map.Add(name, name);
    map.SetCaseSensitive(false);
    ASSERT_EQ(map.Count(), 4);
    std::vector<std::string> names;
    for (int32_t i = 0; i < map.Count(); ++i)
        names.push_back(map.GetName(i));
    EXPECT_EQ(names[0], "alpha");
    EXPECT_EQ(names[3], "Other");
    std::string value;
    EXPECT_TRUE(map.TryGetValue("NAME", value));
    EXPECT_TRUE(value == "name" || value == "Name") << value;
    EXPECT_TRUE(map.TryGetValue("OTHER", value));
    EXPECT_EQ(value, "Other");
    EXPECT_THROW(map.Add("ALPHA", "x"), EQPXListDuplicateError);
}

TEST(QPXStringValueMap, AssignCopiesPairsAndRulesButNotTheDuplicateRule)
{
    TQPXStringValueMap source;
    source.SetDuplicates(ldAccept);
    source.Add("k", "1");
    source.Add("K", "2");
    source.Add("j", "3");
    source.SetCaseSensitive(false);

    TQPXStringValueMap target;
    target.Add("old", "gone");
    EXPECT_THROW(target.Assign(source), EQPXListDuplicateError);

    source.SetDuplicates(ldError);
    TQPXStringValueMap unique;
    source.SetCaseSensitive(true);
    unique.Add("old", "gone");
    unique.Assign(source);
    EXPECT_TRUE(unique.CaseSensitive());
    EXPECT_TRUE(unique.Sorted());
    EXPECT_GE(unique.GetCapacity(), source.GetCapacity());
    std::string value;
    EXPECT_FALSE(unique.TryGetValue("old", value));
    EXPECT_TRUE(unique.TryGetValue("K", value));
    EXPECT_EQ(value, "2");

    // Assigning a map to itself keeps its pairs.
    unique.Assign(unique);
    EXPECT_EQ(unique.Count(), 3);
}

TEST(QPXWideStringValueMap, MapsNamesToWideValues)
{
    TQPXWideStringValueMap map;
    map.Add("euro", L"\u20AC");
    map.Add("Euro", L"E");
    EXPECT_THROW(map.Add("euro", L"again"), EQPXListDuplicateError);
    int32_t index = -1;
    ASSERT_TRUE(map.Find("euro", index));
    EXPECT_EQ(map.GetValue(index), L"\u20AC");
    EXPECT_FALSE(map.Find("EURO", index));
}

// --- TWideStringList, TQPXIntegerList ---------------------------------------------------------

TEST(WideStringList, LoadFromStreamReadsEachMarkAndLineEnd)
{
    struct TCase {
        const char* name;
        std::string bytes;
        bool forceUnicode;
        TWideLines expected;
    };
    using std::string;
    const TCase cases[] = {
        {"little-endian CR LF",
         string("\xFF\xFE"
                "a\0\r\0\n\0b\0",
                10),
         false,
         {L"a", L"b"}},
        {"big-endian CR LF", string("\xFE\xFF\0a\0\r\0\n\0b", 10), false, {L"a", L"b"}},
        {"LF CR is one end",
         string("\xFF\xFE"
                "a\0\n\0\r\0b\0",
                10),
         false,
         {L"a", L"b"}},
        {"CR and LF alone",
         string("\xFF\xFE"
                "a\0\r\0b\0\n\0c\0",
                12),
         false,
         {L"a", L"b", L"c"}},
        {"empty lines",
         string("\xFF\xFE"
                "a\0\r\0\n\0\r\0\n\0b\0\n\0\n\0",
                18),
         false,
         {L"a", L"", L"b", L""}},
        {"CR CR",
         string("\xFF\xFE"
                "a\0\r\0\r\0",
                8),
         false,
         {L"a", L""}},
        {"final line end",
         string("\xFF\xFE"
                "a\0\r\0\n\0",
                8),
         false,
         {L"a"}},
        {"odd final byte",
         string("\xFF\xFE"
                "a\0b",
                5),
         false,
         {L"a"}},
        {"odd final byte big-endian", string("\xFE\xFF\0a\0", 5), false, {L"a"}},
        {"mark only", "\xFF\xFE", false, {}},
        {"empty", "", false, {}},
        {"empty forced", "", true, {}},
        {"one byte", "x", false, {L"x"}},
        {"one byte forced", "x", true, {}},
        {"non-ASCII", string("\xFF\xFE\xAC\x20\xE9\0", 6), false, {L"\u20AC\u00E9"}},
        {"forced without mark", string("a\0\n\0b\0", 6), true, {L"a", L"b"}},
        {"8-bit", "a\r\nb\rc\n\xE9", false, {L"a", L"b", L"c", L"\u00E9"}},
        {"8-bit ending in a line end", "a\r\n", false, {L"a"}},
        {"8-bit that looks like UTF-16", string("a\0b\0", 4), false, {L"a"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        TWideStringList list;
        list.Add(L"old");
        rt::TMemoryStream stream;
        Fill(stream, test.bytes);
        list.LoadFromStream(stream, test.forceUnicode);
        EXPECT_EQ(Lines(list), test.expected);
    }
}

TEST(WideStringList, LoadFromStreamStartsAtThePositionAndSurvivesSplitReads)
{
    // A line end straddling the 4096-byte block boundary and characters split between reads.
    std::wstring longLine(2047, L'x');
    std::wstring text = L"\uFEFF" + longLine + L"\r\n\u20ACz\n\r";
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    for (int32_t chunk : {1, 3, 4096, 5000}) {
        SCOPED_TRACE(chunk);
        TChunkedStream stream("junk" + bytes, chunk);
        stream.SetPosition(4);
        TWideStringList list;
        list.LoadFromStream(stream, false);
        EXPECT_EQ(Lines(list), (TWideLines{longLine, L"\u20ACz"}));
    }
    // 8-bit text from a position too.
    TChunkedStream stream("junk"
                          "one\r\ntwo",
                          1);
    stream.SetPosition(4);
    TWideStringList list;
    list.LoadFromStream(stream, false);
    EXPECT_EQ(Lines(list), (TWideLines{L"one", L"two"}));
}

TEST(WideStringList, ComparesInTheUserLocaleCaseSensitivelyUntilSwitched)
{
    TWideStringList list;
    list.SetSorted(true);
    for (const wchar_t* s : {L"b", L"B", L"a"})
        list.Add(s);
    EXPECT_EQ(list.IndexOf(L"A"), -1);
    EXPECT_EQ(list.GetString(0), L"a");
    list.SetCaseSensitive(false);
    EXPECT_EQ(list.IndexOf(L"A"), 0);
    int32_t index = -1;
    EXPECT_TRUE(list.Find(L"b", index));
    EXPECT_GE(index, 1);
}

TEST(QPXIntegerList, KeepsValuesAndRefusesInsertWhenSorted)
{
    TQPXIntegerList list;
    list.Add(5);
    list.Insert(0, -7);
    list.Add(3);
    EXPECT_EQ(list.GetItem(0), -7);
    EXPECT_EQ(list.IndexOf(3), 2);
    EXPECT_EQ(list.IndexOf(4), -1);
    list.SetSorted(true);
    EXPECT_EQ(list.GetItem(1), 3);
    try {
        list.Insert(0, 1);
        ADD_FAILURE();
    } catch (const EQPXListInsertSortedListError& e) {
        EXPECT_EQ(e.Message(), "Cannot call Insert on sorted list");
    }
    EXPECT_THROW(list.GetItem(3), EQPXListIndexOutOfBounds);
}

}  // namespace stringlists_test
