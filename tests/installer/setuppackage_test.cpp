// The sample setup package started as users start it: double-clicked, as the installation's
// uninst.exe (Remove in Add/Remove Programs; "/S" as another edition runs it), and the clean-up
// runs the installer asks of it. The package and everything it starts run as real processes with
// a temporary folder of the test's own, so that what stays there can be seen.
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/filerights.h"
#include "tests/installer/folderholders.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/sampleleftovers.h"
#include "tests/installer/taskfixture.h"
#include "tests/support.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <tlhelp32.h>

namespace setuppackage_test {

// shared-state: uses shared:sample_running_event (the sample's installer asks whether its
// application runs) shared-state: uses shared:nexoraapp_registration (the install registers the
// application's classes, the removal unregisters them)

using namespace installertest;

namespace {

// The sample branding's Add/Remove Programs identifier.
const std::string kEntryKey = std::string(kUninstallKey) + "QuillfenSearch";

std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachFolderEntry(folder, [&](const std::string& name, bool) { names.push_back(name); });
    return names;
}

void CopyTree(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    ForEachFolderEntry(from, [&](const std::string& name, bool isFolder) {
        if (isFolder)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    });
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text.empty() ? "(nothing)" : text;
}

std::string Listing(const std::string& folder)
{
    return Joined(EntriesOf(folder));
}

// Every file and folder below the folder ("sub\\" for a folder), sorted.
std::vector<std::string> TreeOf(const std::string& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    ForEachFolderEntry(folder, [&](const std::string& name, bool isFolder) {
        names.push_back(prefix + name + (isFolder ? "\\" : ""));
        if (isFolder)
            for (const std::string& inner : TreeOf(folder + "\\" + name, prefix + name + "\\"))
                names.push_back(inner);
    });
    std::sort(names.begin(), names.end());
    return names;
}

// What an install writes first into the installation folder: the removals act only on a folder
// holding it.
const char* const kInstalledMarker = "uninst.ini";
const char* const kInstalledMarkerText = "[Package]\r\nProduct=QuillfenSearch\r\n";

class SetupPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only a suite's own entry holds the locks these tests need; the program's remaining
        // entry runs every test that no entry names ("-<the entries' suites>").
        ASSERT_NE(std::string(GTEST_FLAG_GET(filter)).rfind('-', 0), 0u)
            << "this suite has no CTest entry of its own (tests/installer/CMakeLists.txt)";
        StartWithoutSampleLeftovers();
        job_ = CreateJobObjectA(nullptr, nullptr);
        ASSERT_NE(job_, nullptr);
        folder_ = TempFolder() + Unique("pkg_");
        temp_ = folder_ + "\\Temp";
        installed_ = folder_ + "\\Quillfen Search";
        package_ = folder_ + "\\Downloads\\QuillfenSearchSetup.exe";
        for (const std::string& f : {folder_, temp_, folder_ + "\\Downloads"})
            ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
        ASSERT_TRUE(CopyFileA(SamplePackage().c_str(), package_.c_str(), FALSE)) << SamplePackage();
    }
    void TearDown() override
    {
        // A removal's clean-up runs on after uninst.exe has ended (the "/FINALIZE /D=" run, the
        // command processor with its start.exe and ping.exe, the "/FINISHREMOVAL" run): removed
        // under it, the folder kept the running uninst.exe, and the clean-up's runs made the
        // temporary folder again. So every program the test started, and every program those
        // started, ends first; one that does not is a failure of this test, and is ended.
        if (job_ != nullptr && !ProgramsEnd()) {
            ADD_FAILURE() << "still running at the tear-down: " << JobPrograms();
            TerminateJobObject(job_, 1);
            ProgramsEnd();
        }
        if (HasFailure())
            PrintLogsBelow(rt::AnsiToWide(folder_));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey.c_str());
        RemoveTree(folder_);
        // Wine gives a later test process this one's id, and so this folder's name.
        EXPECT_FALSE(rt::DirectoryExists(folder_)) << "left: " << Joined(TreeOf(folder_));
        if (job_ != nullptr)
            CloseHandle(job_);
    }

    // Starts the command line with TEMP and TMP set to the test's temporary folder (the
    // programs it starts inherit them); a null process when it cannot start. Wine's browser is
    // off for them: the interactive removal opens its goodbye page, and a browser started for it
    // would stay and hold the test's output open. A temporary folder can be given in its place.
    // The program and every program it starts run in the test's job (see ProgramsEnd).
    PROCESS_INFORMATION Start(const std::string& commandLine, std::string temp = {})
    {
        if (temp.empty())
            temp = temp_;
        std::string environment;
        std::string overrides = "WINEDLLOVERRIDES=winebrowser.exe=d";
        const LPCH strings = GetEnvironmentStringsA();
        for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string text = entry;
            const std::string name = rt::UpperCase(text.substr(0, text.find('=') + 1));
            if (name == "WINEDLLOVERRIDES=")
                overrides = text + ";winebrowser.exe=d";
            else if (name != "TEMP=" && name != "TMP=")
                environment += text + '\0';
        }
        FreeEnvironmentStringsA(strings);
        environment += overrides + '\0' + "TEMP=" + temp + '\0' + "TMP=" + temp + '\0' + '\0';
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION info{};
        std::string command = commandLine;
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                            environment.data(), folder_.c_str(), &startup, &info)) {
            ADD_FAILURE() << "cannot start " << command << " (error " << GetLastError() << ")";
            return info;
        }
        if (!AssignProcessToJobObject(job_, info.hProcess))
            ADD_FAILURE() << "not in the test's job: " << command;
        ResumeThread(info.hThread);
        return info;
    }

    // Waits for the started program; its exit code.
    static DWORD Finish(PROCESS_INFORMATION& info, DWORD timeoutMs)
    {
        return FinishProcess(info, timeoutMs);
    }

    DWORD Run(const std::string& commandLine, DWORD timeoutMs, const std::string& temp = {})
    {
        PROCESS_INFORMATION info = Start(commandLine, temp);
        return Finish(info, timeoutMs);
    }

    // The double-clicked package, silent, into the test's folder.
    void Install()
    {
        ASSERT_EQ(Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000),
                  0u)
            << ReadFileText(installed_ + "\\NexoraInstaller.log");
        ASSERT_TRUE(rt::FileExists(installed_ + "\\uninst.exe"));
    }

    // The package's clean-ups end after the programs that start them: their results are waited for.
    static bool Eventually(const std::function<bool()>& condition)
    {
        return PumpUntil(condition, 60000);
    }
    bool TemporaryFolderEmpties()
    {
        return Eventually([&] { return EntriesOf(temp_).empty(); });
    }
    // Waits until every program the test started, and every program they started, has ended: a
    // removal's clean-up runs on after uninst.exe, and its last steps remove folders, which a
    // listing taken meanwhile would hold open (the removal then fails and leaves them).
    bool ProgramsEnd()
    {
        return Eventually([&] { return NothingRuns(); });
    }
    bool NothingRuns() const
    {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        return QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                         sizeof(accounting), nullptr) &&
               accounting.ActiveProcesses == 0;
    }

    // The programs still running in the test's job: "<id> <program>" each.
    std::string JobPrograms() const
    {
        std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 256 * sizeof(ULONG_PTR));
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
        if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list,
                                       static_cast<DWORD>(buffer.size()), nullptr))
            return "(cannot be listed)";
        std::string text;
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
            const DWORD id = static_cast<DWORD>(list->ProcessIdList[i]);
            char image[MAX_PATH] = "?";
            DWORD size = MAX_PATH;
            const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
            if (process != nullptr) {
                QueryFullProcessImageNameA(process, 0, image, &size);
                CloseHandle(process);
            }
            text += std::to_string(id) + " " + image + "; ";
        }
        return text.empty() ? "(none)" : text;
    }

    // The ids of the programs running in the test's job but the given one and those it started
    // itself.
    std::vector<DWORD> ProgramsOfTheJobBut(DWORD program) const
    {
        std::vector<DWORD> ids;
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            if (entry.th32ProcessID == program || entry.th32ParentProcessID == program)
                continue;
            const HANDLE process =
                OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
            BOOL inJob = FALSE;
            if (process != nullptr && IsProcessInJob(process, job_, &inJob) && inJob)
                ids.push_back(entry.th32ProcessID);
            if (process != nullptr)
                CloseHandle(process);
        }
        CloseHandle(snapshot);
        return ids;
    }

    std::string folder_;
    std::string temp_;
    std::string installed_;
    std::string package_;
    HANDLE job_ = nullptr;
};

