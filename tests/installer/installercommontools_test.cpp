// Type libraries put in place (replaced at the restart when in use), file registration with its
// postponed form, the lock files, the setup cleaner of the 9x family and the restart call.
#include "installer/tools/installercommontools.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/run/installerintegration.h"
#include "runtime/core/seam.h"
#include "tests/installer/filerights.h"
#include "tests/installer/installerfixture.h"

#include "foundation/files/filetools.h"
#include "foundation/files/ziparchive.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/setupservices.h"
#include "tests/setup/setupservicesscope.h"

namespace installercommontools_test {

using namespace installertest;

namespace {

const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

class TRecordingConnector : public IFirefoxConnectorInstaller {
public:
    bool InstallFirefoxConnector(const std::string& Folder) override
    {
        installed.push_back(Folder);
        return result;
    }
    bool UninstallFirefoxConnector() override
    {
        ++removed;
        return true;
    }
    std::vector<std::string> installed;
    int removed = 0;
    bool result = true;
};

class CommonTools : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        app_ = folder_ + "\\app\\";
        ASSERT_TRUE(CreateDirectoryA(app_.c_str(), nullptr));
    }
    void TearDown() override
    {
        SetFirefoxConnectorInstaller(nullptr);
        SetInstallerIntegration(nullptr);
        SetApplicationStopperProbes(nullptr);
        InstallerRun::TearDown();
    }

    void StartCommands(const std::string& ini, const TValues& values = {})
    {
        StartPackage(CoreValues(values), {}, {{"InstallerCommands.ini", ini}});
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
        InstallerInformation().SetInstallFolder(app_);
    }
    void SetLibrary(const std::string& bytes)
    {
        WriteFileBytes(folder_ + "\\Branding\\TypeLibraries\\lib.tlb", bytes);
    }
    // The branding's connector package: a manifest, "chrome.manifest" and a jar.
    void WriteConnectorPackage()
    {
        const std::string package = folder_ + "\\package\\";
        WriteFileBytes(package + "jar\\content\\contents.rdf", "urn:mozilla:package:veltrane");
        ASSERT_TRUE(ForceFolderExists(package + "connector\\chrome"));
        WriteStoredZipArchive(package + "jar", package + "connector\\chrome\\connector.jar");
        WriteFileBytes(package + "connector\\install.rdf",
                       "<em:id>{0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}</em:id>\r\n"
                       "<em:version>1.0</em:version>\r\n");
        WriteFileBytes(package + "connector\\chrome.manifest", "content veltrane chrome/\r\n");
        ASSERT_TRUE(ForceFolderExists(folder_ + "\\Branding\\Resources"));
        WriteStoredZipArchive(package + "connector",
                              folder_ + "\\Branding\\Resources\\FirefoxConnector.xpi");
    }
    std::vector<std::string> TempFilesLeft() const
    {
        rt::TStringList files;
        FindFiles(app_, files, false, "NX*.tmp");
        std::vector<std::string> names;
        for (int i = 0; i < files.Count(); ++i)
            names.push_back(files.Get(i));
        return names;
    }

    std::string app_;
};

std::string ReadPendingRenames()
{
    char buffer[65536] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManager, "PendingFileRenameOperations",
                     RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    return std::string(buffer, size);
}

void RestorePendingRenames(const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    if (bytes.empty())
        RegDeleteValueA(key, "PendingFileRenameOperations");
    else
        RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

} // namespace

