// The real NexoraInstaller.exe run as a child process beside a copy of the sample branding (its
// names made unique to the test): exit codes, the log, the named events and what an install
// leaves are watched from here. The bootstrapper's parameter rebuilding runs in this process.
#include "foundation/system/cmdline.h"
#include "installer/bootstrapper.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/sampleleftovers.h"
#include "tests/installer/taskfixture.h"
#include "tests/support.h"
#include "tests/toolbar/samplecontent.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace program_test {

using namespace installertest;

namespace {

std::string ProgramPath()
{
    return NexoraTestPath("NEXORA_BUILD_DIR") + "\\programs\\installer\\NexoraInstaller.exe";
}

// A version record built beside the test program ("PLANTED 6.6.6 ENU", build 6666).
std::string PlantedRecordPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return rt::ExtractFilePath(path) + "planted_record.rdl";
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

std::string ProtocolPackage()
{
    char path[MAX_PATH] = {};
    GetEnvironmentVariableA("NEXORA_TEST_NSIS_PROTOCOL_PACKAGE", path, MAX_PATH);
    return path;
}

// The first running process whose program file has the name; null when there is none.
HANDLE OpenProcessNamed(const std::string& exeName)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE process = nullptr;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more && process == nullptr;
         more = Process32Next(snapshot, &entry))
        if (rt::SameText(entry.szExeFile, exeName))
            process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    CloseHandle(snapshot);
    return process;
}

// Ends every running process whose program file has the name.
void KillProcessesNamed(const std::string& exeName)
{
    for (int round = 0; round < 50; ++round) {
        const HANDLE process = OpenProcessNamed(exeName);
        if (process == nullptr)
            return;
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

// Every file below the folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& folder, const std::string& prefix = {})
{
    std::vector<std::string> files;
    ForEachFolderEntry(folder, [&](const std::string& name, bool isFolder) {
        if (!isFolder)
            files.push_back(prefix + name);
        else
            for (const std::string& inner : FilesBelow(folder + "\\" + name, prefix + name + "\\"))
                files.push_back(inner);
    });
    return files;
}

// The program in a scratch folder with the sample branding beside it, its names unique.
class Program : public ::testing::Test {
    // shared-state: uses shared:sample_running_event (the sample's installer asks whether its
    // application runs)
protected:
    void SetUp() override
    {
        id_ = Unique("Prog");
        folder_ = TempFolder() + Unique("prog_");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        program_ = folder_ + "\\NexoraInstaller.exe";
        ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), program_.c_str(), FALSE)) << ProgramPath();
        installFolder_ = folder_ + "\\Installed Here\\";
    }
    void TearDown() override
    {
        if (HasFailure())
            PrintLogsBelow(rt::AnsiToWide(folder_));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("Software\\" + id_).c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + id_).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Nexora2\\" + id_).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + id_).c_str());
        RemoveTree(folder_);
        if (!childTemp_.empty())
            RemoveTree(childTemp_);
        RemoveTree(UserFolder());
        for (const std::string& folder : ProfileFolders())
            RemoveTree(folder);
        for (const std::string& key :
             {"Software\\Policies\\" + id_, "Software\\AppDataLow\\Software\\" + id_})
            RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    }

    // The folders of this test's names in the user's profile and the machine's application data.
    std::vector<std::string> ProfileFolders() const
    {
        std::vector<std::string> folders;
        for (const int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA}) {
            char base[MAX_PATH] = {};
            SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, base);
            folders.push_back(std::string(base) + "\\" + id_);
            if (csidl == CSIDL_LOCAL_APPDATA)
                folders.push_back(std::string(base) + "Low\\" + id_);
        }
        return folders;
    }

    // What a run of a branding written with its own profile names can change: the test's folder
    // (the log beside the program aside), the files of the profile, the registry keys. The
    // profile's folders do not count: the folders of the configuration sections and of the error
    // reports are made when they are opened, and stay.
    std::vector<std::string> Snapshot() const
    {
        std::vector<std::string> lines = FolderSnapshot(folder_, {"NexoraInstaller.log"});
        for (const std::string& folder : ProfileFolders())
            for (const std::string& line : FolderSnapshot(folder))
                if (line.back() != '\\')
                    lines.push_back(folder + "\\" + line);
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const std::string& key :
                 {"Software\\" + id_, "Software\\Policies\\" + id_,
                  "Software\\AppDataLow\\Software\\" + id_, std::string(kUninstallKey) + id_,
                  "SOFTWARE\\Nexora2\\" + id_})
                for (const std::string& line : RegistrySnapshot(root, key))
                    lines.push_back((root == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\") + line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The folder of this test's names in the user's local application data.
    std::string UserFolder() const
    {
        char folder[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
        return std::string(folder) + "\\" + id_;
    }

    // The sample branding with this test's names; with ownProfileNames also every folder of the
    // user's profile and every registry key the branding names is named after the test.
    // The removal acts only on a folder whose package marker names the branding's product: the
    // sample package names the sample's, so a branding whose installs the package removes keeps
    // it (and its Add/Remove entry, whose key this answers).
    std::string KeepTheSamplesProduct()
    {
        // The entry is the sample's: what an earlier install of the sample left goes first.
        StartWithoutSampleLeftovers();
        const std::string core = folder_ + "\\Branding\\ApplicationCore.ini";
        WriteFileBytes(core, rt::StringReplace(ReadFileText(core),
                                               "WindowsAddRemoveProgramID=\"" + id_ + "\"",
                                               "WindowsAddRemoveProgramID=\"QuillfenSearch\"", {}));
        return std::string(kUninstallKey) + "QuillfenSearch";
    }

    void WriteBranding(bool ownProfileNames = false)
    {
        const std::string branding = folder_ + "\\Branding";
        CopyTree(NexoraTestPath("NEXORA_SOURCE_DIR") + "\\samples\\branding\\Branding", branding);
        const std::string core = branding + "\\ApplicationCore.ini";
        std::string text = ReadFileText(core);
        if (ownProfileNames)
            text = rt::StringReplace(text, "Quillfen\\QuillfenSearch", id_ + "\\" + id_,
                                     rt::rfReplaceAll);
        std::map<std::string, std::string> values = {
            {"BrandingID", id_},
            {"BrandingProductGroup", id_ + "Group"},
            {"NexoraInstallerEventName", id_ + "_Installer"},
            {"NexoraInstallerUpgradeEventName", id_ + "_Upgrade"},
            {"HighLevelRegistryKeyPart", "Software\\" + id_},
            {"WindowsAddRemoveProgramID", id_},
            {"StartMenuSubFolder", id_},
            {"FileRepositoryUpdateBaseFolder", "%localappdata%\\" + id_ + "\\LiveContentUpdates"},
        };
        if (ownProfileNames)
            values["BrandingRegistryKeyPart"] = id_;
        std::string result;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start + 1);
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                const auto value = values.find(line.substr(0, equals));
                if (value != values.end())
                    line = value->first + "=\"" + value->second + "\"\r\n";
            }
            result += line;
            start = end + 1;
        }
        WriteFileBytes(core, result);
    }

    // Starts the program with the arguments; a null process when it cannot start.
    PROCESS_INFORMATION Start(const std::string& arguments)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        // No output handles of ours: a program the installer leaves running (a COM server
        // the stopper woke) must not hold the test's output open.
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION info{};
        std::string command = "\"" + program_ + "\" " + arguments;
        // A temporary folder of the test's own, where one is given: TEMP and TMP name it.
        std::string environment;
        if (!childTemp_.empty()) {
            const LPCH strings = GetEnvironmentStringsA();
            for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
                const std::string text = entry;
                const std::string name = rt::UpperCase(text.substr(0, text.find('=') + 1));
                if (name != "TEMP=" && name != "TMP=")
                    environment += text + '\0';
            }
            FreeEnvironmentStringsA(strings);
            environment += "TEMP=" + childTemp_ + '\0' + "TMP=" + childTemp_ + '\0' + '\0';
        }
        // Under load, Wine now and then loses a new process in its own start, before the
        // program's first instruction (the start fails with ERROR_INTERNAL_ERROR: the process
        // ended before it reported itself started, without an exit code). The program never ran,
        // so it is started again; any other failure is the test's.
        for (int attempt = 1;; ++attempt) {
            if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                               environment.empty() ? nullptr : environment.data(),
                               folder_.c_str(), &startup, &info))
                return info;
            const DWORD error = GetLastError();
            if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
                ADD_FAILURE() << "cannot start " << command << " (error " << error << ")";
                return info;
            }
            std::printf("[start] %s: Wine lost the new process in its start (error %lu), "
                        "starting it again\n",
                        command.c_str(), error);
        }
    }

    // Waits for the started program; its exit code.
    DWORD Finish(PROCESS_INFORMATION& info, DWORD timeoutMs = 60000)
    {
        return FinishProcess(info, timeoutMs);
    }

    // Runs the program with the arguments; its exit code.
    DWORD Run(const std::string& arguments, DWORD timeoutMs = 60000)
    {
        PROCESS_INFORMATION info = Start(arguments);
        return Finish(info, timeoutMs);
    }

    // Starts the program by the name given, as a user's shell on the host does, and waits for its
    // end; its exit code (~0 when it could not be read). Wine names a process it starts itself by
    // its file's long name, one the host starts by the name given; such a run takes its temporary
    // folder from the prefix (TempFolder()), never from the test.
    static DWORD RunFromHost(const std::string& started, const std::string& arguments)
    {
        const std::string exitFile = TempFolder() + Unique("hostexit_") + ".txt";
        WriteFileBytes(exitFile, "");
        const std::string script =
            "code=$1; shift; unset WINELOADERNOEXEC; \"$WINELOADER\" \"$@\"; echo $? > \"$code\"";
        std::vector<std::string> command{
            "/bin/sh", "-c", script, "sh", hostlinks_detail::UnixName(exitFile), started};
        int count = 0;
        LPWSTR* split = CommandLineToArgvW(rt::AnsiToWide("x " + arguments).c_str(), &count);
        for (int i = 1; split != nullptr && i < count; ++i)
            command.push_back(rt::WideToAnsi(split[i]));
        LocalFree(split);
        const bool ran = RunOnHost(command);
        const std::string code = rt::Trim(ReadFileText(exitFile));
        DeleteFileA(exitFile.c_str());
        return ran && !code.empty() ? static_cast<DWORD>(std::atoi(code.c_str())) : ~0u;
    }

    // The sample setup package beside the program, as the package unpacks them: the only place
    // an install takes its package from.
    std::string Package() const
    {
        const std::string package = folder_ + "\\QuillfenSearchSetup.exe";
        if (!rt::FileExists(package)) {
            EXPECT_TRUE(CopyFileA(SamplePackage().c_str(), package.c_str(), FALSE))
                << SamplePackage();
        }
        return package;
    }

    std::string LogBesideProgram() const { return ReadFileText(folder_ + "\\NexoraInstaller.log"); }
    static std::string LastLine(const std::string& log)
    {
        std::string trimmed = rt::TrimRight(log);
        const size_t cut = trimmed.rfind('\n');
        return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
    }
    // The level the log says the run ended with (the last change; 0 when none).
    static int LoggedErrorLevel(const std::string& log)
    {
        const std::string marker = "Installer error level changed to: ";
        const size_t at = log.rfind(marker);
        return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + marker.size());
    }

    // Gives the runs a temporary folder of their own, outside the test's folder; its path.
    std::string UseOwnTemporaryFolder()
    {
        childTemp_ = TempFolder() + Unique("progtemp_");
        EXPECT_TRUE(CreateDirectoryA(childTemp_.c_str(), nullptr)) << childTemp_;
        return childTemp_;
    }
    // The log a refused run writes into its temporary folder.
    std::string LogInTemporaryFolder() const
    {
        return ReadFileText(childTemp_ + "\\NexoraInstaller.log");
    }

    std::string id_;
    std::string folder_;
    std::string program_;
    std::string installFolder_;
    std::string childTemp_;
};

