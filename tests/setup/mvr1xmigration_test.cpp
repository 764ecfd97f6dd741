// The 1.x settings import: the legacy binary lists, local folders, mail filters of the four mail
// programs (Outlook entries mapped on the MAPI stand-in's profile), extensions, other sources and
// the progress of the eleven steps.
#include "tests/setup/firstrunfixture.h"

#include "mail/mapithreads.h"
#include "setup/firstrun/mvr1xconfig.h"
#include "setup/firstrun/mvr1xmigration.h"
#include "tests/mail/mapifixtures.h"

#include <random>

namespace mvr1xmigration_test {

using namespace setup;

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kLegacyKey = "Software\\Quillfen1\\User";
constexpr const char* kMapiAppsKey = "SOFTWARE\\Microsoft\\Windows Messaging Subsystem\\MSMapiApps";

std::string Short(const std::string& text)
{
    return std::string(1, '\x06') + char(text.size()) + text;
}
std::string Long(const std::string& text)
{
    const uint32_t size = static_cast<uint32_t>(text.size());
    return std::string(1, '\x0C') + std::string(reinterpret_cast<const char*>(&size), 4) + text;
}
std::string Wide(const std::string& text)
{
    const uint32_t size = static_cast<uint32_t>(text.size());
    std::string bytes =
        std::string(1, '\x12') + std::string(reinterpret_cast<const char*>(&size), 4);
    for (char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}
std::string Utf8(const std::string& text)
{
    const uint32_t size = static_cast<uint32_t>(text.size());
    return std::string(1, '\x14') + std::string(reinterpret_cast<const char*>(&size), 4) + text;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

Strings Items(const rt::TStrings& list)
{
    Strings items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Strings(i));
    return items;
}

// The stand-in profile: a default mailbox with a nested tree, a conflicts folder among the
// additional special folders, two siblings whose names begin alike, and an archive store.
const char* const kProfile = R"(
storerow
  prop 3400000B 1
  prop 0FFF0102 00000000AA01
  prop 3D0C0102 5E01
storerow
  prop 3400000B 0
  prop 0FFF0102 00000000AA02
  prop 3D0C0102 5E02
servicerow
  prop 3001001E Personal Folders
  prop 3D09001E MSPST MS
  prop 3D0C0102 5E01
servicerow
  prop 3001001E Archive Folders
  prop 3D09001E MSPST MS
  prop 3D0C0102 5E02
object store 00000000AA01
  prop 3001001E Mailbox
  prop 0FFF0102 00000000AA01
  prop 35E00102 00000000F001
  receive 00000000F002
object store 00000000AA02
  prop 3001001E Archive
  prop 0FFF0102 00000000AA02
  prop 35E00102 00000000F101
object folder 00000000F001
  prop 3001001E Top of Information Store
  child 00000000F004
  child 00000000F002
  child 00000000F005
  child 00000000F006
object folder 00000000F002
  prop 3001001E Inbox
  prop 36D81102 00000000F004,00000000F002
  child 00000000F010
object folder 00000000F004
  prop 3001001E Conflicts
object folder 00000000F005
  prop 3001001E Projects
object folder 00000000F006
  prop 3001001E Projects 2
object folder 00000000F010
  prop 3001001E Reports
  child 00000000F011
object folder 00000000F011
  prop 3001001E 2007
object folder 00000000F101
  prop 3001001E Archive Root
  child 00000000F102
object folder 00000000F102
  prop 3001001E Old
)";

} // namespace

