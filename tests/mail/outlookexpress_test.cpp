// Identities, store folders and the folder tree of the older mail client's store, from registry
// keys and folder files written by the tests.
#include "mail/outlookexpress.h"
#include "tests/mail/dbxbuilder.h"
#include "tests/mail/mailfixtures.h"

#include <gtest/gtest.h>

namespace outlookexpress_test {

namespace {

using B = TDbxBuilder;

const char* const Key = "{11111111-2222-3333-4444-555555555555}";

TEST(OutlookExpressFolders, ReadsTheTreeOfOneStore)
{
    TTestFolder folder;
    const std::string file = folder.Write("Store\\Folders.dbx", SampleDbxStore());
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(file, Key));
    // The nameless item is a top-level folder of id 0; the orphan is dropped.
    ASSERT_EQ(reader.GetCount(), 3);
    EXPECT_EQ(reader.GetItem(0).Name, "");
    EXPECT_EQ(reader.GetItem(0).Id, 0);
    EXPECT_EQ(reader.GetItem(2).Name, "Outbox");
    EXPECT_EQ(reader.IndexMask(), 0x3u);

    TOutlookExpressFolder& top = reader.GetItem(1);
    EXPECT_EQ(top.Name, "Local Folders");
    EXPECT_EQ(top.TopFolderName, "Local Folders");
    EXPECT_EQ(top.FileName, "");
    ASSERT_EQ(top.GetCount(), 1);
    TOutlookExpressFolder& inbox = top.GetItem(0);
    EXPECT_EQ(inbox.Parent, &top);
    EXPECT_EQ(inbox.FileName, folder.Path() + "\\Store\\Inbox.dbx");
    EXPECT_EQ(inbox.GetFullPath(),
              std::wstring(L"{11111111-2222-3333-4444-555555555555}") + L"\\Local Folders\\Inbox");
    ASSERT_EQ(inbox.GetCount(), 1);
    EXPECT_EQ(inbox.GetItem(0).TopFolderName, "Local Folders");
    EXPECT_EQ(inbox.GetItem(0).ParentId, 2);
}

TEST(OutlookExpressFolders, EmptyStoreIsReadOnce)
{
    TTestFolder folder;
    B dbx;
    dbx.SetHeader(0, dbx.AddNode({}));
    const std::string file = folder.Write("Folders.dbx", dbx.Bytes());
    TDBXFileReader reader;
    EXPECT_FALSE(reader.ReadFolders(file, Key));
    EXPECT_TRUE(reader.ReadFolders(file, Key));
    EXPECT_EQ(reader.GetCount(), 0);
}

TEST(OutlookExpressFolders, ChildrenLinkToTheFirstOfEqualIds)
{
    TTestFolder folder;
    B dbx;
    const uint32_t first = dbx.AddItem(B::Folder(5, 0, "First"));
    const uint32_t second = dbx.AddItem(B::Folder(5, 0, "Second"));
    const uint32_t child = dbx.AddItem(B::Folder(6, 5, "Child"));
    dbx.SetHeader(3, dbx.AddNode({{child}, {first}, {second}}));
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(folder.Write("Folders.dbx", dbx.Bytes()), Key));
    ASSERT_EQ(reader.GetCount(), 2);
    EXPECT_EQ(reader.GetItem(0).Name, "First");
    EXPECT_EQ(reader.GetItem(0).GetCount(), 1);
    EXPECT_EQ(reader.GetItem(1).GetCount(), 0);
}

TEST(OutlookExpressFolders, TextValuesEndAtTheirLengthAndFirstZero)
{
    TTestFolder folder;
    B dbx;
    // A name of one byte is empty; the file name stops at its zero.
    const uint32_t one =
        dbx.AddItem({B::Direct(0, 1), B::Raw(3, std::string("a.dbx\0junk", 10)), B::Raw(2, "Z")});
    dbx.SetHeader(1, dbx.AddNode({{one}}));
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(folder.Write("Folders.dbx", dbx.Bytes()), Key));
    ASSERT_EQ(reader.GetCount(), 1);
    EXPECT_EQ(reader.GetItem(0).Name, "");
    EXPECT_EQ(reader.GetItem(0).FileName, folder.Path() + "\\a.dbx");
}

