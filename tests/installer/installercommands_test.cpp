// The installer commands of the branding: sections, lines, %Name% substitution and each command
// against real files (registration stand-ins copied into a base folder with a blank in its name).
#include "installer/tools/installercommandsprocessor.h"
#include "installer/run/ownfiles.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/ownfolderrun.h"
#include "tests/installer/installerfixture.h"

#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <random>

namespace installercommands_test {

using namespace installertest;

namespace {

const char* kRecordKey = "Software\\NexoraInstallerTests\\RegTargets";

std::string Recorded(const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, kRecordKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

class InstallerCommands : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        RegDeleteTreeA(HKEY_CURRENT_USER, kRecordKey);
        base_ = folder_ + "\\inst dir\\";
        ASSERT_TRUE(CreateDirectoryA(base_.c_str(), nullptr));
        for (const char* name : {"a.dll", "b.dll", "bad.dll"})
            ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll").c_str(),
                                  (base_ + name).c_str(), FALSE));
        for (const char* name : {"server.exe", "badserver.exe"})
            ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regserverexe.exe").c_str(),
                                  (base_ + name).c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (base_ + "helper.exe").c_str(), FALSE));
        WriteFileBytes(base_ + "bad.dll.fail", "");
        WriteFileBytes(base_ + "badserver.exe.fail", "");
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kRecordKey);
        InstallerRun::TearDown();
    }

    // A package whose InstallerCommands.ini holds the text.
    void StartCommands(const std::string& ini, const TValues& values = {})
    {
        StartPackage(CoreValues(values), {}, {{"InstallerCommands.ini", ini}});
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
    }

    bool RunLine(const std::string& line)
    {
        TInstallerCommandsProcessor processor;
        processor.BaseFolder = base_;
        return processor.RunCommandLine(line);
    }

    size_t LogLines() const { return InstallerInformation().PendingLogLines().size(); }

    std::string base_;
};

} // namespace

TEST_F(InstallerCommands, SectionRunsEveryLineInOrderWithProgress)
{
    StartCommands("; registration\r\n[Other]\r\nFOO=bar\r\n[ RegisterFiles ]\r\n"
                  "REGISTERDLL = a.dll\r\nregisterdll=%TessaroLibDllName%\r\n"
                  "REGISTEREXE=server.exe,VeltraneComServer\r\n[RegisterFiles]\r\nFOO=bar\r\n",
                  {{"TessaroLibDllName", "b.dll"}});
    std::vector<int> progress;
    std::vector<std::string> dlls;
    ASSERT_TRUE(RunInstallerCommands(base_, "registerfiles", [&](int percent) {
        progress.push_back(percent);
        if (dlls.size() < 2)
            dlls.push_back(Recorded("Dll"));
    }));
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
    const std::string fullBase = ExpandPathName(base_);
    EXPECT_EQ(dlls, (std::vector<std::string>{"registered " + fullBase + "a.dll",
                                              "registered " + fullBase + "b.dll"}));
    EXPECT_TRUE(LogHas("DLL successfully registered: " + fullBase + "b.dll"));
    // The program's path is quoted, so a folder with blanks starts the right program.
    EXPECT_EQ(Recorded("Exe"), "\"" + ExpandLongPathName(fullBase + "server.exe") +
                                   "\" /regserver /regserverexitcode");
    EXPECT_EQ(rt::IncludeTrailingPathDelimiter(Recorded("ExeFolder")), fullBase);
    EXPECT_TRUE(LogHas("EXE successfully registered: " + fullBase + "server.exe"));
    // A missing or empty section succeeds.
    EXPECT_TRUE(RunInstallerCommands(base_, "Missing"));
}

TEST_F(InstallerCommands, FirstFailingLineEndsTheSection)
{
    StartCommands("[S1]\r\nREGISTERDLL=missing.dll\r\nREGISTERDLL=a.dll\r\n"
                  "[S2]\r\nFOO=bar\r\nREGISTERDLL=a.dll\r\n[S3]\r\nREGISTERDLL\r\n");
    EXPECT_FALSE(RunInstallerCommands(base_, "S1"));
    EXPECT_TRUE(LogHas("DLL registration error. DLL does not exist: " + ExpandPathName(base_) +
                       "missing.dll"));
    EXPECT_FALSE(RunInstallerCommands(base_, "S2"));
    EXPECT_TRUE(LogHas("Unknown installer command called: FOO=bar"));
    EXPECT_FALSE(RunInstallerCommands(base_, "S3"));
    EXPECT_TRUE(LogHas("Unknown installer command called: REGISTERDLL"));
    EXPECT_FALSE(LogHas("DLL successfully registered"));
    EXPECT_EQ(Recorded("Dll"), "");
}

