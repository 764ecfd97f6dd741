// Message stores, folder trees, default folders and message services of the sample profile.
#include "tests/mail/mapifixtures.h"

#include "mail/mapierrors.h"
#include "mail/mapiservices.h"
#include "mail/mapisession.h"
#include "mail/mapistores.h"

namespace mapistores_test {

namespace {

class TMapiStoresTest : public TMapiTest {
protected:
    void SetUp() override
    {
        TMapiTest::SetUp();
        ASSERT_TRUE(session_.Logon());
    }
    void TearDown() override
    {
        session_.Logoff();
        standin_.ExpectAllReleased();
    }
    TQPXMsgStores& Stores() { return *session_.GetMsgStores(); }

    TQPXMapiSession session_;
};

TEST_F(TMapiStoresTest, StoreListSkipsRepeatsAndTheSearchApplicationsStore)
{
    ASSERT_EQ(Stores().GetCount(), 2);
    EXPECT_EQ(Stores().GetCount(), 2); // read again, nothing added twice
    EXPECT_EQ(Stores().DefaultIndex(), 0);
    EXPECT_EQ(Stores().GetItem(-2), Stores().GetItem(0));
    EXPECT_TRUE(Stores().GetItem(0)->IsDefault());
    EXPECT_EQ(Stores().GetItem(0)->GetDisplayName(), "Mailbox");
    EXPECT_FALSE(Stores().GetItem(1)->IsDefault());
    EXPECT_EQ(Stores().GetItem(1)->GetDisplayName(), "Archive");
    EXPECT_TRUE(standin_.Logged("GetMsgStoresTable flags=0"));
    EXPECT_TRUE(standin_.Logged("HrQueryAllRows 3400000B 0FFF0102 3D0C0102 max=7FFFFFFF"));
    EXPECT_TRUE(standin_.Logged("OpenMsgStore ui=0 00000000AA01 flags=91"));
    EXPECT_THROW(Stores().GetItem(2), EQPXListIndexOutOfBounds);
    EXPECT_THROW(Stores().GetItem(-1), EQPXListIndexOutOfBounds);
}

TEST_F(TMapiStoresTest, DefaultStoreOfTheSkippedServiceIsListed)
{
    standin_.Load(R"(
storerow
  prop 3400000B 1
  prop 0FFF0102 00000000AA03
  prop 3D0C0102 5E03
servicerow
  prop 3D09001E Ombrix
  prop 3D0C0102 5E03
object store 00000000AA03
  prop 3001001E Search Store
)");
    ASSERT_EQ(Stores().GetCount(), 1);
    EXPECT_EQ(Stores().GetItem(-2)->GetDisplayName(), "Search Store");
}

TEST_F(TMapiStoresTest, NoDefaultStoreKnownRaisesTheIndexError)
{
    standin_.Load(R"(
storerow
  prop 0FFF0102 00000000AA02
)");
    ASSERT_EQ(Stores().GetCount(), 1);
    EXPECT_FALSE(Stores().GetItem(0)->IsDefault());
    EXPECT_THROW(Stores().GetItem(-2), EQPXListIndexOutOfBounds);
    // The row names no store the provider knows: nothing can be read from it.
    EXPECT_EQ(Stores().GetItem(0)->GetMsgStoreIntf(), nullptr);
    EXPECT_EQ(Stores().GetItem(0)->GetDisplayName(), "");
    EXPECT_EQ(Stores().GetItem(0)->GetEntryID(), nullptr);
    EXPECT_EQ(Stores().GetItem(0)->GetIpmSubtree(), nullptr);
}

TEST_F(TMapiStoresTest, UnreadableStoreTableGivesNoStoresAndIsReadAgain)
{
    standin_.Load(std::string(sampleProfile) + "session\n fail GetMsgStoresTable 8004010E\n");
    EXPECT_EQ(Stores().GetCount(), 0);
    EXPECT_EQ(Stores().GetCount(), 0);
    EXPECT_EQ(standin_.Log(), "GetMsgStoresTable flags=0\nGetMsgStoresTable flags=0\n");
    EXPECT_THROW(Stores().GetItem(-2), EQPXListIndexOutOfBounds);
    standin_.Load(sampleProfile);
    EXPECT_EQ(Stores().GetCount(), 2);
}

TEST_F(TMapiStoresTest, UnreadableServiceTableSkipsNothing)
{
    standin_.Load(std::string(sampleProfile) + "session\n fail GetMsgServiceTable 80040605\n");
    EXPECT_EQ(Stores().GetCount(), 3);
}

TEST_F(TMapiStoresTest, PermanentEntryIdIsTheTableIdOnlyWhenLongTerm)
{
    TQPXMsgStore* mailbox = Stores().GetItem(0);
    TQPXMsgStore* archive = Stores().GetItem(1);
    ASSERT_NE(mailbox->GetEntryID(), nullptr);
    EXPECT_EQ(mailbox->GetEntryID(), mailbox->TableEntryID());
    EXPECT_FALSE(standin_.Logged("GetProps 00000000AA01 0FFF0102 flags=0"));
    ASSERT_NE(archive->GetEntryID(), nullptr);
    EXPECT_EQ(archive->TableEntryID()->ToHex(), "80000000AA02");
    EXPECT_EQ(archive->GetEntryID()->ToHex(), "00000000AA02");
    EXPECT_TRUE(standin_.Logged("GetProps 00000000AA02 0FFF0102 flags=0"));
}

TEST_F(TMapiStoresTest, FolderTreeAndDefaultFolders)
{
    TQPXMsgStore* mailbox = Stores().GetItem(-2);
    TQPXMapiFolder* top = mailbox->GetIpmSubtree();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetDisplayName(), "Top of Information Store");
    EXPECT_EQ(mailbox->GetIpmSubtree(), top);
    TQPXMapiSubFolders& children = top->SubFolders();
    ASSERT_EQ(children.GetCount(), 4);
    const char* names[] = {"Inbox", "Sent Items", "Conflicts", "Projects"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(children.GetItem(i)->GetDisplayName(), names[i]);
    EXPECT_THROW(children.GetItem(4), EQPXListIndexOutOfBounds);
    EXPECT_TRUE(standin_.Logged("OpenProperty 360E000D options=0 flags=0"));
    EXPECT_EQ(children.GetItem(0)->GetMsgStore(), mailbox);

    struct {
        int32_t kind;
        const char* name; // null: none
    } cases[] = {
        {dfNone, nullptr},
        {dfInbox, "Inbox"},
        {dfSentItems, "Sent Items"},
        {dfOutbox, nullptr},       // not a child of the top folder
        {dfDeletedItems, nullptr}, // no property
        {7, nullptr},
    };
    for (const auto& c : cases) {
        TQPXMapiFolder* folder = mailbox->GetDefaultFolder(c.kind);
        if (c.name == nullptr) {
            EXPECT_EQ(folder, nullptr) << c.kind;
        } else {
            ASSERT_NE(folder, nullptr) << c.kind;
            EXPECT_EQ(folder->GetDisplayName(), c.name);
        }
    }
    EXPECT_TRUE(standin_.Logged("GetReceiveFolder IPM flags=0"));
    // The archive has no receive folder for "IPM".
    EXPECT_EQ(Stores().GetItem(1)->GetDefaultFolder(dfInbox), nullptr);
}

TEST_F(TMapiStoresTest, AdditionalSpecialFoldersAreTheInboxListButItsLastEntry)
{
    TQPXMapiSubFolders& children = Stores().GetItem(0)->GetIpmSubtree()->SubFolders();
    EXPECT_FALSE(children.GetItem(0)->IsAdditionalSpecialFolder()); // Inbox
    EXPECT_FALSE(children.GetItem(1)->IsAdditionalSpecialFolder()); // Sent Items
    EXPECT_TRUE(children.GetItem(2)->IsAdditionalSpecialFolder());  // Conflicts, first entry
    EXPECT_FALSE(children.GetItem(3)->IsAdditionalSpecialFolder()); // Projects, last entry
    // A store without an Inbox has no such folders.
    EXPECT_FALSE(Stores().GetItem(1)->GetIpmSubtree()->IsAdditionalSpecialFolder());
}

TEST_F(TMapiStoresTest, FolderFailuresRaiseMapiErrors)
{
    standin_.Load(R"(
object folder 00000000F00A
  fail GetProps 80040119
object folder 00000000F00B
  fail OpenProperty 8004010E
object folder 00000000F00C
object store 00000000AA0A
  prop 35E00102 00000000F00A
session
  lasterror 3 4 MSPST MS|Disk full
storerow
  prop 3400000B 1
  prop 0FFF0102 00000000AA0A
)");
    TQPXMsgStore* store = Stores().GetItem(-2);
    TQPXMapiFolder* top = store->GetIpmSubtree();
    ASSERT_NE(top, nullptr);
    try {
        top->GetDisplayName();
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.Message(),
                  "Mapi Extended Error: \"Disk full\" for component: \"MSPST MS\". LowLevel:3 "
                  "Context:4");
    }
    TQPXMapiFolder missing(*store, TQPXEntryID(6, "\0\0\0\0\xF0\x0E"));
    EXPECT_THROW(missing.GetFolderIntf(), EQPXMapiErrorWithCode);
    TQPXMapiFolder unnamed(*store, TQPXEntryID(6, "\0\0\0\0\xF0\x0C"));
    try {
        unnamed.GetDisplayName();
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.ErrorCode(), 0x8004010Fu);
    }
    TQPXMapiFolder noTable(*store, TQPXEntryID(6, "\0\0\0\0\xF0\x0B"));
    try {
        noTable.SubFolders().GetCount();
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.ErrorCode(), 0x8004010Eu);
        EXPECT_EQ(e.Message(),
                  "Not enough system resources were available to complete the operation.");
    }
}

