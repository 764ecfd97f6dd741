// The work around the package's file removal: a pre-upgrade removal that keeps the user's data,
// a removal that keeps the profile, one that deletes it (service clean-up, repository, user data
// folders), the user data folder's parents, and a missing installation folder.
#include "installer/jobs/applicationstopper.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerinformation.h"
#include "installer/jobs/installtasks.h"
#include "installer/jobs/uninstalltasks.h"
#include "installer/run/ownfiles.h"
#include "network/repository/livecontentengine.h"
#include "runtime/com/com.h"
#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/searchprotocolhandler.h"
#include "setup/firstrun/setupservices.h"
#include "tests/setup/setupservicesscope.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/ownfolderrun.h"
#include "tests/installer/taskfixture.h"
#include "toolbar/lib/branding/brandingmanager.h"

namespace uninstalltasks_test {

using namespace installertest;

namespace {

// The sections mark which of them ran by deleting a key of their own.
const char* const kCommands =
    "[UpgradeFiles]\r\nDELETEREGKEYCASCADE=HKCU|Software\\TaskMarks|"
    "Software\\TaskMarks\\Upgrade\r\n"
    "[UnregisterFiles]\r\n"
    "DELETEREGKEYCASCADE=HKCU|Software\\TaskMarks|Software\\TaskMarks\\Unregister\r\n"
    "[DeleteUserProfile]\r\n"
    "DELETEREGKEYCASCADE=HKCU|Software\\TaskMarks|Software\\TaskMarks\\Profile\r\n"
    "[DeleteGlobalConfig]\r\n"
    "DELETEREGKEYCASCADE=HKCU|Software\\TaskMarks|Software\\TaskMarks\\Global\r\n";

// The live-content engine of the network services, created for the request on the user's update
// folder, as the program hands it in.
class TNetworkRepositoryDeleter : public IRepositoryDeleter {
public:
    explicit TNetworkRepositoryDeleter(std::string updateFolder)
        : updateFolder_(std::move(updateFolder))
    {
    }
    TRepositoryDeletion DeleteRepository() override
    {
        auto engine = rt::MakeComObject<TLiveContentEngine>(false, std::string());
        const std::wstring folder = WideText(updateFolder_);
        if (FAILED(engine->Initialize(L"", folder.c_str(), L"http://127.0.0.1:9/def",
                                      L"repository.def", L"NexoraInstallerTestsRepository", 24,
                                      L"Software\\NexoraInstallerTests\\Repository")))
            return rdNoEngine;
        const HRESULT result = engine->DeleteRepository();
        engine->Uninitialize();
        return SUCCEEDED(result) ? rdDeleted : rdFailed;
    }

private:
    std::string updateFolder_;
};

class TRecordingBandRegistrar : public setup::IIEBandRegistrar {
public:
    void UnregisterIEBand(const std::string& classID) override { Removed.push_back(classID); }
    std::vector<std::string> Removed;
};

class UninstallTasks : public TaskRun {
protected:
    // An installation made by the post-install tasks, with the stand-in's service program.
    void Install(const TValues& values = {})
    {
        StartInstall(values, kCommands, false);
        ASSERT_TRUE(PostInstallTasks(Plan()));
        const std::string service = std::string(NEXORA_STANDINS_BIN) + "\\NexoraAppService.exe";
        ASSERT_TRUE(CopyFileA(service.c_str(),
                              (app_ + "NexoraService-" + brandingId_ + ".exe").c_str(), FALSE));
        for (const char* mark : {"Upgrade", "Unregister", "Profile", "Global"})
            WriteText(HKEY_CURRENT_USER, std::string("Software\\TaskMarks\\") + mark, "v", "1");
        ASSERT_TRUE(rt::FileExists(StartMenuLink()));
    }
    static bool Marked(const char* mark)
    {
        return KeyExists(HKEY_CURRENT_USER, std::string("Software\\TaskMarks\\") + mark);
    }
    bool Documented() const
    {
        return ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nexora2\\" + brandingId_,
                        "GlobalConfigRegKey") != "<missing>";
    }
};

} // namespace