TEST_F(CommonTools, TypeLibraryExtractedComparedAndReplaced)
{
    StartCommands("[ExtractTLBFiles]\r\nEXTRACTTLB=lib.tlb|lib.tlb\r\n");
    SetLibrary("MSFT first");
    const std::string target = app_ + "lib.tlb";
    ExtractTypeLibraries(app_);
    EXPECT_EQ(ReadAll(target), "MSFT first");
    EXPECT_TRUE(LogHas("Extracted TLB file: " + target));

    // The same library again: the installed file stays, the temporary one goes.
    FILETIME before{};
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data);
        before = data.ftLastWriteTime;
    }
    Sleep(20);
    EXPECT_FALSE(ExtractTypeLibraryFile(target, "lib.tlb"));
    EXPECT_TRUE(LogHas("Current TLB matches with new version. TLB not extracted: " + target));
    WIN32_FILE_ATTRIBUTE_DATA after{};
    GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &after);
    EXPECT_EQ(CompareFileTime(&before, &after.ftLastWriteTime), 0);
    EXPECT_TRUE(TempFilesLeft().empty());

    SetLibrary("MSFT second, longer");
    EXPECT_FALSE(ExtractTypeLibraryFile(target, "lib.tlb"));
    EXPECT_EQ(ReadAll(target), "MSFT second, longer");
    EXPECT_TRUE(TempFilesLeft().empty());
    EXPECT_FALSE(InstallerInformation().FilesReplacedAtRestart());
    EXPECT_FALSE(Exists(app_ + "NexoraStartup.lck"));
}

TEST_F(CommonTools, MissingLibraryFailsTheExtractionSection)
{
    StartCommands(
        "[ExtractTLBFiles]\r\nEXTRACTTLB=none.tlb|none.tlb\r\nEXTRACTTLB=lib.tlb|lib.tlb\r\n");
    SetLibrary("MSFT");
    try {
        ExtractTypeLibraries(app_);
        FAIL() << "no error raised";
    } catch (const ETLBCreationError& e) {
        EXPECT_EQ(e.Message(), "TLB files extraction failed");
    }
    EXPECT_EQ(InstallerInformation().ErrorCode(), 0x0301);
    EXPECT_TRUE(LogHas("TLB file not found in branding: " + app_ + "none.tlb"));
    EXPECT_FALSE(Exists(app_ + "none.tlb"));
    EXPECT_FALSE(Exists(app_ + "lib.tlb")); // the section stopped at the failing line
}

// The file name is a plain name below the installation folder: one that leaves it or is rooted
// fails the line with a line naming it, and nothing is written outside.
TEST_F(CommonTools, ATypeLibraryNameThatLeavesTheInstallationFolderIsRefused)
{
    StartCommands("[ExtractTLBFiles]\r\n");
    SetLibrary("MSFT");
    const std::string outside = folder_ + "\\out.tlb";
    for (const std::string& name : {std::string("..\\out.tlb"), std::string("sub\\..\\..\\out.tlb"),
                                    outside, std::string("../out.tlb")}) {
        TInstallerCommandsProcessor processor;
        processor.BaseFolder = app_;
        EXPECT_FALSE(processor.RunCommandLine("EXTRACTTLB=lib.tlb|" + name)) << name;
        EXPECT_TRUE(LogHas("Path refused, it does not lie below its folder: " + name +
                           " | Folder: " + app_))
            << name;
        EXPECT_FALSE(Exists(outside)) << name;
    }
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CommonTools, LibraryInUseIsReplacedAtTheRestart)
{
    StartCommands("[ExtractTLBFiles]\r\nEXTRACTTLB=lib.tlb|lib.tlb\r\n");
    SetLibrary("MSFT new");
    const std::string target = app_ + "lib.tlb";
    WriteFileBytes(target, "MSFT old");
    const std::string saved = ReadPendingRenames();
    {
        auto helper = StartReadyHelper("\"/lock=" + target + "\" /sleep=forever");
        ExtractTypeLibraries(app_);
    }
    const std::string pending = ReadPendingRenames();
    RestorePendingRenames(saved);
    EXPECT_TRUE(InstallerInformation().FilesReplacedAtRestart());
    EXPECT_EQ(ReadAll(target), "MSFT old");
    const std::vector<std::string> temps = TempFilesLeft();
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(ReadAll(temps[0]), "MSFT new");
    EXPECT_TRUE(
        LogHas("TLB file will be created after next restart: " + target + " | " + temps[0]));
    EXPECT_NE(pending.find("lib.tlb"), std::string::npos);
    // The startup lock marks the pending restart and goes with it.
    EXPECT_TRUE(Exists(app_ + "NexoraStartup.lck"));
    EXPECT_NE(pending.find("NexoraStartup.lck"), std::string::npos);
    EXPECT_TRUE(LogHas("Register lock file created: " + app_ + "NexoraStartup.lck"));
    EXPECT_TRUE(LogHas("Lock file will be deleted at next restart: " + app_ + "NexoraStartup.lck"));
}