TEST_F(Program, StartedWithoutASwitchEndsWithZeroAndLeavesNoLog)
{
    WriteBranding();
    EXPECT_EQ(Run(""), 0u);
    EXPECT_FALSE(rt::FileExists(folder_ + "\\NexoraInstaller.log"));
}

// Refusals before any work: the exit code and the reason in the log beside the program.
TEST_F(Program, StartUpRefusalsLogTheirReasonAndEndWithOne)
{
    struct TCase {
        const char* name;
        bool branding;
        bool restartPending;
        std::string arguments;
        const char* logged;
    };
    const TCase cases[] = {
        // Without a branding only a removal can be silent.
        {"no branding", false, false, "/UNINSTALL /SILENT",
         "Application branding is missing. Installation cannot continue."},
        {"bad progress parameters", true, false,
         "/UNINSTALL /UPGRADE /UPGRADEPROGRESSHANDLE=12x /UPGRADEMSGNUMBER=5",
         "Invalid progress parameters provided: Progress handle: 12x | Message ID: 5"},
        {"restart pending", true, true, "/UNINSTALL /SILENT",
         "Installer cannot continue current process, system must restart."},
        {"installer path missing", true, false,
         "/INSTALL /SILENT /SPACEREQUIRED=10 /INSTALLERPATH=\"" + folder_ + "\\none.exe\"",
         "Invalid installer path: "},
        {"required space missing", true, false,
         "/INSTALL /SILENT /INSTALLERPATH=\"" + Package() + "\"", "Invalid required space"},
        {"required space no number", true, false,
         "/INSTALL /SILENT /SPACEREQUIRED=lots /INSTALLERPATH=\"" + Package() + "\"",
         "Invalid required space"},
        // Setup logs into the user's data folder.
        {"setup without an installation", true, false, "/SETUP /SILENT /DEFAULTCONFIG", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool hasBranding = rt::DirectoryExists(folder_ + "\\Branding");
        if (hasBranding && !c.branding)
            RemoveTree(folder_ + "\\Branding");
        if (!hasBranding && c.branding)
            WriteBranding();
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        DeleteFileA((folder_ + "\\NexoraStartup.lck").c_str());
        if (c.restartPending)
            WriteFileBytes(folder_ + "\\NexoraStartup.lck", "");
        EXPECT_EQ(Run(c.arguments), 1u);
        if (c.logged == nullptr)
            continue;
        const std::string log = LogBesideProgram();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(LastLine(log).find(": Log completed"), std::string::npos) << LastLine(log);
    }
}

// Runs that cannot do their work: none shows a dialog (the run would wait for a person and time
// out here), each ends with 1 and names its cause in the log beside the program, and none leaves
// an installation behind.
TEST_F(Program, AFailingRunShowsNoDialogAndLogsItsCause)
{
    enum TBranding { kSample, kNone, kEmptyCore };
    struct TCase {
        const char* name;
        TBranding branding;
        std::string rootFolder; // the global RootFolder value; empty: none
        std::string arguments;
        std::string logged;
    };
    const std::string install = "/SPACEREQUIRED=10 /INSTALLERPATH=\"" + Package() + "\" " +
                                "\"/INSTALLFOLDER=" + installFolder_ + "\"";
    const TCase cases[] = {
        {"silent install, no branding", kNone, "", "/INSTALL /SILENT " + install,
         "Application branding is missing. Installation cannot continue."},
        {"silent install, empty ApplicationCore.ini", kEmptyCore, "", "/INSTALL /SILENT " + install,
         "Application branding is corrupted. Installation cannot continue."},
        {"silent setup, no branding", kNone, "", "/SETUP /SILENT /DEFAULTCONFIG",
         "Application branding is missing. Installation cannot continue."},
        {"repair, root folder gone", kSample, folder_ + "\\Gone\\", "/REPAIR",
         "Cannot repair. Invalid installation folder: " + folder_ + "\\Gone"},
        {"repair, nothing installed", kSample, "", "/REPAIR",
         "Cannot repair. Invalid installation folder: (no installation found)"},
        {"mistyped mode", kSample, "", "/INSTAL /SILENT " + install, "No installer mode given"},
        {"mistyped mode through the bootstrapper", kSample, "", "/BOOTSTRAP /INSTAL /SILENT",
         "No installer mode given"},
        {"silent removal, nothing installed", kSample, "",
         "/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + program_ + "\"",
         "Removal failed. Invalid installation folder: (no installation found)"},
        {"silent file registration, nothing installed", kSample, "", "/REGISTERFILES /SILENT",
         "Unable to start file registration. Invalid folder: (no installation found)"},
    };
    const std::string global = "Software\\" + id_ + "\\QuillfenSearch\\Global";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder_ + "\\Branding");
        if (c.branding == kSample)
            WriteBranding();
        if (c.branding == kEmptyCore) {
            WriteBranding();
            WriteFileBytes(folder_ + "\\Branding\\ApplicationCore.ini", "");
        }
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("Software\\" + id_).c_str());
        if (!c.rootFolder.empty()) {
            ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, global.c_str(), "RootFolder", REG_SZ,
                                      c.rootFolder.c_str(),
                                      static_cast<DWORD>(c.rootFolder.size() + 1)),
                      ERROR_SUCCESS);
        }
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        EXPECT_EQ(Run(c.arguments, 40000), 1u);
        const std::string log = LogBesideProgram();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // A refused repair: the design's line first, its cause on the line after it.
        if (c.arguments == "/REPAIR") {
            const size_t failed = log.find("Application registration repair failed");
            const size_t next = log.find('\n', failed);
            ASSERT_NE(next, std::string::npos) << log;
            EXPECT_NE(log.substr(next + 1, log.find('\n', next + 1) - next).find(c.logged),
                      std::string::npos)
                << log;
        }
        EXPECT_EQ(LoggedErrorLevel(log), 1) << log;
        EXPECT_NE(LastLine(log).find(": Log completed"), std::string::npos) << LastLine(log);
        EXPECT_FALSE(rt::DirectoryExists(rt::ExcludeTrailingBackslash(installFolder_)));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + id_));
    }
    // With no switch at all the run still does nothing, ends with 0 and writes no log.
    DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
    EXPECT_EQ(Run(""), 0u);
    EXPECT_FALSE(rt::FileExists(folder_ + "\\NexoraInstaller.log"));
}