TEST_F(UninstallTasks, PreUpgradeRemovalKeepsTheUsersDataAndRegistersAgain)
{
    Install();
    InstallerInformation().SetPreUpgradeRemoval(true);
    InstallerInformation().DeleteUserProfile = true;
    ASSERT_TRUE(PreUninstallTasks(Plan()));
    EXPECT_FALSE(Marked("Upgrade"));
    EXPECT_TRUE(Marked("Unregister"));
    EXPECT_TRUE(Documented());
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), app_);
    EXPECT_TRUE(rt::FileExists(StartMenuLink()));
    EXPECT_TRUE(rt::FileExists(DesktopLink()));
    EXPECT_TRUE(rt::FileExists(app_ + "IndrixPlugIns-s.ini"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_TRUE(ReadFileText(callLog_).find("Service.Cleanup") == std::string::npos);

    ASSERT_TRUE(PostUninstallTasks(Plan()));
    EXPECT_TRUE(rt::DirectoryExists(dataFolder_));
    EXPECT_TRUE(Marked("Profile"));
    EXPECT_FALSE(LogHas("Log completed"));
}

// The setup layer's integration, as the program hands it in at start-up: the install registers
// the protocol handler, the removal closes the desk band and unregisters the handler.
TEST_F(UninstallTasks, TheSetupLayersIntegrationRunsThroughTheTasks)
{
    // What the program plugs in at start-up stays for the process: the test takes it out again.
    const TSetupServicesScope services;
    setup::TSearchProtocolSettings protocol;
    protocol.Handler = "Quillfen.Search." + brandingId_;
    protocol.Capabilities = "Software\\NexoraInstallerTests\\Capabilities";
    protocol.ProgramPath = Target();
    protocol.LongApplicationName = "Quillfen Desktop Search";
    const auto protocolSettings =
        rt::ScopedSeam(setup::SetSearchProtocolSettingsOverride, protocol);
    const std::string band = "{0EF8DBAF-4B01-4E31-B7B0-109BA7CE9548}";
    setup::TIntegrationSettings settings;
    settings.BrandingLoaded = true;
    settings.DeskBandGUID = band;
    settings.UserConfigKey = "Software\\NexoraInstallerTests\\User";
    const auto integrationSettings =
        rt::ScopedSeam(setup::SetIntegrationSettingsOverride, settings);
    const auto registrar = std::make_shared<TRecordingBandRegistrar>();
    const auto bandRegistrar = rt::ScopedSeam(setup::SetIEBandRegistrar, registrar);
    WriteText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + band,
              "BarSize", "x");

    Install();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + protocol.Handler));
    InstallerInformation().SetSilent(true);
    ASSERT_TRUE(PreUninstallTasks(Plan()));
    EXPECT_EQ(registrar->Removed, std::vector<std::string>{band});
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + protocol.Handler));
    EXPECT_TRUE(integration_.Calls.empty());
}

TEST_F(UninstallTasks, KeepProfileDeletesTheGlobalValuesOnly)
{
    Install();
    ASSERT_FALSE(InstallerAppConfig().GlobalConfig().ServicePath().empty());
    InstallerInformation().SetSilent(true);
    ASSERT_TRUE(PreUninstallTasks(Plan()));
    EXPECT_TRUE(Marked("Upgrade"));
    EXPECT_FALSE(Marked("Unregister"));
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), "");
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().ServicePath(), "");
    EXPECT_FALSE(rt::FileExists(StartMenuLink()));
    EXPECT_FALSE(rt::DirectoryExists(programs_ + "\\Quillfen Desktop Search"));
    EXPECT_FALSE(rt::FileExists(DesktopLink()));
    EXPECT_FALSE(rt::FileExists(app_ + "IndrixPlugIns-s.ini"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nexora-" +
                               brandingId_ + ".exe"));
    EXPECT_TRUE(InstallerAppConfig().UserConfig().AppUninstalled());
    EXPECT_EQ(integration_.Calls,
              (std::vector<std::string>{"Register", "ShutdownDeskband", "Unregister"}));

    ASSERT_TRUE(PostUninstallTasks(Plan()));
    EXPECT_TRUE(rt::DirectoryExists(dataFolder_));
    EXPECT_TRUE(Marked("Profile"));
    EXPECT_TRUE(Marked("Global"));
    EXPECT_TRUE(LogHas("Log completed"));
}