TEST_F(CommonTools, DeleteTypeLibraryFile)
{
    StartRun();
    const size_t before = InstallerInformation().PendingLogLines().size();
    EXPECT_TRUE(DeleteTypeLibraryFile(app_ + "absent.tlb"));
    EXPECT_EQ(InstallerInformation().PendingLogLines().size(), before);
    WriteFileBytes(app_ + "old.tlb", "x");
    EXPECT_TRUE(DeleteTypeLibraryFile(app_ + "old.tlb"));
    EXPECT_FALSE(Exists(app_ + "old.tlb"));
    EXPECT_TRUE(LogHas("Deleted TLB file: " + app_ + "old.tlb"));
}

TEST_F(CommonTools, RegisterFilesClearsThePostponedRegistration)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    StartCommands("[RegisterFiles]\r\nREGISTERDLL=missing.dll\r\n[UnregisterFiles]\r\nFOO=1\r\n",
                  {{"WindowsAddRemoveProgramID", "NxTest"}});
    TRecordingConnector connector;
    const auto connectorSeam = rt::ScopedSeam(SetFirefoxConnectorInstaller, &connector);
    // A failing section fails the registration before the connector is asked.
    EXPECT_THROW(ExecuteRegisterFiles(app_, {}), EFileRegistration);
    EXPECT_EQ(InstallerInformation().ErrorCode(), 0x0101);
    EXPECT_TRUE(connector.installed.empty());
    ExecuteUnregisterFiles(app_);
    EXPECT_TRUE(LogHas("Application file unregistration failed"));
    EXPECT_EQ(connector.removed, 1);

    StartCommands("[RegisterFiles]\r\n", {{"WindowsAddRemoveProgramID", "NxTest"}});
    InstallerInformation().SetErrorCode(0);
    ASSERT_TRUE(WriteRunKeyValue("RegNxTest", "x", true));
    CreateLockFile(app_ + "NexoraRegister.lck");
    connector.result = false;
    try {
        ExecuteRegisterFiles(folder_ + "\\app", {});
        FAIL() << "no error raised";
    } catch (const EFileRegistration& e) {
        EXPECT_EQ(e.Message(), "Application file registration failed");
    }
    EXPECT_EQ(connector.installed, (std::vector<std::string>{app_}));
    EXPECT_TRUE(Exists(app_ + "NexoraRegister.lck"));

    connector.result = true;
    ExecuteRegisterFiles(app_, {});
    EXPECT_FALSE(Exists(app_ + "NexoraRegister.lck"));
    EXPECT_TRUE(LogHas("Register lock file deleted: " + app_ + "NexoraRegister.lck"));
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_READ, &run), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueExA(run, "RegNxTest", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_TRUE(LogHas("Successfully removed registry entry: Key: "
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Run | Name: RegNxTest"));
}

// The setup layer's connector installer, as the program hands it in at start-up: the file
// registration unpacks and brands the package of the branding into the installation folder.
TEST_F(CommonTools, RegisterFilesInstallsTheFirefoxConnectorOfTheSetupLayer)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    const char* id = "{5D1B34B0-8C6A-4C49-9B1E-2F0C6E2B7A11}";
    StartCommands("[RegisterFiles]\r\n",
                  {{"WindowsAddRemoveProgramID", "NxTest"}, {"FirefoxConnectorGUID", id}});
    WriteConnectorPackage();
    const TSetupServicesScope services;

    ExecuteRegisterFiles(app_, {});
    EXPECT_EQ(ReadAll(app_ + "FirefoxConnector\\install.rdf"),
              std::string("<em:id>") + id + "</em:id>\r\n<em:version>1.0</em:version>\r\n");
    EXPECT_EQ(ReadAll(app_ + "FirefoxConnector\\chrome.manifest"),
              "content " + rt::LowerCase(brandingId_) + " chrome/\r\n");
    EXPECT_TRUE(rt::FileExists(app_ + "FirefoxConnector\\chrome\\connector.jar"));
}

// A connector the branding ships that does not unpack whole is not installed: the file
// registration fails as any of its steps does, and the run's log says why.
TEST_F(CommonTools, RegisterFilesFailsWhenTheBrandingsConnectorDoesNotUnpackWhole)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    StartCommands("[RegisterFiles]\r\n", {{"WindowsAddRemoveProgramID", "NxTest"}});
    ASSERT_TRUE(ForceFolderExists(folder_ + "\\Branding\\Resources"));
    WriteFileBytes(folder_ + "\\Branding\\Resources\\FirefoxConnector.xpi", "PK not an archive");
    const TSetupServicesScope services;
    InstallerInformation().SetErrorCode(0);

    EXPECT_THROW(ExecuteRegisterFiles(app_, {}), EFileRegistration);
    EXPECT_EQ(InstallerInformation().ErrorCode(), 0x0101);
    EXPECT_FALSE(rt::DirectoryExists(app_ + "FirefoxConnector"));
    EXPECT_TRUE(LogHas("The Firefox connector is not installed: EQPXException: The connector's "
                       "package cannot be unpacked: "));
}