TEST_F(InstallerCommands, UnregisterRulesAndNoFail)
{
    StartRun();
    const std::string full = ExpandPathName(base_);
    const size_t before = LogLines();
    EXPECT_TRUE(RunLine("UNREGISTERDLL=absent.dll"));
    EXPECT_TRUE(RunLine("UNREGISTEREXE=absent.exe,NoFail"));
    EXPECT_TRUE(RunLine("DELETETLB=absent.tlb"));
    EXPECT_EQ(LogLines(), before); // missing files are not logged
    EXPECT_FALSE(RunLine("REGISTERDLL=bad.dll"));
    EXPECT_TRUE(LogHas("DLL registration failed: " + full + "bad.dll"));
    EXPECT_FALSE(RunLine("UNREGISTERDLL=bad.dll"));
    EXPECT_TRUE(LogHas("DLL unregistration failed: " + full + "bad.dll"));
    EXPECT_TRUE(RunLine("UNREGISTERDLL=bad.dll|nofail"));
    EXPECT_TRUE(RunLine("UNREGISTERDLL=a.dll"));
    EXPECT_EQ(Recorded("Dll"), "unregistered " + full + "a.dll");
    EXPECT_TRUE(LogHas("DLL successfully unregistered: " + full + "a.dll"));

    EXPECT_FALSE(RunLine("REGISTEREXE=badserver.exe"));
    EXPECT_TRUE(LogHas("EXE registration failed: " + full + "badserver.exe"));
    EXPECT_FALSE(RunLine("UNREGISTEREXE=badserver.exe,VeltraneComServer"));
    for (const char* options : {",NoFail,VeltraneComServer", ",VeltraneComServer,NoFail"}) {
        EXPECT_TRUE(RunLine(std::string("UNREGISTEREXE=badserver.exe") + options)) << options;
        EXPECT_EQ(Recorded("Exe"), "\"" + ExpandLongPathName(full + "badserver.exe") +
                                       "\" /unregserver /regserverexitcode");
    }
    EXPECT_TRUE(RunLine("UNREGISTEREXE=server.exe"));
    EXPECT_TRUE(LogHas("EXE successfully unregistered: " + full + "server.exe"));
    EXPECT_FALSE(RunLine("REGISTEREXE=nothere.exe"));
    EXPECT_TRUE(LogHas("EXE registration error. Exe does not exist: " + full + "nothere.exe"));
}

TEST_F(InstallerCommands, CallDllProcAndExecute)
{
    StartRun();
    const std::string full = ExpandPathName(base_);
    EXPECT_TRUE(RunLine("CALLDLLPROC=a.dll,RecordCall hello world"));
    EXPECT_EQ(Recorded("Call"), "hello");
    EXPECT_TRUE(LogHas("Call to DLL function succeeded: " + full +
                       "a.dll,RecordCall(hello) | Result code: 42"));
    EXPECT_FALSE(RunLine("CALLDLLPROC=a.dll,NoSuchExport x"));
    EXPECT_TRUE(
        LogHas("Call to DLL function failed: " + full + "a.dll,NoSuchExport(x) | Result code: 0"));
    EXPECT_TRUE(RunLine("CALLDLLPROC=a.dll,NoSuchExport x|NoFail"));
    EXPECT_FALSE(RunLine("CALLDLLPROC=gone.dll,RecordCall x"));
    EXPECT_TRUE(LogHas("DLL function call error. DLL does not exist: " + full + "gone.dll"));

    // The helper ends with exit code 3: the code does not matter, having run does.
    const std::string marker = folder_ + "\\held.txt";
    EXPECT_TRUE(RunLine("EXECUTE=helper.exe \"/lock=" + marker + "\" /exit=3"));
    EXPECT_TRUE(Exists(marker));
    EXPECT_TRUE(LogHas("Execute command succeeded: helper.exe \"/lock=" + marker + "\" /exit=3"));
    EXPECT_FALSE(RunLine("EXECUTE=nothing.exe /x"));
    EXPECT_TRUE(LogHas("Execute command error. File not found: " + full + "nothing.exe"));
}