TEST_F(UninstallTasks, DeleteUserProfileRemovesTheUsersData)
{
    Install();
    TRecordingRepositoryDeleter repository;
    SetRepositoryDeleter(&repository);
    ASSERT_TRUE(ForceFolderExists(dataFolder_ + "\\LiveContentUpdates"));
    InstallerInformation().DeleteUserProfile = true;
    ASSERT_TRUE(PreUninstallTasks(Plan()));
    EXPECT_NE(ReadFileText(callLog_).find("Service.Cleanup"), std::string::npos);
    EXPECT_TRUE(LogHas("User data folder deleted."));
    EXPECT_EQ(repository.Calls, 1);
    EXPECT_TRUE(LogHas("File repository deleted."));
    EXPECT_FALSE(rt::DirectoryExists(dataFolder_ + "\\LiveContentUpdates"));
    EXPECT_FALSE(Documented());

    ASSERT_TRUE(PostUninstallTasks(Plan()));
    EXPECT_FALSE(rt::DirectoryExists(dataFolder_));
    EXPECT_FALSE(rt::DirectoryExists(localAppData_ + "\\Quillfen"));
    EXPECT_TRUE(rt::DirectoryExists(localAppData_));
    EXPECT_FALSE(Marked("Profile"));
    EXPECT_FALSE(Marked("Global"));
}

// What another program holds in the user data folder (an old installer log) and what the update
// folder still holds stay with their folders, and the log names them: nothing below the user's
// own folders waits for the restart, which would find those names again.
TEST_F(UninstallTasks, HeldUserDataStaysAndNothingOfItWaitsForTheRestart)
{
    Install();
    TRecordingRepositoryDeleter repository;
    SetRepositoryDeleter(&repository);
    const std::string update = dataFolder_ + "\\LiveContentUpdates";
    ASSERT_TRUE(ForceFolderExists(update));
    WriteFileBytes(update + "\\left.dll", "x");
    const std::string log = dataFolder_ + "\\NexoraInstaller(2).log";
    WriteFileBytes(log, "x");
    const HANDLE held =
        CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    InstallerInformation().DeleteUserProfile = true;
    ASSERT_TRUE(PreUninstallTasks(Plan()));
    ASSERT_TRUE(PostUninstallTasks(Plan()));
    const std::vector<std::string> pending = PendingRenamesBelow(folder_ + "\\");
    CloseHandle(held);
    EXPECT_EQ(pending, std::vector<std::string>{});
    EXPECT_TRUE(LogHas("Installer log not deleted, in use: " + log));
    EXPECT_TRUE(LogHas("Folder not deleted: " + update + " | It holds: left.dll"));
    EXPECT_TRUE(LogHas("Folder not deleted: " + dataFolder_ + " | It holds: "));
    EXPECT_TRUE(rt::FileExists(log));
    EXPECT_TRUE(rt::FileExists(update + "\\left.dll"));
}

// The installation folder's installer logs go with the removal unless KEEPLOGS keeps them: the
// switch reaches the tasks through the plan.
TEST_F(UninstallTasks, InstallerLogsGoUnlessKept)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Install();
        WriteFileBytes(app_ + "NexoraInstaller(7).log", "x");
        InstallerInformation().KeepLogs = keep;
        ASSERT_TRUE(PostUninstallTasks(Plan()));
        EXPECT_EQ(rt::FileExists(app_ + "NexoraInstaller(7).log"), keep);
    }
}

