// The MAPI session against the stand-in provider: binding, logon and logoff, opening entries,
// comparing ids, error texts and the application list.
#include "tests/mail/mapifixtures.h"

#include "mail/mapierrors.h"
#include "mail/mapimessages.h"
#include "mail/mapisession.h"
#include "mail/mapistores.h"

#include "foundation/core/errorlog.h"
#include "runtime/core/seam.h"

#include <memory>

namespace mapisession_test {

namespace {

std::string LastErrorLogEntries()
{
    rt::TStringList entries;
    CopyErrorLog(entries);
    return entries.Text();
}

TQPXEntryID Id(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return TQPXEntryID(static_cast<int32_t>(bytes.size()), bytes.data());
}

using TMapiSessionTest = TMapiTest;

TEST_F(TMapiSessionTest, LogonWithDefaultsAndLogoffReleaseEverything)
{
    {
        TQPXMapiSession session;
        ASSERT_TRUE(session.Logon());
        EXPECT_TRUE(session.LoggedOn());
        EXPECT_TRUE(standin_.Logged("MAPIInitialize version=0 flags=1"));
        EXPECT_TRUE(standin_.Logged("MAPILogonEx ui=0 profile='' password='' flags=62"));
        EXPECT_EQ(session.GetMsgStores()->GetCount(), 2);
        session.Logoff();
        EXPECT_FALSE(session.LoggedOn());
        EXPECT_TRUE(standin_.Logged("Logoff ui=0 flags=0 reserved=0"));
        EXPECT_TRUE(standin_.Logged("MAPIUninitialize"));
        standin_.ExpectAllReleased();
        // A second logon initialises MAPI again; destruction logs off.
        ASSERT_TRUE(session.Logon());
    }
    standin_.ExpectAllReleased();
}

TEST_F(TMapiSessionTest, LogonFlagsFollowTheSettings)
{
    TQPXMapiSession session;
    session.NoCoInitialize = true;
    session.ShareSession = true;
    session.UseDefaultProfile = false;
    session.NoMail = true;
    session.LogonUI = true;
    session.UIParam = 0x1234;
    session.ProfileName = "Work";
    session.Password = "secret";
    ASSERT_TRUE(session.Logon());
    EXPECT_TRUE(standin_.Logged("MAPIInitialize version=0 flags=9"));
    EXPECT_TRUE(standin_.Logged("MAPILogonEx ui=1234 profile='Work' password=given flags=8021"));
    session.Logoff();
    EXPECT_TRUE(standin_.Logged("Logoff ui=1234 flags=2 reserved=0"));
}

TEST_F(TMapiSessionTest, FailedLogonGivesFalseAndMayBeRetried)
{
    standin_.Load(std::string(sampleProfile) + "session\n fail MAPILogonEx 80040111\n");
    TQPXMapiSession session;
    EXPECT_FALSE(session.Logon());
    EXPECT_FALSE(session.LoggedOn());
    EXPECT_EQ(session.GetMsgStores()->GetCount(), 0);
    EXPECT_EQ(session.OpenEntry(nullptr, mokAny, 0), nullptr);

    standin_.Load(std::string(sampleProfile) + "session\n fail MAPIInitialize 80040112\n");
    EXPECT_FALSE(session.Logon());
    EXPECT_FALSE(standin_.Logged("MAPILogonEx ui=0 profile='' password='' flags=62"));

    standin_.Load(sampleProfile);
    EXPECT_TRUE(session.Logon());
}

TEST_F(TMapiSessionTest, FailedLogoffRaisesWithTheProviderTextButClosesTheSession)
{
    standin_.Load(std::string(sampleProfile) +
                  "session\n fail Logoff 80040119\n lasterror 5 7 MSEMS|Server gone\n");
    {
        TQPXMapiSession session;
        ASSERT_TRUE(session.Logon());
        try {
            session.Logoff();
            FAIL() << "no error";
        } catch (const EQPXMapiErrorWithCode& e) {
            EXPECT_EQ(e.ErrorCode(), 0x80040119u);
            EXPECT_EQ(e.Message(), "Mapi Extended Error: \"Server gone\" for component: "
                                   "\"MSEMS\". LowLevel:5 Context:7");
        }
        EXPECT_FALSE(session.LoggedOn());
    }
    standin_.ExpectAllReleased();
}

TEST(TMapiBinding, OutlookNotConfiguredLeavesMapiAlone)
{
    TRegistryRoots roots;
    // Installed but not through its first run, and a first run without installation.
    roots.PutKey(true, "Software\\Microsoft\\Office\\11.0\\Outlook");
    roots.PutString(false, "Software\\Microsoft\\Office\\11.0\\Outlook", "FirstRunDialog", "True");
    roots.PutString(false, "Software\\Microsoft\\Office\\10.0\\Outlook", "FirstRunDialog", "False");
    TMapiStandin standin;
    standin.Load(sampleProfile);
    TQPXMapiSession session;
    EXPECT_FALSE(session.Logon());
    EXPECT_EQ(standin.Log(), "");
}

TEST(TMapiBinding, MissingLibraryGivesFalseAndALogEntry)
{
    TRegistryRoots roots;
    ConfigureOutlook(roots, "9.0");
    {
        const auto missingLibrary = rt::ScopedSeam(
            SetMapiLibraryOverride, std::string(NEXORA_STANDINS_BIN) + "\\no-such-mapi.dll");
        TQPXMapiSession session;
        EXPECT_FALSE(session.Logon());
        EXPECT_NE(LastErrorLogEntries().find("MAPIInitialize proc not found"), std::string::npos);
        EXPECT_EQ(MapiFreeBuffer(nullptr), 2u);
        MapiFreeProws(nullptr);
        EXPECT_EQ(MapiAllocateBuffer(8, nullptr), E_NOTIMPL);
    }
    EXPECT_EQ(GetMapiLibraryName(), "mapi32.dll");
}

// The partial library lacks the table helpers and names its property helper without decoration.
TEST(TMapiBinding, MissingExportsBecomeMapiErrors)
{
    TRegistryRoots roots;
    ConfigureOutlook(roots);
    TMapiStandin standin("mapistandin_partial.dll");
    standin.Load(sampleProfile);
    {
        TQPXMapiSession session;
        ASSERT_TRUE(session.Logon());
        EXPECT_EQ(session.GetMsgStores()->GetCount(), 0);
        const TQPXEntryID id = Id("00000000AA01");
        auto opened = session.OpenEntry(&id, mokMsgStore, 0);
        auto* store = dynamic_cast<TQPXMsgStore*>(opened.get());
        ASSERT_NE(store, nullptr);
        TQPXMapiFolder* top = store->GetIpmSubtree();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetDisplayName(), "Top of Information Store");
        try {
            top->SubFolders().GetCount();
            FAIL() << "no error";
        } catch (const EQPXMapiErrorWithCode& e) {
            EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(E_NOTIMPL));
            EXPECT_EQ(e.Message(), "Unknown MAPI error(0x80004001)");
        }
    }
    standin.ExpectAllReleased();
}

