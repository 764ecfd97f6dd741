#include "config/appconfig.h"
#include "foundation/system/cmdline.h"
#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "installer/base/folderchecks.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/threads/hiddenwindow.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/installerfixture.h"
#include "tests/installer/ownfolderrun.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace installertools_test {

namespace {

using namespace installertest;

using InstallerTools = InstallerRun;

TEST_F(InstallerTools, ValidLocalFolderPaths)
{
    const struct {
        const char* path;
        bool valid;
    } cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"C:\\Program Files\\Brand", true},
        {"C:\\Program Files\\Brand\\", true},
        {"C:\\Program Files.\\Brand", false},
        {"C:\\Brand\\\\", false},
        {"C:\\Brand\\\\x", false},
        {"C:\\Br<and", false},
        {"C:Brand", false},
        {"\\\\server\\share\\Brand", false},
        {"Brand", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidLocalFolderPath(c.path), c.valid) << c.path;
}

TEST_F(InstallerTools, CreatableFoldersLeaveTheDiskAsItWas)
{
    const std::string deep = folder_ + "\\Level1\\Level2\\Level3";
    EXPECT_TRUE(CanCreateFolder(deep));
    EXPECT_FALSE(Exists(folder_ + "\\Level1"));
    EXPECT_TRUE(CanCreateFolder(folder_));
    EXPECT_FALSE(CanCreateFolder("C:\\"));
    EXPECT_FALSE(CanCreateFolder("C:\\OneLevel")) << "one level without trailing backslash";
    EXPECT_FALSE(CanCreateFolder("\\\\server\\share\\Brand\\"));
    EXPECT_FALSE(CanCreateFolder(""));
    EXPECT_FALSE(CanCreateFolder(folder_ + "\\bad.\\x"));
    // Too long for its last levels: the trial makes the levels that fit and takes them back.
    std::string tooLong = folder_;
    while (tooLong.size() < 305)
        tooLong += "\\Nested";
    EXPECT_FALSE(CanCreateFolder(tooLong));
    EXPECT_FALSE(Exists(folder_ + "\\Nested"));

    EXPECT_EQ(FindDeepestExistingFolder(folder_ + "\\No\\Such\\"), folder_);
    EXPECT_EQ(FindDeepestExistingFolder(folder_ + "\\"), folder_);
    char freeDrive[] = "?:\\Brand";
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'D'; --letter)
        if (!(drives & (1u << (letter - 'A')))) {
            freeDrive[0] = letter;
            break;
        }
    ASSERT_NE(freeDrive[0], '?');
    EXPECT_EQ(FindDeepestExistingFolder(freeDrive), "");
}

// The trial never makes a level behind a link: a folder below one (one or two levels up) cannot be
// made, and nothing appears where the link leads.
TEST_F(InstallerTools, TheTrialMakesNothingBehindALink)
{
    const std::string elsewhere = folder_ + "\\Elsewhere", link = folder_ + "\\Apps";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((elsewhere + "\\Inner").c_str(), nullptr));
    ASSERT_TRUE(MakeHostLink(elsewhere, link));
    for (const std::string& folder : {link + "\\Quillfen\\", link + "\\Inner\\Quillfen\\Deeper"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(CanCreateFolder(folder));
    }
    EXPECT_FALSE(Exists(elsewhere + "\\Quillfen"));
    EXPECT_FALSE(Exists(elsewhere + "\\Inner\\Quillfen"));
    EXPECT_TRUE(RemoveHostLink(link));
}