// Each suite is a CTest entry of its own (a test's suite picks its entry), so that none outlasts
// its time: the doors a user opens are SetupPackage's, and the other suites hold the installs, the
// removals, the clean-ups with the temporary folder, and the refusals of an installed package's
// removal and install.
class SetupPackageInstalls : public SetupPackage {};
class SetupPackageRemovals : public SetupPackage {};
class SetupPackageCleanUp : public SetupPackage {};
class SetupPackageRefusals : public SetupPackage {};
// Runs in a Wine prefix of its own whose server makes every new file and folder open to all
// (umask 000), as a folder others can change hands its rights on: see
// tests/installer/CMakeLists.txt.
class SetupPackageOpenFolders : public SetupPackage {};

} // namespace

TEST_F(SetupPackage, DoubleClickedItInstallsThroughTheInstallerAndSRemovesIt)
{
    Install();
    // The package's switches and the given ones reached the installer, which ran from the
    // package's temporary folder (and through the bootstrapper: the relaunch's 2 became 0).
    const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
    EXPECT_NE(log.find("Current installer executable path: " + temp_ + "\\"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Installer set to silent mode."), std::string::npos);
    EXPECT_NE(log.find("Installer error level changed to: 2"), std::string::npos);
    // The elevated run asked the system for the redirection guard: Wine takes the call and reads
    // the policy back as off, and the run goes on.
    EXPECT_NE(log.find("Redirection guard not in force: the system reads it back as off"),
              std::string::npos);
    EXPECT_NE(log.find("Deleting temporary files located in " + temp_ + "\\"), std::string::npos);
    for (const char* file : {"NexoraInstaller.exe", "QuillfenSearch.exe", "Tessaro.dll"})
        EXPECT_TRUE(rt::FileExists(installed_ + "\\" + file)) << file;
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"),
              "\"" + installed_ + "\\uninst.exe\"");
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);

    // "uninst.exe /S": the silent removal, and the folder goes once its clean-up has ended.
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
    // Nothing was held: nothing waits for a restart.
    EXPECT_EQ(PendingRenamesBelow(installed_ + "\\"), std::vector<std::string>{});
    // Nothing went to the package's own idea of a folder.
    char programs[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", programs, MAX_PATH);
    EXPECT_FALSE(
        rt::DirectoryExists(std::string(programs) + "\\Quillfen\\Quillfen Desktop Search"));
}

// Another program holds a file of the installation while "uninst.exe /S" runs and after it: the
// toolbar library loaded (as a browser holds it), or uninst.exe itself open for reading without
// delete sharing (as a scanner may read it as the removal ends). The removal succeeds, its
// clean-up puts the file and the folder off to the next restart and says so in the removal's log,
// which stays until then; after the restart nothing of the installation is left.
TEST_F(SetupPackageRemovals, ARemovalPutsAHeldFileOffToTheRestart)
{
    struct TCase {
        const char* name;
        const char* file;
        bool loaded; // else opened for reading, shared only for reading
    };
    const TCase cases[] = {
        {"the toolbar library loaded", "Tessaro.dll", true},
        {"uninst.exe open for reading", "uninst.exe", false},
    };
    char letter = 'A';
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        installed_ = folder_ + "\\Quillfen Search " + letter++;
        Install();
        if (HasFatalFailure())
            return;
        const std::string held = installed_ + "\\" + c.file;
        std::unique_ptr<THelperProcess> loader;
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (c.loaded)
            loader = StartReadyHelper("\"/load=" + held + "\" /sleep=forever");
        else
            reader = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE(loader || reader != INVALID_HANDLE_VALUE) << held;
        EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
        EXPECT_TRUE(ProgramsEnd());
        std::vector<std::string> left = {"NexoraInstaller.log", c.file};
        std::sort(left.begin(), left.end());
        const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
        EXPECT_EQ(TreeOf(installed_), left) << log;
        EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
        EXPECT_NE(log.find("File will be deleted after next restart: " + held), std::string::npos)
            << log;
        EXPECT_NE(log.find("System must be restarted to complete the removal."), std::string::npos);
        loader.reset();
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
        EXPECT_TRUE(rt::FileExists(held));

        // The restart: Wine's boot program carries out the operations put off for the
        // installation, the held file's and the folder's among them (only those: the others stay
        // for the machine's own restart).
        std::vector<TPendingRename> ours;
        std::vector<TPendingRename> others;
        const std::string folder = rt::LowerCase(installed_);
        bool file = false;
        bool itself = false;
        for (const TPendingRename& pending : ReadPendingRenamePairs()) {
            const std::string source = rt::LowerCase(pending.first);
            const bool below = source.find(folder) != std::string::npos;
            (below ? ours : others).push_back(pending);
            file = file || (below && source.size() >= held.size() &&
                            source.substr(source.size() - held.size()) == rt::LowerCase(held));
            itself = itself || (below && source.size() >= folder.size() &&
                                source.substr(source.size() - folder.size()) == folder);
        }
        EXPECT_TRUE(file) << held;
        EXPECT_TRUE(itself) << installed_;
        WritePendingRenamePairs(ours);
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        EXPECT_EQ(Run("\"" + std::string(system) + "\\wineboot.exe\" -r", 120000), 0u);
        WritePendingRenamePairs(others);
        EXPECT_FALSE(rt::DirectoryExists(installed_)) << Listing(installed_);
    }
}