TEST_F(TMapiSessionTest, OpenEntryGivesTheWrapperOfTheAskedKindOnly)
{
    TQPXMapiSession session;
    const TQPXEntryID store = Id("00000000AA01");
    const TQPXEntryID folder = Id("00000000F002");
    EXPECT_EQ(session.OpenEntry(&store, mokMsgStore, 0), nullptr); // not logged on
    ASSERT_TRUE(session.Logon());
    for (int32_t kind : {1, 6, 8, 9, 10, 14, -1})
        EXPECT_EQ(session.OpenEntry(&store, kind, 0), nullptr) << kind;
    EXPECT_EQ(session.OpenEntry(&store, mokFolder, 0), nullptr);
    EXPECT_EQ(session.OpenEntry(&folder, mokMsgStore, 0), nullptr);
    const TQPXEntryID unknown = Id("00000000EEEE");
    EXPECT_EQ(session.OpenEntry(&unknown, mokAny, 0), nullptr);

    auto any = session.OpenEntry(&folder, mokAny, 0x10);
    auto* inbox = dynamic_cast<TQPXMapiFolder*>(any.get());
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(standin_.Logged("Session.OpenEntry 00000000F002 flags=10"));
    EXPECT_EQ(inbox->GetDisplayName(), "Inbox");
    EXPECT_EQ(inbox->GivenEntryID().ToHex(), "00000000F002");
    // The folder finds its store through PR_STORE_ENTRYID and owns it.
    ASSERT_NE(inbox->GetMsgStore(), nullptr);
    EXPECT_EQ(inbox->GetMsgStore()->GetDisplayName(), "Mailbox");

    // A scripted failure of the open is an absent object, not an error.
    standin_.Load(std::string(sampleProfile) + "session\n fail OpenEntry 8004010F\n");
    EXPECT_EQ(session.OpenEntry(&folder, mokFolder, 0), nullptr);
}

TEST_F(TMapiSessionTest, StoreOpenedByIdIsDefaultByItsPropertyOrByComparison)
{
    TQPXMapiSession session;
    ASSERT_TRUE(session.Logon());
    struct {
        const char* id;
        bool isDefault;
    } cases[] = {
        {"00000000AA01", true},  // no PR_DEFAULT_STORE: compared with the default store
        {"80000000AA01", true},  // its short-term form names the same store
        {"00000000AA02", false}, // PR_DEFAULT_STORE false
        {"00000000AA03", false}, // compared, not equal
    };
    for (const auto& c : cases) {
        const TQPXEntryID id = Id(c.id);
        auto opened = session.OpenEntry(&id, mokMsgStore, 0);
        auto* store = dynamic_cast<TQPXMsgStore*>(opened.get());
        ASSERT_NE(store, nullptr) << c.id;
        EXPECT_EQ(store->IsDefault(), c.isDefault) << c.id;
    }
}