// A library the commands load from beside the running program (the base folder is the program's,
// as in a repair) passes the check of the run's own files at the load, whatever its extension: one
// others can change is not loaded, with a line (a failure, which NoFail turns into success).
TEST_F(InstallerCommands, ALibraryBesideTheProgramThatOthersCanChangeIsNotLoaded)
{
    StartRun();
    const std::string full = ExpandPathName(base_);
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll").c_str(),
                          (base_ + "x.ocx").c_str(), FALSE));
    ASSERT_TRUE(SetObjectDacl(base_ + "x.ocx", L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
    const TOwnFolderRun run(base_);
    ASSERT_TRUE(HoldOwnFiles(false));
    const struct {
        const char* line;
        bool result;
    } cases[] = {
        {"CALLDLLPROC=x.ocx,RecordCall hello", false},
        {"REGISTERDLL=x.ocx", false},
        {"UNREGISTERDLL=x.ocx|NoFail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RunLine(c.line), c.result);
    }
    EXPECT_EQ(Recorded("Call"), "");
    EXPECT_EQ(Recorded("Dll"), "");
    EXPECT_TRUE(LogHas(
        "DLL refused, the check of the program's own folder does not pass it: " + full + "x.ocx"));
    // The same library with the account's own rights is loaded.
    ASSERT_TRUE(SetObjectDacl(base_ + "x.ocx", L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)"));
    EXPECT_TRUE(RunLine("CALLDLLPROC=x.ocx,RecordCall hello"));
    EXPECT_EQ(Recorded("Call"), "hello");
}

// So does a program the commands start from there, and a file they hand to the shell: one others
// can change is not started, with a line (a failure, which NoFail turns into success); for a name
// without an extension the ".exe" a start takes in its place must pass too.
TEST_F(InstallerCommands, AProgramBesideTheProgramThatOthersCanChangeIsNotStarted)
{
    StartRun();
    const std::string full = ExpandPathName(base_);
    const wchar_t* const loose = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)";
    const wchar_t* const own = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";
    const std::string server = std::string(NEXORA_STANDINS_BIN) + "\\regserverexe.exe";
    ASSERT_TRUE(CopyFileA(server.c_str(), (base_ + "plain").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(server.c_str(), (base_ + "plain.exe").c_str(), FALSE));
    for (const char* name : {"server.exe", "helper.exe", "plain.exe"})
        ASSERT_TRUE(SetObjectDacl(base_ + name, loose)) << name;
    const TOwnFolderRun run(base_);
    ASSERT_TRUE(HoldOwnFiles(false));
    const std::string marker = folder_ + "\\ran.txt";
    const struct {
        std::string line;
        const char* name;
        bool result;
    } cases[] = {
        {"REGISTEREXE=server.exe", "server.exe", false},
        {"UNREGISTEREXE=server.exe,NoFail", "server.exe", true},
        {"EXECUTE=helper.exe \"/lock=" + marker + "\"", "helper.exe", false},
        {"REGISTEREXE=plain", "plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RunLine(c.line), c.result);
        EXPECT_TRUE(LogHas(
            "Program refused, the check of the program's own folder does not pass it: " + full +
            c.name));
    }
    EXPECT_EQ(Recorded("Exe"), "");
    EXPECT_FALSE(Exists(marker));
    // The same programs with the account's own rights are started.
    for (const char* name : {"server.exe", "helper.exe"})
        ASSERT_TRUE(SetObjectDacl(base_ + name, own)) << name;
    EXPECT_TRUE(RunLine("REGISTEREXE=server.exe"));
    EXPECT_TRUE(LogHas("EXE successfully registered: " + full + "server.exe"));
    EXPECT_TRUE(RunLine("EXECUTE=helper.exe \"/lock=" + marker + "\""));
    EXPECT_TRUE(Exists(marker));
}

// Below that folder the same check holds for each sub-folder on the way down: a library or program
// in a sub-folder that another account can change, at any depth, is neither loaded nor started,
// though the file's own rights pass.
TEST_F(InstallerCommands, ALibraryOrProgramInASubFolderThatOthersCanChangeIsNotUsed)
{
    StartRun();
    const std::string full = ExpandPathName(base_);
    const wchar_t* const loose = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)";
    const wchar_t* const own = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";
    for (const char* f : {"sub", "sub\\deeper"})
        ASSERT_TRUE(CreateDirectoryA((base_ + f).c_str(), nullptr)) << f;
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll").c_str(),
                          (base_ + "sub\\deeper\\x.dll").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileA(HelperPath().c_str(), (base_ + "sub\\deeper\\helper.exe").c_str(), FALSE));
    const TOwnFolderRun run(base_);
    const std::string marker = folder_ + "\\ran.txt";
    const std::string execute = "EXECUTE=sub\\deeper\\helper.exe \"/lock=" + marker + "\"";
    for (const char* changeable : {"sub", "sub\\deeper"}) {
        SCOPED_TRACE(changeable);
        ASSERT_TRUE(SetObjectDacl(base_ + changeable, loose));
        ASSERT_TRUE(HoldOwnFiles(false));
        EXPECT_FALSE(RunLine("CALLDLLPROC=sub\\deeper\\x.dll,RecordCall hello"));
        EXPECT_FALSE(RunLine("REGISTERDLL=sub\\deeper\\x.dll"));
        EXPECT_TRUE(LogHas("DLL refused, the check of the program's own folder does not pass it: " +
                           full + "sub\\deeper\\x.dll"));
        EXPECT_FALSE(RunLine(execute));
        EXPECT_TRUE(LogHas(
            "Program refused, the check of the program's own folder does not pass it: " + full +
            "sub\\deeper\\helper.exe"));
        ASSERT_TRUE(SetObjectDacl(base_ + changeable, own));
        ReleaseOwnFiles();
    }
    EXPECT_EQ(Recorded("Call"), "");
    EXPECT_EQ(Recorded("Dll"), "");
    EXPECT_FALSE(Exists(marker));
    // With no other account able to change them, both are used.
    ASSERT_TRUE(HoldOwnFiles(false));
    EXPECT_TRUE(RunLine("CALLDLLPROC=sub\\deeper\\x.dll,RecordCall hello"));
    EXPECT_EQ(Recorded("Call"), "hello");
    EXPECT_TRUE(RunLine(execute));
    EXPECT_TRUE(Exists(marker));
}

// A command's file name is a plain name below its base folder: one that is rooted or leaves it is
// refused with a line naming it (a failure, which NoFail turns into success; DELETETLB never
// fails), and nothing outside the folder is touched.
TEST_F(InstallerCommands, AFileNameThatLeavesTheBaseFolderIsRefused)
{
    StartRun();
    // Beside the base folder, where "..\" leads.
    const std::string outside = folder_ + "\\";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll").c_str(),
                          (outside + "out.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regserverexe.exe").c_str(),
                          (outside + "out.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (outside + "outhelper.exe").c_str(), FALSE));
    WriteFileBytes(outside + "out.tlb", "MSFT");
    const std::string marker = outside + "ran.txt";
    struct TCase {
        std::string line;
        std::string name;
        bool result;
    };
    const TCase cases[] = {
        {"REGISTERDLL=..\\out.dll", "..\\out.dll", false},
        {"REGISTERDLL=" + outside + "out.dll", outside + "out.dll", false},
        {"UNREGISTERDLL=..\\out.dll", "..\\out.dll", false},
        {"UNREGISTERDLL=sub\\..\\..\\out.dll|NoFail", "sub\\..\\..\\out.dll", true},
        {"CALLDLLPROC=..\\out.dll,RecordCall x", "..\\out.dll", false},
        {"CALLDLLPROC=\\" + outside.substr(3) + "out.dll,RecordCall x|NoFail",
         "\\" + outside.substr(3) + "out.dll", true},
        {"REGISTEREXE=../out.exe,VeltraneComServer", "../out.exe", false},
        {"UNREGISTEREXE=..\\out.exe,VeltraneComServer", "..\\out.exe", false},
        {"UNREGISTEREXE=..\\out.exe,NoFail", "..\\out.exe", true},
        {"EXECUTE=..\\outhelper.exe \"/lock=" + marker + "\"", "..\\outhelper.exe", false},
        {"DELETETLB=..\\out.tlb", "..\\out.tlb", true},
        {"DELETETLB=" + outside.substr(0, 2) + "out.tlb", outside.substr(0, 2) + "out.tlb", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RunLine(c.line), c.result) << c.line;
        EXPECT_TRUE(LogHas("Path refused, it does not lie below its folder: " + c.name +
                           " | Folder: " + base_))
            << c.line;
    }
    EXPECT_EQ(Recorded("Dll"), "");
    EXPECT_EQ(Recorded("Call"), "");
    EXPECT_EQ(Recorded("Exe"), "");
    EXPECT_FALSE(Exists(marker));
    EXPECT_TRUE(Exists(outside + "out.tlb"));
    EXPECT_FALSE(LogHas("DLL successfully"));
}

TEST_F(InstallerCommands, DeleteRegKeyCascadeValidation)
{
    StartRun();
    const std::string root = keyRoot_;
    struct TCase {
        std::string parameters;
        bool result;
    };
    const TCase cases[] = {
        {"HKCU|" + root + "|" + root, false},                // same depth
        {"HKCR|" + root + "|" + root + "\\A\\B", false},     // unknown hive
        {"HKCU||" + root + "\\A\\B", false},                 // empty root
        {"HKCU|" + root + "\\\\|" + root + "\\A\\B", false}, // two trailing backslashes
        {"HKCU|Software\\Other|" + root + "\\A\\B", false},  // key not below root
        {"HKCU|" + root + "\\|" + root + "\\A\\B\\", true},  // one trailing backslash each
    };
    for (const TCase& c : cases) {
        rt::TRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (root + "\\A\\B").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
                  ERROR_SUCCESS);
        key = {};
        EXPECT_EQ(RunLine("DELETEREGKEYCASCADE=" + c.parameters), c.result) << c.parameters;
        EXPECT_EQ(LogHas("Invalid parameters for DeleteRegKeyCascade command: " + c.parameters),
                  !c.result);
        HKEY probe = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (root + "\\A").c_str(), 0, KEY_READ, &probe) ==
                      ERROR_SUCCESS,
                  !c.result)
            << c.parameters;
        if (probe)
            RegCloseKey(probe);
    }
    EXPECT_TRUE(LogHas("Registry key deleted: HKey: HKCU | Root key: " + root + " | Key: " + root +
                       "\\A\\B"));
    HKEY kept = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, KEY_READ, &kept), ERROR_SUCCESS);
    if (kept)
        RegCloseKey(kept);
}