// "uninst.exe /S" ends with the removal's exit code while the clean-up it started still runs: the
// folder goes with that clean-up's last step, seconds later. The script the README shows (the exit
// code, then waiting until the folder is gone) ends with the removal's code and finds the folder
// gone; watched as that script watches it, only more often, no program of the removal is left once
// the folder is gone. At the exit code alone the folder is still there.
TEST_F(SetupPackageRemovals, AScriptWaitingForTheFolderFindsTheWholeRemovalOver)
{
    Install();
    const std::string script = folder_ + "\\remove.cmd";
    const std::string lines[] = {
        "@echo off",
        "start \"\" /wait \"" + installed_ + "\\uninst.exe\" /S",
        "set removal=%errorlevel%",
        "for /l %%i in (1,1,60) do if exist \"" + installed_ + "\\\" ping -n 2 127.0.0.1 >nul",
        "exit /b %removal%",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    WriteFileBytes(script, text);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    PROCESS_INFORMATION run =
        Start("\"" + std::string(system) + "\\cmd.exe\" /d /c \"" + script + "\"");
    const DWORD scriptId = run.dwProcessId;
    EXPECT_TRUE(PumpUntil([&] { return !rt::DirectoryExists(installed_); }, 120000));
    // The clean-up's command processor removed the folder as its last step and ends with it.
    EXPECT_TRUE(PumpUntil([&] { return ProgramsOfTheJobBut(scriptId).empty(); }, 500))
        << JobPrograms();
    EXPECT_EQ(Finish(run, 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(rt::DirectoryExists(installed_)) << Listing(installed_);
    EXPECT_TRUE(NothingRuns()) << JobPrograms();
    EXPECT_EQ(PendingRenamesBelow(installed_ + "\\"), std::vector<std::string>{});
}

// Two silent installs started together: one installs, the other finds it running and ends with 1
// without a log of its own, so that the running one's stays untouched.
TEST_F(SetupPackageInstalls, OfTwoSilentInstallsAtOnceOneInstallsAndTheOtherEndsWithOne)
{
    const std::string command =
        "\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"";
    PROCESS_INFORMATION first = Start(command);
    PROCESS_INFORMATION second = Start(command);
    std::vector<DWORD> codes = {Finish(first, 180000), Finish(second, 180000)};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<DWORD>{0, 1}));
    EXPECT_TRUE(rt::FileExists(installed_ + "\\uninst.exe"));
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
    // One log, and only the winner's runs (from its own unpacked folder) wrote into it.
    std::vector<std::string> logs;
    for (const std::string& name : TreeOf(folder_))
        if (name.size() > 4 && rt::SameText(name.substr(name.size() - 4), ".log"))
            logs.push_back(name);
    EXPECT_EQ(logs, std::vector<std::string>{"Quillfen Search\\NexoraInstaller.log"});
    const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
    const std::string marker = "Current installer executable path: ";
    std::vector<std::string> programs;
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        programs.push_back(log.substr(at + marker.size(), log.find('\r', at) - at - marker.size()));
    ASSERT_FALSE(programs.empty()) << log;
    for (const std::string& program : programs)
        EXPECT_EQ(program, programs.front()) << log;

    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
}

// Each failure of the package's protocol ends with a non-zero exit code, the error code it
// reports: no installation, or no folder, named to a removal or to the 1.x removal (1); no folder
// named to the install, or a file it cannot write (2).
TEST_F(SetupPackage, ItsFailuresEndWithTheirErrorCode)
{
    const std::string folder = folder_ + "\\Target";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    WriteFileBytes(folder + "\\Tessaro.dll", "held");
    const HANDLE held = CreateFileA((folder + "\\Tessaro.dll").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct TCase {
        const char* name;
        std::string switches;
        DWORD code;
    };
    const TCase cases[] = {
        {"/UNINSTFILES without a folder", "/UNINSTFILES", 1},
        {"/UNINSTALLMVR1", "/UNINSTALLMVR1=QuillfenSearch", 1},
        {"/INSTFILES without a folder", "/INSTFILES", 2},
        {"/INSTFILES, a file it cannot write", "/INSTFILES /D=" + folder, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run("\"" + package_ + "\" " + c.switches, 60000), c.code);
    }
    CloseHandle(held);
}

// Remove in Add/Remove Programs: the platform's removal tool runs the entry's uninstall command,
// the demo's hand answers the removal's questions (yes, and delete the profile) and its message.
// The user installed into a folder of their own that already held files, some of them in the
// folders the package fills: the removal takes back only the package's files.
TEST_F(SetupPackage, RemoveInAddRemoveProgramsRemovesItAndKeepsAUsersFiles)
{
    for (const char* f : {"", "\\Branding", "\\LiveContent"})
        ASSERT_TRUE(CreateDirectoryA((installed_ + f).c_str(), nullptr)) << f;
    for (const char* file : {"notes.txt", "Branding\\mine.txt", "LiveContent\\mine.txt"})
        WriteFileBytes(installed_ + "\\" + file, "mine");
    Install();
    const std::string driver =
        NexoraTestPath("NEXORA_BUILD_DIR") + "\\programs\\demodriver\\demodriver.exe";
    EXPECT_EQ(Run("\"" + driver + "\" \"" + folder_ + "\" remove \"" + installed_ +
                      "\" uninstaller.exe --remove QuillfenSearch",
                  240000),
              0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    const std::vector<std::string> users = {"Branding\\", "Branding\\mine.txt", "LiveContent\\",
                                            "LiveContent\\mine.txt", "notes.txt"};
    EXPECT_TRUE(ProgramsEnd());
    EXPECT_EQ(TreeOf(installed_), users) << "the test's folder: " << Joined(TreeOf(folder_));
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
}

// The record of the installation names another folder: a user's, holding files named like the
// package's, and then another product's installation marker too. The installation's "uninst.exe
// /S" refuses before any step and says why: neither folder, the Add/Remove entry nor the record
// changes. Put right, the record removes it again.
TEST_F(SetupPackageRemovals, ARemovalWhoseRecordNamesAnotherFolderTouchesNothing)
{
    Install();
    const std::string users = folder_ + "\\My Files";
    for (const char* f : {"", "\\Branding"})
        ASSERT_TRUE(CreateDirectoryA((users + f).c_str(), nullptr)) << f;
    for (const char* file :
         {"Nexora.tlb", "NexoraService.tlb", "QuillfenSearchService.exe", "QuillfenSearch.exe",
          "Tessaro.dll", "NexoraInstaller.exe", "Branding\\ApplicationCore.ini", "notes.txt"})
        WriteFileBytes(users + "\\" + file, "mine");
    const std::string global = "Software\\Quillfen\\QuillfenSearch\\Global";
    const std::string recorded = ReadText(HKEY_LOCAL_MACHINE, global, "RootFolder");
    ASSERT_EQ(rt::ExcludeTrailingBackslash(recorded), installed_);
    WriteText(HKEY_LOCAL_MACHINE, global, "RootFolder", users + "\\");
    const auto snapshot = [&] {
        std::vector<std::string> lines = FolderSnapshot(users);
        for (const std::string& line : FolderSnapshot(installed_, {"NexoraInstaller.log"}))
            lines.push_back("installed: " + line);
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const std::string& line :
                 RegistrySnapshot(root, "Software\\Quillfen\\QuillfenSearch"))
                lines.push_back(line);
        for (const std::string& line : RegistrySnapshot(HKEY_LOCAL_MACHINE, kEntryKey))
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The folder as it is, then holding another product's installation marker.
    for (const bool othersMarker : {false, true}) {
        SCOPED_TRACE(othersMarker ? "another product's marker" : "no marker");
        if (othersMarker)
            WriteFileBytes(users + "\\" + kInstalledMarker, "[Package]\r\nProduct=OtherSearch\r\n");
        DeleteFileA((installed_ + "\\NexoraInstaller.log").c_str());
        const std::vector<std::string> before = snapshot();
        EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 1u);
        EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
        const std::vector<std::string> after = snapshot();
        EXPECT_EQ(after, before) << SnapshotDifference(before, after);
        const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
        EXPECT_NE(log.find("Removal failed. The installation folder holds no installation of "
                           "this product: " +
                           users),
                  std::string::npos)
            << log;
    }

    WriteText(HKEY_LOCAL_MACHINE, global, "RootFolder", recorded);
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
}

// What a refused run must leave as it was: the installation's files (its log aside), the
// product's keys and its Add/Remove entry.
std::vector<std::string> InstallationSnapshot(const std::string& installed)
{
    std::vector<std::string> lines = FolderSnapshot(installed, {"NexoraInstaller.log"});
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const std::string& line : RegistrySnapshot(root, "Software\\Quillfen\\QuillfenSearch"))
            lines.push_back(line);
    for (const std::string& line : RegistrySnapshot(HKEY_LOCAL_MACHINE, kEntryKey))
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The installation's marker deleted: the installation's "uninst.exe /S" is the folder's own
// uninstaller, but the package removes files only beside a marker, so the installer refuses too,
// before any step: the files stay registered, the Add/Remove entry and the record stay. Installed
// again, the folder is an installation again, and its removal removes it all.
TEST_F(SetupPackageRefusals, AnInstallationWithoutItsMarkerIsRefusedBeforeAnyChange)
{
    Install();
    ASSERT_TRUE(DeleteFileA((installed_ + "\\" + kInstalledMarker).c_str()));
    DeleteFileA((installed_ + "\\NexoraInstaller.log").c_str());
    const std::vector<std::string> before = InstallationSnapshot(installed_);
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 1u);
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
    const std::vector<std::string> after = InstallationSnapshot(installed_);
    EXPECT_EQ(after, before) << SnapshotDifference(before, after);
    const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
    EXPECT_NE(log.find("Removal failed. The installation folder holds no installation of this "
                       "product: " +
                       installed_),
              std::string::npos)
        << log;

    // Installed again, it has its marker back, and the removal removes it.
    Install();
    EXPECT_NE(ReadFileText(installed_ + "\\" + kInstalledMarker).find("Product=QuillfenSearch"),
              std::string::npos);
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
}

// The installed NexoraInstaller.exe, elevated through its bootstrapper, is told to start a
// program of the user's (in the user's temporary folder, or named uninst.exe elsewhere) as the
// removal's uninstaller or as the install's setup package: it starts nothing, changes nothing,
// ends with 1 and names the program in its log. The installation's own uninstaller still works.
TEST_F(SetupPackageRefusals, TheElevatedRunStartsNoProgramItCannotVouchFor)
{
    Install();
    const std::string other = folder_ + "\\Other";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    const std::string helper = HelperPath();
    const std::string installer = "\"" + installed_ + "\\NexoraInstaller.exe\" /BOOTSTRAP ";
    struct TCase {
        const char* name;
        std::string program;
        std::string arguments;
        const char* logged;
    };
    const std::string probe = temp_ + "\\probe.exe";
    const std::string namedLikeIt = other + "\\uninst.exe";
    const TCase cases[] = {
        {"removal, a program in the temporary folder", probe,
         "/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + probe + "\"",
         "Removal failed. The uninstaller is not the installation's own uninst.exe: "},
        {"removal, an uninst.exe elsewhere", namedLikeIt,
         "/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + namedLikeIt + "\"",
         "Removal failed. The uninstaller is not the installation's own uninst.exe: "},
        {"install, a package in the temporary folder", probe,
         "/INSTALL /SILENT /SPACEREQUIRED=10 \"/INSTALLERPATH=" + probe + "\"",
         "Installation refused. The setup package does not lie in the installer's own folder: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyFileA(helper.c_str(), c.program.c_str(), FALSE)) << helper;
        // The helper records each start of it here.
        WriteFileBytes(c.program + ".calls", "");
        DeleteFileA((installed_ + "\\NexoraInstaller.log").c_str());
        const std::vector<std::string> before = InstallationSnapshot(installed_);
        EXPECT_EQ(Run(installer + c.arguments, 60000), 1u);
        EXPECT_EQ(ReadFileText(c.program + ".calls"), "");
        const std::vector<std::string> after = InstallationSnapshot(installed_);
        EXPECT_EQ(after, before) << SnapshotDifference(before, after);
        const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
        EXPECT_NE(log.find(c.logged + c.program), std::string::npos) << log;
    }

    // The installation's own uninstaller still removes it (and the next test finds none).
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
}

// The double-clicked package, told to install into a folder with a link at a level of its path
// (one and two levels up, the folder itself) or into an existing folder holding a link (one and
// two levels inside), ends with 1 before anything is made or written for the folder: nothing
// where the links lead or at the named place, no Add/Remove entry, and the failed install's log
// in the temporary folder says why.
TEST_F(SetupPackageRefusals, AFolderBehindALinkOrHoldingOneIsRefusedBeforeAnyChange)
{
    const std::string elsewhere = folder_ + "\\Elsewhere", link = folder_ + "\\Apps",
                      shared = folder_ + "\\Shared";
    const std::vector<TLinkedFolderCase> cases = MakeLinkedFolderCases(folder_, "Apps");
    ASSERT_FALSE(cases.empty());
    const std::string failedLog = temp_ + "\\QuillfenSearchSetup-failed.log";
    const std::vector<std::string> elsewhereBefore = TreeOf(elsewhere);
    for (const TLinkedFolderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Inside.empty()) {
            ASSERT_TRUE(MakeHostLink(elsewhere, c.Inside));
        }
        const std::vector<std::string> sharedBefore = TreeOf(shared);
        DeleteFileA(failedLog.c_str());
        EXPECT_EQ(Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + c.Folder + "\"", 180000),
                  1u);
        EXPECT_TRUE(Eventually([&] { return EntriesOf(temp_).size() == 1; })) << Listing(temp_);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_EQ(TreeOf(elsewhere), elsewhereBefore);
        EXPECT_EQ(ReadFileText(elsewhere + "\\Inner\\Config.ini"), "theirs");
        EXPECT_EQ(TreeOf(shared), sharedBefore);
        const std::string log = ReadFileText(failedLog);
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
        if (!c.Inside.empty()) {
            EXPECT_TRUE(RemoveHostLink(c.Inside));
        }
    }
    EXPECT_TRUE(RemoveHostLink(link));
}