// The application's classes are not registered: the setup's default configuration ends with its
// own error (level 1, the class named in its log), not as a crash written to the error-log folder.
TEST_F(Program, ADefaultConfigurationWithoutTheApplicationsClassesEndsWithItsError)
{
    WriteBranding(true);
    const std::string core = folder_ + "\\Branding\\ApplicationCore.ini";
    const std::string missing = id_ + ".Kernel";
    WriteFileBytes(core, rt::StringReplace(ReadFileText(core),
                                           "NexoraKernelClassID=\"QuillfenSearch.Kernel\"",
                                           "NexoraKernelClassID=\"" + missing + "\"", {}));
    WriteText(HKEY_LOCAL_MACHINE, "Software\\" + id_ + "\\" + id_ + "\\Global", "RootFolder",
              folder_ + "\\");
    EXPECT_EQ(Run("/SETUP /SILENT /DEFAULTCONFIG"), 1u);
    // Without the application the setup logs into the branding's default user folder.
    const std::string profile = UserFolder() + "\\" + id_;
    const std::string log = ReadFileText(profile + "\\UserData\\NexoraInstaller.log");
    EXPECT_NE(log.find("The application could not be configured: CLSIDFromProgID(" + missing + ")"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unexpected error"), std::string::npos) << log;
    EXPECT_EQ(LoggedErrorLevel(log), 1) << log;
    EXPECT_EQ(FilesBelow(profile + "\\ErrorLogs"), std::vector<std::string>{});
}

// A path of nested folders below the folder, the given number of characters long.
std::string NestedPath(const std::string& folder, size_t length)
{
    std::string path = folder;
    while (path.size() < length)
        path += "\\nested" + std::to_string(path.size() % 100);
    return path.substr(0, length);
}

// Runs that refuse write no file and no key, and leave no folder of a trial of the installation
// folder (the folders of the configuration sections and error reports they opened stay, as all
// runs leave them).
TEST_F(Program, ARefusalLeavesNoFileKeyOrTrialFolder)
{
    WriteBranding(true);
    const std::string core = folder_ + "\\Branding\\ApplicationCore.ini";
    const std::string full = ReadFileText(core);
    // Cut before the keys the install and the removal find each other by (the toolbar's values
    // after them go too), and at half (the allowance of a silent install goes as well).
    const std::string beforeKeys = full.substr(0, full.find("HighLevelRegistryKeyPart="));
    const std::string half = full.substr(0, full.size() / 2);
    ASSERT_NE(beforeKeys.find("AllowSilentInstall="), std::string::npos);
    ASSERT_EQ(half.find("AllowSilentInstall="), std::string::npos);
    struct TCase {
        const char* name;
        const std::string& branding;
        std::string arguments;
        const char* logged;
    };
    const std::string install =
        "/INSTALL /SILENT /SPACEREQUIRED=10 /INSTALLERPATH=\"" + Package() + "\" \"/INSTALLFOLDER=";
    const TCase cases[] = {
        {"an installation folder of 305 characters", full,
         install + NestedPath(folder_ + "\\Deep", 305) + "\"", "Invalid installation folder: "},
        {"an installation folder of 30,000 characters", full,
         install + NestedPath(folder_ + "\\Deep", 30000) + "\"", "Invalid installation folder: "},
        {"a repair with nothing installed", full, "/REPAIR",
         "Cannot repair. Invalid installation folder: (no installation found)"},
        {"a branding cut before the install's keys", beforeKeys,
         install + rt::ExcludeTrailingBackslash(installFolder_) + "\"",
         "Application branding is corrupted. Installation cannot continue."},
        {"a branding cut at half", half,
         install + rt::ExcludeTrailingBackslash(installFolder_) + "\"",
         "Application branding is corrupted. Installation cannot continue."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a profile without the product's folders.
        for (const std::string& folder : ProfileFolders())
            RemoveTree(folder);
        RemoveTree(folder_ + "\\Deep");
        WriteFileBytes(core, c.branding);
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        const std::vector<std::string> before = Snapshot();
        EXPECT_EQ(Run(c.arguments, 40000), 1u);
        const std::string log = LogBesideProgram();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const std::vector<std::string> after = Snapshot();
        EXPECT_EQ(after, before) << SnapshotDifference(before, after);
    }
}

// Runs that end with 0 having started nothing write no file and no key either: the bootstrapper
// relaunches no repair, and a run without a switch has no mode.
TEST_F(Program, ARunThatStartsNothingWritesNoFileAndNoKey)
{
    WriteBranding(true);
    for (const char* arguments : {"/BOOTSTRAP /REPAIR", ""}) {
        SCOPED_TRACE(arguments);
        for (const std::string& folder : ProfileFolders())
            RemoveTree(folder);
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        const std::vector<std::string> before = Snapshot();
        EXPECT_EQ(Run(arguments, 40000), 0u);
        const std::vector<std::string> after = Snapshot();
        EXPECT_EQ(after, before) << SnapshotDifference(before, after);
    }
}

// A run whose own files another account can change (the program's folder, the setup package
// beside it, a library there, a file or folder of the branding, the version record) ends with 1
// before its first change, the bootstrapper's too: the package is not started, nothing is recorded
// or made, nothing is written into the refused folder or read from it after the check (the log's
// banner shows no version), and the log in the account's temporary folder names the folder, the
// cause and what to do. The rights are real ones: Wine keeps an entry that lets
// Everyone write as the others' mode bits and reads it back as Everyone's right to change the
// object. With the rights the account's own again, the run passes the rule.
TEST_F(Program, ARunWhoseOwnFilesOthersCanChangeEndsBeforeItsFirstChange)
{
    WriteBranding(true);
    const std::string temp = UseOwnTemporaryFolder();
    const std::string package = folder_ + "\\QuillfenSearchSetup.exe";
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), package.c_str(), FALSE)) << HelperPath();
    // The compound-file library's name: a library the run may load from beside itself.
    const std::string library = folder_ + "\\Indrix-s.dll";
    WriteFileBytes(library, "MZ");
    // A version record beside the program ("PLANTED 6.6.6 ENU", build 6666): a refused run reads
    // nothing of its folder after the check, so its values appear in none of the refused logs.
    const std::string record = folder_ + "\\NexoraInstaller.rdl";
    ASSERT_TRUE(CopyFileA(PlantedRecordPath().c_str(), record.c_str(), FALSE))
        << PlantedRecordPath();
    // The toolbar library's name and its version record: the library, loaded from beside the
    // program, reads the record beside itself.
    WriteFileBytes(folder_ + "\\Tessaro.dll", "MZ");
    const std::string libraryRecord = folder_ + "\\Tessaro.rdl";
    ASSERT_TRUE(CopyFileA(PlantedRecordPath().c_str(), libraryRecord.c_str(), FALSE));
    // The program's short name, started from the host, which keeps that name: its readers still
    // name the record after its long name.
    char shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(program_.c_str(), shortName, MAX_PATH), 0u) << program_;
    ASSERT_FALSE(rt::SameText(rt::ExtractFileName(shortName), "NexoraInstaller.exe"));
    const std::string byShortName = folder_ + "\\" + rt::ExtractFileName(shortName);
    const std::string install =
        "/INSTALL /SILENT /SPACEREQUIRED=10 \"/INSTALLERPATH=" + package +
        "\" \"/INSTALLFOLDER=" + rt::ExcludeTrailingBackslash(installFolder_) + "\"";
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    const std::wstring othersModify = own + L"(A;;0x1301bf;;;WD)";
    struct TCase {
        const char* name;
        std::string object;
        std::string arguments;
        std::string advice;
        // Refused by the first step, before the branding and the version record are read (the
        // package is checked once the command line is, in the folder that passed).
        bool readsNothing = true;
        std::string started = {}; // the program's name the run is started by, when not its own
    };
    // The folder lies outside the run's temporary folder: another account's, as where a standard
    // user's package unpacked before an administrator's password elevated the run.
    const std::string fromPackage = "Sign in with the administrator's own account and run the "
                                    "setup package there: it unpacks into that account's own "
                                    "temporary folder.";
    const std::string fromInstallation =
        "Let only administrators change that folder and its files, then run it again.";
    const TCase cases[] = {
        {"the program's folder", folder_, install, fromPackage},
        {"the program's folder, the bootstrapper", folder_, "/BOOTSTRAP " + install, fromPackage},
        {"the setup package", package, install, fromPackage, false},
        {"a branding file", folder_ + "\\Branding\\ApplicationCore.ini", install, fromPackage},
        {"a branding folder", folder_ + "\\Branding\\Installer", install, fromPackage},
        {"a library beside the program", library, install, fromPackage},
        {"the version record, a repair", record, "/REPAIR", fromInstallation},
        {"the version record, a repair started by the program's short name", record, "/REPAIR",
         fromInstallation, true, byShortName},
        {"the version record, an install started by the program's short name", record, install,
         "Let only your account and the administrators change your temporary folder (" +
             rt::ExcludeTrailingBackslash(TempFolder()) +
             ") and what it holds, then run the setup package again.",
         true, byShortName},
        {"the toolbar library's version record", libraryRecord, install, fromPackage},
        {"the program's folder, a repair", folder_, "/REPAIR", fromInstallation},
        {"the program's folder, a removal", folder_,
         "/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + package + "\"", fromInstallation},
        {"the program's folder, the first-run setup", folder_, "/SETUP /SILENT",
         fromInstallation},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& folder : ProfileFolders())
            RemoveTree(folder);
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        DeleteFileA((temp + "\\NexoraInstaller.log").c_str());
        // The stand-in records each start of it here.
        WriteFileBytes(package + ".calls", "");
        const std::vector<std::string> before = Snapshot();
        ASSERT_TRUE(SetObjectDacl(c.object, othersModify)) << c.object;
        // A run started from the host logs its refusal into the prefix's temporary folder.
        const std::string refusedLog = c.started.empty() ? temp + "\\NexoraInstaller.log"
                                                         : TempFolder() + "NexoraInstaller.log";
        DeleteFileA(refusedLog.c_str());
        const DWORD exitCode =
            c.started.empty() ? Run(c.arguments, 40000) : RunFromHost(c.started, c.arguments);
        ASSERT_TRUE(SetObjectDacl(c.object, own + L"(A;;0x1200a9;;;WD)")) << c.object;
        EXPECT_EQ(exitCode, 1u);
        EXPECT_EQ(ReadFileText(package + ".calls"), "");
        EXPECT_FALSE(rt::DirectoryExists(installFolder_));
        EXPECT_FALSE(rt::FileExists(folder_ + "\\NexoraInstaller.log"));
        const std::vector<std::string> after = Snapshot();
        EXPECT_EQ(after, before) << SnapshotDifference(before, after);
        const std::string log = ReadFileText(refusedLog);
        if (!c.started.empty())
            DeleteFileA(refusedLog.c_str());
        EXPECT_NE(log.find("The setup cannot run from " + folder_ +
                           ": accounts other than this one and the administrators can change its "
                           "files there (" +
                           c.object + "). " + c.advice),
                  std::string::npos)
            << log;
        if (!c.readsNothing)
            continue;
        for (const char* planted : {"6.6.6", "Build number: 6666", "PLANTED"})
            EXPECT_EQ(log.find(planted), std::string::npos) << planted << "\n" << log;
        EXPECT_NE(log.find("Current application version is not read: the program's folder was "
                           "refused"),
                  std::string::npos)
            << log;
    }

    // The account's own rights pass: the repair goes on to its own refusal, logged beside the
    // program.
    DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
    DeleteFileA((temp + "\\NexoraInstaller.log").c_str());
    EXPECT_EQ(Run("/REPAIR", 40000), 1u);
    const std::string log = LogBesideProgram();
    EXPECT_EQ(log.find("The setup cannot run from"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot repair. Invalid installation folder: (no installation found)"),
              std::string::npos)
        << log;
    // The checked record is the run's own: read, as the refused runs would have read it.
    EXPECT_NE(log.find("version is: 6.6.6 - Build number: 6666 - Edition: PLANTED"),
              std::string::npos)
        << log;
    EXPECT_FALSE(rt::FileExists(temp + "\\NexoraInstaller.log"));
}