// Points the user's Application Data folder at Folder, in the redirected HKCU of the caller.
void PointAppDataAt(const std::string& Folder)
{
    for (const char* shellKey : {"Shell Folders", "User Shell Folders"}) {
        const std::string path =
            std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\") + shellKey;
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), "AppData", REG_SZ,
                                  Folder.c_str(), static_cast<DWORD>(Folder.size() + 1)),
                  ERROR_SUCCESS);
    }
    char current[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, current), S_OK);
    ASSERT_TRUE(rt::SameText(current, Folder)) << current;
}

TEST_F(InstallerCommands, DeleteDirectoryKindsAndSubPathsOnlyBelowTheSpecialFolder)
{
    StartRun();
    const std::string tree = folder_ + "\\tree";
    WriteFileBytes(tree + "\\sub\\file.txt", "x");
    EXPECT_TRUE(RunLine("DELETEDIRECTORY=ELSEWHERE|" + tree));
    EXPECT_TRUE(Exists(tree));
    EXPECT_TRUE(RunLine("DELETEDIRECTORY=NONE|" + tree));
    EXPECT_FALSE(Exists(tree));

    // The user's Application Data folder moves to a scratch folder for this test.
    const std::string appData = folder_ + "\\appdata";
    WriteFileBytes(appData + "\\Vendor\\Product\\data.bin", "x");
    WriteFileBytes(appData + "\\keep.txt", "x");
    const TRegistryRedirect userHive(UniqueTestKey(), {HKEY_CURRENT_USER});
    ASSERT_NO_FATAL_FAILURE(PointAppDataAt(appData)); // never run against the real folder
    for (const char* empty : {"APPDATA|", "APPDATA", "APPDATA| ", "APPDATA|\\", "APPDATA|."}) {
        EXPECT_TRUE(RunLine(std::string("DELETEDIRECTORY=") + empty));
        EXPECT_TRUE(Exists(appData + "\\keep.txt")) << empty;
    }
    // Beside the special folder: a sub-path that leads there, or a rooted one, is refused with a
    // line naming it.
    const std::string outsider = folder_ + "\\outsider";
    WriteFileBytes(outsider + "\\x.txt", "x");
    for (const std::string& subPath :
         {std::string("..\\outsider"), std::string("Vendor\\..\\..\\outsider"), outsider,
          "\\" + outsider.substr(3), std::string("../outsider")}) {
        EXPECT_TRUE(RunLine("DELETEDIRECTORY=APPDATA|" + subPath));
        EXPECT_TRUE(Exists(outsider + "\\x.txt")) << subPath;
        EXPECT_TRUE(LogHas("Path refused, it does not lie below its folder: " + subPath +
                           " | Folder: " + appData))
            << subPath;
    }
    EXPECT_TRUE(RunLine("DELETEDIRECTORY=appdata|Vendor\\Product"));
    EXPECT_FALSE(Exists(appData + "\\Vendor\\Product"));
    EXPECT_TRUE(Exists(appData + "\\Vendor"));
}