TEST_F(TMapiStoresTest, MessageServicesOfTheProfile)
{
    TQPXMsgServices* services = session_.GetMsgServiceAdmin()->GetMsgServices();
    ASSERT_EQ(services->GetCount(), 3);
    TQPXMsgService* first = services->GetItem(0);
    EXPECT_EQ(first->DisplayName, "Personal Folders");
    EXPECT_EQ(first->DllName, "mspst.dll");
    EXPECT_EQ(first->EntryName, "PSTServiceEntry");
    EXPECT_EQ(first->ServiceName, "MSPST MS");
    EXPECT_EQ(first->ServiceUid.ToHex(), "5E01");
    EXPECT_EQ(services->GetItem(1)->DllName, ""); // absent in the row
    EXPECT_EQ(services->GetItem(2)->ServiceName, "Ombrix");
    EXPECT_THROW(services->GetItem(3), EQPXListIndexOutOfBounds);
    EXPECT_TRUE(standin_.Logged("AdminServices flags=0"));
    EXPECT_TRUE(standin_.Logged(
        "HrQueryAllRows 3001001E 3D0A001E 3D0B001E 3D09001E 3D0C0102 max=7FFFFFFF"));
}

TEST(TMapiStoreReceiveFolder, NullStoreIsAFailure)
{
    ULONG size = 1;
    ENTRYID* entryId = reinterpret_cast<ENTRYID*>(&size);
    EXPECT_EQ(GetStoreReceiveFolder(nullptr, size, entryId), E_FAIL);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(entryId, nullptr);
}

} // namespace

}  // namespace mapistores_test