// The advice for an install refused in the account's own temporary folder follows where that
// folder really lies, not the name the program was started by: with TEMP a link of the account's
// own, the unpack folder others can change is the same folder through the link and by the folder
// the link leads to, and both starts say what to do about the temporary folder.
TEST_F(Program, AnInstallRefusedInTheOwnTemporaryFolderAdvisesOnItByEitherName)
{
    const std::string temp = UseOwnTemporaryFolder();
    const std::string unpack = temp + "\\unpack";
    ASSERT_TRUE(CreateDirectoryA(unpack.c_str(), nullptr));
    ASSERT_TRUE(
        CopyFileA(ProgramPath().c_str(), (unpack + "\\NexoraInstaller.exe").c_str(), FALSE));
    const std::string link = TempFolder() + Unique("progtemplink_");
    ASSERT_TRUE(MakeHostLink(temp, link));
    // The runs' TEMP is the link; the fixture removes the folder by its own name.
    childTemp_ = link;
    const auto restore = rt::ScopeExit([&] {
        childTemp_ = temp;
        EXPECT_TRUE(RemoveHostLink(link));
    });
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(unpack, own + L"(A;;0x1301bf;;;WD)"));
    const auto ownAgain =
        rt::ScopeExit([&] { EXPECT_TRUE(SetObjectDacl(unpack, own + L"(A;;0x1200a9;;;WD)")); });
    for (const std::string& started : {link + "\\unpack", unpack}) {
        SCOPED_TRACE(started);
        DeleteFileA((temp + "\\NexoraInstaller.log").c_str());
        program_ = started + "\\NexoraInstaller.exe";
        EXPECT_EQ(Run("/INSTALL /SILENT /SPACEREQUIRED=10", 40000), 1u);
        const std::string log = ReadFileText(temp + "\\NexoraInstaller.log");
        EXPECT_NE(log.find("The setup cannot run from " + started +
                           ": accounts other than this one and the administrators can change its "
                           "files there (" +
                           unpack +
                           "). Let only your account and the administrators change "
                           "your temporary folder (" +
                           link + ") and what it holds, then run the setup package again."),
                  std::string::npos)
            << log;
    }
}