// A temporary folder reached through a link of the account's own (a profile folder moved by a
// junction) is the folder it leads to: the package installs. Through a link that others can change
// (Wine shows a host link with the rights of what it leads to), the run from there is refused
// before anything is made: the installer writes nothing into the folder it refused, says the real
// cause, and its log in the temporary folder stays as the package's failed log.
TEST_F(SetupPackageInstalls, ATemporaryFolderThroughALinkOnlyTheAccountChangesInstalls)
{
    const std::string link = folder_ + "\\TmpLink";
    ASSERT_TRUE(MakeHostLink(temp_, link));
    const DWORD installed =
        Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000, link);
    EXPECT_EQ(installed, 0u) << ReadFileText(installed_ + "\\NexoraInstaller.log")
                             << ReadFileText(temp_ + "\\QuillfenSearchSetup-failed.log");
    EXPECT_TRUE(rt::FileExists(installed_ + "\\uninst.exe"));
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
    if (rt::FileExists(installed_ + "\\uninst.exe")) {
        EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
        EXPECT_TRUE(ProgramsEnd());
    }
    EXPECT_TRUE(RemoveHostLink(link));
}

TEST_F(SetupPackageRefusals, ATemporaryFolderThroughALinkOthersCanChangeIsRefusedWithItsCause)
{
    const std::string link = folder_ + "\\TmpLink";
    ASSERT_TRUE(MakeHostLink(temp_, link));
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(temp_, own + L"(A;;0x1301bf;;;WD)"));
    const DWORD refused =
        Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000, link);
    EXPECT_TRUE(ProgramsEnd());
    ASSERT_TRUE(SetObjectDacl(temp_, own + L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(refused, 1u);
    EXPECT_FALSE(rt::DirectoryExists(installed_));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    const std::vector<std::string> kept = {"QuillfenSearchSetup-failed.log"};
    EXPECT_TRUE(Eventually([&] { return EntriesOf(temp_) == kept; })) << Listing(temp_);
    const std::string log = ReadFileText(temp_ + "\\QuillfenSearchSetup-failed.log");
    EXPECT_NE(log.find("The setup cannot run from " + link + "\\"), std::string::npos) << log;
    EXPECT_NE(log.find(": its path leads through a link that accounts other than this one and the "
                       "administrators can change (" +
                       link +
                       "). Let only your account and the administrators change your temporary "
                       "folder (" +
                       link + ") and what it holds, then run the setup package again."),
              std::string::npos)
        << log;
    EXPECT_TRUE(RemoveHostLink(link));
}

// The double-clicked package in a temporary folder others can change: the installer refuses the
// folder it was unpacked into, and its log, made new in that temporary folder (which would hand
// the new file its open rights), is the run's own from its first byte: the refusal's line reaches
// the package's -failed.log, whose owner and DACL, read from the file, give only the run's
// account, the administrators and SYSTEM.
TEST_F(SetupPackageOpenFolders, ARefusedRunsLogIsItsOwnAndKept)
{
    // The entry's own server hands every new folder rights for all (else this shows nothing).
    TFileRights folder;
    ASSERT_TRUE(ReadFileRights(temp_, folder));
    ASSERT_TRUE(OpenToEveryone(folder))
        << "the entry's Wine server does not run under umask 000: " << DescribeRights(folder);

    const DWORD refused =
        Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000);
    EXPECT_TRUE(ProgramsEnd());
    EXPECT_EQ(refused, 1u);
    EXPECT_FALSE(rt::DirectoryExists(installed_));
    const std::vector<std::string> kept = {"QuillfenSearchSetup-failed.log"};
    EXPECT_TRUE(Eventually([&] { return EntriesOf(temp_) == kept; })) << Listing(temp_);
    const std::string failedLog = temp_ + "\\QuillfenSearchSetup-failed.log";
    const std::string log = ReadFileText(failedLog);
    EXPECT_NE(log.find("The setup cannot run from " + temp_ + "\\"), std::string::npos) << log;
    EXPECT_NE(log.find("accounts other than this one and the administrators can change"),
              std::string::npos)
        << log;

    TFileRights rights;
    ASSERT_TRUE(ReadFileRights(failedLog, rights));
    EXPECT_TRUE(AreTheRunsOwn(rights)) << DescribeRights(rights);
    EXPECT_FALSE(OpenToEveryone(rights)) << DescribeRights(rights);
}