// The trial holds to what the first check found and makes its levels as the install does: with
// the installation's rights (no other user can put anything into them meanwhile), created new. A
// level found missing that exists by then, or a trial folder it cannot take back (someone put a
// file into it), refuses with the line the caller logs; a file at the folder's name or at a level
// above is refused by the first check with its own line, and the trial makes nothing below it.
TEST_F(InstallerTools, TheTrialHoldsToWhatTheFirstCheckFound)
{
    const auto readText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string file = folder_ + "\\Target.dat";
    WriteFileBytes(file, "a file");
    struct TCase {
        const char* Name;
        // Apps existed when the folder was checked.
        bool AppsThere;
        std::string Folder;
        // Done after the first check: a folder made by someone else, or a file dropped into the
        // trial's folder while it exists.
        std::string MadeAfterCheck, DroppedInTrial;
        std::string Checked, Refused;
        std::vector<std::string> Trial;
    };
    const std::string apps = folder_ + "\\Apps", quillfen = apps + "\\Quillfen";
    const std::string madeSince =
        "The installation folder was made by someone else after it was checked: ";
    const std::string notTakenBack =
        "The installation folder's trial could not take back the levels it made: " + quillfen;
    const std::string isFile = "The installation folder is a file, or lies below one: " + file;
    const TCase cases[] = {
        {"two missing levels", false, quillfen, "", "", "", "", {apps, quillfen}},
        {"the folder made since", true, quillfen, quillfen, "", "", madeSince + quillfen, {}},
        {"a level above made since", false, quillfen, apps, "", "", madeSince + apps, {}},
        {"put into the trial", false, quillfen, "", quillfen, "", notTakenBack, {apps, quillfen}},
        {"a file at the folder's name", false, file, "", "", isFile, "", {}},
        {"a file one level up", false, file + "\\Quillfen", "", "", isFile, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveTree(apps);
        if (c.AppsThere) {
            ASSERT_TRUE(CreateDirectoryA(apps.c_str(), nullptr));
        }
        TFolderFound found;
        EXPECT_EQ(InstallationFolderRefusal(c.Folder, &found), c.Checked);
        EXPECT_EQ(found.Checked, c.Checked.empty());
        if (!c.MadeAfterCheck.empty()) {
            ASSERT_TRUE(ForceFolderExists(c.MadeAfterCheck));
            WriteFileBytes(c.MadeAfterCheck + "\\theirs.txt", "theirs");
        }
        std::vector<std::string> told;
        const auto rights = rt::ScopedSeam(SetFolderDescriptorHook,
                                           [&](const std::wstring& level, PSECURITY_DESCRIPTOR sd) {
                                               EXPECT_NE(sd, nullptr);
                                               told.push_back(rt::WideToAnsi(level));
                                           });
        const auto trial =
            rt::ScopedSeam(SetTrialFolderHook, [&](const std::vector<std::wstring>&) {
                if (!c.DroppedInTrial.empty())
                    WriteFileBytes(c.DroppedInTrial + "\\theirs.txt", "theirs");
            });
        std::string refusal;
        EXPECT_EQ(CanCreateFolder(c.Folder, found, &refusal),
                  c.Checked.empty() && c.Refused.empty());
        EXPECT_EQ(refusal, c.Refused);
        EXPECT_EQ(told, c.Trial);
        // Nothing of the trial's stays but what holds another's file.
        const std::string theirs = !c.MadeAfterCheck.empty() ? c.MadeAfterCheck : c.DroppedInTrial;
        EXPECT_EQ(Exists(apps), c.AppsThere || !theirs.empty());
        if (!theirs.empty()) {
            EXPECT_EQ(readText(theirs + "\\theirs.txt"), "theirs");
        }
        EXPECT_FALSE(Exists(quillfen) && theirs != quillfen);
    }
    EXPECT_EQ(readText(file), "a file");
    RemoveTree(apps);
}

// A drive root is no installation folder: the checks of its name refuse it. The link check does
// not look at it, nor at the drive's current folder, which "C:" alone would name.
TEST_F(InstallerTools, ADriveRootIsLeftToTheChecksOfItsName)
{
    const std::string elsewhere = folder_ + "\\Elsewhere", link = folder_ + "\\Apps";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(MakeHostLink(elsewhere, link));
    char current[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, current), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    const std::string drive = rt::ExtractFileDrive(folder_);
    for (const std::string& root : {drive + "\\", drive}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(InstallationFolderRefusal(root), "");
        EXPECT_FALSE(CanCreateFolder(root));
    }
    EXPECT_TRUE(SetCurrentDirectoryA(current));
    EXPECT_TRUE(RemoveHostLink(link));
}

TEST_F(InstallerTools, DiskSpaceAndWriteAccess)
{
    StartRun();
    const auto diskSpace =
        rt::ScopedSeam(SetDiskFreeSpaceHook, [](const std::string& root, uint64_t& freeBytes) {
            freeBytes = root == "C:\\" ? 1000 * 1024 + 1023 : 0;
            return true;
        });
    InstallerInformation().SetRequiredSpace(1000);
    EXPECT_FALSE(HasEnoughDiskSpace("C:")) << "equal is not enough";
    EXPECT_FALSE(HasEnoughDiskSpace("C:\\"));
    InstallerInformation().SetRequiredSpace(999);
    EXPECT_TRUE(HasEnoughDiskSpace("C:\\"));
    const auto realDisk = rt::ScopedSeam(SetDiskFreeSpaceHook, nullptr);
    EXPECT_TRUE(HasEnoughDiskSpace("C:")) << "the real disk has more than 999 KB free";

    const std::string target = folder_ + "\\Target";
    WriteFileBytes(target + "\\test\\keep.txt", "x");
    EXPECT_TRUE(CanWriteToFolder(target));
    rt::TStringList left;
    FindFiles(target, left, true);
    ASSERT_EQ(left.Count(), 1) << "only what was there before";
    EXPECT_TRUE(Exists(target + "\\test\\keep.txt"));
    EXPECT_FALSE(CanWriteToFolder(folder_ + "\\Missing"));
}

// A probe name that reads as free but cannot be made (a link to nothing) gives the next one, and
// the probes still go; when no name of a probe can be made the folder reads as not writable.
TEST_F(InstallerTools, AWriteProbeTakesTheFirstNameItCanMake)
{
    StartRun();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int>>
            refused; // a probe's name and how many of its forms
        bool writable;
    } cases[] = {
        {"its first names refused", {{"test", 1}, {"test.tmp", 1}}, true},
        {"no name for the probe folder", {{"test", kNumberedNameTries}}, false},
        {"no name for the probe file", {{"test.tmp", kNumberedNameTries}}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder_ + "\\Probed" + std::to_string(++n);
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
        for (const auto& [name, count] : c.refused)
            ASSERT_TRUE(MakeHostLinksToNothingAtNumberedNames(target, rt::ChangeFileExt(name, ""),
                                                              rt::ExtractFileExt(name), count));
        EXPECT_EQ(CanWriteToFolder(target), c.writable);
        // Only the links were there: no probe stays under any name.
        EXPECT_TRUE(RemoveHostLinksIn(target, "test*"));
        rt::TStringList left;
        FindFiles(target, left, true);
        EXPECT_EQ(left.Count(), 0) << left.Text();
        EXPECT_TRUE(RemoveDirectoryA(target.c_str()));
    }
}

// A failed fresh install empties the folder it went into, which may be a user's own: swapped for a
// link (or a level above it) while the package ran, it leads nowhere, and what lies where the link
// leads stays.
TEST_F(InstallerTools, TheLeftoversOfAFailedInstallGoOnlyWhereTheFolderIsNamed)
{
    StartRun();
    const std::string elsewhere = folder_ + "\\Elsewhere", link = folder_ + "\\Apps",
                      plain = folder_ + "\\Plain";
    for (const std::string& base : {plain, elsewhere, elsewhere + "\\Inner"})
        for (const char* file : {"\\bin\\partial.dat", "\\data.txt", "\\NexoraInstaller.log"})
            WriteFileBytes(base + file, "x");
    ASSERT_TRUE(MakeHostLink(elsewhere, link));

    RemovePackageLeftovers(plain + "\\");
    EXPECT_FALSE(Exists(plain + "\\bin"));
    EXPECT_FALSE(Exists(plain + "\\data.txt"));
    EXPECT_TRUE(Exists(plain + "\\NexoraInstaller.log"));

    for (const std::string& folder : {link, link + "\\Inner"}) {
        SCOPED_TRACE(folder);
        RemovePackageLeftovers(folder + "\\");
        EXPECT_TRUE(LogHas("Not deleted, not where named: " + folder));
    }
    for (const std::string& base : {elsewhere, elsewhere + "\\Inner"})
        for (const char* file : {"\\bin\\partial.dat", "\\data.txt"})
            EXPECT_TRUE(Exists(base + file)) << base + file;
    EXPECT_TRUE(RemoveHostLink(link));
}

TEST_F(InstallerTools, DefaultInstallFolder)
{
    StartRun({{"InstallationSubFolder", "Brand\\Product"}});
    const std::string folder = GetDefaultInstallFolder();
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(folder.ends_with("\\Brand\\Product\\")) << folder;
    EXPECT_TRUE(rt::DirectoryExists(rt::ExtractFileDir(
        rt::ExcludeTrailingBackslash(rt::ExtractFileDir(rt::ExcludeTrailingBackslash(folder))))));
    StartRun();
    EXPECT_EQ(GetDefaultInstallFolder(), "");
}

TEST_F(InstallerTools, ProcessesExitCodesAndTimeLimits)
{
    const std::string helper = "\"" + HelperPath() + "\"";
    EXPECT_EQ(ExecuteWithExitCode(helper + " /exit=7", "", SW_HIDE, 0), 7u);
    EXPECT_EQ(ExecuteWithExitCode(helper + " /sleep=400 /exit=3", folder_, SW_HIDE, 0), 3u)
        << "no limit: waits for the end";
    // 259 is an exit code like any other once the process has ended.
    EXPECT_EQ(ExecuteWithExitCode(helper + " /exit=259", "", SW_HIDE, 20000), 259u);

    const DWORD start = GetTickCount();
    try {
        ExecuteWithExitCode(helper + " /sleep=forever", "", SW_HIDE, 500);
        ADD_FAILURE() << "no error";
    } catch (const EExecuteWithExitCodeError& error) {
        EXPECT_EQ(std::string(error.Message())
                      .rfind("Allowed run time for the '" + helper +
                                 " /sleep=forever' process has elapsed. | "
                                 "Delay: 500 | Elapsed: ",
                             0),
                  0u)
            << error.Message();
    }
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 5400u) << "the grace time passed";
    EXPECT_LT(elapsed, 15000u);

    try {
        ExecuteWithExitCode("\"" + folder_ + "\\missing.exe\"", "", SW_HIDE, 0);
        ADD_FAILURE() << "no error";
    } catch (const EExecuteWithExitCodeError& error) {
        EXPECT_EQ(std::string(error.Message()),
                  "Unable to create a process for \"" + folder_ + "\\missing.exe\". Error: 2");
    }
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Programs start through the shell even in a process that already holds administrator rights
// (as Wine's does): the program gets its parameters, the handle reads its exit code, and a
// missing program fails without a handle.
TEST_F(InstallerTools, ProgramsStartThroughTheShell)
{
    const std::string program = folder_ + "\\setup package.exe";
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), program.c_str(), FALSE));
    WriteFileBytes(program + ".calls", "");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.lpParameters = "/exit=5 /D=C:\\Program Files\\App";
    info.nShow = SW_HIDE;
    ASSERT_TRUE(StartProgram(info));
    const rt::TKernelHandle process(info.hProcess);
    ASSERT_EQ(WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.Get(), &code));
    EXPECT_EQ(code, 5u);
    const std::string calls = FileText(program + ".calls");
    EXPECT_NE(calls.find(program + "\" /exit=5 /D=C:\\Program Files\\App\r\n"), std::string::npos)
        << calls;

    const std::string missing = folder_ + "\\missing.exe";
    info.lpFile = missing.c_str();
    EXPECT_FALSE(StartProgram(info));
    EXPECT_EQ(info.hProcess, nullptr);
}