TEST(OutlookExpressFolders, TreesAndParentsThatPointBackEndTheWalk)
{
    TTestFolder folder;
    B dbx;
    const uint32_t top = dbx.AddItem(B::Folder(1, 0, "Top"));
    const uint32_t self = dbx.AddItem(B::Folder(2, 2, "Self"));
    const uint32_t ping = dbx.AddItem(B::Folder(3, 4, "Ping"));
    const uint32_t pong = dbx.AddItem(B::Folder(4, 3, "Pong"));
    // The node's entry and its first child both lead back to the node itself.
    const uint32_t root = dbx.AddNode({{top}, {self}, {ping}, {pong}});
    dbx.Patch(root + 0x18 + 4, root);
    dbx.Patch(root + 0x08, root);
    dbx.SetHeader(4, root);
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(folder.Write("Folders.dbx", dbx.Bytes()), Key));
    ASSERT_EQ(reader.GetCount(), 1);
    EXPECT_EQ(reader.GetItem(0).Name, "Top");
    EXPECT_EQ(reader.GetItem(0).GetCount(), 0);
}

// A chain of 500 nodes of 52 entries, each naming the item.
uint32_t RepeatedItemTree(B& dbx, uint32_t item)
{
    uint32_t next = 0;
    for (int n = 0; n < 500; ++n)
        next = dbx.AddNode(std::vector<B::TEntry>(52, {item}), next);
    return next;
}

TEST(OutlookExpressFolders, AnItemNamedByManyEntriesIsOneFolder)
{
    TTestFolder folder;
    B dbx;
    const uint32_t item = dbx.AddItem(B::Folder(1, 0, std::string(60000, 'n')));
    dbx.SetHeader(26000, RepeatedItemTree(dbx, item));
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(folder.Write("Folders.dbx", dbx.Bytes()), Key));
    ASSERT_EQ(reader.GetCount(), 1);
    EXPECT_EQ(reader.GetItem(0).Name.size(), 60000u);
}

TEST(OutlookExpressFolders, DeepTreesAreWalkedAndFreedWithoutRecursion)
{
    // 48,000 folders, each the parent of the next, in a chain of nodes.
    constexpr uint32_t depth = 48000;
    B dbx;
    std::vector<B::TEntry> entries;
    for (uint32_t id = 1; id <= depth; ++id)
        entries.push_back({dbx.AddItem(B::Folder(id, id - 1, "f"))});
    uint32_t next = 0;
    for (size_t end = entries.size(); end > 0;) {
        const size_t begin = end > 52 ? end - 52 : 0;
        next = dbx.AddNode(std::vector<B::TEntry>(entries.begin() + begin, entries.begin() + end),
                           next);
        end = begin;
    }
    dbx.SetHeader(depth, next);
    TTestFolder folder;
    {
        TDBXFileReader reader;
        ASSERT_TRUE(reader.ReadFolders(folder.Write("Folders.dbx", dbx.Bytes()), "k"));
        ASSERT_EQ(reader.GetCount(), 1);
        TOutlookExpressFolder* deepest = &reader.GetItem(0);
        while (deepest->GetCount() == 1)
            deepest = &deepest->GetItem(0);
        EXPECT_EQ(deepest->Id, int32_t(depth));
        EXPECT_EQ(deepest->TopFolderName, "f");
        const std::wstring path = deepest->GetFullPath();
        EXPECT_EQ(path.size(), 2 * depth + 1);
        EXPECT_EQ(path.substr(0, 6), L"k\\f\\f\\");
    }
}

TEST(OutlookExpressFolders, MalformedDataRaisesAndLeavesTheFoldersAlone)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::vector<TCase> cases;
    {
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, "x"));
        dbx.SetHeader(1, dbx.AddNode({{item}}, 0, 0, 53));
        cases.push_back({"53 entries", dbx.Bytes()});
    }
    {
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, "x"), 0);
        dbx.SetHeader(1, dbx.AddNode({{item}}));
        cases.push_back({"empty body", dbx.Bytes()});
    }
    {
        B dbx;
        const uint32_t item = dbx.AddItem({B::Direct(0, 1), B::Direct(2, 7)});
        dbx.SetHeader(1, dbx.AddNode({{item}}));
        cases.push_back({"name as a direct value", dbx.Bytes()});
    }
    {
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, "x"), -1, 40);
        dbx.SetHeader(1, dbx.AddNode({{item}}));
        cases.push_back({"index entries beyond the body", dbx.Bytes()});
    }
    {
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, "x"), 5000);
        dbx.SetHeader(1, dbx.AddNode({{item}}));
        cases.push_back({"body beyond the end of the file", dbx.Bytes()});
    }
    {
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, "x"));
        const uint32_t child = dbx.AddNode({{item}, {item}, {item}});
        dbx.SetHeader(1, dbx.AddNode({{item, child, 0}}));
        cases.push_back({"more items than counted", dbx.Bytes()});
    }
    {
        // 500 nodes whose 26,000 entries all name one item with a 60,000-character name.
        B dbx;
        const uint32_t item = dbx.AddItem(B::Folder(1, 0, std::string(60000, 'n')));
        dbx.SetHeader(0xFFFFFFFF, RepeatedItemTree(dbx, item));
        cases.push_back({"a count the file cannot hold", dbx.Bytes()});
    }
    {
        // An item whose name holds a whole second item: both read together exceed the file.
        B inner;
        inner.AddItem(B::Folder(2, 1, std::string(60000, 'i')));
        B dbx;
        const uint32_t outer =
            dbx.AddItem({B::Direct(0, 1), B::Direct(1, 0), B::Raw(2, inner.Bytes().substr(660))});
        dbx.SetHeader(2, dbx.AddNode({{outer}, {outer + 24}}));
        cases.push_back({"overlapping items", dbx.Bytes()});
    }
    TTestFolder folder;
    TDBXFileReader reader;
    ASSERT_TRUE(reader.ReadFolders(folder.Write("good.dbx", SampleDbxStore()), "good"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder.Write("Folders.dbx", c.Bytes);
        EXPECT_THROW(reader.ReadFolders(file, c.Name), EQPXOutlookExpressException);
        EXPECT_EQ(reader.GetCount(), 3);
    }
}