// The same refusal while another process holds that temporary folder open as any account that
// can read it could: without sharing, without delete sharing while holding the right to delete,
// or a file in it without sharing. The refusal's line still reaches the package's -failed.log.
TEST_F(SetupPackageOpenFolders, ARefusedRunsLogIsKeptWhileAnotherHoldsTheTemporaryFolder)
{
    const std::string failedLog = temp_ + "\\QuillfenSearchSetup-failed.log";
    for (const TFolderHolder& h : kFolderHolders) {
        SCOPED_TRACE(h.Name);
        const std::string held = HeldPath(temp_, h);
        rt::TKernelHandle holder = HoldFolder(temp_, h);
        ASSERT_TRUE(holder) << held << ": " << GetLastError();
        const DWORD refused =
            Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000);
        EXPECT_TRUE(ProgramsEnd());
        holder.Reset();
        EXPECT_EQ(refused, 1u);
        // The package keeps it before it ends. Only the log is looked at here: the package's own
        // clean-up of its folders is another matter.
        EXPECT_TRUE(rt::FileExists(failedLog)) << Listing(temp_);
        EXPECT_FALSE(rt::FileExists(temp_ + "\\NexoraInstaller.log"));
        const std::string log = ReadFileText(failedLog);
        EXPECT_NE(log.find("The setup cannot run from " + temp_ + "\\"), std::string::npos) << log;
        DeleteFileA(failedLog.c_str());
        if (h.File)
            DeleteFileA(held.c_str());
    }
}

TEST_F(SetupPackage, AsUninstallerItEndsWithTheInstallersCode)
{
    // Nothing installed: the removal the installed program runs fails, and so does the package.
    const std::string folder = folder_ + "\\Stale";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    CopyTree(NexoraTestPath("NEXORA_SOURCE_DIR") + "\\samples\\branding\\Branding",
             folder + "\\Branding");
    ASSERT_TRUE(CopyFileA(
        (NexoraTestPath("NEXORA_BUILD_DIR") + "\\programs\\installer\\NexoraInstaller.exe").c_str(),
        (folder + "\\NexoraInstaller.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\QuillfenSearch");
    EXPECT_EQ(Run("\"" + folder + "\\uninst.exe\" /S", 60000), 1u);
    EXPECT_NE(ReadFileText(folder + "\\NexoraInstaller.log")
                  .find("Removal failed. Invalid installation folder: (no installation found)"),
              std::string::npos);
    // Without the installed program beside it there is nothing to start.
    DeleteFileA((folder + "\\NexoraInstaller.exe").c_str());
    EXPECT_EQ(Run("\"" + folder + "\\uninst.exe\"", 60000), 1u);
}

// "/FINALIZE /D=<folder>" after a removal: the package's files that the removal's programs kept go
// once those programs (run from the folder) ended, then uninst.exe, and the folder when nothing
// else is in it; run as the folder's own uninst.exe it hands uninst.exe to the system's command
// processor, which deletes it once the folder's uninst.exe finished there (also when the folder
// is named by its short form). "/FINALIZE" alone acts only in a folder the package unpacked into.
TEST_F(SetupPackageCleanUp, FinalizeRemovesOnlyWhatThePackageLeft)
{
    struct TCase {
        const char* name;
        bool asTheFoldersUninstaller;
        bool usersFile;
        bool shortForm;
    };
    const TCase cases[] = {
        {"as the folder's uninst.exe", true, false, false},
        {"as the folder's uninst.exe, a user's file there", true, true, false},
        {"as the folder's uninst.exe, the folder named by its short form", true, false, true},
        {"a copy elsewhere", false, false, false},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own: the last case's may stay (a user's file keeps it), and then its
        // command tries it again a second later.
        const std::string folder = folder_ + "\\Installed Product " + std::to_string(++number);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\Branding").c_str(), nullptr));
        for (const char* file : {"Tessaro.dll", "NexoraApp.dll", "Branding\\ApplicationCore.ini"})
            WriteFileBytes(folder + "\\" + file, "kept by a program");
        ASSERT_TRUE(
            CopyFileA(HelperPath().c_str(), (folder + "\\NexoraInstaller.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
        WriteFileBytes(folder + "\\" + kInstalledMarker, kInstalledMarkerText);
        std::string named = folder;
        if (c.shortForm) {
            char shortForm[MAX_PATH] = {};
            ASSERT_NE(GetShortPathNameA(folder.c_str(), shortForm, MAX_PATH), 0u);
            named = shortForm;
            ASSERT_NE(named, folder);
        }
        if (c.usersFile)
            WriteFileBytes(folder + "\\notes.txt", "mine");
        // The installer still runs for a moment: its file cannot go yet, and nothing waits for
        // a restart once it has ended.
        PROCESS_INFORMATION installer =
            Start("\"" + folder + "\\NexoraInstaller.exe\" /sleep=1500");
        const std::string runner = c.asTheFoldersUninstaller ? folder + "\\uninst.exe" : package_;
        PROCESS_INFORMATION run = Start("\"" + runner + "\" /FINALIZE /D=" + named + "\\");
        EXPECT_EQ(Finish(installer, 30000), 0u);
        EXPECT_EQ(Finish(run, 30000), 0u);
        if (c.usersFile) {
            // Read once the command has ended: its last step tries to remove the folder, and a
            // listing taken while that attempt holds the folder sees nothing.
            EXPECT_TRUE(Eventually([&] { return EntriesOf(folder).size() == 1; }))
                << Listing(folder);
            Sleep(1000);
            EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"notes.txt"});
        } else {
            EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(folder); }))
                << Listing(folder);
        }
        EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
        EXPECT_EQ(PendingRenamesBelow(folder + "\\"), std::vector<std::string>{});
    }

    // Beside an installer and branding the package did not unpack (a folder the user staged):
    // "/FINALIZE" leaves them.
    const std::string staged = folder_ + "\\Downloads";
    WriteFileBytes(staged + "\\NexoraInstaller.exe", "the user's");
    ASSERT_TRUE(CreateDirectoryA((staged + "\\Branding").c_str(), nullptr));
    EXPECT_EQ(Run("\"" + package_ + "\" /FINALIZE", 60000), 0u);
    EXPECT_TRUE(rt::FileExists(staged + "\\NexoraInstaller.exe"));
    EXPECT_TRUE(rt::DirectoryExists(staged + "\\Branding"));
}