// A waiting round ends when a message sent from elsewhere arrives (dispatched before it returns)
// or when its object is signalled, long before its interval.
TEST_F(InstallerTools, WaitingRoundsWakeForMessagesAndTheirObject)
{
    bool handled = false;
    HWND window =
        rt::AllocateMessageHWnd([&handled](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_APP)
                return std::nullopt;
            handled = true;
            return 0;
        });
    std::thread sender([window] {
        Sleep(100);
        SendMessageA(window, WM_APP, 0, 0);
    });
    DWORD start = GetTickCount();
    while (!handled && GetTickCount() - start < 30000)
        EXPECT_FALSE(WaitAndDispatchThreadMessages(30000));
    sender.join();
    EXPECT_TRUE(handled);
    EXPECT_LT(GetTickCount() - start, 10000u);
    rt::DeallocateHWnd(window);

    const rt::TKernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::thread setter([&event] {
        Sleep(100);
        SetEvent(event.Get());
    });
    start = GetTickCount();
    bool signalled = false;
    while (!signalled && GetTickCount() - start < 30000)
        signalled = WaitAndDispatchThreadMessages(30000, event.Get());
    setter.join();
    EXPECT_TRUE(signalled);
    EXPECT_LT(GetTickCount() - start, 10000u);
    ResetEvent(event.Get());
    EXPECT_FALSE(WaitAndDispatchThreadMessages(100, event.Get()));
}

