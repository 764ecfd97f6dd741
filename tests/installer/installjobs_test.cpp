// The install and uninstall job lists: which jobs the run's state asks for, the post-install
// job while a restart is pending, the progress a pre-upgrade removal reports to the upgrading
// installer, the copy job's failures, and what the jobs put back when a callback raises.
#include "installer/tools/installercommontools.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "installer/jobs/installjobs.h"
#include "installer/jobs/uninstalltasks.h"
#include "installer/tools/nsisinstaller.h"
#include "installer/wizard/batchjobrunner.h"
#include "foundation/files/protectedfolder.h"
#include "runtime/core/seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/taskfixture.h"

#include <typeinfo>

namespace installjobs_test {

using namespace installertest;

namespace {

std::string ProtocolPackage()
{
    char path[MAX_PATH] = {};
    GetEnvironmentVariableA("NEXORA_TEST_NSIS_PROTOCOL_PACKAGE", path, MAX_PATH);
    return path;
}

std::vector<LPARAM> upgradeProgress;

LRESULT CALLBACK UpgradeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 7 && wParam == 0)
        upgradeProgress.push_back(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class InstallJobs : public TaskRun {
protected:
    void TearDown() override { TaskRun::TearDown(); }
    // The protocol package reads its behaviour from the folder it works in.
    void Behave(const std::string& behaviour) { WriteFileBytes(app_ + "behaviour.txt", behaviour); }
};

std::vector<std::string> JobNames(const TSetupBatchJobList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
        TSetupBatchJob* job = list.GetJob(i);
        std::string forward, backward;
        job->GetDescription(kDirectionForward, forward);
        job->GetDescription(kDirectionBackward, backward);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(list.GetWeight(i), 100);
        names.push_back(forward);
    }
    return names;
}

} // namespace

TEST_F(InstallJobs, InstallListFollowsTheRunsState)
{
    struct TCase {
        const char* Name;
        bool Legacy, Upgrade, Reinstall;
        std::vector<std::string> Jobs;
    };
    const std::string legacy = "Removing previous version...";
    const std::string pre = "Preparing installation process...";
    const std::string previous = "Removing files from previous installation...";
    const std::string copy = "Copying application files...";
    const std::string post = "Registering files...";
    const TCase cases[] = {
        {"first install", false, false, false, {pre, copy, post}},
        {"1.x and upgrade", true, true, false, {legacy, pre, previous, copy, post}},
        {"reinstall", false, true, true, {pre, copy, post}},
    };
    StartInstall();
    TSetupBatchJobList list;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InstallerInformation().SetLegacyInstallationFound(c.Legacy);
        InstallerInformation().SetUpgradeFromOlderVersion(c.Upgrade);
        InstallerInformation().Reinstall = c.Reinstall;
        BuildInstallJobs(list, MakeInstallPlan(InstallerInformation()), {}, {}, {}, {});
        EXPECT_EQ(JobNames(list), c.Jobs);
    }
    BuildUninstallJobs(list, MakeInstallPlan(InstallerInformation()), {}, {});
    EXPECT_EQ(JobNames(list),
              (std::vector<std::string>{"Unregistering files from the current installation...",
                                        "Removing application files...",
                                        "Deleting application configuration..."}));
}

// A type library waiting for the restart: the files are registered at the next logon instead.
TEST_F(InstallJobs, PostInstallWhileARestartIsPending)
{
    StartInstall({}, "[RegisterFiles]\r\nREGISTERDLL=missing.dll\r\n");
    WriteFileBytes(app_ + kStartupLockFileName, "");
    int restart = 0, completed = 0, failed = 0;
    TInstallDoPostInstallTasks job(MakeInstallPlan(InstallerInformation()));
    job.OnRestartRequired = [&] { ++restart; };
    job.OnCompleted = [&] { ++completed; };
    job.OnFailed = [&] { ++failed; };
    EXPECT_TRUE(job.Execute());
    EXPECT_EQ(restart, 1);
    EXPECT_EQ(completed + failed, 0);
    EXPECT_TRUE(rt::FileExists(app_ + kRegisterLockFileName));
    EXPECT_NE(ReadText(HKEY_LOCAL_MACHINE, kRunKeyPath, "RegNx" + brandingId_), "<missing>");
    EXPECT_TRUE(InstallerInformation().FilesReplacedAtRestart());

    // Without the lock the registration runs now, and its failure is the job's.
    DeleteFileA((app_ + kStartupLockFileName).c_str());
    InstallerInformation().SetFilesReplacedAtRestart(false);
    EXPECT_TRUE(job.Execute());
    EXPECT_EQ(failed, 1);
}