// A removal started from the installation folder (Add/Remove Programs) starts the service there
// for the user's data only as the check of the run's own files holds it: one others can change is
// not started, and the log says so.
TEST_F(UninstallTasks, AServiceBesideTheProgramThatOthersCanChangeIsNotStarted)
{
    Install();
    const std::string service = app_ + "NexoraService-" + brandingId_ + ".exe";
    ASSERT_TRUE(SetObjectDacl(service, L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
    const TOwnFolderRun run(app_);
    ASSERT_TRUE(HoldOwnFiles(true)) << rt::WideToAnsi(OwnFilesRefusal().Object);
    DeleteUserData(Plan().InstallFolder);
    EXPECT_EQ(ReadFileText(callLog_).find("Service.Cleanup"), std::string::npos);
    EXPECT_TRUE(LogHas("Program refused, the check of the program's own folder does not pass it: " +
                       service));
    EXPECT_TRUE(LogHas("User data folder deletion failed."));
}

TEST_F(UninstallTasks, RepositoryDeletedByTheNetworkEngine)
{
    Install();
    const std::string update = dataFolder_ + "\\LiveContentUpdates\\";
    ASSERT_TRUE(ForceFolderExists(update));
    TNetworkRepositoryDeleter repository(update);
    SetRepositoryDeleter(&repository);
    DeleteUserData(Plan().InstallFolder);
    EXPECT_TRUE(LogHas("File repository deleted."));
    EXPECT_FALSE(rt::DirectoryExists(update));
}

// The repository's folders are read as the toolbar reads them: macros expanded, an absolute result
// taken as it stands, a relative one below the given folder.
TEST_F(UninstallTasks, RepositoryFoldersExpandedLikeTheToolbars)
{
    Install();
    const std::string root = rt::ExcludeTrailingPathDelimiter(app_);
    struct Case {
        const char* value;
        std::string parent;
        std::string expected;
    };
    const Case cases[] = {
        {"LiveContentUpdates", dataFolder_, dataFolder_ + "\\LiveContentUpdates"},
        {"LiveContentUpdates\\", dataFolder_ + "\\", dataFolder_ + "\\LiveContentUpdates"},
        {"%rootfolder%\\LiveContent", "C:\\Elsewhere", root + "\\LiveContent"},
        {"%ROOTFOLDER%\\LiveContent", "", root + "\\LiveContent"},
        {"%localappdata%\\Quillfen\\QuillfenSearch\\LiveContentUpdates", dataFolder_,
         localAppData_ + "\\Quillfen\\QuillfenSearch\\LiveContentUpdates"},
        {"\\\\server\\share\\LiveContent\\", dataFolder_, "\\\\server\\share\\LiveContent"},
        {"LiveContent", "", ""},
        {"", dataFolder_, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepositoryFolder(c.value, c.parent), c.expected) << c.value;

    // Without the global root folder its macro stays, and the value is relative.
    InstallerAppConfig().GlobalConfig().SetRootFolder("");
    EXPECT_EQ(RepositoryFolder("%rootfolder%\\LiveContent", dataFolder_),
              dataFolder_ + "\\%rootfolder%\\LiveContent");
}

// The sample branding names its update folder absolutely: that folder goes, not one below the data
// folder named after the unexpanded value.
TEST_F(UninstallTasks, AbsoluteRepositoryUpdateFolderRemoved)
{
    Install({{"FileRepositoryUpdateBaseFolder",
              "%localappdata%\\Quillfen\\QuillfenSearch\\LiveContentUpdates"}});
    const std::string update = localAppData_ + "\\Quillfen\\QuillfenSearch\\LiveContentUpdates";
    ASSERT_TRUE(ForceFolderExists(update));
    TRecordingRepositoryDeleter repository;
    SetRepositoryDeleter(&repository);
    DeleteUserData(Plan().InstallFolder);
    EXPECT_EQ(repository.Calls, 1);
    EXPECT_TRUE(LogHas("File repository deleted."));
    EXPECT_FALSE(rt::DirectoryExists(update));
}

// Without a live-content engine the repository steps are skipped with a line in the log; a failing
// engine leaves the update folder alone.
TEST_F(UninstallTasks, RepositoryStepsWithoutOrWithAFailingEngine)
{
    Install();
    ASSERT_TRUE(ForceFolderExists(dataFolder_ + "\\LiveContentUpdates"));
    DeleteUserData(Plan().InstallFolder);
    EXPECT_TRUE(LogHas("No live-content engine: file repository not deleted."));
    EXPECT_FALSE(LogHas("File repository deleted."));

    TRecordingRepositoryDeleter repository;
    repository.Result = rdFailed;
    SetRepositoryDeleter(&repository);
    DeleteUserData(Plan().InstallFolder);
    EXPECT_TRUE(LogHas("File repository deletion failed."));
    EXPECT_TRUE(rt::DirectoryExists(dataFolder_ + "\\LiveContentUpdates"));
    EXPECT_TRUE(LogHas("Custom config cache"));
}

// Which folders go: the user data folder, and its parents only when they carry the names of the
// branding's base location. Roots and folders outside the application-data folders never go.
TEST_F(UninstallTasks, UserDataFolderAndItsParents)
{
    struct TCase {
        const char* Name;
        std::string Base;
        std::string Data; // below the scratch folder, or absolute
        std::string Gone; // the highest folder removed; empty: nothing
    };
    const TCase cases[] = {
        {"matching parts", "Quillfen\\QuillfenSearch\\",
         "LocalAppData\\Quillfen\\QuillfenSearch\\UserData", "LocalAppData\\Quillfen"},
        {"case differs", "QUILLFEN\\quillfensearch",
         "LocalAppData\\Quillfen\\QuillfenSearch\\UserData", "LocalAppData\\Quillfen"},
        {"other names", "Other\\QuillfenSearch", "LocalAppData\\Quillfen\\QuillfenSearch\\UserData",
         "LocalAppData\\Quillfen\\QuillfenSearch\\UserData"},
        {"empty part", "Quillfen\\\\QuillfenSearch",
         "LocalAppData\\Quillfen\\QuillfenSearch\\UserData",
         "LocalAppData\\Quillfen\\QuillfenSearch\\UserData"},
        {"roaming folder", "Quillfen", "AppData\\Quillfen\\UserData", "AppData\\Quillfen"},
        {"outside the application data", "Quillfen", "Elsewhere\\Quillfen\\UserData", ""},
        {"parts reaching the base", "LocalAppData\\Quillfen", "LocalAppData\\Quillfen\\UserData",
         "LocalAppData\\Quillfen"},
        {"dots leading out", "Quillfen", "LocalAppData\\..\\Elsewhere\\Quillfen\\UserData", ""},
        {"a link leading out", "Quillfen", "LocalAppData\\Linked\\Quillfen\\UserData", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& f : {localAppData_, appData_}) {
            RemoveTree(f);
            ASSERT_TRUE(ForceFolderExists(f));
        }
        const std::string data = folder_ + "\\" + c.Data;
        const std::string link = localAppData_ + "\\Linked";
        if (c.Data.find("Linked") != std::string::npos) {
            ASSERT_TRUE(ForceFolderExists(folder_ + "\\Elsewhere"));
            ASSERT_TRUE(MakeHostLink(folder_ + "\\Elsewhere", link));
        }
        ASSERT_TRUE(ForceFolderExists(data));
        SetEnvironmentVariableA("NEXORAAPP_DATAFOLDER", (data + "\\").c_str());
        StartPackage(AppValues({{"ApplicationDataBaseLocation", c.Base}}), Texts());
        RemoveUserDataFolder();
        if (c.Gone.empty()) {
            EXPECT_TRUE(rt::DirectoryExists(data));
            EXPECT_TRUE(LogHas("User data folder outside the application data folder kept"));
        } else {
            EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\" + c.Gone));
            EXPECT_TRUE(rt::DirectoryExists(rt::ExtractFileDir(folder_ + "\\" + c.Gone)));
        }
        RemoveHostLink(link);
        RemoveTree(folder_ + "\\Elsewhere");
    }
    // A drive root is never touched (it lies below no application-data folder either).
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string root = std::string(windows).substr(0, 3);
    SetEnvironmentVariableA("NEXORAAPP_DATAFOLDER", root.c_str());
    WriteText(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", root);
    StartPackage(AppValues(), Texts());
    RemoveUserDataFolder();
    EXPECT_TRUE(rt::DirectoryExists(std::string(windows)));
}

// A level above the user data folder made a link to another folder of the application data: the
// folders the names find there are someone else's and stay, and the log names them.
TEST_F(UninstallTasks, UserDataFolderBehindALinkStays)
{
    for (const std::string& f : {localAppData_, appData_}) {
        RemoveTree(f);
        ASSERT_TRUE(ForceFolderExists(f));
    }
    const std::string other = localAppData_ + "\\Other";
    ASSERT_TRUE(ForceFolderExists(other + "\\QuillfenSearch\\UserData"));
    ASSERT_TRUE(MakeHostLink(other, localAppData_ + "\\Quillfen"));
    const std::string data = localAppData_ + "\\Quillfen\\QuillfenSearch\\UserData";
    SetEnvironmentVariableA("NEXORAAPP_DATAFOLDER", (data + "\\").c_str());
    StartPackage(AppValues({{"ApplicationDataBaseLocation", "Quillfen\\QuillfenSearch"}}), Texts());
    RemoveUserDataFolder();
    EXPECT_TRUE(rt::DirectoryExists(other + "\\QuillfenSearch\\UserData"));
    EXPECT_TRUE(LogHas("Not deleted, not where named: " + data));
    RemoveHostLink(localAppData_ + "\\Quillfen");
}

TEST_F(UninstallTasks, MissingInstallFolder)
{
    Install();
    InstallerInformation().SetInstallFolder(folder_ + "\\Gone\\");
    EXPECT_FALSE(PreUninstallTasks(Plan()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_TRUE(Marked("Upgrade"));
    EXPECT_TRUE(Marked("Unregister"));
}

// The removal undoes the handler wherever the install registers it: on Vista without a service
// pack too, never before Vista.
TEST_F(UninstallTasks, SearchHandlerUndoneOnEveryVista)
{
    for (const auto& [version, expected] :
         {std::pair{OSVersionWindowsVista, true}, std::pair{OSVersionWindowsXP, false}}) {
        StartInstall({}, kCommands, false);
        integration_.Calls.clear();
        const auto running =
            rt::ScopedSeam(SetRunningWindowsVersionOverride, TRunningWindowsVersion{version, true});
        PreUninstallTasks(Plan());
        EXPECT_EQ(integration_.Called("Unregister"), expected);
    }
}

namespace {

// The sample branding package, read by the installer and by the toolbar library, with the
// user's and the machine's keys sent to scratch keys.
class SampleBrandingUninstall : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        redirect_.emplace(UniqueTestKey());
        // The configuration's folders for large binaries go to the scratch folder.
        const std::string appData = folder_ + "\\AppData";
        ASSERT_TRUE(ForceFolderExists(appData));
        WriteText(HKEY_CURRENT_USER, kShellFoldersKey, "AppData", appData);
        branding_ = TBrandingManager::CreateForBuild(SampleFolder(), "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded());
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
        started_ = true;
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
        InstallerInformation().SetInstallFolder(folder_ + "\\");
    }
    void TearDown() override
    {
        Finish();
        redirect_.reset();
        InstallerRun::TearDown();
    }
    static std::string SampleFolder()
    {
        return std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding";
    }

    std::optional<TRegistryRedirect> redirect_;
};

} // namespace

// The toolbar keeps its data in the key the branding names; the installer's toolbar section writes
// there too, and an uninstall that deletes the user's profile removes it.
TEST_F(SampleBrandingUninstall, ProfileCleanUpRemovesTheToolbarsKey)
{
    const auto sampleBranding =
        rt::ScopedSeam(toolbarlib::SetBrandingFolderOverride, SampleFolder());
    const std::string toolbarKey =
        toolbarlib::GetBrandingManager()->Section()->UserToolbarConfigKeyLocation();
    toolbarlib::ReleaseBrandingManager();
    ASSERT_EQ(toolbarKey, "Software\\Quillfen\\QuillfenSearch\\User\\Toolbar");

    WriteText(HKEY_CURRENT_USER, toolbarKey, "UserLoadedIEToolbar", "1234");
    config_->GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(false);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, toolbarKey.c_str(), 0, KEY_QUERY_VALUE, &key), 0);
    DWORD enabled = 1, size = sizeof enabled;
    EXPECT_EQ(RegQueryValueExA(key, "BrowserTessaroEnabled", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&enabled), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(enabled, 0u);

    DeleteUserProfileSection(InstallerInformation().InstallFolder());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, toolbarKey));
    EXPECT_FALSE(LogHas("Failed to delete user profile."));
}

}  // namespace uninstalltasks_test