TEST(LegacyStringLists, ReadsEveryStringFormAndStopsAtBrokenData)
{
    struct TCase {
        const char* what;
        std::string data;
        Strings include;
        Strings exclude;
    };
    const std::string badLength = std::string("\x0C\xFF\xFF\xFF\x7F", 5) + "abc";
    const TCase cases[] = {
        {"empty", "", {}, {}},
        {"short and long", Short("a,b") + Long("\"c d\",e"), {"a", "b"}, {"c d", "e"}},
        {"wide and UTF-8", Wide("x") + Utf8("y,z"), {"x"}, {"y", "z"}},
        {"only the include list", Short("a"), {"a"}, {}},
        {"unknown type after the first", Short("a") + "\x07\x01q", {"a"}, {}},
        {"unknown type first", std::string("\x02\x05", 2) + Short("a"), {}, {}},
        {"length past the end", Short("a") + badLength, {"a"}, {}},
        {"short length past the end", std::string("\x06\x09", 2) + "abc", {}, {}},
        {"wide count past the end", Short("a") + std::string("\x12\x04\0\0\0ab", 7), {"a"}, {}},
        {"type byte only", std::string("\x06", 1), {}, {}},
    };
    for (const TCase& c : cases) {
        rt::TStringList include, exclude;
        include.Add("stale");
        ReadLegacyStringLists(Bytes(c.data), include, exclude);
        EXPECT_EQ(Items(include), c.include) << c.what;
        EXPECT_EQ(Items(exclude), c.exclude) << c.what;
    }
}

TEST(LegacyStringLists, MutatedValuesEndInListsNeverInACrash)
{
    std::mt19937 random(5117);
    const std::string seeds[] = {Short("a,b") + Long("c"), Wide("\\\\Mailbox\\Inbox") + Utf8("x"),
                                 Long("thunderbird:Local Folders\\Inbox") + Short("")};
    for (int round = 0; round < 3000; ++round) {
        std::string data = seeds[round % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const size_t at = random() % data.size();
            switch (random() % 3) {
            case 0:
                data[at] = static_cast<char>(random());
                break;
            case 1:
                data.erase(at, 1 + random() % 3);
                break;
            default:
                data.insert(at, 1, static_cast<char>(random()));
            }
        }
        rt::TStringList include, exclude;
        ReadLegacyStringLists(Bytes(data), include, exclude);
        size_t total = 0;
        for (int i = 0; i < include.Count(); ++i)
            total += include.Strings(i).size();
        for (int i = 0; i < exclude.Count(); ++i)
            total += exclude.Strings(i).size();
        EXPECT_LE(total, data.size()) << round;
    }
}

class MigrationTest : public TFirstRunFixture {
protected:
    void SetUp() override
    {
        TFirstRunFixture::SetUp();
        SetMailClientAnswers({});
    }

    // The MAPI stand-in with the profile, and Outlook's first run done, since the session logs on
    // only then.
    static void LoadMapiProfile(TMapiStandin& mapi)
    {
        const std::string outlook = "Software\\Microsoft\\Office\\12.0\\Outlook";
        rt::TRegKey machine;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, outlook.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        machine.Put(), nullptr);
        SetText(HKEY_CURRENT_USER, outlook, "FirstRunDialog", "False");
        mapi.Load(kProfile);
    }
    void SetMailClientAnswers(const TMailClientAnswers& answers)
    {
        mailClients_.emplace(SetMailClientAnswersOverride, answers);
    }
    static void SetBinary(const std::string& name, const std::string& data)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kLegacyKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.c_str(), 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
    static void SetLegacyText(const std::string& name, const std::string& text)
    {
        SetText(HKEY_CURRENT_USER, kLegacyKey, name, text);
    }
    static void SetLegacyNumber(const std::string& name, DWORD value)
    {
        SetDword(HKEY_CURRENT_USER, kLegacyKey, name, value);
    }
    std::unique_ptr<TMVR1xMigrationHelper> Helper(int build = 700)
    {
        return std::make_unique<TMVR1xMigrationHelper>(build, SetupApplication(), kLegacyKey);
    }
    // The sources added, as "category|path|include|flags".
    Strings Added() const
    {
        Strings added;
        for (const std::string& call : Calls()) {
            const std::string marker = "Sources.AddSource(";
            if (call.rfind(marker, 0) == 0)
                added.push_back(call.substr(marker.size(), call.size() - marker.size() - 1));
        }
        return added;
    }
};