// The receiving side of upgrade progress: a window of this process records what arrives.
std::vector<std::pair<WPARAM, LPARAM>> received;
UINT progressMessage = 0;

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == progressMessage && progressMessage != 0) {
        received.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A removal started by a newer installer (this program again, in a child process) reports its
// progress to the newer installer's window; without UPGRADE it sends nothing.
TEST_F(InstallerTools, UpgradeProgressReachesTheCallingInstaller)
{
    progressMessage = RegisterWindowMessageA("NexoraInstallerTestsUpgradeProgress");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProgressWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NexoraInstallerTestsProgress";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    for (const char* upgrade : {"/UPGRADE", ""}) {
        SCOPED_TRACE(upgrade);
        received.clear();
        const std::string command =
            rt::Format("\"%s\" --gtest_filter=UpgradeProgress.Child /UNINSTALL %s "
                       "/UPGRADEPROGRESSHANDLE:%d /UPGRADEMSGNUMBER:%d",
                       {program, upgrade, static_cast<int64_t>(reinterpret_cast<INT_PTR>(window)),
                        static_cast<int64_t>(progressMessage)});
        // The runner dispatches this thread's messages while it waits, as the installer does.
        EXPECT_EQ(ExecuteWithExitCode(command, "", SW_HIDE, 60000), 0u);
        if (*upgrade) {
            ASSERT_EQ(received.size(), 2u);
            EXPECT_EQ(received[0], std::make_pair(WPARAM(0), LPARAM(50)));
            EXPECT_EQ(received[1], std::make_pair(WPARAM(1), LPARAM(0)));
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
    DestroyWindow(window);
}

TEST(UpgradeProgress, Child)
{
    std::string handle, number;
    if (FindCommandLineSwitch("UPGRADEPROGRESSHANDLE", handle) == 0)
        GTEST_SKIP() << "runs in the child process of UpgradeProgressReachesTheCallingInstaller";
    FindCommandLineSwitch("UPGRADEMSGNUMBER", number);
    TInstallerInformation& info = InstallerInformation();
    info.WriteLogBesideProgram = false;
    info.ParseCommandLine(GetCommandLineA());
    // What the main program reads when UPGRADE is set.
    info.UpgradeProgressWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::stoll(handle)));
    info.UpgradeProgressMessage = static_cast<UINT>(std::stoul(number));
    SendUpgradeProgress(0, 50);
    SendUpgradeProgress(1, 0);
    FreeInstallerInformation();
}

