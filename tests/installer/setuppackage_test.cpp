// The sample setup package started as users start it: double-clicked, as the installation's
// uninst.exe (Remove in Add/Remove Programs; "/S" as another edition runs it), and the clean-up
// runs the installer asks of it. The package and everything it starts run as real processes with
// a temporary folder of the test's own, so that what stays there can be seen.
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/taskfixture.h"

#include <cstring>
#include <functional>
#include <vector>

namespace setuppackage_test {

// shared-state: uses shared:sample_running_event (the sample's installer asks whether its application runs)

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

std::string Listing(const std::string& folder)
{
    std::string text;
    for (const std::string& name : EntriesOf(folder))
        text += name + " ";
    return text;
}

class SetupPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey.c_str());
        RemoveTree(folder_);
    }

    // Starts the command line with TEMP and TMP set to the test's temporary folder (the
    // programs it starts inherit them); a null process when it cannot start. Wine's browser is
    // off for them: the interactive removal opens its goodbye page, and a browser started for it
    // would stay and hold the test's output open.
    PROCESS_INFORMATION Start(const std::string& commandLine)
    {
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
        environment += overrides + '\0' + "TEMP=" + temp_ + '\0' + "TMP=" + temp_ + '\0' + '\0';
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION info{};
        std::string command = commandLine;
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, environment.data(),
                            folder_.c_str(), &startup, &info))
            ADD_FAILURE() << "cannot start " << command;
        return info;
    }

    // Waits for the started program; its exit code.
    static DWORD Finish(PROCESS_INFORMATION& info, DWORD timeoutMs)
    {
        if (info.hProcess == nullptr)
            return 0xFFFFFFFF;
        if (WaitForSingleObject(info.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(info.hProcess, 99);
            ADD_FAILURE() << "still running after " << timeoutMs << " ms";
        }
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        info = {};
        return code;
    }

    DWORD Run(const std::string& commandLine, DWORD timeoutMs)
    {
        PROCESS_INFORMATION info = Start(commandLine);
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

    std::string folder_;
    std::string temp_;
    std::string installed_;
    std::string package_;
};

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
    // Nothing went to the package's own idea of a folder.
    char programs[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", programs, MAX_PATH);
    EXPECT_FALSE(
        rt::DirectoryExists(std::string(programs) + "\\Quillfen\\Quillfen Desktop Search"));
}

// Remove in Add/Remove Programs: the platform's removal tool runs the entry's uninstall command,
// the demo's hand answers the removal's questions (yes, and delete the profile) and its message.
TEST_F(SetupPackage, RemoveInAddRemoveProgramsRemovesItAndKeepsAUsersFile)
{
    Install();
    WriteFileBytes(installed_ + "\\notes.txt", "mine");
    const std::string driver =
        NexoraTestPath("NEXORA_BUILD_DIR") + "\\programs\\demodriver\\demodriver.exe";
    EXPECT_EQ(Run("\"" + driver + "\" \"" + folder_ + "\" remove \"" + installed_ +
                      "\" uninstaller.exe --remove QuillfenSearch",
                  240000),
              0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(Eventually([&] { return EntriesOf(installed_).size() == 1; }))
        << Listing(installed_);
    EXPECT_EQ(EntriesOf(installed_), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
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

// "/FINALIZE /D=<folder>" after a removal: the package's files that programs kept go once those
// programs ended, then uninst.exe, and the folder when nothing else is in it; run as the folder's
// own uninst.exe it works from a temporary copy, which goes too. "/FINALIZE" alone acts only in
// a folder the package unpacked into.
TEST_F(SetupPackage, FinalizeRemovesOnlyWhatThePackageLeft)
{
    struct TCase {
        const char* name;
        bool asTheFoldersUninstaller;
        bool usersFile;
    };
    const TCase cases[] = {
        {"as the folder's uninst.exe", true, false},
        {"as the folder's uninst.exe, a user's file there", true, true},
        {"a copy elsewhere", false, false},
    };
    const std::string folder = folder_ + "\\Installed Product";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\Branding").c_str(), nullptr));
        for (const char* file : {"NexoraInstaller.exe", "Tessaro.dll", "NexoraApp.dll",
                                 "Branding\\ApplicationCore.ini"})
            WriteFileBytes(folder + "\\" + file, "kept by a program");
        ASSERT_TRUE(CopyFileA(package_.c_str(), (folder + "\\uninst.exe").c_str(), FALSE));
        if (c.usersFile)
            WriteFileBytes(folder + "\\notes.txt", "mine");
        // The installer still runs for a moment: its file cannot go yet.
        const HANDLE held = CreateFileA((folder + "\\NexoraInstaller.exe").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const std::string runner = c.asTheFoldersUninstaller ? folder + "\\uninst.exe" : package_;
        PROCESS_INFORMATION run = Start("\"" + runner + "\" /FINALIZE /D=" + folder + "\\");
        Sleep(1000);
        CloseHandle(held);
        EXPECT_EQ(Finish(run, 60000), 0u);
        if (c.usersFile) {
            EXPECT_TRUE(Eventually([&] { return EntriesOf(folder).size() == 1; }))
                << Listing(folder);
            EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"notes.txt"});
        } else {
            EXPECT_TRUE(Eventually([&] { return !rt::DirectoryExists(folder); }))
                << Listing(folder);
        }
        EXPECT_TRUE(TemporaryFolderEmpties()) << Listing(temp_);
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

} // namespace setuppackage_test