// The user's own folder above the named one made a link to someone else's folder: nothing of the
// tree it leads to goes, whichever kind names it, and the log names what stayed.
TEST_F(InstallerCommands, DeleteDirectoryLeavesATreeBehindALink)
{
    StartRun();
    const std::string appData = folder_ + "\\appdata", victim = folder_ + "\\victim";
    const std::vector<std::string> precious = {victim + "\\Product\\precious.txt",
                                               victim + "\\Product\\deep\\also-precious.txt",
                                               victim + "\\Product\\ErrorLog01.err"};
    for (const std::string& file : precious)
        WriteFileBytes(file, "x");
    ASSERT_TRUE(ForceFolderExists(appData));
    ASSERT_TRUE(installertest::MakeHostLink(victim, appData + "\\Vendor"));
    const TRegistryRedirect userHive(UniqueTestKey(), {HKEY_CURRENT_USER});
    ASSERT_NO_FATAL_FAILURE(PointAppDataAt(appData)); // never run against the real folder

    EXPECT_TRUE(RunLine("DELETEDIRECTORY=APPDATA|Vendor\\Product"));
    EXPECT_TRUE(RunLine("DELETEDIRECTORY=NONE|" + appData + "\\Vendor\\Product\\deep"));
    for (const std::string& file : precious)
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(LogHas("Not deleted, not where named: " + appData + "\\Vendor\\Product"));
    EXPECT_TRUE(LogHas("Not deleted, not where named: " + appData + "\\Vendor\\Product\\deep"));
    installertest::RemoveHostLink(appData + "\\Vendor");
}