// 15 after the pre-uninstall tasks, 15 + 75 % of the package's progress (a half rounded to the
// even neighbour), 100 at the end.
TEST_F(InstallJobs, PreUpgradeRemovalReportsItsProgressToTheUpgradingInstaller)
{
    StartInstall({}, "", false);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = UpgradeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NexoraInstallJobsUpgrade";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    TInstallerInformation& info = InstallerInformation();
    info.SetPreUpgradeRemoval(true);
    info.UpgradeProgressWindow = window;
    info.UpgradeProgressMessage = WM_APP + 7;
    info.SetInstallerPath(ProtocolPackage());
    const struct {
        const char* behaviour;
        std::vector<LPARAM> sent;
    } cases[] = {
        // The package reports 0, 50, 150 and 100.
        {"", {15, 53, 90, 100}},
        // The package reports 6 and 14: 4.5 and 10.5 of the 75.
        {"halves", {15, 19, 25, 90, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Behave(c.behaviour);
        upgradeProgress.clear();
        int failed = 0, succeeded = 0;
        TSetupBatchJobList list;
        BuildUninstallJobs(
            list, MakeInstallPlan(InstallerInformation()), [&] { ++failed; }, [&] { ++succeeded; });
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_TRUE(list.GetJob(i)->Execute());
        EXPECT_EQ(upgradeProgress, c.sent);
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(succeeded, 1);
        EXPECT_TRUE(LogHas("Application successfully removed"));
    }
    DestroyWindow(window);
}

TEST_F(InstallJobs, CopyFailuresEndInTheLogAndOnFailed)
{
    struct TCase {
        const char* Name;
        std::string Package;
        std::string Behaviour;
    };
    const TCase cases[] = {
        {"start failure", folder_ + "\\missing.exe", ""},
        {"error code", ProtocolPackage(), "fail"},
        {"watchdog", ProtocolPackage(), "silent"},
    };
    const auto silence = rt::ScopedSeam(TNSISInstaller::SetSilenceLimitOverride, 1000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartInstall({}, "", false);
        Behave(c.Behaviour);
        InstallerInformation().SetInstallerPath(c.Package);
        int failed = 0;
        TInstallCopyFilesTasks job(MakeInstallPlan(InstallerInformation()));
        job.OnFailed = [&] { ++failed; };
        EXPECT_TRUE(job.Execute());
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(LogHas("Application file copy failed."));
        EXPECT_FALSE(LogHas("Application file copy successful."));
    }
}

// A job works from the plan it was built with: a later change of the run record reaches neither
// the package it starts nor the folder it gives the package.
TEST_F(InstallJobs, TheCopyJobRunsThePackageAndFolderOfItsPlan)
{
    StartInstall({}, "", false);
    TInstallPlan plan = MakeInstallPlan(InstallerInformation());
    plan.PackagePath = ProtocolPackage();
    const std::string elsewhere = folder_ + "\\Elsewhere\\";
    InstallerInformation().SetInstallerPath(folder_ + "\\missing.exe");
    InstallerInformation().SetInstallFolder(elsewhere);
    int failed = 0;
    TInstallCopyFilesTasks job(plan);
    job.OnFailed = [&] { ++failed; };
    EXPECT_TRUE(job.Execute());
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(LogHas("Application file copy successful."));
    const std::string planned = rt::IncludeTrailingPathDelimiter(plan.InstallFolder);
    EXPECT_TRUE(rt::FileExists(planned + "parameters.txt"));
    EXPECT_FALSE(rt::FileExists(elsewhere + "parameters.txt"));
}

// The copy clears what waits for the restart in its folder only where it names the folder itself
// or what the package wrote (an earlier removal's put-off deletion of a file written again); a
// folder shared with other programs keeps their scheduled replacements and deletions.
TEST_F(InstallJobs, TheCopyClearsOnlyThePackagesOwnPendingOperations)
{
    const std::string target = folder_ + "\\Tools";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    WriteFileBytes(target + "\\parameters.txt", "from before");
    WriteFileBytes(target + "\\other.exe", "another program");
    WriteFileBytes(target + "\\other.new", "its replacement");
    // Pairs of source and target, each name ending in a null; an empty target deletes.
    const auto pair = [](const std::string& source, const std::string& to) {
        return "\\??\\" + source + '\0' + (to.empty() ? "" : "!\\??\\" + to) + '\0';
    };
    const std::string foreign =
        pair(target + "\\other.new", target + "\\other.exe") + pair(target + "\\gone.log", "");
    const std::string value =
        pair(target + "\\parameters.txt", "") + foreign + pair(target, "") + '\0';
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(value.data()),
                             static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);

    StartInstall({}, "", false);
    InstallerInformation().SetInstallFolder(target);
    TInstallPlan plan = MakeInstallPlan(InstallerInformation());
    plan.PackagePath = ProtocolPackage();
    int failed = 0;
    TInstallCopyFilesTasks job(plan);
    job.OnFailed = [&] { ++failed; };
    EXPECT_TRUE(job.Execute());
    EXPECT_EQ(failed, 0);

    std::vector<char> after(65536);
    DWORD size = static_cast<DWORD>(after.size());
    ASSERT_EQ(RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(after.data()), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(after.data(), size), foreign + '\0');
}

// A raising callback leaves the job, after the group event is taken again and the log reopened.
TEST_F(InstallJobs, WhatTheJobsTookIsPutBackWhenACallbackRaises)
{
    StartInstall({}, "", false);
    // A setup package that cannot start fails the 1.x removal.
    WriteFileBytes(app_ + "setup.exe", "not a program");
    InstallerInformation().SetInstallerPath(app_ + "setup.exe");
    ASSERT_TRUE(TakeBrandGroupEvent(brandingId_));
    TUninstallMVR1xTasks legacy(MakeInstallPlan(InstallerInformation()));
    legacy.OnFailed = [] { throw EInstallerError("legacy removal failed"); };
    EXPECT_THROW(legacy.Execute(), EInstallerError);
    EXPECT_TRUE(LogHas("Could not start legacy application uninstaller: " +
                       rt::ExcludeTrailingPathDelimiter(app_)));
    EXPECT_TRUE(InstallerEventExists(GetBrandGroupEventName(brandingId_)));
    // This process holds it again: a second take is refused.
    EXPECT_FALSE(TakeBrandGroupEvent(brandingId_));

    Behave("");
    ASSERT_TRUE(CopyFileA(ProtocolPackage().c_str(), (app_ + "uninst.exe").c_str(), FALSE));
    InstallerInformation().SetUpgradeFromOlderVersion(true);
    TRemovePreviousVersionTasks previous(MakeInstallPlan(InstallerInformation()));
    previous.OnProgress = [](TSetupBatchJob*, int) { throw EInstallerError("progress failed"); };
    EXPECT_THROW(previous.Execute(), EInstallerError);
    const std::vector<std::string> lines = InstallerInformation().PendingLogLines();
    size_t completed = lines.size(), restarted = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("Log completed") != std::string::npos)
            completed = i;
        if (lines[i].find("Log started for application") != std::string::npos)
            restarted = i;
    }
    ASSERT_LT(completed, lines.size());
    EXPECT_GT(restarted, completed);
    EXPECT_TRUE(InstallerInformation().LogEnabled());
}

