// Automatic source configuration against the stand-in application: file sources from the drives,
// the user's and the programs' folders, the mail walk with its exclusions, monitoring and
// refresh schedules, and the same routines from a worker thread.
#include "tests/setup/firstrunfixture.h"

#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "setup/firstrun/extensionsclassifier.h"
#include "setup/firstrun/sourceenumerator.h"

#include <algorithm>
#include <fstream>
#include <thread>
#include <tuple>

namespace sourceconfiguration_test {

namespace {

using Strings = std::vector<std::string>;

std::string Join(const Strings& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

Strings ListOf(const rt::TStrings& list)
{
    Strings items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Strings(i));
    return items;
}

class SourceConfigurationTest : public TFirstRunFixture {
protected:
    void TearDown() override
    {
        TFirstRunFixture::TearDown();
        if (!machine_.empty())
            RemoveTree(machine_);
    }

    // Drives C: (fixed), D: (removable), E: (CD), F: (network); the user's shell folders, the
    // shared desktop and two programs' download folders below one folder outside the temporary
    // folder, so that the temporary folder's exclusion does not cover them.
    void ScriptMachine()
    {
        logicalDrives_.emplace(setup::SetLogicalDrivesHook, [] { return DWORD(0x3C); });
        driveType_.emplace(setup::SetDriveTypeHook, [](const std::string& root) -> UINT {
            switch (toupper(static_cast<unsigned char>(root[0]))) {
            case 'C':
                return DRIVE_FIXED;
            case 'D':
                return DRIVE_REMOVABLE;
            case 'E':
                return DRIVE_CDROM;
            default:
                return DRIVE_REMOTE;
            }
        });
        machine_ = "C:\\NexoraFirstRun." + std::to_string(GetCurrentProcessId()) + "." +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(machine_);
        const std::pair<const char*, const char*> shellFolders[] = {
            {"Desktop", "Profiles\\Me\\Desktop"},
            {"Personal", "Profiles\\Me\\My Documents"},
            {"My Music", "Profiles\\Me\\My Documents\\My Music"},
            {"My Pictures", "Profiles\\Me\\My Documents\\My Pictures"},
            {"My Video", "Profiles\\Me\\My Videos"},
            {"Local Settings", "Profiles\\Me\\Local Settings"},
            {"History", "Profiles\\Me\\Local Settings\\History"},
            {"Cache", "Profiles\\Me\\Local Settings\\Temporary Internet Files"},
            {"Cookies", "Profiles\\Me\\Cookies"},
        };
        for (const auto& [name, relative] : shellFolders)
            SetShellFolder(name, MachineFolder(relative));
        SetText(HKEY_LOCAL_MACHINE,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "Common Desktop", MachineFolder("Profiles\\All Users\\Desktop"));
        SetText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                "ProgramFilesDir", "C:\\Program Files");
        SetText(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Internet Explorer", "Download Directory",
                MachineFolder("Downloads"));
        SetText(HKEY_CURRENT_USER, "Software\\DivXNetworks\\DivX", "MoviesDirectory",
                MachineFolder("Movies"));
    }

    // Created with its parents.
    std::string MachineFolder(const std::string& relative) const
    {
        const std::string path = machine_ + "\\" + relative;
        SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
        return path;
    }

    // The stand-in's record with the machine's folders named by placeholders.
    Strings Record(const Strings& calls) const
    {
        const std::string temp = ExpandLongPathName(GetTempFolder());
        Strings lines;
        for (std::string line : calls) {
            line = rt::StringReplace(line, machine_, "<machine>", rt::rfReplaceAll);
            line = rt::StringReplace(line, temp, "<temp>\\", rt::rfReplaceAll);
            lines.push_back(line);
        }
        return lines;
    }

    // Each plug-in of the table with one folder "R" at its root (of the default store).
    void ScriptMailPlugins()
    {
        const std::pair<const wchar_t*, LONG> plugins[] = {
            {L"OutlookMail", 4}, {L"OutlookExpressMail", 4}, {L"ThunderbirdMail", 4},
            {L"EudoraMails", 4}, {L"WindowsMail", 4},        {L"OutlookContact", 5},
            {L"WAB", 5},         {L"ThunderbirdContact", 5}};
        for (const auto& [id, group] : plugins) {
            control_.AddPlugin(id, id, group);
            control_.AddFolder({id, L"", L"R", L"Root", -1, 1, -1, -1});
        }
    }