TEST_F(MigrationTest, LocalFolderLinesAndShellFolders)
{
    // 1.x keeps the lines as the bytes of a binary value.
    SetBinary("IndexLocalFolders",
              "C:\\Skip\\000\r\nC:\\All\\015\r\nC:\\Docs\\008\r\n\r\nC:\\Odd\\x1z\r\n");
    SetLegacyNumber("IndexFilesMyMusic", 2);
    SetShellFolder("Desktop", "C:\\Users\\u\\Desktop");
    SetShellFolder("My Music", "C:\\Users\\u\\Music\\");
    SetShellFolder("My Video", "C:\\Users\\u\\Videos");
    Helper()->ImportLocalFolders();
    EXPECT_EQ(Added(), (Strings{
                           "File, C:\\Skip\\, False, 1",
                           "File, C:\\All\\, True, 1",
                           "File|Document, C:\\All\\, True, 1",
                           "File|Music, C:\\All\\, True, 1",
                           "File|Picture, C:\\All\\, True, 1",
                           "File|Video, C:\\All\\, True, 1",
                           "File, C:\\Docs\\, True, 1",
                           "File|Document, C:\\Docs\\, True, 1",
                           "File, C:\\Odd\\, False, 1",
                           // Desktop 15 by default, My Music 2 as stored, My Video 7 by default.
                           "File, C:\\Users\\u\\Desktop\\, True, 1",
                           "File|Document, C:\\Users\\u\\Desktop\\, True, 1",
                           "File|Music, C:\\Users\\u\\Desktop\\, True, 1",
                           "File|Picture, C:\\Users\\u\\Desktop\\, True, 1",
                           "File|Video, C:\\Users\\u\\Desktop\\, True, 1",
                           "File, C:\\Users\\u\\Music\\, True, 1",
                           "File|Picture, C:\\Users\\u\\Music\\, True, 1",
                           "File, C:\\Users\\u\\Videos\\, True, 1",
                           "File|Music, C:\\Users\\u\\Videos\\, True, 1",
                           "File|Picture, C:\\Users\\u\\Videos\\, True, 1",
                           "File|Video, C:\\Users\\u\\Videos\\, True, 1",
                       }));
}

// A profile folder whose name holds letters outside the code page comes by its long name, not
// with "?" in their place. Such a name of no existing folder has no 8-bit form at all and is left
// out.
TEST_F(MigrationTest, ShellFoldersOutsideTheCodePageComeByTheirLongNames)
{
    const std::wstring base = rt::AnsiToWide(folder_) + L"\\";
    const std::wstring desktop = base + L"\u0420\u0430\u0431\u043e\u0447\u0438\u0439 \u6771\u4eac";
    ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
    // The fixture's clean-up walks the folder 8-bit, which cannot name this one.
    const std::unique_ptr<const wchar_t, void (*)(const wchar_t*)> removal(
        desktop.c_str(), [](const wchar_t* path) { RemoveDirectoryW(path); });
    rt::TRegKey key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
        ERROR_SUCCESS);
    for (const auto& [name, path] : {std::pair<const wchar_t*, std::wstring>{L"Desktop", desktop},
                                     {L"My Pictures", base + L"\u5199\u771f"}})
        RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    SetLegacyNumber("IndexFilesMyDesktop", 8);
    Helper()->ImportLocalFolders();
    const std::string added = rt::UTF8Encode(desktop) + "\\";
    EXPECT_EQ(Added(),
              (Strings{"File, " + added + ", True, 1", "File|Document, " + added + ", True, 1"}));
}