TEST_F(InstallerTools, BrandingCheck)
{
    const TValues valid = {
        {"MainApplicationSingleInstanceIdentifier", "{11111111-2222-3333-4444-555555555555}"},
        {"ServiceClassID", "{66666666-2222-3333-4444-555555555555}"},
        {"SoftwareUpdaterConfigKeyLocation", "System"},
        {"GlobalNexoraSystemConfigKeyLocation", "SYSTEM"},
        {"WindowsAddRemoveProgramID", "BrandARP"},
        {"RootFolderKeyLocation", "Software\\NexoraInstallerTests\\Global"},
        {"TessaroClassID", "{77777777-2222-3333-4444-555555555555}"},
    };
    const std::map<std::string, std::string> commands = {
        {"InstallerCommands.ini", "[Install]\r\n"}};
    struct TCase {
        const char* what;
        TValues change;
        bool withCommands;
        bool result;
    } cases[] = {
        {"complete", {}, true, true},
        {"no installer commands", {}, false, false},
        {"updater key elsewhere", {{"SoftwareUpdaterConfigKeyLocation", "Updater"}}, true, false},
        {"malformed class id", {{"ServiceClassID", "{6666-2222}"}}, true, false},
        {"unknown ProgID",
         {{"MainApplicationSingleInstanceIdentifier", "No.Such.ProgID"}},
         true,
         false},
        {"no event name", {{"NexoraInstallerEventName", ""}}, true, false},
        {"no Add/Remove id", {{"WindowsAddRemoveProgramID", ""}}, true, false},
        // Where the install records itself and the removal finds it.
        {"no high-level key part", {{"HighLevelRegistryKeyPart", ""}}, true, false},
        {"no branding key part", {{"BrandingRegistryKeyPart", ""}}, true, false},
        {"no global key", {{"GlobalNexoraConfigKeyLocation", ""}}, true, false},
        {"no toolbar root folder key", {{"RootFolderKeyLocation", ""}}, true, false},
        {"toolbar class no class id", {{"TessaroClassID", "Tessaro"}}, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TValues values = CoreValues(valid);
        for (const auto& [name, value] : c.change)
            values[name] = value;
        StartPackage(values, {}, c.withCommands ? commands : std::map<std::string, std::string>{});
        EXPECT_EQ(CheckBrandingForInstaller(), c.result);
    }
}

struct TShellCall {
    std::string verb, file, parameters;
    int show = -1;
};
std::vector<TShellCall> shellCalls;

TEST_F(InstallerTools, StartingTheInstalledApplication)
{
    StartRun();
    const auto shellExecute =
        rt::ScopedSeam(SetShellExecuteHook, [](const std::string& verb, const std::string& file,
                                               const std::string& parameters, int show) {
            shellCalls.push_back({verb, file, parameters, show});
        });
    shellCalls.clear();
    const std::string root = folder_ + "\\Root\\";
    config_->GlobalConfig().SetRootFolder(root);
    const std::string app = root + "Nexora-" + brandingId_ + ".exe";
    const std::string service = root + "NexoraService-" + brandingId_ + ".exe";

    EXPECT_FALSE(StartMainApplication());
    EXPECT_TRUE(LogHas("Could not find the executable file: " + app));
    EXPECT_TRUE(shellCalls.empty());

    WriteFileBytes(app, "x");
    WriteFileBytes(service, "x");
    EXPECT_TRUE(StartMainApplication());
    EXPECT_TRUE(StartServiceApplication());
    InstallerInformation().SetSilent(true);
    EXPECT_TRUE(StartMainApplication());
    EXPECT_TRUE(StartServiceApplication());
    PrintFile(root + "License.txt");
    ASSERT_EQ(shellCalls.size(), 5u);
    const TShellCall expected[] = {
        {"open", app, "/WAITFORINSTALLER", SW_SHOWNORMAL},
        {"open", service, "/tray /NOREGLCKCHK", SW_SHOWNORMAL},
        {"open", app, "/WAITFORINSTALLER /silentinstall", SW_SHOWNORMAL},
        {"open", service, "/tray /NOREGLCKCHK /silentinstall", SW_SHOWNORMAL},
        {"print", root + "License.txt", "", SW_HIDE},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shellCalls[i].verb, expected[i].verb) << i;
        EXPECT_EQ(shellCalls[i].file, expected[i].file) << i;
        EXPECT_EQ(shellCalls[i].parameters, expected[i].parameters) << i;
        EXPECT_EQ(shellCalls[i].show, expected[i].show) << i;
    }
    EXPECT_TRUE(LogHas("Main application started successfully"));
    EXPECT_TRUE(LogHas("Service started successfully"));
}