    // Two Outlook stores; the first is the default one.
    void ScriptOutlookTree()
    {
        control_.AddPlugin(L"OutlookMail", L"Outlook", 4);
        const nexoraapp::TNexoraAppFolder folders[] = {
            {L"OutlookMail", L"", L"0001", L"Mailbox", -1, 1, 0, -1},
            {L"OutlookMail", L"0001\\", L"A1", L"Inbox", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A2", L"Junk E-mail", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A3", L"Sent", 13, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A4", L"Items", 14, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A5", L"Stuff", 15, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A6", L"Junkyard", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\", L"A7", L"My Spam Reports", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\A1\\", L"B2", L"Project", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\A2\\", L"B1", L"Sub", 0, 1, -1, -1},
            {L"OutlookMail", L"0001\\A2\\B1\\", L"C1", L"Deep", 0, 1, -1, -1},
            {L"OutlookMail", L"", L"0002", L"Archive", -1, 0, 0, -1},
            {L"OutlookMail", L"0002\\", L"D1", L"Inbox", 0, 0, -1, -1},
        };
        for (const auto& folder : folders)
            control_.AddFolder(folder);
    }

    std::string machine_;
};

TEST_F(SourceConfigurationTest, RedundantFileSourcesGoAndTheEarlierOneWins)
{
    const std::tuple<const wchar_t*, const wchar_t*, bool> scripted[] = {
        {L"File|Music", L"C:\\", true},
        {L"File|Music", L"C:\\Music\\", true},      // below C:\, same Include: goes
        {L"File|Music", L"c:\\music\\x\\", false},  // Include differs: stays
        {L"File|Document", L"C:\\Music\\", true},   // category differs: stays
        {L"FILE|music", L"C:\\MUSIC\\SUB\\", true}, // letter case does not count: goes
        {L"File", L"D:\\A\\", true},
        {L"File", L"D:\\A\\B\\", true}, // three in a row go while Count shrinks
        {L"File", L"D:\\A\\B\\C\\", true},
        {L"File", L"d:\\a\\c\\", true},
        {L"OutlookMail", L"C:\\", true},
        {L"OutlookMail", L"C:\\Inbox\\", true}, // not a file source: stays
        {L"File", L"D:\\", false},
        {L"File", L"D:\\B\\", false}, // below an excluded D:\: goes
    };
    for (const auto& [category, path, include] : scripted)
        control_.AddSource(false, category, path, include, 1);

    setup::RemoveRedundantSources(setup::SetupConfiguration().GetSources());
    EXPECT_EQ(Sources(),
              (Strings{"File|Music|C:\\|1|1", "File|Music|c:\\music\\x\\|0|1",
                       "File|Document|C:\\Music\\|1|1", "File|D:\\A\\|1|1", "OutlookMail|C:\\|1|1",
                       "OutlookMail|C:\\Inbox\\|1|1", "File|D:\\|0|1"}));
}

TEST_F(SourceConfigurationTest, ExcludedMailFolderNames)
{
    const std::pair<const char*, bool> cases[] = {{"Junk E-mail", true},
                                                  {"Junkyard", true},
                                                  {"junk", true},
                                                  {"Deleted Items", true},
                                                  {"Sync Issues", true},
                                                  {"Sync Issues\\Conflicts", true},
                                                  {"Drafts", true},
                                                  {"Draft", true},
                                                  {"Outbox", true},
                                                  {"Mail\\Spam", true},
                                                  {"Mail\\Spam\\Old", true},
                                                  {"Mail\\Junk Old", true},
                                                  {"My Spam Reports", false},
                                                  {"Inbox", false},
                                                  {"Spam Folder", false},
                                                  {"Draftsman", false},
                                                  {"", false},
                                                  {"Mail\\Spammy", false}};
    for (const auto& [name, excluded] : cases)
        EXPECT_EQ(setup::IsExcludedMailFolderName(name), excluded) << name;
}

TEST_F(SourceConfigurationTest, MailWalkExcludesWholeSubtrees)
{
    ScriptOutlookTree();
    for (const bool defaultStoreOnly : {false, true}) {
        rt::TStringList included;
        rt::TStringList excluded;
        ASSERT_TRUE(
            setup::CollectMailFolders(L"OutlookMail", included, excluded, defaultStoreOnly));
        Strings wantIncluded{"0001\\", "0001\\A1\\", "0001\\A1\\B2\\", "0001\\A7\\"};
        Strings wantExcluded{"0001\\A2\\", "0001\\A2\\B1\\", "0001\\A2\\B1\\C1\\", "0001\\A3\\",
                             "0001\\A4\\", "0001\\A5\\",     "0001\\A6\\"};
        for (const char* archive : {"0002\\", "0002\\D1\\"})
            (defaultStoreOnly ? wantExcluded : wantIncluded).push_back(archive);
        EXPECT_EQ(ListOf(included), wantIncluded) << defaultStoreOnly;
        EXPECT_EQ(ListOf(excluded), wantExcluded) << defaultStoreOnly;
    }

    // Included folders stand for themselves, excluded ones for their subtree.
    mailClients_.emplace(setup::SetMailClientAnswersOverride, setup::TMailClientAnswers{true});
    setup::ConfigureMailSources(true);
    const Strings sources = Sources();
    ASSERT_EQ(sources.size(), 13u);
    EXPECT_EQ(sources[0], "OutlookMail|0001\\|1|0");
    EXPECT_EQ(sources[3], "OutlookMail|0001\\A7\\|1|0");
    EXPECT_EQ(sources[4], "OutlookMail|0001\\A2\\|0|1");
    EXPECT_EQ(sources[12], "OutlookMail|0002\\D1\\|0|1");

    // No plug-in, or a source that is not available: nothing is collected.
    control_.AddPlugin(L"EudoraMails", L"Eudora", 4, true, false);
    rt::TStringList included;
    rt::TStringList excluded;
    EXPECT_FALSE(setup::CollectMailFolders(L"EudoraMails", included, excluded, false));
    EXPECT_FALSE(setup::CollectMailFolders(L"ThunderbirdMail", included, excluded, false));
    EXPECT_EQ(included.Count() + excluded.Count(), 0);
}

TEST_F(SourceConfigurationTest, EachMailClientIsWalkedOnlyWhenItHasMail)
{
    struct TCase {
        const char* what;
        setup::TMailClientAnswers answers;
        Strings walked;
    };
    setup::TMailClientAnswers outlook;
    outlook.OutlookConfigured = true;
    setup::TMailClientAnswers others;
    others.OutlookExpressMail = others.ThunderbirdMail = others.EudoraMail = true;
    others.ThunderbirdContacts = true;
    const TCase cases[] = {
        {"no client", {}, {"WindowsMail", "WAB"}},
        {"Outlook", outlook, {"OutlookMail", "WindowsMail", "OutlookContact", "WAB"}},
        {"the others",
         others,
         {"OutlookExpressMail", "ThunderbirdMail", "EudoraMails", "WindowsMail", "WAB",
          "ThunderbirdContact"}},
    };
    for (const TCase& c : cases) {
        control_.Reset();
        ScriptMailPlugins();
        // The contacts of Outlook keep to the default store whatever the argument says.
        control_.AddFolder({L"OutlookContact", L"", L"S", L"Shared", -1, 0, -1, -1});
        mailClients_.emplace(setup::SetMailClientAnswersOverride, c.answers);
        setup::ConfigureMailSources(false);
        Strings walked;
        for (const std::string& entry : Sources()) {
            const std::string id = entry.substr(0, entry.find('|'));
            if (walked.empty() || walked.back() != id)
                walked.push_back(id);
        }
        EXPECT_EQ(walked, c.walked) << c.what;
        const Strings sources = Sources();
        if (c.answers.OutlookConfigured) {
            ASSERT_EQ(sources.size(), 5u);
            EXPECT_EQ(sources[3], "OutlookContact|S\\|0|1");
        }
    }
}

TEST_F(SourceConfigurationTest, ExclusionsOnlyLeavesEverythingOutAndAddsNothing)
{
    ScriptMachine();
    setup::ConfigureFileSources(true);
    const std::string windows = ExpandLongPathName(GetWindowsFolder());
    EXPECT_EQ(
        Record(Changes()),
        (Strings{"Sources.AddSource(File, D:\\, False, 1)",
                 "Sources.AddSource(File, E:\\, False, 1)",
                 "Sources.AddSource(File, " + windows + ", False, 1)",
                 "Sources.AddSource(File, C:\\Program Files\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\Local Settings\\, False, 1)",
                 "Sources.AddSource(File, <temp>\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\Local Settings\\History\\, "
                 "False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\Local Settings\\Temporary "
                 "Internet Files\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\Cookies\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\, False, 1)",
                 // Below Local Settings, which comes first.
                 "Sources.RemoveSource(File, <machine>\\Profiles\\Me\\Local Settings\\History\\)",
                 "Sources.RemoveSource(File, <machine>\\Profiles\\Me\\Local "
                 "Settings\\Temporary Internet Files\\)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\Desktop\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\My Documents\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\My Documents\\My Music\\, "
                 "False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\My Documents\\My "
                 "Pictures\\, False, 1)",
                 "Sources.AddSource(File, <machine>\\Profiles\\Me\\My Videos\\, False, 1)"}));
}

// A system folder the machine does not name (no Windows folder, no program files, no shell
// folders for History, Cache, Cookies and Local Settings) is skipped, never written as an exclusion
// of "\\", which would leave every drive out.
TEST_F(SourceConfigurationTest, UndefinedSystemFoldersAreSkipped)
{
    ScriptMachine();
    for (const char* name : {"History", "Cache", "Cookies", "Local Settings"})
        RegDeleteKeyValueA(HKEY_CURRENT_USER,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           name);
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                       "ProgramFilesDir");
    const rt::TScopedSeam<std::function<std::string()>> windows(setup::SetWindowsFolderHook,
                                                                [] { return std::string(); });
    for (const bool exclusionsOnly : {true, false}) {
        SCOPED_TRACE(exclusionsOnly);
        ForgetCalls();
        control_.Reset();
        setup::ConfigureFileSources(exclusionsOnly);
        Strings excluded;
        for (const std::string& line : Record(Changes()))
            if (line.find(", False, 1)") != std::string::npos)
                excluded.push_back(line);
        Strings expected{"Sources.AddSource(File, D:\\, False, 1)",
                         "Sources.AddSource(File, E:\\, False, 1)",
                         "Sources.AddSource(File, <temp>\\, False, 1)",
                         "Sources.AddSource(File, <machine>\\Profiles\\, False, 1)"};
        if (exclusionsOnly)
            for (const char* own : {"Desktop", "My Documents", "My Documents\\My Music",
                                    "My Documents\\My Pictures", "My Videos"})
                expected.push_back("Sources.AddSource(File, <machine>\\Profiles\\Me\\" +
                                   std::string(own) + "\\, False, 1)");
        EXPECT_EQ(excluded, expected);
    }
}

TEST_F(SourceConfigurationTest, PolicyOverrideChangesNothing)
{
    ScriptMachine();
    control_.AddSource(false, L"File", L"C:\\Docs\\", true, 1);
    InstallerAppConfig().GPOEnabledUserConfig().SetGPOOverrideFolderSettings(true);
    for (const bool exclusionsOnly : {true, false})
        setup::ConfigureFileSources(exclusionsOnly);
    EXPECT_EQ(Changes(), Strings{});
    EXPECT_EQ(Sources(), Strings{"File|C:\\Docs\\|1|1"});
}

// Two steps up from the shared desktop, unless a drive root, the Windows folder or another kind
// of drive comes first, and only for a folder that exists.
TEST_F(SourceConfigurationTest, ProfilesRootIsTwoLevelsAboveTheSharedDesktop)
{
    ScriptMachine();
    const std::string windows =
        rt::ExcludeTrailingBackslash(ExpandLongPathName(GetWindowsFolder()));
    const std::string missing = machine_ + "\\Missing\\All Users\\Desktop";
    struct TCase {
        std::string desktop;
        std::string excluded; // empty: none
    };
    const TCase cases[] = {
        {MachineFolder("Profiles\\All Users\\Desktop"), "<machine>\\Profiles\\"},
        {MachineFolder("Profiles\\All Users\\Desktop") + "\\", "<machine>\\Profiles\\"},
        {"C:\\All Users\\Desktop", ""},
        {windows + "\\All Users\\Desktop", ""},
        {"F:\\Profiles\\All Users\\Desktop", ""},
        {missing, ""},
    };
    for (const TCase& c : cases) {
        SetText(HKEY_LOCAL_MACHINE,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "Common Desktop", c.desktop);
        ForgetCalls();
        control_.Reset();
        setup::ConfigureFileSources(true);
        // The profiles root comes right after the shell folders "Cookies".
        const Strings changes = Record(Changes());
        const auto cookies =
            std::find(changes.begin(), changes.end(),
                      "Sources.AddSource(File, <machine>\\Profiles\\Me\\Cookies\\, False, 1)");
        ASSERT_NE(cookies, changes.end()) << c.desktop;
        ASSERT_NE(cookies + 1, changes.end());
        // Without a profiles root the redundant History folder's removal follows.
        EXPECT_EQ(
            *(cookies + 1),
            c.excluded.empty()
                ? "Sources.RemoveSource(File, <machine>\\Profiles\\Me\\Local Settings\\History\\)"
                : "Sources.AddSource(File, " + c.excluded + ", False, 1)")
            << c.desktop;
    }
}

TEST_F(SourceConfigurationTest, MonitoringCopiesTheSourcesOfAType)
{
    control_.AddSource(false, L"File|Music", L"C:\\Music\\", true, 0x101);
    control_.AddSource(false, L"File", L"C:\\Docs\\", false, 0x105);
    control_.AddSource(false, L"File|Video", L"D:\\Films\\", true, 1);
    control_.AddSource(false, L"OutlookMail", L"0001\\", true, 0);
    control_.AddSource(true, L"File", L"C:\\Old\\", true, 1);
    control_.AddSource(true, L"File", L"C:\\Docs\\", true, 0);
    control_.AddSource(true, L"OutlookMail", L"0009\\", true, 0);

    setup::EnableSourceMonitoring(L"File", true);
    // The sub-categories' paths become "File" sources; only a "File" source keeps its values,
    // without the application's 0x100.
    EXPECT_EQ(MonitoredSources(), (Strings{"File|C:\\Docs\\|0|5", "OutlookMail|0009\\|1|0",
                                           "File|C:\\Music\\|1|0", "File|D:\\Films\\|1|0"}));

    const TNexoraConfiguration configuration = setup::SetupConfiguration();
    setup::EnableSourceMonitoring(L"OutlookMail", true, &configuration);
    EXPECT_EQ(MonitoredSources(), (Strings{"File|C:\\Docs\\|0|5", "File|C:\\Music\\|1|0",
                                           "File|D:\\Films\\|1|0", "OutlookMail|0001\\|1|0"}));

    setup::EnableSourceMonitoring(L"File", false);
    EXPECT_EQ(MonitoredSources(), Strings{"OutlookMail|0001\\|1|0"});
}

TEST_F(SourceConfigurationTest, RefreshSchedulesByPlugin)
{
    for (const wchar_t* id : {L"File", L"OutlookMail", L"ThunderbirdMail", L"file"})
        control_.AddPlugin(id, id, 1);
    setup::SetDefaultRefreshSchedules();
    EXPECT_EQ(Changes(),
              (Strings{"IRefreshSchedules.Clear", "IRefreshSchedules.SetSchedule(File, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(File|Document, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(File|Music, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(File|Picture, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(File|Video, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(OutlookMail, 4, Empty)",
                       "IRefreshSchedules.SetSchedule(ThunderbirdMail, 1, Empty)",
                       // Kind 4 ignores case; the sub-categories need "File" exactly.
                       "IRefreshSchedules.SetSchedule(file, 4, Empty)"}));
}

TEST_F(SourceConfigurationTest, EnumeratorCollectsNamesAndProperties)
{
    control_.AddPlugin(L"OutlookMail", L"Outlook", 4);
    control_.AddFolder({L"OutlookMail", L"", L"0001", L"Mailbox", 3, 1, -1, -1});
    control_.AddFolder({L"OutlookMail", L"", L"0002", nullptr, -1, -1, -1, -1});
    const TDocumentSource source =
        setup::SetupDocumentSourcePlugins().FindPlugin(L"OutlookMail").CreateDocumentSource();
    const auto children = setup::TDocumentSourceEnumeratorCallback::Create(source, L"");
    ASSERT_EQ(children->GetCount(), 2);
    EXPECT_EQ(children->GetName(0), "0001");
    EXPECT_EQ(children->GetDisplayName(0), "Mailbox");
    EXPECT_EQ(children->GetDisplayName(1), "0002"); // no display name: the name
    EXPECT_EQ(children->GetIntegerProperty(0, L"internal_emailfoldertype", -7), 3);
    EXPECT_EQ(children->GetIntegerProperty(1, L"internal_emailfoldertype", -7), -7);
    ASSERT_TRUE(children->GetProperties(1));
    EXPECT_EQ(setup::TDocumentSourceEnumeratorCallback::Create(TDocumentSource(), L"")->GetCount(),
              0);
}

// The first-time setup runs these on its worker thread: the main thread's object is used there
// when it published one, and a worker that finds none makes its own.
TEST_F(SourceConfigurationTest, RoutinesRunOnAWorkerThread)
{
    ScriptMachine();
    mailClients_.emplace(setup::SetMailClientAnswersOverride, setup::TMailClientAnswers{true});
    for (const bool published : {true, false}) {
        control_.Reset();
        ScriptOutlookTree();
        setup::ReleaseSetupApplication();
        if (published) {
            ASSERT_TRUE(setup::SetupApplication());
        }
        std::string failure;
        std::thread worker([&] {
            rt::TComInitGuard com(COINIT_MULTITHREADED);
            try {
                setup::ConfigureFileSources(true);
                setup::ConfigureMailSources(false);
                setup::AddDefaultExtensions();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        worker.join();
        EXPECT_EQ(failure, "") << published;
        const Strings sources = Sources();
        EXPECT_EQ(
            std::count_if(sources.begin(), sources.end(),
                          [](const std::string& s) { return s.rfind("OutlookMail|", 0) == 0; }),
            13)
            << published;
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources.front(), "File|D:\\|0|1") << published;
        EXPECT_TRUE(setup::SetupConfiguration().GetFileExtensions().FindExtension(L".docx"));
    }
}

// The whole first run's configuration of a scripted machine, as the application sees it: file
// sources with their exclusions, mail and contact folders, monitoring, schedules, extensions and
// saved searches. The record is pinned in tests/setup/data/typical-configuration.txt.
TEST_F(SourceConfigurationTest, TypicalConfigurationRecord)
{
    ScriptMachine();
    ScriptOutlookTree();
    control_.AddPlugin(L"File", L"Files", 1, false);
    control_.AddPlugin(L"OutlookContact", L"Contacts", 5);
    control_.AddFolder({L"OutlookContact", L"", L"0001", L"Contacts", -1, 1, -1, -1});
    control_.AddPlugin(L"WAB", L"Address Book", 5, false);
    control_.AddSource(true, L"File", L"C:\\Stale\\", true, 1);
    SetText(HKEY_CLASSES_ROOT, ".foo", "Content Type", "video/x-foo");
    setup::TMailClientAnswers outlook;
    outlook.OutlookConfigured = true;
    mailClients_.emplace(setup::SetMailClientAnswersOverride, outlook);

    setup::ConfigureFileSources(false);
    setup::ConfigureMailSources(false);
    setup::EnableSourceMonitoring(L"File", true);
    setup::EnableSourceMonitoring(L"OutlookMail", true);
    setup::SetDefaultRefreshSchedules();
    setup::AddDefaultExtensions();
    setup::TExtensionsClassifier().Scan();
    ASSERT_TRUE(setup::RegisterDefaultSavedSearches(true, false));

    const Strings record = Record(Changes());
    const std::string pinned =
        std::string(NEXORA_SOURCE_DIR) + "\\tests\\setup\\data\\typical-configuration.txt";
    Strings expected = ReadLines(pinned);
    std::erase(expected, std::string());
    if (expected != record) {
        std::ofstream(std::string(NEXORA_BUILD_DIR) + "\\typical-configuration.txt",
                      std::ios::binary)
            << rt::StringReplace(Join(record), "\n", "\r\n", rt::rfReplaceAll);
    }
    EXPECT_EQ(record, expected) << "the record is in the build folder's typical-configuration.txt";
    EXPECT_EQ(config_->UserConfig().RegisteredSavedSearches(),
              "RecentDocuments,MailWithAttachments,Pictures");
}

} // namespace

}  // namespace sourceconfiguration_test