// The bootstrapper, which a user may start with "Run as administrator" as well, reads nothing of a
// folder others can change: the compound-file library there (which would read Branding.dat) is
// never loaded. With the folder the account's own, the same run loads it, as it reads the branding.
TEST_F(Program, TheBootstrapperLoadsAndReadsNothingFromAFolderOthersCanChange)
{
    UseOwnTemporaryFolder();
    WriteFileBytes(folder_ + "\\Branding.dat", "not a compound file");
    const std::string library = folder_ + "\\Indrix-s.dll";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\plantedlib.dll").c_str(),
                          library.c_str(), FALSE));
    const std::string loaded = library + ".loaded";
    const std::string arguments = "/BOOTSTRAP /INSTALL /SILENT /SPACEREQUIRED=10";
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1301bf;;;WD)"));
    const DWORD refused = Run(arguments, 40000);
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(refused, 1u);
    EXPECT_FALSE(rt::FileExists(loaded));
    EXPECT_NE(LogInTemporaryFolder().find("The setup cannot run from " + folder_),
              std::string::npos)
        << LogInTemporaryFolder();

    Run(arguments, 40000);
    EXPECT_TRUE(rt::FileExists(loaded));
}

// A refused run writes nothing into its folder: a log there that is a hard link to a file
// elsewhere stays as it was (its target too). A value of the command line with a line break and a
// command after it stays on its line in the log that does get written, shown escaped.
TEST_F(Program, ARefusedRunWritesNothingThereAndKeepsEachValueOnItsLine)
{
    WriteBranding(true);
    const std::string temp = UseOwnTemporaryFolder();
    const std::string victim = temp + "\\victim.cmd";
    WriteFileBytes(victim, "@echo theirs\r\n");
    ASSERT_TRUE(CreateHardLinkA((folder_ + "\\NexoraInstaller.log").c_str(), victim.c_str(),
                                nullptr));
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1301bf;;;WD)"));
    const DWORD exitCode =
        Run("/INSTALL /SILENT /SPACEREQUIRED=10 \"/INSTALLERPATH=" + folder_ +
                "\\setup.exe\r\ncalc.exe\x07\"",
            40000);
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_EQ(ReadFileText(victim), "@echo theirs\r\n");
    const std::string log = LogInTemporaryFolder();
    EXPECT_NE(log.find("Installer path changed to: " + folder_ + "\\setup.exe\\r\\ncalc.exe\\x07\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\ncalc.exe"), std::string::npos) << log;
    EXPECT_NE(log.find("The setup cannot run from " + folder_), std::string::npos) << log;
}