// The removals act only on an installation of this package (the folder holds its install's
// marker), and "/UPGRADE" only as the uninst.exe inside it: a user's folder holding files with
// the package's names, and a copy of the package, keeps everything. Where they act, they take
// back exactly the package's files, and its folders only when empty.
TEST_F(SetupPackageRemovals, RemovalsActOnlyOnAnInstallation)
{
    struct TCase {
        const char* name;
        bool marker;
        const char* runner; // in the folder, or the downloaded package
        const char* switches;
        DWORD code;
        std::vector<std::string> stays; // sorted; everything when empty
    };
    const std::vector<std::string> usersFiles = {
        "Branding\\", "Branding\\mine.txt", "LiveContent\\", "LiveContent\\mine.txt", "notes.txt"};
    std::vector<std::string> upgraded = usersFiles;
    upgraded.insert(upgraded.end(), {"uninst.exe", kInstalledMarker});
    std::sort(upgraded.begin(), upgraded.end());
    const TCase cases[] = {
        {"/FINALIZE /D=, no installation", false, nullptr, "/FINALIZE /D=%s", 1, {}},
        {"/FINALIZE /D= as uninst.exe, no installation",
         false,
         "uninst.exe",
         "/FINALIZE /D=%s",
         1,
         {}},
        {"/UNINSTFILES, no installation", false, nullptr, "/UNINSTFILES /D=%s", 1, {}},
        {"/UPGRADE, a copy in a user's folder",
         false,
         "QuillfenSearchSetup.exe",
         "/UPGRADE",
         1,
         {}},
        {"/UPGRADE as uninst.exe, no installation", false, "uninst.exe", "/UPGRADE", 1, {}},
        {"/UPGRADE, a copy in an installation", true, "QuillfenSearchSetup.exe", "/UPGRADE", 1, {}},
        {"/UPGRADE as the installation's uninst.exe", true, "uninst.exe", "/UPGRADE", 0, upgraded},
        {"/UNINSTFILES of an installation", true, nullptr, "/UNINSTFILES /D=%s", 0, usersFiles},
    };
    const std::string folder = folder_ + "\\My Files";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder);
        for (const char* f : {"", "\\Branding", "\\Branding\\DefaultSkin", "\\LiveContent"})
            ASSERT_TRUE(CreateDirectoryA((folder + f).c_str(), nullptr)) << f;
        for (const char* file :
             {"NexoraInstaller.exe", "Tessaro.dll", "QuillfenSearch.exe",
              "Branding\\ApplicationCore.ini", "Branding\\DefaultSkin\\Setup.skin", "notes.txt",
              "Branding\\mine.txt", "LiveContent\\mine.txt"})
            WriteFileBytes(folder + "\\" + file, "some bytes");
        const std::string runner = c.runner ? folder + "\\" + c.runner : package_;
        ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
        if (c.runner) {
            ASSERT_TRUE(CopyFileA(package_.c_str(), runner.c_str(), FALSE));
        }
        if (c.marker)
            WriteFileBytes(folder + "\\" + kInstalledMarker, kInstalledMarkerText);
        const std::vector<std::string> before = TreeOf(folder);
        std::string switches = c.switches;
        if (switches.find("%s") != std::string::npos)
            switches.replace(switches.find("%s"), 2, folder);
        EXPECT_EQ(Run("\"" + runner + "\" " + switches, 30000), c.code);
        // A removal that went on from a temporary copy has ended once that copy is gone.
        EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
        EXPECT_EQ(TreeOf(folder), c.stays.empty() ? before : c.stays);
    }
}

// Without a temporary folder of its own (here the temporary folder is one where nothing can be
// made), the double-clicked package ends with 1 and writes or deletes nothing: it unpacks nowhere.
// The removal's clean-up needs no temporary folder: the installation's uninst.exe finishes it.
TEST_F(SetupPackageCleanUp, WithoutATemporaryFolderTheInstallEndsWithOneAndTheCleanUpFinishes)
{
    const std::string unusable = "Z:\\proc";
    ASSERT_TRUE(rt::DirectoryExists(unusable)) << "the host's process folder as drive Z:";
    const std::string folder = folder_ + "\\Installed Product";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const char* file : {"NexoraInstaller.exe", "Tessaro.dll"})
        WriteFileBytes(folder + "\\" + file, "kept by a program");
    WriteFileBytes(folder + "\\" + kInstalledMarker, kInstalledMarkerText);
    ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
    const std::vector<std::string> before = TreeOf(folder_);
    // The working folder's drive root (where a package without a folder name would unpack).
    const std::string root = folder_.substr(0, 3);
    const char* const unpacked[] = {"NexoraInstaller.exe", "Branding", "QuillfenSearchSetup.exe",
                                    "QuillfenSearchSetup.ini", "uninst.exe"};
    for (const char* name : unpacked)
        ASSERT_FALSE(rt::FileExists(root + name) || rt::DirectoryExists(root + name)) << name;

    EXPECT_EQ(
        Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 30000, unusable),
        1u);
    EXPECT_EQ(TreeOf(folder_), before);
    EXPECT_EQ(Run("\"" + folder + "\\uninst.exe\" /FINALIZE /D=" + folder, 30000, unusable), 0u);
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(folder); })) << Listing(folder);
    for (const char* name : unpacked)
        EXPECT_FALSE(rt::FileExists(root + name) || rt::DirectoryExists(root + name)) << name;
}

// The removal's clean-up ("/FINALIZE /D=", started by the elevated removal) unpacks, writes and
// starts nothing in the user's temporary folder, where another program could replace it before
// it runs: watched while it runs, nothing appears there but the empty check file every package
// writes and deletes as it starts ("nsa*.tmp" to "nsz*.tmp"), and no program runs from there. It
// still removes everything of the installation.
TEST_F(SetupPackageCleanUp, TheRemovalsCleanUpUsesNothingInTheTemporaryFolder)
{
    const std::string folder = folder_ + "\\Installed Product";
    for (const char* f : {"", "\\Branding"})
        ASSERT_TRUE(CreateDirectoryA((folder + f).c_str(), nullptr)) << f;
    for (const char* file : {"NexoraInstaller.exe", "Tessaro.dll", "Branding\\ApplicationCore.ini"})
        WriteFileBytes(folder + "\\" + file, "installed");
    WriteFileBytes(folder + "\\" + kInstalledMarker, kInstalledMarkerText);
    ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
    const std::string temp = rt::LowerCase(temp_ + "\\");

    PROCESS_INFORMATION run = Start("\"" + folder + "\\uninst.exe\" /FINALIZE /D=" + folder);
    std::set<std::string> appeared;
    std::set<std::string> programs;
    const DWORD started = GetTickCount();
    while (rt::DirectoryExists(folder) && GetTickCount() - started < 60000) {
        ForEachFolderEntry(temp_, [&](const std::string& name, bool isFolder) {
            const std::string lower = rt::LowerCase(name);
            // The check file's prefix is "ns" and a letter that changes with the clock.
            const bool checkFile = !isFolder && lower.size() > 7 && lower.rfind("ns", 0) == 0 &&
                                   lower[2] >= 'a' && lower[2] <= 'z' &&
                                   lower.substr(lower.size() - 4) == ".tmp";
            if (!checkFile)
                appeared.insert(name + (isFolder ? "\\" : ""));
        });
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            const HANDLE process =
                OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
            char image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (process != nullptr && QueryFullProcessImageNameA(process, 0, image, &size) &&
                rt::LowerCase(image).rfind(temp, 0) == 0)
                programs.insert(image);
            if (process != nullptr)
                CloseHandle(process);
        }
        CloseHandle(snapshot);
        Sleep(5);
    }
    EXPECT_EQ(Finish(run, 30000), 0u);
    EXPECT_EQ(appeared, std::set<std::string>{});
    EXPECT_EQ(programs, std::set<std::string>{});
    EXPECT_FALSE(rt::DirectoryExists(folder)) << Listing(folder);
    EXPECT_EQ(PendingRenamesBelow(folder + "\\"), std::vector<std::string>{});
}

// A removal's clean-up still running in the folder would delete the files of an install started
// right after the removal: the install copies nothing while the clean-up's plug-ins folder is
// there, and everything once it has gone.
TEST_F(SetupPackageCleanUp, AnInstallWaitsForARemovalsCleanUpStillRunningThere)
{
    const std::string folder = folder_ + "\\Reinstalled";
    const std::string pending = folder + "\\uninst-finalize.tmp";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(pending.c_str(), nullptr));
    PROCESS_INFORMATION run = Start("\"" + package_ + "\" /INSTFILES /D=" + folder);
    Sleep(1500);
    EXPECT_EQ(WaitForSingleObject(run.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(rt::FileExists(folder + "\\" + kInstalledMarker));
    EXPECT_FALSE(rt::FileExists(folder + "\\NexoraInstaller.exe"));
    ASSERT_TRUE(RemoveDirectoryA(pending.c_str()));
    EXPECT_EQ(Finish(run, 30000), 0u);
    for (const char* file : {"uninst.exe", kInstalledMarker, "NexoraInstaller.exe", "Tessaro.dll"})
        EXPECT_TRUE(rt::FileExists(folder + "\\" + file)) << file;
}

namespace {

// The id of a running process that the given one started, under the given program name; 0 when
// none is (yet) there.
DWORD ChildNamed(DWORD parent, const std::string& program)
{
    DWORD child = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more && child == 0;
         more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && rt::SameText(entry.szExeFile, program))
            child = entry.th32ProcessID;
    CloseHandle(snapshot);
    return child;
}

} // namespace