TEST_F(InstallJobs, BatchJobErrorsGoToTheLogInOrder)
{
    StartInstall();
    TSetupManager manager;
    TSetupBatchJobError& first = manager.Errors.AddError();
    first.ExceptionClassName = "EInstallerError";
    first.ExceptionMessage = "copy failed";
    first.Description = "Copying application files...";
    first.CallStack.Add("frame 1");
    first.AdditionalInformation = "disk full";
    // A value with a line break of its own stays on its line of the report.
    manager.Errors.AddError().ExceptionMessage = "second\r\nforged";
    LogBatchJobErrors(manager);
    const std::vector<std::string> lines = InstallerInformation().PendingLogLines();
    std::vector<std::string> reports;
    for (const std::string& line : lines)
        if (line.find("An unexpected error occurred.") != std::string::npos)
            reports.push_back(line.substr(line.find("An unexpected")));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0],
              "An unexpected error occurred. See information included below.\r\n\r\n"
              "************************\r\n* Unexpected exception *\r\n"
              "************************\r\nException class name: EInstallerError \r\n"
              "Exception message: copy failed\r\nDetailed description: Copying application "
              "files...\r\n\r\nframe 1\r\n\r\nAdditional information:\r\ndisk full\r\n"
              "************************\r\n");
    EXPECT_NE(reports[1].find("Exception message: second\\r\\nforged\r\n"), std::string::npos)
        << reports[1];
}