// The package is told by the file the run opens, not by the folder its name gives: a name in
// another folder that links to a file of the program's folder that everyone can change is that
// file, and refused; the stand-in is never started.
TEST_F(Program, APackageNamedThroughALinkIsCheckedAsTheFileItLeadsTo)
{
    WriteBranding(true);
    UseOwnTemporaryFolder();
    const std::string evil = folder_ + "\\evil.exe";
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), evil.c_str(), FALSE)) << HelperPath();
    WriteFileBytes(evil + ".calls", "");
    const std::string other = childTemp_ + "\\Other";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    ASSERT_TRUE(MakeHostLink(evil, other + "\\setup.exe"));
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(evil, own + L"(A;;0x1301bf;;;WD)"));
    const DWORD exitCode =
        Run("/INSTALL /SILENT /SPACEREQUIRED=10 \"/INSTALLERPATH=" + other +
                "\\setup.exe\" \"/INSTALLFOLDER=" + rt::ExcludeTrailingBackslash(installFolder_) +
                "\"",
            40000);
    ASSERT_TRUE(SetObjectDacl(evil, own + L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_EQ(ReadFileText(evil + ".calls"), "");
    EXPECT_FALSE(rt::DirectoryExists(installFolder_));
    EXPECT_NE(LogInTemporaryFolder().find("The setup cannot run from " + folder_ +
                                          ": accounts other than this one and the administrators "
                                          "can change its files there (" +
                                          evil + ")"),
              std::string::npos)
        << LogInTemporaryFolder();
    EXPECT_TRUE(RemoveHostLink(other + "\\setup.exe"));
}

// A program started through a link of the account's own passes, and names its folder by the final
// path from then on (its log lies there, and says so); through a link that others can change (Wine
// shows a host link with the rights of what it leads to), the run is refused, and says so.
TEST_F(Program, AFolderReachedThroughALinkPassesOnlyWhereOthersCannotChangeTheLink)
{
    WriteBranding(true);
    UseOwnTemporaryFolder();
    const std::string linked = childTemp_ + "\\Linked";
    ASSERT_TRUE(MakeHostLink(folder_, linked));
    program_ = linked + "\\NexoraInstaller.exe";
    EXPECT_EQ(Run("/REPAIR", 40000), 1u);
    const std::string log = LogBesideProgram();
    EXPECT_NE(log.find("Current installer executable path: " + folder_ + "\\NexoraInstaller.exe"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Cannot repair. Invalid installation folder"), std::string::npos) << log;

    DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1301bf;;;WD)"));
    const DWORD refused = Run("/REPAIR", 40000);
    ASSERT_TRUE(SetObjectDacl(folder_, own + L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(refused, 1u);
    EXPECT_FALSE(rt::FileExists(folder_ + "\\NexoraInstaller.log"));
    EXPECT_NE(LogInTemporaryFolder().find(
                  "The setup cannot run from " + linked +
                  ": its path leads through a link that accounts other than this one and the "
                  "administrators can change (" +
                  linked + ")."),
              std::string::npos)
        << LogInTemporaryFolder();
    EXPECT_TRUE(RemoveHostLink(linked));
}

// The window of an upgrading installer: what a removal started with UPGRADE sends it.
std::vector<std::pair<WPARAM, LPARAM>> progressMessages;
constexpr UINT kProgressMessage = WM_APP + 55;

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProgressMessage) {
        progressMessages.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Program, AnUpgradeRemovalWithoutBrandingTellsTheUpgradingInstallerItFailed)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ProgressWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NexoraProgramTestProgress";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    progressMessages.clear();
    const std::string handle = std::to_string(reinterpret_cast<INT_PTR>(window));
    EXPECT_EQ(Run("/UNINSTALL /UPGRADE /UPGRADEPROGRESSHANDLE=" + handle +
                  " /UPGRADEMSGNUMBER=" + std::to_string(kProgressMessage)),
              1u);
    ASSERT_EQ(progressMessages.size(), 1u);
    EXPECT_EQ(progressMessages[0], std::make_pair(WPARAM(1), LPARAM(1)));
    DestroyWindow(window);
}

TEST_F(Program, ASecondInstallerWaitsForTheFirstAndGivesUpWithoutALog)
{
    WriteBranding();
    const HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (id_ + "_Installer").c_str());
    ASSERT_NE(held, nullptr);
    const DWORD start = GetTickCount();
    EXPECT_EQ(Run("/INSTALL /SILENT"), 1u);
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 14000u);
    EXPECT_FALSE(rt::FileExists(folder_ + "\\NexoraInstaller.log"));

    // A repair takes no event and runs at once (it keeps its log in memory: there is no folder
    // to write it to).
    const DWORD repairStart = GetTickCount();
    EXPECT_EQ(Run("/REPAIR"), 1u);
    EXPECT_LT(GetTickCount() - repairStart, 10000u);
    CloseHandle(held);
}

TEST_F(Program, TheEventsAreGoneAfterTheRun)
{
    WriteBranding();
    EXPECT_EQ(Run("/REPAIR"), 1u);
    EXPECT_EQ(Run("/SETUP /SILENT"), 1u);
    for (const std::string& name : {id_ + "_Installer", "Installer" + id_ + "_NXR_StartupEvent"}) {
        const HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_EQ(event, nullptr) << name;
        if (event != nullptr)
            CloseHandle(event);
    }
}

TEST_F(Program, SilentInstallAndUninstallOfTheSamplePackage)
{
    // shared-state: uses shared:nexoraapp_registration (the sample's install registers the
    // application's classes)
    WriteBranding();
    const std::string entry = KeepTheSamplesProduct();
    const std::string target = rt::ExcludeTrailingBackslash(installFolder_);
    // Through the bootstrapper, as the package starts it: the relaunch (through "runas") ends
    // with 2, the setup is left to the installed program (silent and without a setup state, it
    // configures nothing), and the result is 0.
    const DWORD installed =
        Run("/INSTALL /BOOTSTRAP /SILENT /SPACEREQUIRED=2048 /INSTALLERPATH=\"" + Package() +
            "\" \"/INSTALLFOLDER=" + target + "\"");
    const std::string log = ReadFileText(installFolder_ + "NexoraInstaller.log");
    ASSERT_EQ(installed, 0u) << log;
    EXPECT_NE(log.find("Installer error level changed to: 2"), std::string::npos) << log;
    // The clean-up: the package's temporary files.
    EXPECT_NE(log.find("Deleting temporary files located in"), std::string::npos);
    for (const char* file : {"QuillfenSearch.exe", "QuillfenSearchService.exe", "Tessaro.dll",
                             "uninst.exe", "Nexora.tlb"})
        EXPECT_TRUE(rt::FileExists(installFolder_ + file)) << file;
    EXPECT_NE(log.find("Silent install successful."), std::string::npos);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, entry));
    EXPECT_EQ(
        ReadText(HKEY_LOCAL_MACHINE, "Software\\" + id_ + "\\QuillfenSearch\\Global", "RootFolder"),
        installFolder_);

    // The same build again: a reinstall, not an upgrade from an older version.
    EXPECT_EQ(Run("/INSTALL /SILENT /ELEVATEDPRIVILEGES /SPACEREQUIRED=2048 /INSTALLERPATH=\"" +
                  Package() + "\""),
              0u);
    const std::string again = ReadFileText(installFolder_ + "NexoraInstaller.log");
    EXPECT_NE(again.find("Current installation is a reinstall of the installed version"),
              std::string::npos)
        << again;
    EXPECT_EQ(again.find("upgrade from an older version"), std::string::npos) << again;
    EXPECT_TRUE(rt::FileExists(installFolder_ + "uninst.exe"));

    // An updated content repository where the branding names it after macro expansion, below the
    // program's language: the removal of the user's data finds it and deletes it, by the names
    // its definitions list, without the key they were signed for and whoever signed them.
    const std::string updates = UserFolder() + "\\LiveContentUpdates";
    samplecontent::WriteSampleRepository(updates + "\\ENU");
    ASSERT_TRUE(rt::DirectoryExists(updates + "\\ENU\\1"));
    WriteVersion(updates + "\\ENU\\2\\", 2,
                 {{"Config\\Other.ini", "http://127.0.0.1/Other.ini", 1, "[Other]\r\n"}}, true,
                 "VersionDefinition.xml", &TTestSigner::Shared());
    ASSERT_TRUE(DeleteFileA((folder_ + "\\Branding\\Keys\\ContentRepository.key").c_str()));

    EXPECT_EQ(Run("/UNINSTALL /SILENT /DELETEUSERPROFILE \"/UNINSTALLERPATH=" + installFolder_ +
                  "uninst.exe\""),
              0u);
    EXPECT_FALSE(rt::DirectoryExists(updates + "\\ENU\\1"));
    EXPECT_FALSE(rt::DirectoryExists(updates + "\\ENU\\2"));
    EXPECT_FALSE(rt::DirectoryExists(updates));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
    EXPECT_FALSE(rt::FileExists(installFolder_ + "QuillfenSearch.exe"));
    // The documentation keeps only the install id.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nexora2\\" + id_, "GlobalConfigRegKey"),
              "<missing>");

    // A second removal (with an uninstaller that is there) finds no installation and says so.
    const std::string uninstaller = folder_ + "\\uninst.exe";
    ASSERT_TRUE(CopyFileA(SamplePackage().c_str(), uninstaller.c_str(), FALSE));
    DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
    EXPECT_EQ(Run("/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + uninstaller + "\""), 1u);
    const std::string second = LogBesideProgram();
    EXPECT_NE(second.find("Removal failed. Invalid installation folder: (no installation found)"),
              std::string::npos)
        << second;
}