TEST_F(TMapiSessionTest, CompareEntryIDsIsTrueOnlyForEqualPresentIds)
{
    TQPXMapiSession session;
    const TQPXEntryID a = Id("00000000AA01"), shortTerm = Id("80000000AA01"),
                      b = Id("00000000AA02"), empty;
    EXPECT_FALSE(session.CompareEntryIDs(&a, &a)); // no session yet
    ASSERT_TRUE(session.Logon());
    EXPECT_TRUE(session.CompareEntryIDs(&a, &shortTerm));
    EXPECT_FALSE(session.CompareEntryIDs(&a, &b));
    EXPECT_FALSE(session.CompareEntryIDs(&a, &empty));
    EXPECT_FALSE(session.CompareEntryIDs(nullptr, &a));
    standin_.Load(std::string(sampleProfile) + "session\n fail CompareEntryIDs 80004005\n");
    EXPECT_FALSE(session.CompareEntryIDs(&a, &a));
}

// The error log's last entry, "" when it has none.
std::string LastErrorLogEntry()
{
    rt::TStringList entries;
    return CopyErrorLog(entries) > 0 ? entries.Strings(entries.Count() - 1) : std::string();
}

// A provider that faults (an access violation) inside the start, the end or the session's
// comparison: the call returns, the start and the end log the fault by its code, the comparison
// answers False and logs nothing, and the program goes on with the same provider.
TEST_F(TMapiSessionTest, AFaultInsideTheProviderEndsTheCallNotTheProgram)
{
    const std::string logged = "\r\nDescription:\tUnexpected exception\r\nClass Name:\tStructured "
                               "exception\r\nMessage:\tException code 0xC0000005\r\n";
    const TQPXEntryID a = Id("00000000AA01");
    TQPXMapiSession session;
    standin_.Load(std::string(sampleProfile) + "session\n fault MAPIInitialize\n");
    EXPECT_FALSE(session.Logon());
    EXPECT_TRUE(standin_.Logged("MAPIInitialize version=0 flags=1"));
    EXPECT_EQ(standin_.Log().find("MAPILogonEx"), std::string::npos);
    EXPECT_EQ(LastErrorLogEntry().rfind("Error:\tMAPIInitialize\r\n", 0), 0u)
        << LastErrorLogEntry();
    EXPECT_NE(LastErrorLogEntry().find(logged), std::string::npos) << LastErrorLogEntry();

    standin_.Load(std::string(sampleProfile) +
                  "session\n fault CompareEntryIDs\n fault MAPIUninitialize\n");
    ASSERT_TRUE(session.Logon());
    const int entries = GetErrorLogCount();
    EXPECT_FALSE(session.CompareEntryIDs(&a, &a));
    EXPECT_TRUE(standin_.Logged("Session.CompareEntryIDs 00000000AA01 00000000AA01"));
    EXPECT_EQ(GetErrorLogCount(), entries);
    session.Logoff();
    EXPECT_FALSE(session.LoggedOn());
    EXPECT_TRUE(standin_.Logged("MAPIUninitialize"));
    EXPECT_EQ(GetErrorLogCount(), entries + 1);
    EXPECT_EQ(LastErrorLogEntry().rfind("Error:\tMAPIUninitialize\r\n", 0), 0u)
        << LastErrorLogEntry();
    EXPECT_NE(LastErrorLogEntry().find(logged), std::string::npos) << LastErrorLogEntry();

    standin_.Load(sampleProfile);
    ASSERT_TRUE(session.Logon());
    EXPECT_TRUE(session.CompareEntryIDs(&a, &a));
}

TEST(TMapiApplications, RegisterWritesAndUnregisterDeletesTheValue)
{
    TRegistryRoots roots;
    const std::string key = "SOFTWARE\\Microsoft\\Windows Messaging Subsystem\\MSMapiApps";
    EXPECT_FALSE(RegisterMapiApplication("Setup.exe")); // the key is never created
    roots.PutKey(true, key);
    ASSERT_TRUE(RegisterMapiApplication("Setup.exe"));
    char value[64] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Setup.exe", RRF_RT_REG_SZ, nullptr,
                           value, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "Microsoft Outlook");
    EXPECT_TRUE(UnregisterMapiApplication("Setup.exe"));
    EXPECT_NE(RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Setup.exe", RRF_RT_REG_SZ, nullptr,
                           nullptr, nullptr),
              ERROR_SUCCESS);
}

} // namespace

} // namespace mapisession_test