// The removal's clean-up hands the folder to its own uninst.exe "/FINISHREMOVAL", which the
// system's command processor runs and waits for ("start /wait"). A run that does not finish, ended
// from outside (with exit code 0, as a program ended by its job may be), its start ended (under
// Wine that ends the run too), refused (its plug-ins folder cannot be made), or never started
// (uninst.exe cannot be run, from a clean-up started elsewhere), leaves the installation as it
// was, uninst.exe and marker included, and the installation's log says so; the plug-ins folders
// go, so an install does not wait for them. An install into the folder and its removal then
// finish it. The folder's name has brackets and "&", which the command quotes.
TEST_F(SetupPackageCleanUp, AFinishingRunThatDoesNotFinishLeavesAFolderThatCanBeFinished)
{
    enum class TFault { RunEnded, StartEnded, Refused, NeverStarted };
    struct TCase {
        const char* name;
        TFault fault;
    };
    const TCase cases[] = {
        {"the finishing run ended early", TFault::RunEnded},
        {"its start ended early", TFault::StartEnded},
        {"the finishing run refused", TFault::Refused},
        {"the finishing run never started", TFault::NeverStarted},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = folder_ + "\\Search (x86) & Co " + std::to_string(++number);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\Branding").c_str(), nullptr));
        for (const char* file : {"Tessaro.dll", "NexoraApp.dll", "Branding\\ApplicationCore.ini"})
            WriteFileBytes(folder + "\\" + file, "kept by a program");
        ASSERT_TRUE(
            CopyFileA(HelperPath().c_str(), (folder + "\\NexoraInstaller.exe").c_str(), FALSE));
        if (c.fault == TFault::NeverStarted)
            WriteFileBytes(folder + "\\uninst.exe", "not a program");
        else
            ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
        WriteFileBytes(folder + "\\" + kInstalledMarker, kInstalledMarkerText);
        // A file held open where the finishing run makes its plug-ins folder.
        HANDLE inTheWay = INVALID_HANDLE_VALUE;
        if (c.fault == TFault::Refused) {
            WriteFileBytes(folder + "\\uninst-finish.tmp", "in the way of the plug-ins folder");
            inTheWay = CreateFileA((folder + "\\uninst-finish.tmp").c_str(), GENERIC_READ, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(inTheWay, INVALID_HANDLE_VALUE);
        }
        std::vector<std::string> expected = TreeOf(folder);
        expected.push_back("NexoraInstaller.log");
        std::sort(expected.begin(), expected.end());

        // A program of the removal still runs from the folder: the finishing run waits for it.
        PROCESS_INFORMATION removal =
            Start("\"" + folder + "\\NexoraInstaller.exe\" /sleep=forever");
        const std::string runner =
            c.fault == TFault::NeverStarted ? package_ : folder + "\\uninst.exe";
        PROCESS_INFORMATION run = Start("\"" + runner + "\" /FINALIZE /D=" + folder);
        const DWORD finalize = run.dwProcessId;
        EXPECT_EQ(Finish(run, 30000), 0u);
        if (c.fault == TFault::RunEnded || c.fault == TFault::StartEnded) {
            DWORD start = 0;
            DWORD finishing = 0;
            EXPECT_TRUE(PumpUntil(
                [&] {
                    start = ChildNamed(ChildNamed(finalize, "cmd.exe"), "start.exe");
                    finishing = ChildNamed(start, "uninst.exe");
                    return finishing != 0;
                },
                30000));
            const HANDLE run = OpenProcess(SYNCHRONIZE, FALSE, finishing);
            const HANDLE ended = OpenProcess(PROCESS_TERMINATE, FALSE,
                                             c.fault == TFault::RunEnded ? finishing : start);
            ASSERT_NE(run, nullptr);
            ASSERT_NE(ended, nullptr);
            EXPECT_TRUE(TerminateProcess(ended, 0));
            // It has ended before the program it waits for does.
            EXPECT_EQ(WaitForSingleObject(run, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(ended);
            CloseHandle(run);
        }
        TerminateProcess(removal.hProcess, 0);
        Finish(removal, 10000);
        EXPECT_TRUE(ProgramsEnd());
        if (inTheWay != INVALID_HANDLE_VALUE)
            CloseHandle(inTheWay);
        EXPECT_EQ(TreeOf(folder), expected);
        const std::string log = ReadFileText(folder + "\\NexoraInstaller.log");
        EXPECT_NE(log.find(": The removal could not be finished: the clean-up of \"" + folder +
                           "\" did not finish, and uninst.exe and the files it had still to "
                           "remove stay there."),
                  std::string::npos)
            << log;
        EXPECT_EQ(PendingRenamesBelow(folder + "\\"), std::vector<std::string>{});
        if (c.fault != TFault::RunEnded)
            continue;
        // What the log tells: an install into the folder and its removal finish it.
        installed_ = folder;
        Install();
        // After a failed install the removal has nothing of its own to finish: it would fail too.
        if (HasFatalFailure())
            continue;
        EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
        EXPECT_TRUE(ProgramsEnd());
        EXPECT_FALSE(rt::DirectoryExists(folder)) << Joined(TreeOf(folder));
        EXPECT_EQ(PendingRenamesBelow(folder + "\\"), std::vector<std::string>{});
    }
}

// A silent install that fails keeps the installer's log, which lay in the package's temporary
// folder, in the user's temporary folder under the package's name: the reason is found there.
TEST_F(SetupPackageCleanUp, AFailedSilentInstallKeepsItsLogInTheTemporaryFolder)
{
    const std::string invalid = folder_ + "\\Bad|Name";
    EXPECT_EQ(Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + invalid + "\"", 180000), 1u);
    const std::vector<std::string> kept = {"QuillfenSearchSetup-failed.log"};
    EXPECT_TRUE(Eventually([&] { return EntriesOf(temp_) == kept; })) << Listing(temp_);
    const std::string log = ReadFileText(temp_ + "\\QuillfenSearchSetup-failed.log");
    EXPECT_NE(log.find("Invalid installation folder: " + invalid), std::string::npos) << log;
}

namespace {

std::string LocalAppData()
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(
               SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))
               ? path
               : "";
}

std::string Profile()
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path))
               ? path
               : "";
}

} // namespace

// A removal that deletes the user's profile leaves no user data folder: the setup's log there
// goes, and so do the folder and its parents named after the branding's data location (the
// application no longer names its folder by then).
TEST_F(SetupPackageRemovals, ARemovalThatDeletesTheProfileLeavesNoUserDataFolder)
{
    const std::string product = LocalAppData() + "\\Quillfen\\QuillfenSearch";
    ASSERT_FALSE(LocalAppData().empty());
    Install();
    ASSERT_TRUE(rt::FileExists(product + "\\UserData\\NexoraInstaller.log"))
        << Joined(TreeOf(product));
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S /DELETEUSERPROFILE", 120000), 0u);
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
    EXPECT_FALSE(rt::DirectoryExists(product + "\\UserData")) << Joined(TreeOf(product));
    EXPECT_FALSE(rt::DirectoryExists(product)) << Joined(TreeOf(product));
    EXPECT_EQ(PendingRenamesBelow(Profile() + "\\"), std::vector<std::string>{});
}