// A setup or a file registration runs from the installation folder: the application and the
// service there start only as the check of the run's own files holds them and each sub-folder on
// their way. One that another account can change, or that lies in a sub-folder another account can
// change, is not started, and the log says so.
TEST_F(InstallerTools, AnApplicationOrServiceThatOthersCanChangeIsNotStarted)
{
    StartRun();
    const auto shellExecute =
        rt::ScopedSeam(SetShellExecuteHook, [](const std::string& verb, const std::string& file,
                                               const std::string& parameters, int show) {
            shellCalls.push_back({verb, file, parameters, show});
        });
    const std::string run = folder_ + "\\Run\\";
    for (const std::string& f : {run, run + "Sub"})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
    const wchar_t* const loose = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)";
    const wchar_t* const own = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";
    const installertest::TOwnFolderRun ownRun(run);
    const struct {
        const char* root;       // below the run's folder
        const char* changeable; // what others can change, below the run's folder
        bool mainStarts, serviceStarts;
    } cases[] = {
        {"", "app", false, true},
        {"", "service", true, false},
        {"Sub\\", "Sub", false, false},
        {"Sub\\", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + ", others can change: " + c.changeable);
        const std::string root = run + c.root;
        config_->GlobalConfig().SetRootFolder(root);
        const std::string app = root + "Nexora-" + brandingId_ + ".exe";
        const std::string service = root + "NexoraService-" + brandingId_ + ".exe";
        for (const std::string& file : {app, service})
            WriteFileBytes(file, "x");
        for (const std::string& object : {run + "Sub", app, service})
            ASSERT_TRUE(SetObjectDacl(object, own)) << object;
        const std::string changeable = std::string(c.changeable) == "app"       ? app
                                       : std::string(c.changeable) == "service" ? service
                                       : *c.changeable                          ? run + c.changeable
                                                                                : std::string();
        if (!changeable.empty()) {
            ASSERT_TRUE(SetObjectDacl(changeable, loose));
        }
        ASSERT_TRUE(HoldOwnFiles(false)) << rt::WideToAnsi(OwnFilesRefusal().Object);
        shellCalls.clear();
        EXPECT_EQ(StartMainApplication(), c.mainStarts);
        EXPECT_EQ(StartServiceApplication(), c.serviceStarts);
        std::vector<std::string> started;
        for (const TShellCall& call : shellCalls)
            started.push_back(call.file);
        std::vector<std::string> expected;
        for (const auto& [file, starts] :
             {std::pair{app, c.mainStarts}, {service, c.serviceStarts}})
            if (starts)
                expected.push_back(file);
            else
                EXPECT_TRUE(LogHas(
                    "Program refused, the check of the program's own folder does not pass it: " +
                    file));
        EXPECT_EQ(started, expected);
        ReleaseOwnFiles();
        for (const std::string& file : {app, service})
            DeleteFileA(file.c_str());
    }
    ASSERT_TRUE(SetObjectDacl(run + "Sub", own));
}