TEST(OutlookExpressFolders, OnlyFolderFilesAreRead)
{
    TTestFolder folder;
    const std::string store = SampleDbxStore();
    const std::string good = folder.Write("good.dbx", store);
    EXPECT_TRUE(IsFoldersDbxFile(good));
    const std::string files[] = {folder.Path() + "\\missing.dbx",
                                 folder.Write("short.dbx", store.substr(0, 7)),
                                 folder.Write("other.dbx", "MZ" + store.substr(2))};
    TDBXFileReader reader;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(IsFoldersDbxFile(file));
        EXPECT_FALSE(reader.ReadFolders(file, file));
    }
}

class OutlookExpressIdentities : public ::testing::Test {
protected:
    void PutIdentity(const std::string& id, const char* userName)
    {
        roots_.PutKey(false, "Identities\\" + id);
        if (userName != nullptr)
            roots_.PutString(false, "Identities\\" + id, "Username", userName);
    }
    void PutStoreRoot(const std::string& id, const std::string& root)
    {
        roots_.PutString(false, "Identities\\" + id + "\\Software\\Microsoft\\Outlook Express\\5.0",
                         "Store Root", root, REG_EXPAND_SZ);
    }

    TRegistryRoots roots_;
};

TEST_F(OutlookExpressIdentities, ListsIdentitiesWithUserNames)
{
    EXPECT_EQ(GetIdentities(nullptr), 0);
    PutIdentity("{A}", "Main Identity");
    PutIdentity("{B}", nullptr);
    PutIdentity("{C}", "Second");
    roots_.PutString(false, "Identities", "Default User ID", "{C}");
    rt::TStringList list;
    EXPECT_EQ(ListOutlookExpressIdentities(&list), 3);
    EXPECT_EQ(list.Text(), "{A}=Main Identity\r\n{C}=Second\r\n");
    EXPECT_EQ(ListOutlookExpressIdentities(), 3);
    EXPECT_EQ(GetDefaultIdentityId(), "{C}");
    EXPECT_EQ(GetIdentityUserName("{C}"), "Second");
    EXPECT_EQ(GetIdentityUserName("{B}"), "");
    EXPECT_EQ(GetIdentityUserName("{Z}"), "");
}

TEST_F(OutlookExpressIdentities, StoreRootIsExpandedAndTidied)
{
    SetEnvironmentVariableA("NEXORA_MAIL_BASE", "C:\\Base");
    PutStoreRoot("{A}", "%NEXORA_MAIL_BASE%\\Outlook\\\\Store\\");
    PutStoreRoot("{N}", "\\\\server\\share\\\\Store");
    EXPECT_EQ(GetStoreRoot("{A}"), "C:\\Base\\Outlook\\Store");
    EXPECT_EQ(GetStoreRoot("{N}"), "\\\\server\\share\\Store");
    EXPECT_EQ(GetStoreRoot("{missing}"), "");
    EXPECT_EQ(GetOutlookExpressFoldersFile("C:\\Base\\Store\\"), "C:\\Base\\Store\\Folders.dbx");
    EXPECT_EQ(GetOutlookExpressFoldersFile("C:\\Base\\Store"), "C:\\Base\\Store\\Folders.dbx");
    SetEnvironmentVariableA("NEXORA_MAIL_BASE", nullptr);
}

} // namespace

}  // namespace outlookexpress_test
