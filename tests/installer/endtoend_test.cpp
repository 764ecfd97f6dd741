// The sample application installed by the install job list from its real setup package, and
// removed again by the uninstall job list: everything the install wrote is gone afterwards, on
// disk and in the registry, except the values the removal keeps on purpose.
#include "installer/run/installerinformation.h"
#include "installer/jobs/installjobs.h"
#include "tests/installer/taskfixture.h"

#include <thread>

namespace endtoend_test {

using namespace installertest;

namespace {

// Runs the list as the wizard's execution page does: on a worker thread of its own, which
// dispatches its messages while a package runs.
void RunOnWorker(TSetupBatchJobList& list)
{
    std::thread worker([&list] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_TRUE(list.GetJob(i)->Execute());
        CoUninitialize();
    });
    worker.join();
}

// The profile and global-configuration removal of the sample branding's command lists.
const char* const kCommands =
    "[RegisterFiles]\r\n"
    "[DeleteUserProfile]\r\n"
    "DELETEREGKEYCASCADE=HKCU|%HighLevelRegistryKeyPart%|%HighLevelRegistryKeyPart%\\"
    "%BrandingRegistryKeyPart%\\%UserNexoraConfigKey%\r\n"
    "[DeleteGlobalConfig]\r\n"
    "DELETEREGKEYCASCADE=HKLM|%HighLevelRegistryKeyPart%|%HighLevelRegistryKeyPart%\\"
    "%BrandingRegistryKeyPart%\\%GlobalNexoraConfigKeyLocation%\r\n";

class EndToEnd : public TaskRun {};

} // namespace

TEST_F(EndToEnd, InstallThenUninstallLeavesNothingBehind)
{
    const std::string installed = folder_ + "\\Programs Folder\\Quillfen Desktop Search\\";
    StartPackage(AppValues({{"ApplicationExeName", "QuillfenSearch.exe"},
                            {"NexoraServiceExeName", "QuillfenSearchService.exe"}}),
                 Texts(), {{"InstallerCommands.ini", kCommands}});
    ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
    TInstallerInformation& info = InstallerInformation();
    info.SetInstallFolder(installed);
    info.SetInstallerPath(SamplePackage());
    const std::string startLink = programs_ + "\\Quillfen Desktop Search\\Quillfen Search.lnk";
    const std::string appPath =
        "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QuillfenSearch.exe";
    const std::string documentation = "SOFTWARE\\Nexora2\\" + brandingId_;

    int failed = 0, completed = 0, restart = 0, succeeded = 0;
    TSetupBatchJobList list;
    BuildInstallJobs(
        list, MakeInstallPlan(InstallerInformation()), [&] { ++failed; }, [&] { ++failed; },
        [&] { ++completed; }, [&] { ++restart; });
    ASSERT_EQ(list.GetCount(), 3);
    RunOnWorker(list);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(restart, 0);
    for (const char* file : {"QuillfenSearch.exe", "QuillfenSearchService.exe", "NexoraApp.dll",
                             "uninst.exe", "IndrixPlugIns-s.ini"})
        EXPECT_TRUE(rt::FileExists(installed + file)) << file;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_EQ(rt::LowerCase(ResolveShellLink(startLink)),
              rt::LowerCase(installed + "QuillfenSearch.exe"));
    EXPECT_TRUE(rt::FileExists(DesktopLink()));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, appPath));
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), installed);
    EXPECT_TRUE(LogHas("Application file copy successful."));

    info.DeleteUserProfile = true;
    BuildUninstallJobs(
        list, MakeInstallPlan(InstallerInformation()), [&] { ++failed; }, [&] { ++succeeded; });
    RunOnWorker(list);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(LogHas("Application successfully removed"));
    EXPECT_NE(ReadFileText(callLog_).find("Service.Cleanup"), std::string::npos);

    EXPECT_FALSE(rt::DirectoryExists(installed));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(rt::FileExists(startLink));
    EXPECT_FALSE(rt::DirectoryExists(programs_ + "\\Quillfen Desktop Search"));
    EXPECT_FALSE(rt::FileExists(DesktopLink()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, appPath));
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), "");
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().ServicePath(), "");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, documentation, "GlobalConfigRegKey"), "<missing>");
    EXPECT_FALSE(rt::DirectoryExists(localAppData_ + "\\Quillfen"));
    const std::string keys = "Software\\NexoraInstallerTests\\" + brandingId_;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, keys + "\\Global"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, keys + "\\User"));
    // Kept on purpose: the documentation key itself (its values are gone), which other
    // installers of the group read.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, documentation));
}

}  // namespace endtoend_test