class TRecordingRegistrar : public IMapiApplicationRegistrar {
public:
    bool RegisterMapiApplication(const std::string& ExeFileName) override
    {
        names.push_back(ExeFileName);
        return true;
    }
    std::vector<std::string> names;
};

TEST_F(InstallerTools, SystemRegistrations)
{
    StartRun({{"FirefoxConnectorGUID", "{ABCDEF01-2222-3333-4444-555555555555}"},
              {"ApplicationExeName", "NexoraApplication" + brandingId_ + ".exe"},
              {"NexoraServiceExeName", "Svc.exe"}});
    const std::string exe = "NexoraApplication" + brandingId_ + ".exe";
    InstallerInformation().SetInstallFolder(folder_ + "\\App");
    const std::string install = folder_ + "\\App\\";
    WriteFileBytes(install + exe, "x");

    RegisterAppPath(install);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exe;
    char data[MAX_PATH] = {};
    DWORD size = sizeof(data);
    ASSERT_EQ(
        RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::string(data), install + exe);
    size = sizeof(data);
    ASSERT_EQ(
        RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Path", RRF_RT_REG_SZ, nullptr, data, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::string(data), install);
    UnregisterAppPath();
    HKEY opened = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);

    WriteFirefoxEndpointsFile(install);
    EXPECT_EQ(ReadAll(install + "IndrixPlugIns-s.ini"),
              "[FirefoxEndpoints]\r\nConfigGuid={ABCDEF01-2222-3333-4444-555555555555}\r\n");
    DeleteFirefoxEndpointsFile(install);
    EXPECT_FALSE(Exists(install + "IndrixPlugIns-s.ini"));

    TRecordingRegistrar registrar;
    const auto mapiRegistrar = rt::ScopedSeam(SetMapiApplicationRegistrar, &registrar);
    RegisterMapiApplicationFiles(install);
    ASSERT_GE(registrar.names.size(), 2u);
    EXPECT_EQ(registrar.names.front(), exe);
    EXPECT_EQ(registrar.names.back(), "Svc.exe");
    if (registrar.names.size() == 3) {
        char shortName[MAX_PATH] = {};
        GetShortPathNameA((install + exe).c_str(), shortName, MAX_PATH);
        EXPECT_EQ(registrar.names[1], rt::ExtractFileName(shortName));
    }
}