// Another branding of the group is recorded in the machine's documentation, but its folder is one
// a user's program made after it was gone, holding that program's own uninst.exe and repair
// program. Wine reads every folder as the user's, so neither is one only administrators change:
// the silent install with /AUTOUNINSTALLOTHERBRAND starts neither, says so, and installs as if no
// other branding were there; the removal's repair walk passes the repair program over.
TEST_F(Program, SilentInstallStartsNoProgramOfAnotherBrandingThatOthersCanChange)
{
    // shared-state: uses shared:nexoraapp_registration (the sample's install registers the
    // application's classes)
    WriteBranding();
    KeepTheSamplesProduct();
    const std::string otherRoot = folder_ + "\\OtherSearch\\";
    ASSERT_TRUE(CreateDirectoryA(otherRoot.c_str(), nullptr));
    std::vector<std::string> programs;
    for (const char* name : {"uninst.exe", "repair.exe"}) {
        programs.push_back(otherRoot + name);
        ASSERT_TRUE(CopyFileA(HelperPath().c_str(), programs.back().c_str(), FALSE));
        WriteFileBytes(programs.back() + ".calls", "");
        WriteFileBytes(programs.back() + ".exit", "0");
    }
    const std::string documentation = "SOFTWARE\\Nexora2\\" + id_ + "Other";
    const auto forget =
        rt::ScopeExit([&] { RegDeleteTreeA(HKEY_LOCAL_MACHINE, documentation.c_str()); });
    const std::string global = "Software\\" + id_ + "\\OtherSearch";
    WriteText(HKEY_LOCAL_MACHINE, documentation, "GlobalConfigRegKey", global);
    WriteText(HKEY_LOCAL_MACHINE, global, "ProductGroup", id_ + "Group");
    WriteText(HKEY_LOCAL_MACHINE, global, "RootFolder", otherRoot);
    WriteText(HKEY_LOCAL_MACHINE, global, "BrandEditionName", "Other Search");
    WriteText(HKEY_LOCAL_MACHINE, global, "RepairCommandLine", "\"" + programs[1] + "\" /REPAIR");

    const DWORD installed = Run(
        "/INSTALL /BOOTSTRAP /SILENT /AUTOUNINSTALLOTHERBRAND /SPACEREQUIRED=2048 "
        "/INSTALLERPATH=\"" +
        Package() + "\" \"/INSTALLFOLDER=" + rt::ExcludeTrailingBackslash(installFolder_) + "\"");
    const std::string log = ReadFileText(installFolder_ + "NexoraInstaller.log");
    ASSERT_EQ(installed, 0u) << log;
    const std::string refused =
        "Program not started: users other than administrators can change it or its folder: ";
    EXPECT_NE(log.find(refused + programs[0]), std::string::npos) << log;
    EXPECT_NE(log.find("Silent install successful."), std::string::npos);
    EXPECT_TRUE(rt::FileExists(installFolder_ + "QuillfenSearch.exe"));

    // The removal's repair walk finds the record (written again, whatever the install did to it);
    // its log goes with the installation folder: what counts is what ran.
    WriteText(HKEY_LOCAL_MACHINE, documentation, "GlobalConfigRegKey", global);
    EXPECT_EQ(Run("/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + installFolder_ + "uninst.exe\""), 0u);
    for (const std::string& program : programs)
        EXPECT_EQ(ReadFileText(program + ".calls"), "") << program;
}

// /INSTALLFOLDER= as users and scripts type it (a trailing backslash, quoted as a whole or
// around the value, doubled before the closing quote as Windows' quoting rules ask, doubled
// separators, forward slashes), through the bootstrapper's elevated restart: each installs into
// the plain folder, and the run record and the Add/Remove entry name that one.
TEST_F(Program, SilentInstallTakesTheFolderAsUsersTypeIt)
{
    // shared-state: uses shared:nexoraapp_registration (the sample's install registers the
    // application's classes)
    WriteBranding();
    const std::string entry = KeepTheSamplesProduct();
    const std::string plain = folder_ + "\\Quill Fen\\Search";
    const std::string noBlank = folder_ + "\\QuillFen\\Search";
    const std::string slashes = rt::StringReplace(plain, "\\", "/", rt::rfReplaceAll);
    const struct {
        std::string argument;
        std::string plain;
    } cases[] = {
        {"\"/INSTALLFOLDER=" + plain + "\\\"", plain},
        {"/INSTALLFOLDER=\"" + plain + "\\\"", plain},
        {"\"/INSTALLFOLDER=" + plain + "\\\\\"", plain},
        {"\"/INSTALLFOLDER=" + rt::StringReplace(plain, "\\Search", "\\\\Search", {}) + "\"",
         plain},
        {"\"/INSTALLFOLDER=" + slashes + "\"", plain},
        {"/INSTALLFOLDER=" + noBlank + "\\", noBlank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::string log = c.plain + "\\NexoraInstaller.log";
        ASSERT_EQ(Run("/INSTALL /BOOTSTRAP /SILENT /SPACEREQUIRED=2048 /INSTALLERPATH=\"" +
                      Package() + "\" " + c.argument),
                  0u)
            << ReadFileText(log) << LogBesideProgram();
        EXPECT_TRUE(rt::FileExists(c.plain + "\\QuillfenSearch.exe"));
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "Software\\" + id_ + "\\QuillfenSearch\\Global",
                           "RootFolder"),
                  c.plain + "\\");
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, entry, "UninstallString"),
                  "\"" + c.plain + "\\uninst.exe\"");
        ASSERT_EQ(Run("/UNINSTALL /SILENT \"/UNINSTALLERPATH=" + c.plain + "\\uninst.exe\""), 0u)
            << ReadFileText(log);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
        // The removal's clean-up may still run: the next case installs into the same folder.
        PumpUntil([&] { return !rt::DirectoryExists(c.plain); }, 30000);
        RemoveTree(folder_ + "\\Quill Fen");
        RemoveTree(folder_ + "\\QuillFen");
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
    }
}

