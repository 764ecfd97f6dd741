#include "installer/run/installerinformation.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "tests/installer/filerights.h"
#include "tests/installer/folderholders.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/installerfixture.h"

#include <thread>

namespace installerlog_test {

namespace {

using namespace installertest;

// TEMP and TMP as they were when the scope began, put back at its end.
class TScopedTemporaryFolder {
public:
    TScopedTemporaryFolder()
    {
        GetEnvironmentVariableA("TEMP", temp_, MAX_PATH);
        GetEnvironmentVariableA("TMP", tmp_, MAX_PATH);
    }
    ~TScopedTemporaryFolder()
    {
        SetEnvironmentVariableA("TEMP", temp_);
        SetEnvironmentVariableA("TMP", tmp_);
    }
    TScopedTemporaryFolder(const TScopedTemporaryFolder&) = delete;
    TScopedTemporaryFolder& operator=(const TScopedTemporaryFolder&) = delete;

private:
    char temp_[MAX_PATH] = {};
    char tmp_[MAX_PATH] = {};
};

class InstallerLog : public InstallerRun {
protected:
    std::string InstallFolder() const { return folder_ + "\\App\\"; }
    std::string LogFile() const { return InstallFolder() + "NexoraInstaller.log"; }
};
// Runs in a Wine prefix of its own whose server makes every new file and folder open to all
// (umask 000), as a folder others can change hands its rights on: see
// tests/installer/CMakeLists.txt.
class InstallerLogOpenFolders : public InstallerLog {};

// Position of text in the file, npos when absent.
size_t At(const std::string& file, const std::string& text)
{
    return file.find(text);
}

TEST_F(InstallerLog, LinesWaitForTheFolderAndKeepTheirOrder)
{
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    info.EnableLog();
    info.Log("first line");
    info.Log("second line");
    EXPECT_FALSE(Exists(LogFile()));
    const std::vector<std::string> pending = info.PendingLogLines();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending[0].rfind("\r\n############################\r\n# Date: ", 0), 0u);
    EXPECT_NE(pending[0].find("\r\n# Time: "), std::string::npos);

    // An install makes its folder itself, right before its package writes: the lines wait in
    // memory until then, also while a folder of that name exists that anyone could have made.
    info.SetInstallFolder(folder_ + "\\App");
    EXPECT_EQ(info.InstallFolder(), InstallFolder());
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\App"));
    EXPECT_FALSE(info.PendingLogLines().empty());
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    info.Log("third line");
    EXPECT_FALSE(info.LogFolderKnown());
    EXPECT_FALSE(Exists(LogFile()));
    info.LogIntoInstallationFolder(folder_ + "\\App");
    EXPECT_TRUE(info.PendingLogLines().empty());
    EXPECT_EQ(info.LogFileName(), LogFile());
    info.CloseLog();