TEST_F(InstallerTools, LicenceErrorLevelAndStartWithWindows)
{
    const std::string valueName = Unique("Nexora Start ");
    StartPackage(CoreValues(), {{"LoadServiceAtStartupRegistryKey_DisplayName", valueName}},
                 {{"License.txt", "Licence text"}});
    rt::TMemoryStream licence;
    EXPECT_TRUE(LoadLicenseText(licence));
    EXPECT_EQ(licence.Size(), 12);
    EXPECT_TRUE(LogHas("License successfully loaded."));

    SetInstallerErrorLevel(3);
    EXPECT_EQ(GetInstallerErrorLevel(), 3);
    EXPECT_TRUE(LogHas("Installer error level changed to: 3"));
    SetInstallerErrorLevel(0);

    InstallerInformation().SetInstallFolder(folder_);
    SetStartWithWindowsLogged();
    EXPECT_TRUE(LogHas("Application set to start when computer starts for current user "));
    RemoveStartWithWindowsLogged();
    EXPECT_TRUE(LogHas("Successfully removed MS Windows startup registry entry: Key: "
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Run | Name: " +
                       valueName));

    StartRun();
    rt::TMemoryStream none;
    EXPECT_FALSE(LoadLicenseText(none));
    EXPECT_TRUE(LogHas("Error while loading license."));
    SetStartWithWindowsLogged();
    EXPECT_TRUE(
        LogHas("Failed to set application to start when computer starts for current user "));
}

} // namespace

} // namespace installertools_test