TEST_F(InstallerCommands, BrandingValueSubstitution)
{
    StartRun({{"TessaroLibDllName", "Tb.dll"}});
    TInstallerCommandsProcessor processor;
    struct TCase {
        std::string in;
        std::string out;
    };
    const TCase cases[] = {
        {"%BrandingID%\\x", brandingId_ + "\\x"},
        {"%brandingid%|%BRANDINGID%", brandingId_ + "|" + brandingId_},
        {"%NoSuchValue%.dll", "%NoSuchValue%.dll"},
        {"%%TessaroLibDllName%", "%%TessaroLibDllName%"},
        {"a%%b", "a%%b"},
        {"x %TessaroLibDllName", "x %TessaroLibDllName"},
        {"%TessaroLibDllName%,%BrandingID%", "Tb.dll," + brandingId_},
    };
    for (const TCase& c : cases) {
        std::string text = c.in;
        processor.SubstituteBrandingValues(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// Random command files: each section ends in a result, never a crash or a hang. The commands are
// kept to ones that touch only the scratch folder and the test's own key.
TEST_F(InstallerCommands, RandomCommandFiles)
{
    StartRun();
    std::mt19937 random(20261213);
    const std::vector<std::string> pieces = {"[S]",
                                             "[s ]",
                                             "[",
                                             "]",
                                             "=",
                                             "|",
                                             ",",
                                             "%",
                                             "%BrandingID%",
                                             " ",
                                             ";",
                                             "\r\n",
                                             "\r\n",
                                             "UNREGISTERDLL=",
                                             "DELETETLB=",
                                             "DELETEREGKEYCASCADE=HKCU|" + keyRoot_ + "|",
                                             "DELETEREGKEYCASCADE=",
                                             "FOO=",
                                             "x.dll",
                                             "NoFail",
                                             "\\",
                                             "..",
                                             "\t",
                                             "\x01",
                                             "\xff"};
    for (int round = 0; round < 300; ++round) {
        std::string text = "[S]\r\n";
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        rt::TMemoryStream stream;
        stream.Write(text.data(), static_cast<int32_t>(text.size()));
        TInstallerCommandsProcessor processor;
        processor.BaseFolder = base_;
        processor.LoadFromStream(stream);
        int calls = 0;
        processor.OnProgress = [&](int percent) {
            EXPECT_GE(percent, 0);
            EXPECT_LE(percent, 100);
            ++calls;
        };
        processor.RunSection("S");
        EXPECT_LE(calls, 40);
    }
}

}  // namespace installercommands_test