TEST_F(MigrationTest, LocalFolderLinesAsTextAreReadToo)
{
    SetLegacyText("IndexLocalFolders", "C:\\Text\\008\r\n");
    Helper()->ImportLocalFolders();
    const Strings added = Added();
    ASSERT_GE(added.size(), 2u);
    EXPECT_EQ(Strings(added.begin(), added.begin() + 2),
              (Strings{"File, C:\\Text\\, True, 1", "File|Document, C:\\Text\\, True, 1"}));
}

// A line given through the header keeps the letters the code page lacks.
TEST_F(MigrationTest, ALocalFolderLineOutsideTheCodePage)
{
    const std::wstring path = L"C:\\\u0424\u043e\u0442\u043e \u6771\u4eac\\";
    AddLegacyLocalFolder(setup::SetupConfiguration().GetSources(), path + L"002");
    EXPECT_EQ(Added(), (Strings{"File, " + rt::UTF8Encode(path) + ", True, 1",
                                "File|Picture, " + rt::UTF8Encode(path) + ", True, 1"}));
}

TEST_F(MigrationTest, RandomLocalFolderTextsGiveSourcesOrNothing)
{
    std::mt19937 random(7110);
    const std::string alphabet("C:\\ab0159x\r\n", 13);
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        SetBinary("IndexLocalFolders", text);
        ForgetCalls();
        EXPECT_NO_THROW(Helper()->ImportLocalFolders()) << text;
        for (const std::string& added : Added())
            EXPECT_EQ(added.find("File, , "), std::string::npos) << text;
    }
}