// Runs in a Wine prefix of its own whose server makes every new file and folder open to all
// (umask 000), as a temporary folder others can add files to (SYSTEM's) hands its rights on: see
// tests/installer/CMakeLists.txt.
class ConnectorStagingOpenFolders : public CommonTools {};

// The folders the file registration stages the connector and its jar in, and every file unpacked
// there, are the run's own from their first byte: none grants anyone else a right to add or write.
TEST_F(ConnectorStagingOpenFolders, TheStagingFoldersAndTheirFilesAreTheRunsOwn)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    const std::string temp = folder_ + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    TFileRights rights;
    ASSERT_TRUE(ReadFileRights(temp, rights));
    ASSERT_TRUE(OpenToEveryone(rights))
        << "the entry's Wine server does not run under umask 000: " << DescribeRights(rights);
    StartCommands("[RegisterFiles]\r\n", {{"WindowsAddRemoveProgramID", "NxTest"},
                                          {"FirefoxConnectorGUID", "{5D1B34B0-8C6A-4C49-9B1E-"
                                                                   "2F0C6E2B7A11}"}});
    WriteConnectorPackage();
    const TSetupServicesScope services;
    char savedTemp[MAX_PATH] = {}, savedTmp[MAX_PATH] = {};
    GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH);
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    // Each time the run has made a folder: that folder, and every file below the folders made
    // before it (the package, the unpacked manifests and jar), read as they are then.
    std::vector<std::string> made, open;
    {
        const auto hook = rt::ScopedSeam(
            SetOwnFolderHook, TOwnFolderHook([&](const std::string& folder, bool isMade) {
                if (!isMade)
                    return;
                made.push_back(folder);
                std::vector<std::string> paths{folder};
                for (const std::string& earlier : made) {
                    rt::TStringList files;
                    FindFiles(earlier, files, true);
                    for (int i = 0; i < files.Count(); ++i)
                        paths.push_back(files.Get(i));
                }
                for (const std::string& path : paths) {
                    TFileRights found;
                    if (!ReadFileRights(path, found) || OpenToEveryone(found))
                        open.push_back(path + ": " + DescribeRights(found));
                }
            }));
        ExecuteRegisterFiles(app_, {});
    }
    SetEnvironmentVariableA("TEMP", savedTemp);
    SetEnvironmentVariableA("TMP", savedTmp);

    EXPECT_TRUE(rt::FileExists(app_ + "FirefoxConnector\\chrome\\connector.jar"));
    // The staging folder, "chrome", the jar's work folder and its "content".
    EXPECT_EQ(made.size(), 4u);
    EXPECT_EQ(open, std::vector<std::string>());
}