// A file another program holds in the user data folder while the profile is deleted: it stays,
// with its folders, and the removal's log names them. Nothing below the profile is put off to
// the restart, where the system would find it again by name.
TEST_F(SetupPackageRemovals, AHeldFileInTheUserDataFolderStaysAndNothingThereWaitsForTheRestart)
{
    const std::string product = LocalAppData() + "\\Quillfen\\QuillfenSearch";
    Install();
    const std::string data = product + "\\UserData";
    const std::string held = data + "\\index.dat";
    WriteFileBytes(held, "the index");
    const HANDLE holder =
        CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The logs stay, the removal's own among them, so that it can be read.
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S /DELETEUSERPROFILE /KEEPLOGS", 120000),
              0u);
    // The clean-up still runs from the installation folder: the test reads and removes it after.
    EXPECT_TRUE(ProgramsEnd()) << JobPrograms();
    const std::vector<std::string> pending = PendingRenamesBelow(Profile() + "\\");
    const std::vector<std::string> pendingTemp = PendingRenamesBelow(temp_ + "\\");
    CloseHandle(holder);
    EXPECT_EQ(pending, std::vector<std::string>{});
    EXPECT_EQ(pendingTemp, std::vector<std::string>{});
    EXPECT_TRUE(rt::FileExists(held));
    const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
    EXPECT_NE(log.find("Folder not deleted: " + data + " | It holds: "), std::string::npos) << log;
    EXPECT_NE(log.find("index.dat"), std::string::npos) << log;
    EXPECT_NE(log.find("Folder not deleted: " + product + " | It holds: "), std::string::npos)
        << log;
    // What the test left goes now that nothing holds it.
    RemoveTree(rt::ExtractFileDir(product));
    RemoveTree(installed_);
}

namespace {

// A folder below Parent whose path has exactly Length characters: levels of 40 characters, the
// last one cut to fit.
std::string FolderOfLength(const std::string& Parent, size_t Length)
{
    std::string folder = Parent;
    for (int level = 0; folder.size() < Length; ++level)
        folder += "\\Level" + std::to_string(level) + std::string(33, 'x');
    folder.resize(Length);
    if (folder.back() == '\\')
        folder.back() = 'y';
    return folder;
}

} // namespace

// A folder long enough that the removal's clean-up command names it beyond what a package string
// holds, yet short enough for every file: it installs, and the removal takes it whole.
TEST_F(SetupPackageInstalls, ALongFolderInstallsAndItsRemovalTakesItWhole)
{
    installed_ = FolderOfLength(folder_, 190);
    Install();
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Joined(TreeOf(installed_));
    EXPECT_EQ(PendingRenamesBelow(installed_ + "\\"), std::vector<std::string>{});
}

// An earlier test ended before its removal: its install's record, documentation, Add/Remove entry
// and folder would make this test's install a reinstall into that folder. The set-up's clean-up
// removes that installation by its own uninst.exe, the application's classes with it, and what
// stays of it; then an install goes where it is told, and its removal takes it whole. A record
// naming a folder without the package's marker loses the record, and the folder stays.
TEST_F(SetupPackageInstalls, WhatAnEarlierTestsInstallLeftIsRemovedBeforeTheNextInstall)
{
    const auto kernelRegistered = [] {
        CLSID classID{};
        return SUCCEEDED(CLSIDFromProgID(L"QuillfenSearch.Kernel", &classID));
    };
    const std::string left = installed_;
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::vector<std::string> removed = RemoveSampleLeftovers();
    EXPECT_EQ(removed, (std::vector<std::string>{"the installation in " + left +
                                                 " by its uninst.exe /S (ended with 0)"}));
    EXPECT_FALSE(rt::DirectoryExists(left)) << Listing(left);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\QuillfenSearch"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(kernelRegistered());

    installed_ = folder_ + "\\Next Search";
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string log = ReadFileText(installed_ + "\\NexoraInstaller.log");
    EXPECT_EQ(log.find("reinstall"), std::string::npos) << log;
    EXPECT_EQ(
        ReadText(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\QuillfenSearch\\Global", "RootFolder"),
        installed_ + "\\");

    // What an install that died half-way leaves, a record naming a user's folder: only the keys go.
    ASSERT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_TRUE(ProgramsEnd());
    const std::string users = folder_ + "\\My Files";
    ASSERT_TRUE(CreateDirectoryA(users.c_str(), nullptr));
    WriteFileBytes(users + "\\uninst.exe", "mine");
    WriteText(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\QuillfenSearch\\Global", "RootFolder",
              users + "\\");
    WriteText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString", "\"" + users + "\\uninst.exe\"");
    EXPECT_EQ(
        RemoveSampleLeftovers(),
        (std::vector<std::string>{
            "the product's record HKLM\\Software\\Quillfen\\QuillfenSearch",
            "the Add/Remove Programs entry HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\"
            "Uninstall\\QuillfenSearch"}));
    EXPECT_EQ(TreeOf(users), std::vector<std::string>{"uninst.exe"});
    EXPECT_FALSE(rt::DirectoryExists(installed_)) << Listing(installed_);
}

// A folder whose deepest installed file would not fit a path is refused before anything is
// copied. The install takes back the folder levels it made and leaves its whole log, which says
// why, as the failed install's log in the temporary folder: at the first length refused (where
// the log itself fits the folder), further on, and where the log does not fit either.
TEST_F(SetupPackageInstalls, AFolderTooLongForItsFilesIsRefusedBeforeAnythingIsCopied)
{
    const std::string failedLog = temp_ + "\\QuillfenSearchSetup-failed.log";
    for (const size_t length : {199u, 230u, 249u}) {
        SCOPED_TRACE(length);
        const std::string folder = FolderOfLength(folder_, length);
        const std::string top = folder.substr(0, folder.find('\\', folder_.size() + 1));
        DeleteFileA(failedLog.c_str());
        EXPECT_EQ(Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + folder + "\"", 180000),
                  1u);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_FALSE(rt::DirectoryExists(top)) << Joined(TreeOf(top));
        const std::string log = ReadFileText(failedLog);
        EXPECT_NE(log.find("Starting application installation"), std::string::npos) << log;
        EXPECT_NE(
            log.find("The installation folder is too long for the application's files: " + folder),
            std::string::npos)
            << log;
        RemoveTree(top);
    }
}

// With TEMP and TMP naming a folder that does not exist, the package runs from the system's
// temporary folder; the install and the removal make nothing the user did not ask for.
TEST_F(SetupPackageCleanUp, AMissingTemporaryFolderIsNotMade)
{
    const std::string missing = folder_ + "\\Missing";
    const std::string temp = missing + "\\Temp";
    EXPECT_EQ(
        Run("\"" + package_ + "\" /SILENT \"/INSTALLFOLDER=" + installed_ + "\"", 180000, temp), 0u)
        << ReadFileText(installed_ + "\\NexoraInstaller.log");
    ASSERT_TRUE(rt::FileExists(installed_ + "\\uninst.exe"));
    EXPECT_FALSE(rt::DirectoryExists(missing)) << Joined(TreeOf(missing));
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000, temp), 0u);
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
    EXPECT_FALSE(rt::DirectoryExists(missing)) << Joined(TreeOf(missing));
}

// On a machine where nobody registered the application by hand, the package's install registers
// the application's classes with its other files (so that its first-run setup finds them), and
// the removal unregisters them.
TEST_F(SetupPackageInstalls, TheInstallRegistersTheApplicationsClassesAndTheRemovalUnregistersThem)
{
    const auto kernelRegistered = [] {
        CLSID classID{};
        return SUCCEEDED(CLSIDFromProgID(L"QuillfenSearch.Kernel", &classID));
    };
    ASSERT_FALSE(kernelRegistered()) << "the application's classes are registered already";
    Install();
    EXPECT_TRUE(kernelRegistered());
    EXPECT_EQ(Run("\"" + installed_ + "\\uninst.exe\" /S", 120000), 0u);
    EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(installed_); }))
        << Listing(installed_);
    EXPECT_FALSE(kernelRegistered());
}

} // namespace setuppackage_test