// The register-files page's job, and the uninstaller's clean-up started in the background.
TEST_F(InstallJobs, RegisterFilesJobAndUninstallerCleanUp)
{
    StartInstall({}, "[RegisterFiles]\r\nREGISTERDLL=missing.dll\r\n", false);
    int completed = 0, failed = 0;
    TInstallRegisterFilesTasks job(MakeInstallPlan(InstallerInformation()));
    job.OnCompleted = [&] { ++completed; };
    job.OnFailed = [&] { ++failed; };
    EXPECT_TRUE(job.Execute());
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(completed, 0);

    EXPECT_TRUE(CleanUpUninstaller(ProtocolPackage(), rt::ExcludeTrailingPathDelimiter(app_)));
    EXPECT_TRUE(
        LogHas("Deleting temporary files located in " + rt::ExcludeTrailingPathDelimiter(app_)));
    const DWORD start = GetTickCount();
    while (!rt::FileExists(app_ + "finalized.txt") && GetTickCount() - start < 20000)
        Sleep(50);
    EXPECT_TRUE(rt::FileExists(app_ + "finalized.txt"));
}

// A clean-up that cannot start says so, and that the folder stays, instead of announcing it.
TEST_F(InstallJobs, AnUninstallerCleanUpThatCannotStartSaysTheFolderStays)
{
    const std::string folder = rt::ExcludeTrailingPathDelimiter(app_);
    const std::string missing = app_ + "no such uninst.exe";
    EXPECT_FALSE(CleanUpUninstaller(missing, folder));
    EXPECT_TRUE(LogHas("Could not start the uninstaller's clean-up: " + missing +
                       " | The folder stays: " + folder));
    EXPECT_FALSE(LogHas("Deleting temporary files located in " + folder));
}

// A copy that fails takes the package's files out of a folder the run found empty (its logs
// stay); a folder that held anything else, or an installed version being upgraded, is left as
// it is. A folder the run made goes whole, with the levels it made above it.
TEST_F(InstallJobs, AFailedCopyLeavesNoPackageFilesInAFolderItFoundEmpty)
{
    // The package reads its behaviour beside itself, so the target folder stays as a case makes it.
    const std::string package = folder_ + "\\package\\setup.exe";
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\package").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(ProtocolPackage().c_str(), package.c_str(), FALSE));
    WriteFileBytes(folder_ + "\\package\\behaviour.txt", "vanish");
    struct TCase {
        const char* Name;
        bool Upgrade;
        std::vector<std::string> Before;
        bool Cleared;
        // The levels the run makes below its own folder of the case.
        std::string Inner;
    };
    const TCase cases[] = {
        {"new folder", false, {}, true, ""},
        {"new folder two levels deep", false, {}, true, "Inner\\"},
        {"installer logs only", false, {"NexoraInstaller.log", "nexorainstaller(1).LOG"}, true, ""},
        {"a file of someone else", false, {"keep.txt"}, false, ""},
        {"an installer log and a file", false, {"NexoraInstaller.log", "Setup.log"}, false, ""},
        {"upgrade", true, {}, false, ""},
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartInstall({}, "", false);
        const std::string top = folder_ + "\\Target " + std::to_string(++round) + "\\";
        const std::string target = top + c.Inner;
        for (const std::string& file : c.Before) {
            CreateDirectoryA(target.c_str(), nullptr);
            WriteFileBytes(target + file, "kept");
        }
        TInstallerInformation& run = InstallerInformation();
        run.SetUpgradeFromOlderVersion(c.Upgrade);
        run.SetInstallFolder(target);
        run.SetInstallerPath(package);
        int failed = 0;
        TInstallCopyFilesTasks job(MakeInstallPlan(InstallerInformation()));
        job.OnFailed = [&] { ++failed; };
        EXPECT_TRUE(job.Execute());
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(LogHas("Setup package ended without reporting its result"));
        EXPECT_TRUE(LogHas("Application file copy failed."));
        EXPECT_EQ(rt::FileExists(target + "bin\\partial.dat"), !c.Cleared);
        EXPECT_EQ(rt::FileExists(target + "parameters.txt"), !c.Cleared);
        EXPECT_EQ(LogHas("Removing the files of the failed installation from: " + target),
                  c.Cleared);
        for (const std::string& file : c.Before)
            EXPECT_TRUE(rt::FileExists(target + file)) << file;
        const bool made = c.Before.empty() && !c.Upgrade;
        EXPECT_EQ(rt::DirectoryExists(rt::ExcludeTrailingPathDelimiter(top)), !made);
    }
}

