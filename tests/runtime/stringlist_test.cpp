#include "runtime/lists/list.h"
#include "runtime/lists/stringlist.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace stringlist_test {

using namespace rt;

namespace {

using Lines = std::vector<std::string>;

Lines Items(const TStrings& list)
{
    Lines result;
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(list.Strings(i));
    return result;
}

void Fill(TStrings& list, const Lines& lines)
{
    list.Clear();
    for (const std::string& s : lines)
        list.Add(s);
}

// An object that reports its own destruction.
class Tracked : public TObject {
public:
    explicit Tracked(int& destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++destroyed_; }

private:
    int& destroyed_;
};

template <typename E, typename F> std::string MessageOf(F f)
{
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

}  // namespace

// --- TList ------------------------------------------------------------------------------------

namespace {

class RecordingList : public TList {
public:
    ~RecordingList() override { Clear(); }
    std::vector<std::pair<void*, TListNotification>> log;

protected:
    void Notify(void* ptr, TListNotification action) override { log.emplace_back(ptr, action); }
};

}  // namespace

TEST(List, NotifiesEveryPointerThatEntersOrLeaves)
{
    int a = 0, b = 0, c = 0, d = 0;
    RecordingList list;
    list.Add(&a);
    list.Add(nullptr);  // nil is never reported
    list.Insert(0, &b);
    list.Add(&c);
    ASSERT_EQ(list.Count(), 4);
    list.log.clear();

    list.Put(1, &d);                       // b, a, nil, c -> b, d, nil, c
    list.Move(0, 3);                       // d, nil, c, b: a move reports nothing
    EXPECT_EQ(list.Extract(&c), &c);       // d, nil, b
    EXPECT_EQ(list.Extract(&c), nullptr);  // no longer there
    EXPECT_EQ(list.Remove(&d), 0);         // nil, b
    list.Pack();                           // b
    list.Add(&a);
    list.Clear();  // from the last to the first
    using L = std::vector<std::pair<void*, TListNotification>>;
    EXPECT_EQ(list.log, (L{{&a, lnDeleted},
                           {&d, lnAdded},
                           {&c, lnExtracted},
                           {&d, lnDeleted},
                           {&a, lnAdded},
                           {&a, lnDeleted},
                           {&b, lnDeleted}}));
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, IndexErrorsAndSort)
{
    TList list;
    std::vector<int> values{5, 3, 9, 1, 3};
    for (int& v : values)
        list.Add(&v);
    list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    std::vector<int> sorted;
    for (int i = 0; i < list.Count(); ++i)
        sorted.push_back(*static_cast<int*>(list.Items(i)));
    EXPECT_EQ(sorted, (std::vector<int>{1, 3, 3, 5, 9}));
    EXPECT_EQ(list.First(), &values[3]);
    EXPECT_EQ(list.Last(), &values[2]);

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Get", [&] { list.Get(5); }, "List index out of bounds (5)"},
        {"Put", [&] { list.Put(-1, nullptr); }, "List index out of bounds (-1)"},
        {"Insert past the end", [&] { list.Insert(6, nullptr); }, "List index out of bounds (6)"},
        {"Delete", [&] { list.Delete(5); }, "List index out of bounds (5)"},
        {"Exchange", [&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
        {"Move", [&] { list.Move(0, 5); }, "List index out of bounds (5)"},
        {"Capacity below count", [&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
        {"Count", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {"Last of empty", [] { TList().Last(); }, "List index out of bounds (-1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EListError>(c.call), c.message) << c.what;
    EXPECT_EQ(list.Count(), 5);  // nothing was lost by the failed calls
}

// --- Delimited and comma text -----------------------------------------------------------------

TEST(StringList, CommaTextReading)
{
    struct Case {
        std::string text;
        Lines items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a  ,  b  ", {"a", "b"}},
        {",", {"", ""}},
        {"a,", {"a", ""}},
        {"a ,", {"a", ""}},
        {"a, ", {"a"}},  // only a comma that ends the text adds an empty item
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
        {"\"a\"b,c", {"a", "b", "c"}},
        {"\"abc", {"abc"}},  // an unclosed quote runs to the end
        {"\"\"", {""}},
        {"", {}},
        {std::string("a\0b", 3), {"a"}},  // the text ends at a null character
    };
    for (const Case& c : cases) {
        TStringList list;
        list.Add("old");
        list.SetCommaText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

TEST(StringList, CommaTextWriting)
{
    struct Case {
        Lines items;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", "x"}, ",x"},
        {{"a", "b"}, "a,b"},
        {{"a b", "x\"y", "\tz", "a,b", "a;b", "\xE9"},
         "\"a b\",\"x\"\"y\",\"\tz\",\"a,b\",a;b,\xE9"},
    };
    for (const Case& c : cases) {
        TStringList list;
        Fill(list, c.items);
        EXPECT_EQ(list.CommaText(), c.text);
        // What is written reads back as the same items.
        TStringList back;
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(Items(back), c.items) << c.text;
    }
}

TEST(StringList, DelimitedTextUsesDelimiterAndQuoteChar)
{
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    list.SetDelimitedText("a;'b;c' d,e;'it''s';");
    EXPECT_EQ(Items(list), (Lines{"a", "b;c", "d,e", "it's", ""}));
    EXPECT_EQ(list.DelimitedText(), "a;'b;c';d,e;'it''s';");
    // Comma text keeps its own delimiter and quote and leaves the list's alone.
    EXPECT_EQ(list.CommaText(), "a,b;c,\"d,e\",it's,");
    list.SetCommaText("x,'y z'");
    EXPECT_EQ(Items(list), (Lines{"x", "'y", "z'"}));
    EXPECT_EQ(list.Delimiter(), ';');
    EXPECT_EQ(list.QuoteChar(), '\'');
}

// --- Text -------------------------------------------------------------------------------------

TEST(StringList, TextSplitsAtCrLfOrEither)
{
    struct Case {
        std::string text;
        Lines items;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {std::string("a\r\nb\0c", 6), {"a", "b"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
    TStringList list;
    Fill(list, {"a", "", "b"});
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

TEST(StringList, StreamsAndFiles)
{
    TMemoryStream stream;
    stream.WriteBuffer("skip\r\none\r\ntwo", 14);
    stream.SetPosition(6);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Items(list), (Lines{"one", "two"}));

    TMemoryStream out;
    list.SaveToStream(out);
    EXPECT_EQ(std::string(static_cast<char*>(out.Memory()), out.Size()), "one\r\ntwo\r\n");

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string file =
        std::string(temp) + "stringlist_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
    list.SaveToFile(file);
    TStringList loaded;
    loaded.LoadFromFile(file);
    DeleteFileA(file.c_str());
    EXPECT_EQ(Items(loaded), Items(list));
    EXPECT_THROW(loaded.LoadFromFile(file), EFOpenError);
}

// --- Names and values -------------------------------------------------------------------------

TEST(StringList, NamesAndValues)
{
    TStringList list;
    Fill(list, {"Name=1", "other=x=y", "novalue", "=empty", "name=2", "blank="});
    struct Case {
        const char* name;
        int index;
        const char* value;
    } cases[] = {
        {"NAME", 0, "1"},     // first match, ignoring case
        {"Other", 1, "x=y"},  // split at the first separator
        {"novalue", -1, ""},  // a line without separator has no name
        {"", 3, "empty"},    {"blank", 5, ""}, {"missing", -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.IndexOfName(c.name), c.index) << c.name;
        EXPECT_EQ(list.Values(c.name), c.value) << c.name;
    }
    EXPECT_EQ(list.Names(1), "other");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.ValueFromIndex(1), "x=y");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.ValueFromIndex(-1), "");

    list.SetValues("NAME", "z");     // replaces the line, with the name as given
    list.SetValues("other", "");     // an empty value deletes the line
    list.SetValues("new", "v");      // a missing name appends
    list.SetValues("absent", "");    // nothing to delete
    list.SetValueFromIndex(2, "w");  // "=empty" -> "=w"
    EXPECT_EQ(Items(list), (Lines{"NAME=z", "novalue", "=w", "name=2", "blank=", "new=v"}));

    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOfName("name"), 3);

    TStringList colon;
    colon.SetNameValueSeparator(':');
    colon.Add("a=b:c");
    EXPECT_EQ(colon.Values("a=b"), "c");
}

// --- Sorting and duplicates -------------------------------------------------------------------

TEST(StringList, SortedAddFollowsDuplicates)
{
    struct Case {
        TDuplicates mode;
        std::vector<int> indexes;  // the result of each Add
        Lines items;
    } cases[] = {
        {dupIgnore, {0, 0, 1, 0, 2}, {"a", "b", "c"}},
        // An equal line goes before the ones already there.
        {dupAccept, {0, 0, 1, 0, 4}, {"a", "a", "B", "b", "c"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.mode);
        std::vector<int> indexes;
        for (const char* s : {"b", "a", "B", "a", "c"})
            indexes.push_back(list.Add(s));
        EXPECT_EQ(indexes, c.indexes) << c.mode;
        EXPECT_EQ(Items(list), c.items) << c.mode;
    }

    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    list.Add("b");
    list.Add("a");
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("B"); }),
              "String list does not allow duplicates");
    EXPECT_EQ(Items(list), (Lines{"a", "b"}));
}

TEST(StringList, FindAndSortedRestrictions)
{
    TStringList list;
    Fill(list, {"pear", "Apple", "fig", "apple", "banana", "APPLE"});
    list.SetDuplicates(dupAccept);
    list.SetSorted(true);
    EXPECT_EQ(Items(list)[3], "banana");  // the apples first, in any order
    int index = -1;
    EXPECT_TRUE(list.Find("APPLE", index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.Find("cherry", index));
    EXPECT_EQ(index, 4);  // apple, apple, apple, banana | fig, pear
    EXPECT_EQ(list.IndexOf("PEAR"), 5);

    for (auto call : std::vector<std::function<void()>>{
             [&] { list.Insert(0, "x"); }, [&] { list.Put(0, "x"); }, [&] { list.Move(0, 1); }})
        EXPECT_EQ(MessageOf<EStringListError>(call), "Operation not allowed on sorted list");

    // Switching the comparison sorts again, so that Find keeps working.
    TStringList cased;
    cased.SetSorted(true);
    cased.SetDuplicates(dupAccept);
    cased.Add("a");
    cased.Add("A");  // before "a": equal when case is ignored
    cased.Add("b");
    cased.SetCaseSensitive(true);
    EXPECT_EQ(Items(cased), (Lines{"a", "A", "b"}));
    EXPECT_EQ(cased.IndexOf("A"), 1);
    EXPECT_EQ(cased.IndexOf("B"), -1);
}

TEST(StringList, SortAndCustomSort)
{
    TStringList list;
    Fill(list, {"b", "C", "a", "B"});
    list.Sort();
    EXPECT_EQ(list.Strings(0), "a");
    EXPECT_EQ(list.Strings(3), "C");
    Fill(list, {"ccc", "a", "bb"});
    list.CustomSort([](TStringList& l, int i, int j) {
        return static_cast<int>(l.Strings(i).size()) - static_cast<int>(l.Strings(j).size());
    });
    EXPECT_EQ(Items(list), (Lines{"a", "bb", "ccc"}));
}

// --- Editing ----------------------------------------------------------------------------------

TEST(StringList, IndexErrors)
{
    TStringList list;
    Fill(list, {"a", "b"});
    struct Case {
        const char* what;
        std::function<void()> call;
        int index;
    } cases[] = {
        {"Get", [&] { list.Get(2); }, 2},
        {"Objects", [&] { list.Objects(-1); }, -1},
        {"Put", [&] { list.Put(2, "x"); }, 2},
        {"PutObject", [&] { list.PutObject(5, nullptr); }, 5},
        {"Insert", [&] { list.Insert(3, "x"); }, 3},
        {"Delete", [&] { list.Delete(-1); }, -1},
        {"Exchange", [&] { list.Exchange(0, 2); }, 2},
        {"Move target", [&] { list.Move(0, 2); }, 2},
        {"Move source", [&] { list.Move(4, 0); }, 4},
        {"Names", [&] { list.Names(2); }, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EStringListError>(c.call),
                  "List index out of bounds (" + std::to_string(c.index) + ")")
            << c.what;
    EXPECT_EQ(Items(list), (Lines{"a", "b"}));  // failed calls change nothing
}

TEST(StringList, EditingKeepsObjectsWithTheirLines)
{
    int destroyed = 0;
    TStringList list;
    auto* a = new Tracked(destroyed);
    auto* b = new Tracked(destroyed);
    list.AddObject("a", a);
    list.AddObject("b", b);
    list.InsertObject(1, "x", nullptr);  // a, x, b
    list.Exchange(0, 2);                 // b, x, a
    list.Move(0, 2);                     // x, a, b
    EXPECT_EQ(Items(list), (Lines{"x", "a", "b"}));
    EXPECT_EQ(list.Objects(1), a);
    EXPECT_EQ(list.Objects(2), b);
    EXPECT_EQ(list.IndexOfObject(b), 2);
    EXPECT_EQ(list.IndexOf("B"), 2);

    TStringList copy;
    copy.SetDelimiter(';');
    copy.Add("gone");
    list.SetDelimiter('|');
    copy.Assign(list);
    EXPECT_EQ(Items(copy), Items(list));
    EXPECT_EQ(copy.Objects(2), b);
    EXPECT_EQ(copy.Delimiter(), '|');
    copy.AddStrings(list);
    EXPECT_EQ(copy.Count(), 6);

    list.Clear();
    copy.Clear();
    EXPECT_EQ(destroyed, 0);  // neither list owns them
    delete a;
    delete b;
}

TEST(StringList, OwnsObjects)
{
    int destroyed = 0;
    int spareDestroyed = 0;
    Tracked spare(spareDestroyed);
    {
        TStringList list(true);
        for (const char* s : {"a", "b", "c", "d"})
            list.AddObject(s, new Tracked(destroyed));
        list.Move(0, 3);  // moving deletes nothing
        EXPECT_EQ(destroyed, 0);
        list.Delete(0);
        EXPECT_EQ(destroyed, 1);
        list.Clear();
        EXPECT_EQ(destroyed, 4);
        list.AddObject("e", new Tracked(destroyed));

        // A sorted list that ignores a duplicate does not take its object.
        list.SetSorted(true);
        EXPECT_EQ(list.AddObject("E", &spare), 0);
        EXPECT_NE(list.Objects(0), &spare);
    }
    EXPECT_EQ(destroyed, 5);  // the last one went with the list
    EXPECT_EQ(spareDestroyed, 0);
}

TEST(StringList, ChangeEventsAndUpdates)
{
    TStringList list;
    std::vector<std::string> log;
    list.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        log.push_back("changing " + std::to_string(list.Count()));
    };
    list.OnChange = [&](TObject*) { log.push_back("change " + std::to_string(list.Count())); };

    list.Add("a");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1"}));

    struct Case {
        const char* what;
        std::function<void()> call;
        size_t events;
    } cases[] = {
        {"Clear of an empty list",
         [&] {
             list.Clear();
             list.Clear();
         },
         2},
        {"text", [&] { list.SetText("a\r\nb\r\nc"); }, 2},
        {"comma text", [&] { list.SetCommaText("a,b,c"); }, 2},
        {"nested updates",
         [&] {
             list.BeginUpdate();
             list.Add("x");
             list.BeginUpdate();
             list.Delete(0);
             list.EndUpdate();
             list.Add("y");
             list.EndUpdate();
         },
         2},
        {"extra EndUpdate",
         [&] {
             list.EndUpdate();
             list.Add("z");
         },
         2},
        {"sort", [&] { list.Sort(); }, 2},
        {"values", [&] { list.SetValues("k", "v"); }, 4},
    };
    for (const Case& c : cases) {
        log.clear();
        c.call();
        EXPECT_EQ(log.size(), c.events) << c.what;
    }
    log.clear();
    list.BeginUpdate();
    list.Add("q");
    list.EndUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"changing " + std::to_string(list.Count() - 1),
                                             "change " + std::to_string(list.Count())}));
}

TEST(StringList, AnUpdateThatFailsStillEndsAndReportsItsOwnFailure)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    int changes = 0;
    bool handlerFails = false;
    list.OnChange = [&](TObject*) {
        ++changes;
        if (handlerFails)
            throw std::runtime_error("handler");
    };

    EXPECT_THROW(list.SetText("a\r\na"), EStringListError);
    EXPECT_EQ(changes, 1) << "the update ended and announced what changed";

    // Failing again on the way out, the handler does not hide the failure that ended the update,
    // but a handler failing after an update that worked reaches the caller.
    handlerFails = true;
    EXPECT_THROW(list.SetText("b\r\nb"), EStringListError);
    EXPECT_THROW(list.SetCommaText("c,d"), std::runtime_error);

    handlerFails = false;
    changes = 0;
    list.Add("e");
    EXPECT_EQ(changes, 1) << "no update was left open";
}

}  // namespace stringlist_test