TEST_F(CommonTools, RegisterAfterRestartValue)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    StartRun({{"WindowsAddRemoveProgramID", "NxTest"}});
    TInstallerInformation& info = InstallerInformation();
    info.SetSilent(true);
    info.SetSetupState(ssDefaultConfig);
    info.ImportMVR1Profile = true;
    RegisterFilesAfterRestart(app_);
    const std::string program = rt::ExtractFileName(GetProgramFileNameLong(true));
    const std::string expected =
        "\"" + app_ + program +
        "\" /REGISTERFILES /BOOTSTRAP /SILENT /DEFAULTCONFIG /IMPORTMVR1PROFILE";
    char value[1024] = {};
    DWORD size = sizeof(value);
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, kRunKeyPath, "RegNxTest", RRF_RT_REG_SZ, nullptr,
                           value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), expected);
    EXPECT_TRUE(
        LogHas("Files will be registered after restart: Key: "
               "Software\\Microsoft\\Windows\\CurrentVersion\\Run | Name: RegNxTest | Value: " +
               expected));

    info.SetSilent(false);
    info.ShowFinishPage = false;
    RegisterFilesAfterRestart(app_);
    size = sizeof(value);
    RegGetValueA(HKEY_LOCAL_MACHINE, kRunKeyPath, "RegNxTest", RRF_RT_REG_SZ, nullptr, value,
                 &size);
    EXPECT_EQ(std::string(value),
              "\"" + app_ + program + "\" /REGISTERFILES /BOOTSTRAP /NOFINISHPAGE");

    info.ElevatedPrivileges = true;
    RegisterFilesAfterRestart(app_);
    size = sizeof(value);
    EXPECT_NE(RegGetValueA(HKEY_LOCAL_MACHINE, kRunKeyPath, "RegNxTest", RRF_RT_REG_SZ, nullptr,
                           value, &size),
              ERROR_SUCCESS);
}

TEST_F(CommonTools, LockFilesAreCreatedOnce)
{
    StartRun();
    const std::string lock = app_ + "NexoraRegister.lck";
    CreateLockFile(lock);
    EXPECT_TRUE(Exists(lock));
    CreateLockFile(lock);
    EXPECT_TRUE(LogHas("Register lock file creation failed: " + lock));
    DeleteRegisterLockFile(lock);
    EXPECT_FALSE(Exists(lock));
}

TEST_F(CommonTools, SetupCleanerRunsOnlyOnThe9xFamily)
{
    const TRegistryRedirect machine(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    StartRun();
    StartSetupCleaner(app_); // NT family: nothing, not even the missing program is noticed
    EXPECT_FALSE(Exists(app_ + "SetupCleaner.dat"));

    const auto version = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                        TRunningWindowsVersion{OSVersionWindows98, false});
    const auto windowsFolder = rt::ScopedSeam(SetFileToolsWindowsFolderOverride, folder_ + "\\");
    try {
        StartSetupCleaner(app_);
        FAIL() << "no error raised";
    } catch (const ESetupCleanerError& e) {
        EXPECT_EQ(e.Message(), "Setup cleaner executable not found: " + app_ + "SetupCleaner.exe");
    }
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (app_ + "SetupCleaner.exe").c_str(), FALSE));
    StartSetupCleaner(app_);
    EXPECT_EQ(ReadAll(app_ + "SetupCleaner.dat"), app_);
    EXPECT_TRUE(LogHas("Setup cleaner executable started successfully: " + app_ +
                       "SetupCleaner.exe | Parameters: /P=\"" + brandingId_ + "IUI\""));
}

TEST_F(CommonTools, RestartWindowsGoesThroughTheHook)
{
    static UINT seen = 0;
    const auto exitWindows = rt::ScopedSeam(SetExitWindowsHook, [](UINT flags, DWORD) -> BOOL {
        seen = flags;
        return TRUE;
    });
    EXPECT_TRUE(RestartWindows(EWX_REBOOT));
    EXPECT_EQ(seen, static_cast<UINT>(EWX_REBOOT));
    const auto refused =
        rt::ScopedSeam(SetExitWindowsHook, [](UINT, DWORD) -> BOOL { return FALSE; });
    EXPECT_FALSE(RestartWindows(EWX_REBOOT | EWX_FORCE));
}

}  // namespace installercommontools_test