// The copy makes its folder's missing levels with the rights only administrators change before
// the package starts, and gives them to a folder holding this product's installation; a user's
// folder and another product's installation keep theirs.
TEST_F(InstallJobs, TheCopyGivesItsFolderTheInstallationsRightsBeforeThePackageStarts)
{
    struct TCase {
        const char* Name;
        // The folder's files before the install (an empty list and no folder: a new folder).
        std::vector<std::pair<std::string, std::string>> Before;
        bool Protected;
        // The marker goes after the job list is made, as the previous version's removal takes it.
        bool MarkerTakenFirst;
    };
    const std::string ours = "[Package]\r\nProduct=Nx" + brandingId_;
    const TCase cases[] = {
        {"a new folder two levels deep", {}, true, false},
        {"this product's installation", {{"uninst.ini", ours}}, true, false},
        {"an upgrade whose removal took the marker", {{"uninst.ini", ours}}, true, true},
        {"a user's folder", {{"notes.txt", "mine"}}, false, false},
        {"another product's installation",
         {{"uninst.ini", "[Package]\r\nProduct=Other"}},
         false,
         false},
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartInstall({}, "", false);
        const std::string top = folder_ + "\\Rights " + std::to_string(++round);
        const std::string target = top + (c.Before.empty() ? "\\Inner\\" : "\\");
        if (!c.Before.empty()) {
            ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
        }
        for (const auto& [name, text] : c.Before)
            WriteFileBytes(target + name, text);
        InstallerInformation().SetInstallFolder(target);
        TInstallPlan plan = MakeInstallPlan(InstallerInformation());
        plan.PackagePath = ProtocolPackage();
        const std::string folder = rt::ExcludeTrailingPathDelimiter(plan.InstallFolder);
        std::vector<std::string> told;
        const auto hook =
            rt::ScopedSeam(SetFolderDescriptorHook,
                           [&](const std::wstring& level, PSECURITY_DESCRIPTOR descriptor) {
                               // Told before the package has written anything or its start was
                               // logged.
                               EXPECT_NE(descriptor, nullptr);
                               EXPECT_FALSE(rt::FileExists(folder + "\\parameters.txt"));
                               EXPECT_FALSE(LogHas("File copy started"));
                               told.push_back(rt::WideToAnsi(level));
                           });
        int failed = 0;
        TInstallCopyFilesTasks job(plan);
        job.OnFailed = [&] { ++failed; };
        if (c.MarkerTakenFirst) {
            ASSERT_TRUE(DeleteFileA((target + "uninst.ini").c_str()));
        }
        EXPECT_TRUE(job.Execute());
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(rt::FileExists(folder + "\\parameters.txt"));
        std::vector<std::string> expected;
        if (c.Before.empty())
            expected = {rt::ExcludeTrailingPathDelimiter(rt::ExtractFilePath(folder)), folder};
        else if (c.Protected)
            expected = {folder};
        EXPECT_EQ(told, expected);
    }
}

// A folder with a link at any level of its path, or an existing one holding a link at any depth,
// is refused before the package starts: it writes nothing, no level is made or given rights,
// neither where a link leads nor at the named place, and the log says why.
TEST_F(InstallJobs, TheCopyRefusesAFolderBehindALinkOrHoldingOneBeforeThePackageStarts)
{
    const std::string elsewhere = folder_ + "\\Elsewhere", link = folder_ + "\\Link",
                      shared = folder_ + "\\Shared";
    const std::vector<TLinkedFolderCase> cases = MakeLinkedFolderCases(folder_, "Link");
    ASSERT_FALSE(cases.empty());
    for (const TLinkedFolderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartInstall({}, "", false);
        if (!c.Inside.empty()) {
            ASSERT_TRUE(MakeHostLink(elsewhere, c.Inside));
        }
        InstallerInformation().SetInstallFolder(c.Folder + "\\");
        TInstallPlan plan = MakeInstallPlan(InstallerInformation());
        plan.PackagePath = ProtocolPackage();
        int told = 0;
        const auto hook = rt::ScopedSeam(
            SetFolderDescriptorHook, [&](const std::wstring&, PSECURITY_DESCRIPTOR) { ++told; });
        int failed = 0;
        TInstallCopyFilesTasks job(plan);
        job.OnFailed = [&] { ++failed; };
        EXPECT_TRUE(job.Execute());
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(told, 0);
        EXPECT_TRUE(LogHas(c.Logged));
        EXPECT_TRUE(LogHas("Application file copy failed."));
        EXPECT_FALSE(LogHas("File copy started"));
        std::vector<std::string> entries;
        ForEachFolderEntry(elsewhere,
                           [&](const std::string& name, bool) { entries.push_back(name); });
        EXPECT_EQ(entries, std::vector<std::string>{"Inner"});
        entries.clear();
        ForEachFolderEntry(elsewhere + "\\Inner",
                           [&](const std::string& name, bool) { entries.push_back(name); });
        EXPECT_EQ(entries, std::vector<std::string>{"Config.ini"});
        EXPECT_FALSE(rt::FileExists(shared + "\\parameters.txt"));
        if (!c.Inside.empty()) {
            EXPECT_TRUE(RemoveHostLink(c.Inside));
        }
    }
    EXPECT_TRUE(RemoveHostLink(link));
}