TEST_F(MigrationTest, OutlookEntriesMapToStoreAndFolderIds)
{
    TMapiStandin mapi;
    LoadMapiProfile(mapi);
    AcquireThreadMapiSession();
    TQPXMapiSession& session = *GetThreadMapiSession();
    const struct {
        const char* entry;
        const char* mapped;
    } cases[] = {
        {"\\\\Mailbox", ""},
        {"\\\\Mailbox\\", ""},
        {"\\\\Mailbox\\Inbox", "00000000AA01\\00000000F002\\"},
        {"\\\\Mailbox\\INBOX", "00000000AA01\\00000000F002\\"},
        {"\\\\mailbox\\Inbox", ""},
        {"\\\\Mailbox\\Inbox\\Reports\\2007",
         "00000000AA01\\00000000F002\\00000000F010\\00000000F011\\"},
        {"\\\\Mailbox\\INBOX\\Reports", ""},
        {"\\\\Mailbox\\Inbox\\Missing", ""},
        {"\\\\Mailbox\\Conflicts", ""},
        {"\\\\Mailbox\\Projects 2", "00000000AA01\\00000000F006\\"},
        {"\\\\Archive\\Old", "00000000AA02\\00000000F102\\"},
        {"\\\\Elsewhere\\Inbox", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapOutlookEntry(session, c.entry), c.mapped) << c.entry;
    ReleaseThreadMapiSession();
}

TEST_F(MigrationTest, OutlookFiltersBecomeMailSourcesAndTheMapiRegistrationGoes)
{
    TMapiStandin mapi;
    LoadMapiProfile(mapi);
    SetText(HKEY_LOCAL_MACHINE, kMapiAppsKey, "Other.exe", "Microsoft Outlook");
    TMailClientAnswers answers;
    answers.OutlookConfigured = true;
    SetMailClientAnswers(answers);
    SetBinary("IndexEmailsOutlookFoldersFilters",
              Short("\\\\Mailbox,\\\\Mailbox\\Inbox") + Long("\\\\Archive\\Old"));
    Helper()->ImportMailSources();
    EXPECT_EQ(Added(), (Strings{"OutlookMail, 00000000AA01\\00000000F002\\, True, 0",
                                "OutlookMail, 00000000AA02\\00000000F102\\, False, 1"}));

    // An error of the configuration reaches the caller; the registration goes all the same.
    ForgetCalls();
    control_.FailCall(4, E_FAIL);
    EXPECT_THROW(Helper()->ImportMailSources(), rt::Exception);
    rt::TRegKey apps;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMapiAppsKey, 0, KEY_READ, apps.Put()),
              ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyA(apps.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(values, 1u) << "only the other program's value stays";
}

TEST_F(MigrationTest, OutlookExpressFiltersByLegacyBuild)
{
    SetText(HKEY_CURRENT_USER, "Identities", "Default User ID", "{B}");
    SetText(HKEY_CURRENT_USER, "Identities\\{A}", "Username", "Main");
    SetText(HKEY_CURRENT_USER, "Identities\\{B}", "Username", "Work");
    SetBinary("IndexEmailsOutlookExpressExcludeFolders",
              Short("Inbox,\\\\Mailbox\\Inbox,thunderbird:x,EUDORA:y") + Short("Trash"));
    struct TCase {
        int stored;
        int passed;
        bool mapped;
        Strings include;
        Strings exclude;
    };
    const TCase cases[] = {
        {629, 900, false, {}, {}},
        {630, 900, true, {"Work\\Inbox"}, {"Work\\Trash"}},
        {760, 900, true, {"Work\\Inbox"}, {"Work\\Trash"}},
        {761, 900, true, {"Inbox"}, {"Trash"}},
        {0, 900, false, {}, {}},
    };
    for (const TCase& c : cases) {
        if (c.stored == 0)
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kLegacyKey, "LastVersionRun");
        else
            SetLegacyNumber("LastVersionRun", c.stored);
        const auto helper = Helper(c.passed);
        EXPECT_EQ(helper->VersionFromInstall(), c.stored == 0);
        rt::TStringList include, exclude;
        EXPECT_EQ(helper->GetOutlookExpressFilters(include, exclude), c.mapped) << c.stored;
        EXPECT_EQ(Items(include), c.include) << c.stored;
        EXPECT_EQ(Items(exclude), c.exclude) << c.stored;
    }

    rt::TStringList identities;
    identities.Add("{A}=Main");
    identities.Add("{B}=Main Office");
    EXPECT_EQ(MapOutlookExpressEntry(identities, "Main Office\\Inbox"), "{B}\\Inbox\\");
    EXPECT_EQ(MapOutlookExpressEntry(identities, "Main\\Inbox"), "{A}\\Inbox\\");
    EXPECT_EQ(MapOutlookExpressEntry(identities, "Main\\Inbox\\"), "{A}\\Inbox\\")
        << "one trailing backslash";
    identities.Add("{C}=Main");
    EXPECT_EQ(MapOutlookExpressEntry(identities, "Main\\Inbox"), "{C}\\Inbox\\")
        << "the last match wins";
    EXPECT_EQ(MapOutlookExpressEntry(identities, "main\\Inbox"), "");
    EXPECT_EQ(MapOutlookExpressEntry(identities, "Other\\Inbox"), "");
}

TEST_F(MigrationTest, ThunderbirdAndEudoraFiltersFromBuild644)
{
    TMailClientAnswers answers;
    answers.ThunderbirdMail = true;
    SetMailClientAnswers(answers);
    const std::string program = File("Eudora\\Eudora.exe", "MZ");
    const std::string mail = Folder("Eudora Mail");
    SetText(HKEY_CURRENT_USER, "Software\\Qualcomm\\Eudora\\CommandLine", "current",
            "\"" + program + "\" \"" + mail + "\"");
    SetBinary(
        "IndexEmailsThunderbirdFoldersFilter",
        Short("\"thunderbird:Local Folders\\Inbox\",\"Local Folders\\Sent\",THUNDERBIRD:News") +
            Short("\"thunderbird:Local Folders\\Trash\""));
    SetBinary("IndexEmailsEudoraFoldersFilter", Long("eudora:In,Out") + Long("eudora:Trash"));

    SetLegacyNumber("LastVersionRun", 644);
    Helper()->ImportMailSources();
    EXPECT_EQ(Added(), (Strings{"ThunderbirdMail, Local Folders\\Inbox\\, True, 0",
                                "ThunderbirdMail, News\\, True, 0",
                                "ThunderbirdMail, Local Folders\\Trash\\, False, 1",
                                "EudoraMails, In\\, True, 0", "EudoraMails, Trash\\, False, 1"}));

    // Below 644 the live trees count: Thunderbird has no profile here, Eudora one mailbox.
    File("Eudora Mail\\In.mbx");
    File("Eudora Mail\\Junk Mail.mbx");
    ForgetCalls();
    SetLegacyNumber("LastVersionRun", 643);
    Helper()->ImportMailSources();
    EXPECT_EQ(Added(), (Strings{"EudoraMails, Eudora Mail\\, True, 0",
                                "EudoraMails, Eudora Mail\\In\\, True, 0",
                                "EudoraMails, Eudora Mail\\Junk Mail\\, False, 1"}));
}