    const std::string text = ReadAll(LogFile());
    const size_t banner = At(text, "# Date: ");
    const size_t started = At(text, "Log started for application: ");
    const size_t state = At(text, "Installer state changed to: isInstall");
    const size_t first = At(text, ": first line\r\n");
    const size_t second = At(text, ": second line\r\n");
    const size_t folder =
        At(text, "Application installation folder changed to: " + InstallFolder());
    const size_t third = At(text, ": third line\r\n");
    const size_t completed = At(text, ": Log completed\r\n");
    for (size_t position : {banner, started, state, first, second, folder, third, completed})
        ASSERT_NE(position, std::string::npos) << text;
    EXPECT_LT(banner, started);
    EXPECT_LT(started, state);
    EXPECT_LT(state, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, folder);
    EXPECT_LT(folder, third);
    EXPECT_LT(third, completed);
    // "hh:mm:ss AM/PM: message"
    const size_t lineStart = text.rfind("\r\n", first) + 2;
    const std::string stamp = text.substr(lineStart, first - lineStart);
    EXPECT_EQ(stamp.size(), 11u) << stamp;
    EXPECT_TRUE(stamp.ends_with(" AM") || stamp.ends_with(" PM")) << stamp;
}

TEST_F(InstallerLog, NothingIsWrittenUntilEnabledOrInRepairMode)
{
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    info.SetInstallFolder(folder_ + "\\App");
    info.LogIntoInstallationFolder(folder_ + "\\App");
    info.Log("held back");
    EXPECT_TRUE(info.LogFolderKnown());
    EXPECT_FALSE(Exists(LogFile()));
    info.EnableLog();
    info.Log("now");
    EXPECT_NE(ReadAll(LogFile()).find("held back"), std::string::npos);

    StartRun();
    TInstallerInformation& repair = InstallerInformation();
    repair.ParseCommandLine("prog.exe /REPAIR");
    repair.EnableLog();
    repair.SetInstallFolder(folder_ + "\\Repair");
    repair.Log("kept");
    EXPECT_FALSE(repair.LogFolderKnown());
    EXPECT_FALSE(Exists(folder_ + "\\Repair"));
    EXPECT_TRUE(LogHas("kept"));
}

// In setup mode the log lives in the user's data folder: the application's, else the
// branding's default one.
TEST_F(InstallerLog, SetupModeLogsToTheUserDataFolder)
{
    StartRun({{"DefaultNexoraUserFolder", folder_ + "\\User Data"}});
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /SETUP");
    EXPECT_TRUE(info.LogFolderKnown());
    EXPECT_EQ(info.LogFolder(), folder_ + "\\User Data\\");
    info.EnableLog();
    info.Log("setup line");
    EXPECT_NE(ReadAll(folder_ + "\\User Data\\NexoraInstaller.log").find(": setup line\r\n"),
              std::string::npos);
}

TEST_F(InstallerLog, ALockedFileIsRetriedThenANumberedNameIsUsed)
{
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\App").c_str(), nullptr));
    auto holder = StartReadyHelper("/lock=\"" + LogFile() + "\" /sleep=forever");
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    info.EnableLog();
    info.LogIntoInstallationFolder(folder_ + "\\App");
    info.Log("while locked 1");
    EXPECT_EQ(info.LogFileName(), "");
    Sleep(2100);
    info.Log("while locked 2");
    EXPECT_EQ(info.LogFileName(), "") << "the wait is measured across calls";
    info.Log("after the wait");
    const std::string numbered = InstallFolder() + "NexoraInstaller(1).log";
    EXPECT_EQ(info.LogFileName(), numbered);
    EXPECT_TRUE(info.PendingLogLines().empty());
    info.CloseLog();
    holder.reset();

    const std::string text = ReadAll(numbered);
    EXPECT_NE(text.find("# Date: "), std::string::npos);
    EXPECT_LT(text.find("while locked 1"), text.find("while locked 2"));
    EXPECT_LT(text.find("while locked 2"), text.find("after the wait"));
    EXPECT_EQ(ReadAll(LogFile()), "");
}

// At the end of the run there is no time to wait: a held file gives way to a numbered one at once.
TEST_F(InstallerLog, ALockedFileAtTheEndUsesTheNumberedNameAtOnce)
{
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\App").c_str(), nullptr));
    auto holder = StartReadyHelper("/lock=\"" + LogFile() + "\" /sleep=forever");
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    info.EnableLog();
    info.LogIntoInstallationFolder(folder_ + "\\App");
    info.Log("last words");
    info.WriteLogBesideProgram = false;
    FreeInstallerInformation();
    started_ = false;
    holder.reset();
    const std::string text = ReadAll(InstallFolder() + "NexoraInstaller(1).log");
    EXPECT_NE(text.find(": last words\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": Log completed\r\n"), std::string::npos);
}

TEST_F(InstallerLog, LeftLinesGoBesideTheProgramAtTheEnd)
{
    const std::string besideProgram =
        rt::ExtractFilePath(GetProgramFileNameLong(true)) + "NexoraInstaller.log";
    DeleteFileA(besideProgram.c_str());

    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /UNINSTALL");
    info.EnableLog();
    info.Log("no folder yet");
    FreeInstallerInformation();
    started_ = false;
    const std::string text = ReadAll(besideProgram);
    DeleteFileA(besideProgram.c_str());
    EXPECT_NE(text.find(": no folder yet\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": Log completed\r\n"), std::string::npos);

    // A run that ends before doing anything leaves no log.
    StartRun();
    TInstallerInformation& early = InstallerInformation();
    early.ParseCommandLine("prog.exe /UNINSTALL");
    early.EnableLog();
    early.WriteLogBesideProgram = false;
    FreeInstallerInformation();
    started_ = false;
    EXPECT_FALSE(Exists(besideProgram));
}

// The UI thread and the batch-job worker log at once: every line arrives, each whole.
TEST_F(InstallerLog, TwoThreadsLoseNoLine)
{
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    info.EnableLog();
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    std::thread worker([&] {
        for (int i = 0; i < 400; ++i)
            info.Log("worker " + std::to_string(i));
    });
    for (int i = 0; i < 400; ++i) {
        info.Log("main " + std::to_string(i));
        if (i == 100)
            info.LogIntoInstallationFolder(folder_ + "\\App");
    }
    worker.join();
    info.CloseLog();
    const std::string text = ReadAll(LogFile());
    for (int i = 0; i < 400; ++i) {
        EXPECT_NE(text.find(": worker " + std::to_string(i) + "\r\n"), std::string::npos) << i;
        EXPECT_NE(text.find(": main " + std::to_string(i) + "\r\n"), std::string::npos) << i;
    }
}

TEST_F(InstallerLog, InstallerCommandsAndOldLogs)
{
    StartPackage(CoreValues(), {}, {{"InstallerCommands.ini", "[Install]\r\nA=1\r\n"}});
    TInstallerInformation& info = InstallerInformation();
    EXPECT_EQ(info.GetInstallerCommands(), nullptr);
    ASSERT_TRUE(info.LoadInstallerCommands());
    rt::TMemoryStream* commands = info.GetInstallerCommands();
    ASSERT_NE(commands, nullptr);
    commands->SetPosition(5);
    EXPECT_EQ(info.GetInstallerCommands()->Position(), 0);
    EXPECT_EQ(commands->Size(), 16);
    EXPECT_TRUE(LogHas("Installer commands .ini file loaded successfully"));

    StartRun();
    EXPECT_FALSE(InstallerInformation().LoadInstallerCommands());
    EXPECT_TRUE(LogHas("Installer commands .ini file not found in branding"));

    const std::string logs = folder_ + "\\Logs\\";
    for (const char* name :
         {"NexoraInstaller.log", "nexorainstaller(1).LOG", "Other.log", "NexoraInstaller.txt"})
        WriteFileBytes(logs + name, "x");
    TInstallerInformation::DeleteInstallerLogs(logs);
    TInstallerInformation::DeleteInstallerLogs(folder_ + "\\Missing");
    EXPECT_FALSE(Exists(logs + "NexoraInstaller.log"));
    EXPECT_FALSE(Exists(logs + "nexorainstaller(1).LOG"));
    EXPECT_TRUE(Exists(logs + "Other.log"));
    EXPECT_TRUE(Exists(logs + "NexoraInstaller.txt"));

    // The user's data folder (here the branding's default one); the installation folder's logs
    // are left to the caller.
    StartRun({{"DefaultNexoraUserFolder", folder_ + "\\User"}});
    InstallerInformation().SetInstallFolder(folder_ + "\\App");
    WriteFileBytes(folder_ + "\\User\\NexoraInstaller.log", "x");
    WriteFileBytes(folder_ + "\\App\\NexoraInstaller.log", "x");
    TInstallerInformation::DeleteUserFolderLogs();
    EXPECT_FALSE(Exists(folder_ + "\\User\\NexoraInstaller.log"));
    EXPECT_TRUE(Exists(folder_ + "\\App\\NexoraInstaller.log"));
}

// The user's data folder reached through a link one level above it, or two: the logs the names
// find there are someone else's and stay, and the log names each.
TEST_F(InstallerLog, UserFolderLogsBehindALinkStay)
{
    const std::string victim = folder_ + "\\Victim";
    for (const char* log : {"\\User\\NexoraInstaller.log", "\\Deep\\User\\NexoraInstaller.log"})
        WriteFileBytes(victim + log, "x");
    ASSERT_TRUE(installertest::MakeHostLink(victim, folder_ + "\\Linked"));
    for (const char* user : {"\\Linked\\User", "\\Linked\\Deep\\User"}) {
        SCOPED_TRACE(user);
        StartRun({{"DefaultNexoraUserFolder", folder_ + user}});
        TInstallerInformation::DeleteUserFolderLogs();
        EXPECT_TRUE(
            LogHas("Not deleted, not where named: " + folder_ + user + "\\NexoraInstaller.log"));
    }
    EXPECT_TRUE(Exists(victim + "\\User\\NexoraInstaller.log"));
    EXPECT_TRUE(Exists(victim + "\\Deep\\User\\NexoraInstaller.log"));
    installertest::RemoveHostLink(folder_ + "\\Linked");
}

// A log folder reached through a link, or a log file that is a link to another file: nothing is
// written there, the target keeps what it held, and the lines wait, with the line that says why,
// for the log beside the program.
TEST_F(InstallerLog, ALogFileOrFolderThatDoesNotLieWhereNamedIsNotWritten)
{
    const std::string victim = folder_ + "\\Victim";
    WriteFileBytes(victim + "\\Theirs.txt", "theirs");
    ASSERT_TRUE(installertest::MakeHostLink(victim, folder_ + "\\Linked"));
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    ASSERT_TRUE(installertest::MakeHostLink(victim + "\\Theirs.txt", LogFile()));
    struct TCase {
        const char* Name;
        const char* Command;
        std::string Folder;
    };
    const TCase cases[] = {
        {"the user's data folder behind a link", "prog.exe /SETUP", folder_ + "\\Linked\\User"},
        {"the log file a link to another file", "prog.exe /UNINSTALL", folder_ + "\\App"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartRun({{"DefaultNexoraUserFolder", c.Folder}});
        TInstallerInformation& info = InstallerInformation();
        info.ParseCommandLine(c.Command);
        if (info.InstallerState() == isUninstall)
            info.SetInstallFolder(c.Folder);
        EXPECT_TRUE(info.LogFolderKnown());
        info.EnableLog();
        info.Log("not there");
        EXPECT_FALSE(info.LogFolderKnown());
        EXPECT_EQ(info.LogFileName(), "");
        EXPECT_TRUE(LogHas(": not there"));
        EXPECT_TRUE(LogHas(
            "The log file does not lie where it is named, nothing was written to it: " + c.Folder +
            "\\NexoraInstaller.log"));
        EXPECT_EQ(ReadAll(victim + "\\Theirs.txt"), "theirs");
        EXPECT_FALSE(Exists(victim + "\\User\\NexoraInstaller.log"));
    }
    EXPECT_TRUE(installertest::RemoveHostLink(LogFile()));
    EXPECT_TRUE(installertest::RemoveHostLink(folder_ + "\\Linked"));
}

// No run writes a log file with another name as well: a hard link at the log's name would hand
// the lines to a file anywhere on the volume. The target keeps what it held and the lines wait,
// with the line that says why. A line break or control character in a logged value is shown
// escaped: no value makes a line of its own.
TEST_F(InstallerLog, AHardLinkedLogIsNotWrittenAndEachValueStaysOnItsLine)
{
    const std::string victim = folder_ + "\\victim.cmd";
    WriteFileBytes(victim, "@echo theirs\r\n");
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkA(LogFile().c_str(), victim.c_str(), nullptr));
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /UNINSTALL");
    info.SetInstallFolder(InstallFolder());
    info.EnableLog();
    info.Log("value: one\r\ncalc.exe\ttwo\x1b");
    EXPECT_EQ(ReadAll(victim), "@echo theirs\r\n");
    EXPECT_TRUE(LogHas("The log file has other names as well (hard links), nothing was written "
                       "to it: " +
                       LogFile()));
    EXPECT_TRUE(LogHas(": value: one\\r\\ncalc.exe\\ttwo\\x1B"));
    for (const std::string& line : info.PendingLogLines())
        EXPECT_NE(line.rfind("calc.exe", 0), 0u) << line;
}

// A refused run's log goes into the account's temporary folder, named by its final path (a
// temporary folder reached through a link): a file there is written only when it is the log's
// alone, else a numbered one is made; a temporary folder inside the refused folder gets nothing.
TEST_F(InstallerLog, ARefusedRunLogsIntoTheTemporaryFolderOnlyWhereItIsTheLogsAlone)
{
    TScopedTemporaryFolder restore;
    const auto useTemp = [](const std::string& folder) {
        SetEnvironmentVariableA("TEMP", folder.c_str());
        SetEnvironmentVariableA("TMP", folder.c_str());
    };
    const std::string real = folder_ + "\\Temp";
    const std::string refused = folder_ + "\\Refused";
    const std::string victim = folder_ + "\\victim.txt";
    for (const std::string& f : {real, refused, refused + "\\Temp"})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
    WriteFileBytes(victim, "theirs");
    ASSERT_TRUE(installertest::MakeHostLink(real, folder_ + "\\TmpLink"));
    ASSERT_TRUE(CreateHardLinkA((real + "\\NexoraInstaller.log").c_str(), victim.c_str(), nullptr));

    useTemp(folder_ + "\\TmpLink");
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.LogIntoTemporaryFolder(rt::AnsiToWide(refused));
    info.EnableLog();
    info.Log("refused here");
    EXPECT_EQ(info.LogFileName(), real + "\\NexoraInstaller(1).log");
    Finish();
    EXPECT_EQ(ReadAll(victim), "theirs");
    EXPECT_NE(ReadAll(real + "\\NexoraInstaller(1).log").find(": refused here\r\n"),
              std::string::npos);
    EXPECT_FALSE(Exists(refused + "\\NexoraInstaller.log"));

    useTemp(refused + "\\Temp");
    StartRun();
    TInstallerInformation& inside = InstallerInformation();
    inside.LogIntoTemporaryFolder(rt::AnsiToWide(refused));
    inside.EnableLog();
    inside.Log("refused here");
    EXPECT_FALSE(inside.LogFolderKnown());
    Finish();
    EXPECT_FALSE(Exists(refused + "\\Temp\\NexoraInstaller.log"));
    EXPECT_FALSE(Exists(refused + "\\NexoraInstaller.log"));
    EXPECT_TRUE(installertest::RemoveHostLink(folder_ + "\\TmpLink"));
}

// A name that reads as free but cannot be made (a link to nothing, as on Windows a name another
// account left pending its deletion while it holds it open): at the log's name, and at the first
// numbered one behind a log held without sharing. A refused run's lines, the refusal's among them,
// reach the next name that can be made.
TEST_F(InstallerLog, ALogNameThatReadsAsFreeButCannotBeMadeGivesTheNextOne)
{
    TScopedTemporaryFolder restore;
    const std::string temp = folder_ + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    const struct {
        const char* name;
        bool held; // NexoraInstaller.log, held with no sharing
        const char* toNothing;
        const char* used;
    } cases[] = {
        {"at the log's name", false, "NexoraInstaller.log", "NexoraInstaller(1).log"},
        {"at the first numbered name", true, "NexoraInstaller(1).log", "NexoraInstaller(2).log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = temp + "\\NexoraInstaller.log";
        rt::TKernelHandle holder;
        if (c.held) {
            holder.Reset(CreateFileA(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder);
        }
        const std::string link = temp + "\\" + c.toNothing;
        ASSERT_TRUE(MakeHostLinkToNothing(link));
        StartRun();
        TInstallerInformation& info = InstallerInformation();
        info.LogIntoTemporaryFolder(rt::AnsiToWide(folder_ + "\\Refused"));
        info.EnableLog();
        info.Log("The setup cannot run from here");
        if (!c.held) {
            EXPECT_EQ(info.LogFileName(), temp + "\\" + c.used);
        }
        Finish();
        const std::string text = ReadAll(temp + "\\" + c.used);
        EXPECT_NE(text.find(": The setup cannot run from here\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(": Log completed\r\n"), std::string::npos) << text;
        holder.Reset();
        EXPECT_TRUE(RemoveHostLink(link));
        DeleteFileA(log.c_str());
        DeleteFileA((temp + "\\" + c.used).c_str());
    }
}

// Every name refused (a link to nothing at the log's name and at each numbered one the run tries):
// the folder is given up and the run says so among the lines that wait for the log beside the
// program, in place of waiting for that folder on every later line.
TEST_F(InstallerLog, WhenNoLogNameCanBeMadeTheRunSaysSo)
{
    const std::string app = folder_ + "\\App";
    ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    const std::string host = hostlinks_detail::UnixName(app);
    const std::string links = "ln -s /nonexistent/nothing \"$1/NexoraInstaller.log\" && i=1 && "
                              "while [ $i -lt $2 ]; do ln -s /nonexistent/nothing "
                              "\"$1/NexoraInstaller($i).log\" || exit 1; i=$((i + 1)); done";
    ASSERT_TRUE(!host.empty() && RunOnHost({"/bin/sh", "-c", links, "sh", host,
                                            std::to_string(kNumberedNameTries)}));
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL");
    info.EnableLog();
    info.LogIntoInstallationFolder(app);
    info.Log("no name for the log");
    EXPECT_FALSE(info.LogFolderKnown());
    EXPECT_TRUE(LogHas("No log file could be made under any of its names, nothing was written "
                       "there: " + app + "\\NexoraInstaller.log"));
    EXPECT_TRUE(LogHas(": no name for the log"));
    Finish();
    EXPECT_TRUE(RunOnHost({"/bin/sh", "-c", "rm -f \"$1\"/NexoraInstaller*.log", "sh", host}));
}

// A log made new in a folder whose rights hand every new file a grant for all (a refused run's
// temporary folder, an installation folder): the run's own rights are given at creation and the
// lines go through the handle that made it, so the file is written and grants no one else.
TEST_F(InstallerLogOpenFolders, ALogMadeNewIsTheRunsOwnAndWritten)
{
    TScopedTemporaryFolder restore;
    const std::string temp = folder_ + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
    TFileRights folder;
    ASSERT_TRUE(ReadFileRights(temp, folder));
    ASSERT_TRUE(OpenToEveryone(folder))
        << "the entry's Wine server does not run under umask 000: " << DescribeRights(folder);
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());

    struct TCase {
        const char* Name;
        std::string Log;
    };
    const TCase cases[] = {
        {"a refused run's, in the temporary folder", temp + "\\NexoraInstaller.log"},
        {"the installation folder's", LogFile()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartRun();
        TInstallerInformation& info = InstallerInformation();
        if (c.Log == LogFile()) {
            info.ParseCommandLine("prog.exe /UNINSTALL");
            info.SetInstallFolder(InstallFolder());
        } else {
            info.LogIntoTemporaryFolder(rt::AnsiToWide(folder_ + "\\Refused"));
        }
        info.EnableLog();
        info.Log("the run's own line");
        EXPECT_EQ(info.LogFileName(), c.Log);
        TFileRights rights;
        ASSERT_TRUE(ReadFileRights(c.Log, rights));
        EXPECT_TRUE(AreTheRunsOwn(rights)) << DescribeRights(rights);
        EXPECT_FALSE(OpenToEveryone(rights)) << DescribeRights(rights);
        Finish();
        EXPECT_NE(ReadAll(c.Log).find(": the run's own line\r\n"), std::string::npos)
            << ReadAll(c.Log);
    }
}

// The log's folder held open as any account that can read it could: for listing without sharing,
// without delete sharing while holding the right to delete, or a file in it without sharing (held
// here by the test itself: sharing holds between opens, whichever process made them). Each log is
// made all the same, where its name says (no numbered name), the run's own, and every line
// reaches it.
TEST_F(InstallerLogOpenFolders, ALogIsMadeWhileAnotherHoldsItsFolder)
{
    TScopedTemporaryFolder restore;
    const std::string temp = folder_ + "\\Temp";
    const std::string user = folder_ + "\\User";
    for (const std::string& f : {temp, user, folder_ + "\\App"})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());

    struct TLog {
        const char* Name;
        const char* Command;
        std::string Folder;
    };
    const TLog logs[] = {
        {"a refused run's, in the temporary folder", nullptr, temp},
        {"the installation folder's", "prog.exe /UNINSTALL", folder_ + "\\App"},
        {"the user data folder's", "prog.exe /SETUP", user},
    };
    for (const TLog& l : logs) {
        for (const TFolderHolder& h : kFolderHolders) {
            SCOPED_TRACE(std::string(l.Name) + ", " + h.Name);
            const std::string log = l.Folder + "\\NexoraInstaller.log";
            const std::string held = HeldPath(l.Folder, h);
            rt::TKernelHandle holder = HoldFolder(l.Folder, h);
            ASSERT_TRUE(holder) << held << ": " << GetLastError();
            StartRun({{"DefaultNexoraUserFolder", user}});
            TInstallerInformation& info = InstallerInformation();
            if (l.Command == nullptr) {
                info.LogIntoTemporaryFolder(rt::AnsiToWide(folder_ + "\\Refused"));
            } else {
                info.ParseCommandLine(l.Command);
                if (info.InstallerState() == isUninstall)
                    info.SetInstallFolder(l.Folder);
            }
            info.EnableLog();
            info.Log("while another holds the folder");
            EXPECT_EQ(info.LogFileName(), log);
            TFileRights rights;
            EXPECT_TRUE(ReadFileRights(log, rights));
            EXPECT_TRUE(AreTheRunsOwn(rights)) << DescribeRights(rights);
            Finish();
            holder.Reset();
            EXPECT_NE(ReadAll(log).find(": while another holds the folder\r\n"), std::string::npos)
                << ReadAll(log);
            DeleteFileA(log.c_str());
            if (h.File)
                DeleteFileA(held.c_str());
        }
    }
}

} // namespace

} // namespace installerlog_test