// The log enters the installation folder once the copy has made it, with every line of the run
// from the banner on. A folder swapped for a link to another folder between the check and the
// log's first write there gets no log, in the folder it leads to or anywhere else: the lines,
// with why, go beside the program at the end of the run.
TEST_F(InstallJobs, TheLogEntersTheInstallationFolderOnlyWhereItIsNamed)
{
    const std::string besideProgram =
        rt::ExtractFilePath(GetProgramFileNameLong(true)) + "NexoraInstaller.log";
    const std::string victim = folder_ + "\\Victim";
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    struct TCase {
        const char* Name;
        bool Swap;
    };
    const TCase cases[] = {{"left where named", false}, {"swapped for a link", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFileA(besideProgram.c_str());
        StartInstall({}, "", false);
        const std::string target = folder_ + "\\Quillfen " + (c.Swap ? "Linked" : "Kept");
        // The swap comes the first time the log is about to open its file in the folder, whenever
        // in the run that is.
        bool swapped = false;
        const auto hook = rt::ScopedSeam(SetLogFileOpenHook, [&](const std::string& logFolder) {
            if (!c.Swap || swapped ||
                !rt::SameText(rt::ExcludeTrailingPathDelimiter(logFolder), target))
                return;
            swapped = true;
            if (rt::DirectoryExists(target)) {
                EXPECT_TRUE(MoveFileA(target.c_str(), (target + " Moved").c_str()));
            }
            EXPECT_TRUE(MakeHostLink(victim, target));
        });
        TInstallerInformation& info = InstallerInformation();
        info.SetInstallerState(isInstall);
        info.SetInstallFolder(target);
        info.EnableLog();
        info.Log("before the copy");
        TInstallPlan plan = MakeInstallPlan(info);
        // The swap's package cannot start: nothing of it goes through the link.
        plan.PackagePath = c.Swap ? folder_ + "\\missing.exe" : ProtocolPackage();
        int failed = 0;
        TInstallCopyFilesTasks job(plan);
        job.OnFailed = [&] { ++failed; };
        EXPECT_TRUE(job.Execute());
        EXPECT_EQ(failed, c.Swap ? 1 : 0);
        EXPECT_EQ(swapped, c.Swap);
        info.Log("after the copy");
        info.WriteLogBesideProgram = true;
        FreeInstallerInformation();
        started_ = false;

        const std::string log =
            ReadFileText(c.Swap ? besideProgram : target + "\\NexoraInstaller.log");
        // Only the run that never had its folder leaves a log beside the program.
        EXPECT_EQ(rt::FileExists(besideProgram), c.Swap);
        DeleteFileA(besideProgram.c_str());
        std::vector<std::string> lines = {"# Date: ", "Log started for application: ",
                                          "Application installation folder changed to: " + target +
                                              "\\",
                                          ": before the copy\r\n"};
        if (c.Swap)
            lines.push_back("The log file does not lie where it is named, nothing was written to "
                            "it: " +
                            target + "\\NexoraInstaller.log\r\n");
        lines.push_back(c.Swap ? "Application file copy failed."
                               : "Application file copy successful.");
        lines.push_back(": after the copy\r\n");
        lines.push_back(": Log completed\r\n");
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << log;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_FALSE(rt::FileExists(victim + "\\NexoraInstaller.log"));
        std::vector<std::string> entries;
        ForEachFolderEntry(victim, [&](const std::string& name, bool) { entries.push_back(name); });
        EXPECT_EQ(entries, std::vector<std::string>{});
        if (c.Swap) {
            EXPECT_TRUE(RemoveHostLink(target));
        }
    }
}

} // namespace installjobs_test