// The setup package dies without reporting: it ends by itself at its start, or the test kills it
// half way through its copy. The silent install fails within seconds (not after the package's
// five-minute silence) and says so in its log; the folder it made goes, its log kept beside the
// program, and a folder that held something keeps the log and what the package wrote.
//
// The package ends at its start by itself rather than being killed then: a process killed while
// the shell still creates it makes the shell start the package once more, and that second
// package, alive, is the one the installer is right to wait for.
TEST_F(Program, SilentInstallWithAPackageThatDiesFailsAtOnce)
{
    WriteBranding();
    // The package reads its behaviour beside itself; an install starts only one beside the
    // program.
    const std::string packageName = "Setup" + id_ + ".exe";
    const std::string package = folder_ + "\\" + packageName;
    ASSERT_TRUE(CopyFileA(ProtocolPackage().c_str(), package.c_str(), FALSE)) << ProtocolPackage();
    struct TCase {
        const char* name;
        // "quit" ends at once; "stall" writes a file, reports 30 % and waits to be killed.
        const char* behaviour;
        bool folderInUse;
    };
    const TCase cases[] = {
        {"ends at its start", "quit", false},
        {"killed half way", "stall", false},
        {"killed half way in a folder in use", "stall", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(rt::ExcludeTrailingBackslash(installFolder_));
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        if (c.folderInUse) {
            ASSERT_TRUE(CreateDirectoryA(installFolder_.c_str(), nullptr));
            WriteFileBytes(installFolder_ + "notes.txt", "mine");
        }
        WriteFileBytes(folder_ + "\\behaviour.txt", c.behaviour);
        const bool killHalfWay = std::string(c.behaviour) == "stall";
        PROCESS_INFORMATION run = Start(
            "/INSTALL /SILENT /ELEVATEDPRIVILEGES /SPACEREQUIRED=10 /INSTALLERPATH=\"" + package +
            "\" \"/INSTALLFOLDER=" + rt::ExcludeTrailingBackslash(installFolder_) + "\"");
        DWORD diedAt = GetTickCount();
        if (killHalfWay) {
            // Half way the shell's start is long over: the one package process is the
            // installer's.
            HANDLE killed = nullptr;
            while (killed == nullptr && GetTickCount() - diedAt < 60000 &&
                   WaitForSingleObject(run.hProcess, 0) == WAIT_TIMEOUT) {
                if (rt::FileExists(installFolder_ + "bin\\partial.dat"))
                    killed = OpenProcessNamed(packageName);
                if (killed == nullptr)
                    Sleep(50);
            }
            ASSERT_NE(killed, nullptr) << "the package never got half way";
            ASSERT_TRUE(TerminateProcess(killed, 1));
            CloseHandle(killed);
            diedAt = GetTickCount();
        }
        EXPECT_EQ(Finish(run), 1u);
        EXPECT_LT(GetTickCount() - diedAt, 20000u);
        // A package left waiting by a failed case must not be taken for the next case's.
        KillProcessesNamed(packageName);

        // A folder the install made goes with its log, which is kept beside the program.
        const std::string log = c.folderInUse ? ReadFileText(installFolder_ + "NexoraInstaller.log")
                                              : LogBesideProgram();
        EXPECT_NE(log.find("Setup package ended without reporting its result"), std::string::npos)
            << log;
        EXPECT_NE(log.find("Application file copy failed."), std::string::npos) << log;
        EXPECT_NE(log.find("Silent installation failed."), std::string::npos) << log;
        EXPECT_EQ(LoggedErrorLevel(log), 1) << log;
        std::vector<std::string> left = FilesBelow(rt::ExcludeTrailingBackslash(installFolder_));
        std::sort(left.begin(), left.end());
        if (c.folderInUse)
            EXPECT_EQ(left, (std::vector<std::string>{"NexoraInstaller.log", "bin\\partial.dat",
                                                      "notes.txt", "parameters.txt"}));
        else
            EXPECT_FALSE(rt::DirectoryExists(rt::ExcludeTrailingBackslash(installFolder_)))
                << left.size() << " entries left";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + id_));
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "Software\\" + id_ + "\\QuillfenSearch\\Global",
                           "RootFolder"),
                  "<missing>");
    }
}

// Random switch sets never crash the program, and it ends with the level its log reports.
TEST_F(Program, RandomCommandLinesEndWithTheLoggedLevel)
{
    WriteBranding();
    const std::vector<std::string> switches = {"/INSTALL",
                                               "/UNINSTALL",
                                               "/REGISTERFILES",
                                               "/SETUP",
                                               "/REPAIR",
                                               "/SILENT",
                                               "/S",
                                               "/KEEPPROFILE",
                                               "/DELETEUSERPROFILE",
                                               "/ALTERNATEEVENT",
                                               "/KEEPLOGS",
                                               "/NOADDREMOVE",
                                               "/NOFINISHPAGE",
                                               "/ELEVATEDPRIVILEGES",
                                               "/SHOWSETUP",
                                               "/DEFAULTCONFIG",
                                               "-silent",
                                               "/SPACEREQUIRED=",
                                               "/INSTALLERPATH=",
                                               "/UNINSTALLERPATH=",
                                               "/INSTALLFOLDER=",
                                               "/X",
                                               "//",
                                               "/UPGRADEMSGNUMBER=",
                                               "/SPACEREQUIRED:-5"};
    const std::vector<std::string> values = {
        "",       "0", "-1", "abc", "99999999999999999999", "\"" + folder_ + "\\nothing.exe\"",
        "\"a b\""};
    std::mt19937 random(55);
    for (int round = 0; round < 12; ++round) {
        std::string arguments;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            std::string s = switches[random() % switches.size()];
            if (s.back() == '=')
                s += values[random() % values.size()];
            arguments += s + " ";
        }
        // Always silent: a run that would ask a question waits for no one.
        arguments += "/SILENT";
        SCOPED_TRACE(arguments);
        DeleteFileA((folder_ + "\\NexoraInstaller.log").c_str());
        const DWORD code = Run(arguments);
        EXPECT_LE(code, 3u);
        const std::string log = LogBesideProgram();
        if (!log.empty()) {
            EXPECT_EQ(static_cast<int>(code), LoggedErrorLevel(log)) << log;
        }
    }
}

TEST(Bootstrapper, RebuildsTheParametersWithoutBootstrap)
{
    const struct {
        const char* commandLine;
        const char* rebuilt;
    } cases[] = {
        {"setup.exe /INSTALL /BOOTSTRAP /SILENT", "/INSTALL /SILENT"},
        {"setup.exe -bootstrap /UNINSTALL", "/UNINSTALL"},
        {"setup.exe /BOOTSTRAPPED /INSTALL", "/BOOTSTRAPPED /INSTALL"},
        {"setup.exe \"/INSTALLFOLDER=C:\\Program Files\\Q\" /INSTALL",
         "/INSTALLFOLDER:\"C:\\Program Files\\Q\" /INSTALL"},
        {"setup.exe /SPACEREQUIRED:100 BOOTSTRAP", "/SPACEREQUIRED:100 BOOTSTRAP"},
        {"setup.exe", ""},
    };
    for (const auto& c : cases) {
        TNexoraBootstrapper bootstrapper(c.commandLine);
        EXPECT_EQ(bootstrapper.CommandLine, c.rebuilt) << c.commandLine;
        EXPECT_EQ(bootstrapper.ExitCode, 0u);
    }
    EXPECT_EQ(RebuildBootstrapParameter(" /A=b "), "/A:b");
    // A value ending in a backslash survives the restart's splitting (quotes group, a backslash
    // escapes nothing).
    const std::string rebuilt = RebuildBootstrapParameter("/INSTALLFOLDER=C:\\Quill Fen\\Search\\");
    EXPECT_EQ(rebuilt, "/INSTALLFOLDER:\"C:\\Quill Fen\\Search\\\"");
    rt::TStringList tokens;
    std::string program;
    SplitCommandLine("setup.exe " + rebuilt + " /SILENT", program, tokens);
    ASSERT_EQ(tokens.Count(), 2);
    EXPECT_EQ(tokens.Strings(0), "/INSTALLFOLDER:C:\\Quill Fen\\Search\\");
}

// A run the bootstrapper cannot start is a failure, whatever the mode; a mode it does not relay
// starts nothing and succeeds.
TEST(Bootstrapper, ARunThatCannotStartEndsWithOne)
{
    const struct {
        TInstallerState state;
        DWORD code;
    } cases[] = {{isSetup, 1}, {isUninstall, 1}, {isInstall, 1}, {isRegister, 1}, {isRepair, 0}};
    for (const auto& c : cases) {
        TNexoraBootstrapper bootstrapper("setup.exe /SILENT");
        bootstrapper.ProgramPath = TempFolder() + Unique("missing_") + ".exe";
        EXPECT_EQ(bootstrapper.Run(c.state), c.code) << int(c.state);
    }
}

} // namespace

} // namespace program_test