TEST_F(MigrationTest, ExtensionsAndOtherSources)
{
    SetLegacyText("IndexByRefFileExtList", ".a,.b");
    SetLegacyText("IndexAsTextFileExtList", ".txt,,.log");
    SetLegacyText("VideoFileExtensionList", ".mkv");
    SetLegacyNumber("IndexHistoryFirefox", 1);
    SetLegacyNumber("IndexFavoritesIE", 0);
    SetLegacyNumber("IndexContactsThunderbird", 0);
    TMailClientAnswers answers;
    answers.ThunderbirdContacts = true;
    SetMailClientAnswers(answers);
    const auto helper = Helper();
    helper->ImportExtensions();
    Strings extensions;
    for (const std::string& call : Calls())
        if (call.find("AddExtension(") != std::string::npos)
            extensions.push_back(call.substr(call.find('(')));
    EXPECT_EQ(extensions, (Strings{"(.a, File)", "(.b, File)", "(.txt, Document)",
                                   "(.log, Document)", "(.mkv, Video)"}));

    for (const char* version : {"2.0.0.20", "3.0"}) {
        SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox", "CurrentVersion",
                version);
        ForgetCalls();
        helper->ImportOtherSources();
        const bool three = version[0] == '3';
        EXPECT_EQ(Added(),
                  (Strings{"WAB, , True, 1", "ThunderbirdContact, , False, 1",
                           "IEFavorites, , False, 1", "IEHistory, , False, 1",
                           three ? "Firefox3Favorites, , False, 1" : "FireFoxFavorites, , False, 1",
                           three ? "Firefox3History, , True, 1" : "FireFoxHistory, , True, 1",
                           "MozillaFavorites, , False, 1", "MozillaHistory, , False, 1",
                           "NetscapeFavorites, , False, 1", "NetscapeHistory, , False, 1"}))
            << version;
    }
}

TEST_F(MigrationTest, ProgressRunsToOneHundredOverElevenSteps)
{
    TMapiStandin mapi;
    LoadMapiProfile(mapi);
    TMailClientAnswers answers;
    answers.OutlookConfigured = true;
    answers.OutlookExpressMail = true;
    answers.ThunderbirdMail = true;
    SetMailClientAnswers(answers);
    const std::string program = File("Eudora\\Eudora.exe", "MZ");
    SetText(HKEY_CURRENT_USER, "Software\\Qualcomm\\Eudora\\CommandLine", "current",
            "\"" + program + "\" \"" + Folder("Eudora Mail") + "\"");
    std::vector<int> reported;
    const auto helper = Helper();
    helper->OnProgress = [&](int percent) { reported.push_back(percent); };
    helper->ImportSettings();
    EXPECT_EQ(reported, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));
    EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save");

    // Without the mail programs fewer steps run, and the bar stays below its end.
    SetMailClientAnswers({});
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Qualcomm");
    reported.clear();
    helper->ImportSettings();
    EXPECT_EQ(reported, (std::vector<int>{9, 18, 27, 36}));
}

}  // namespace mvr1xmigration_test
