#include "foundation/files/filetools.h"
#include "tests/support.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace filetools_reboot_test {

namespace {

bool Names(const std::string& entry, const std::string& folder)
{
    std::string name = entry;
    if (!name.empty() && name[0] == '!')
        name.erase(0, 1);
    if (name.compare(0, 4, "\\??\\") == 0)
        name.erase(0, 4);
    return rt::AnsiSameText(name.substr(0, folder.size()), folder);
}

// The pending operations are the machine's: a test removes exactly the pairs it added, which all
// name its own folder.
class TPendingCleanup {
public:
    explicit TPendingCleanup(std::string folder) : folder_(std::move(folder)) {}
    ~TPendingCleanup() { Remove(); }

    std::vector<TPendingRename> Own() const
    {
        std::vector<TPendingRename> own;
        for (const TPendingRename& pair : ReadPendingRenamePairs())
            if (Names(pair.first, folder_) || Names(pair.second, folder_))
                own.push_back(pair);
        return own;
    }

    void Remove() const
    {
        std::vector<TPendingRename> pairs = ReadPendingRenamePairs();
        const auto own = [&](const TPendingRename& pair) {
            return Names(pair.first, folder_) || Names(pair.second, folder_);
        };
        if (std::any_of(pairs.begin(), pairs.end(), own)) {
            pairs.erase(std::remove_if(pairs.begin(), pairs.end(), own), pairs.end());
            WritePendingRenamePairs(pairs);
        }
    }

private:
    std::string folder_;
};

std::string ShortName(const std::string& path)
{
    char buffer[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    EXPECT_GT(length, 0u) << path;
    return std::string(buffer, length);
}

class RestartOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = GetTempFolder() + "filetools_" + info->name() + "_" +
                  std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        cleanup_ = std::make_unique<TPendingCleanup>(folder_ + "\\");
        // The test's folder stands for the installation folder, where the restart rule allows
        // operations; nothing is read from HKLM.
        installFolder_ = SetRestartInstallationFolder(rt::AnsiToWide(folder_));
        reader_ = SetRecordedInstallationFolderReader(nullptr);
    }
    void TearDown() override
    {
        SetRestartInstallationFolder(installFolder_);
        SetRecordedInstallationFolderReader(reader_);
        cleanup_.reset();
        RemoveTree(folder_);
    }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
    std::string MakeFile(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }

    std::string folder_;
    std::unique_ptr<TPendingCleanup> cleanup_;
    std::wstring installFolder_;
    TRecordedInstallationFolderReader reader_;
};

// ---- the NT family: the system's delayed moves -----------------------------------------------

TEST_F(RestartOperationsTest, AFileInUseIsDeletedAtTheNextRestart)
{
    const std::string busy = MakeFile("in use.txt");
    const std::string free = MakeFile("free.txt");
    const HANDLE lock = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    EXPECT_TRUE(DeleteFileNowOrOnReboot(free));
    EXPECT_FALSE(Exists(free));
    EXPECT_FALSE(DeleteFileNowOrOnReboot(busy));
    EXPECT_TRUE(Exists(busy));
    EXPECT_EQ(cleanup_->Own(), (std::vector<TPendingRename>{{"\\??\\" + busy, ""}}));
    CloseHandle(lock);

    cleanup_->Remove();
    EXPECT_TRUE(cleanup_->Own().empty());
}

TEST_F(RestartOperationsTest, DelayedMovesAndDeletions)
{
    const std::string source = MakeFile("source.txt");
    MoveFileOnReboot(source, Path("replaced.txt"), true);
    MoveFileOnReboot(source, Path("moved.txt"), false);
    DeleteFileOnReboot(Path("deleted.txt"));
    EXPECT_TRUE(TryDeleteFileOnReboot(Path("tried.txt")));
    EXPECT_TRUE(TryDeleteFileNowOrOnReboot(Path("tried now.txt")));
    EXPECT_EQ(cleanup_->Own(), (std::vector<TPendingRename>{
                                   {"\\??\\" + source, "!\\??\\" + Path("replaced.txt")},
                                   {"\\??\\" + source, "\\??\\" + Path("moved.txt")},
                                   {"\\??\\" + Path("deleted.txt"), ""},
                                   {"\\??\\" + Path("tried.txt"), ""},
                                   {"\\??\\" + Path("tried now.txt"), ""},
                               }));
    // Nothing moved yet.
    EXPECT_TRUE(Exists(source));
}

// A folder of the machine's, outside the user's own folders, for the test's files (removed with
// its pending operations afterwards).
class TMachineFolder {
public:
    explicit TMachineFolder(const std::string& name)
    {
        char common[MAX_PATH] = {};
        EXPECT_TRUE(SUCCEEDED(
            SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)));
        folder_ = std::string(common) + "\\" + name + "_" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        EXPECT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        cleanup_ = std::make_unique<TPendingCleanup>(folder_ + "\\");
    }
    ~TMachineFolder()
    {
        cleanup_.reset();
        RemoveTree(folder_);
    }
    const std::string& Path() const { return folder_; }
    const TPendingCleanup& Pending() const { return *cleanup_; }

private:
    std::string folder_;
    std::unique_ptr<TPendingCleanup> cleanup_;
};

// The emptied folders go up to the base. One that still holds something goes at the next restart,
// but outside the installation folder (the temporary folder here) it stays.
TEST_F(RestartOperationsTest, RemoveEmptyParentFolders)
{
    const TMachineFolder machine("filetools_parents");
    const auto installed =
        rt::ScopedSeam(SetRestartInstallationFolder, rt::AnsiToWide(machine.Path()));
    for (const bool userFolder : {true, false}) {
        SCOPED_TRACE(userFolder ? "in the temporary folder" : "in the installation folder");
        const std::string root = userFolder ? folder_ : machine.Path();
        const auto path = [&](const std::string& name) { return root + "\\" + name; };
        const std::string base = path("base");
        ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
        for (const char* folder :
             {"base\\a", "base\\a\\b", "base\\a\\b\\c", "base\\a\\other", "based", "based\\x"})
            ASSERT_TRUE(CreateDirectoryA(path(folder).c_str(), nullptr));
        std::ofstream(path("base\\a\\other\\keep.txt"), std::ios::binary) << "x";

        // A name that merely begins like the base is not inside it.
        RemoveEmptyParentFolders(base, path("based\\x"));
        EXPECT_TRUE(Exists(path("based\\x")));

        RemoveEmptyParentFolders(base + "\\", path("base\\a\\b\\c\\"));
        EXPECT_FALSE(Exists(path("base\\a\\b")));
        // "a" still holds something.
        EXPECT_TRUE(Exists(path("base\\a")));
        EXPECT_TRUE(Exists(base));
        const std::vector<TPendingRename> expected =
            userFolder ? std::vector<TPendingRename>{}
                       : std::vector<TPendingRename>{{"\\??\\" + path("base\\a"), ""}};
        EXPECT_EQ(userFolder ? cleanup_->Own() : machine.Pending().Own(), expected);
    }
}

// The host's name of a Windows path.
std::string UnixName(const std::string& path)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName != nullptr ? unixName(rt::AnsiToWide(path).c_str()) : nullptr;
    const std::string result = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A link of the host's file system at link, leading to target, as a user with access to the disk
// could make one: Wine opens it as what it leads to, as a junction would be.
bool MakeHostLink(const std::string& target, const std::string& link)
{
    return RunOnHost({"/bin/ln", "-s", UnixName(target), UnixName(link)}) &&
           GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes such a link by the host's hand: Wine's calls reach only what it leads to.
bool RemoveHostLink(const std::string& link)
{
    return RunOnHost({"/bin/rm", "-f", UnixName(link)}) &&
           GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)));
    return path;
}

// An operation put off to the restart names its path, which the system finds again by name then:
// only one whose link-free final path lies in the installation folder (this run's, or the one
// recorded in HKLM), never a folder a user made elsewhere, another form of such a path or one a
// link on its way leads to or from.
TEST_F(RestartOperationsTest, OnlyWhatLiesInTheInstallationFolderIsPutOff)
{
    const TMachineFolder install("filetools_install");
    const TMachineFolder userMade("filetools_usermade");
    const std::string top = "C:\\filetools_top_" + std::to_string(GetCurrentProcessId());
    RemoveTree(top);
    ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
    const std::string longNamed = Path("A long-named user folder");
    ASSERT_TRUE(CreateDirectoryA(longNamed.c_str(), nullptr));
    for (const std::string& folder : {install.Path() + "\\sub", userMade.Path() + "\\sub"})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const std::string& file : {install.Path() + "\\a.txt", userMade.Path() + "\\a.txt",
                                    top + "\\a.txt"})
        std::ofstream(file, std::ios::binary) << "x";
    // A link inside the installation folder leading out, one leading to its neighbour, and one
    // outside leading in.
    const std::string out = install.Path() + "\\out", in = userMade.Path() + "\\in";
    const std::string inner = install.Path() + "\\inner";
    ASSERT_TRUE(MakeHostLink(userMade.Path(), out));
    ASSERT_TRUE(MakeHostLink(install.Path() + "\\sub", inner));
    ASSERT_TRUE(MakeHostLink(install.Path(), in));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const auto installed =
        rt::ScopedSeam(SetRestartInstallationFolder, rt::AnsiToWide(install.Path()));

    struct TCase {
        std::string path;
        bool mayPutOff;
    };
    const TCase cases[] = {
        {install.Path(), true},
        {install.Path() + "\\", true},
        {install.Path() + "\\a.txt", true},
        {rt::UpperCase(install.Path()) + "\\A.TXT", true},
        {ShortName(install.Path()) + "\\a.txt", true},
        {install.Path() + "\\sub\\..\\a.txt", true},
        {install.Path() + "\\not yet.txt", true},
        {install.Path() + "\\not\\yet.txt", false},
        {install.Path() + "\\a.txt:stream", false},
        {install.Path() + "\\out\\a.txt", false},
        {install.Path() + "\\out", false},
        {inner, false},
        {inner + "\\a.txt", false},
        {in + "\\a.txt", false},
        {install.Path() + "\\..\\" + rt::ExtractFileName(userMade.Path()) + "\\a.txt", false},
        {userMade.Path() + "\\a.txt", false},
        {userMade.Path() + "\\sub\\not yet.txt", false},
        {top + "\\a.txt", false},
        {"C:\\Users\\Public\\a.txt", false},
        {ShortName(longNamed) + "\\not yet.txt", false},
        {ShortName(longNamed) + "\\not\\yet.txt", false},
        {ShellFolder(CSIDL_PROFILE) + "\\a.txt", false},
        {ShellFolder(CSIDL_PROGRAM_FILES) + "\\Quillfen\\Tessaro.dll", false},
        {std::string(windows) + "\\Temporary\\a.txt", false},
        {"C:\\", false},
        {"", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MayPutOffToRestart(c.path), c.mayPutOff) << c.path;
        EXPECT_EQ(MayPutOffToRestart(rt::AnsiToWide(c.path)), c.mayPutOff) << c.path;
    }

    // The folder recorded in HKLM counts as well; one that cannot be read, or a drive root, not.
    SetRestartInstallationFolder({});
    EXPECT_FALSE(MayPutOffToRestart(install.Path() + "\\a.txt"));
    const std::vector<std::pair<TRecordedInstallationFolderReader, bool>> readers = {
        {[&] { return rt::AnsiToWide(install.Path()); }, true},
        {[]() -> std::wstring { throw std::runtime_error("no record"); }, false},
        {[] { return std::wstring(L"C:\\"); }, false},
        {[] { return std::wstring(L"\\\\?\\C:"); }, false},
    };
    for (const auto& [reader, allowed] : readers) {
        const auto recorded = rt::ScopedSeam(SetRecordedInstallationFolderReader, reader);
        EXPECT_EQ(MayPutOffToRestart(install.Path() + "\\a.txt"), allowed);
        EXPECT_FALSE(MayPutOffToRestart(top + "\\a.txt"));
    }
    SetRestartInstallationFolder(rt::AnsiToWide(install.Path()));

    // What the rule refuses is not put off, and the log says it stays; what it allows is named
    // where it really is.
    std::vector<std::string> lines;
    const auto log = rt::ScopedSeam(SetRestartRefusalLog, TRestartRefusalLog(
        [&lines](const std::string& line) { lines.push_back(line); }));
    const std::string refused = userMade.Path() + "\\a.txt";
    try {
        DeleteFileOnReboot(refused);
        ADD_FAILURE() << "put off " << refused;
    } catch (const EOnRebootError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_ACCESS_DENIED);
    }
    EXPECT_FALSE(TryDeleteFileOnReboot(in + "\\a.txt"));
    EXPECT_THROW(MoveFileOnReboot(install.Path() + "\\a.txt", out + "\\b.txt", true),
                 EOnRebootError);
    EXPECT_FALSE(PutOffToRestart(rt::AnsiToWide(top + "\\a.txt")));
    EXPECT_EQ(lines, (std::vector<std::string>{"Not deleted, in use: " + refused,
                                               "Not deleted, in use: " + in + "\\a.txt",
                                               "Not deleted, in use: " + out + "\\b.txt",
                                               "Not deleted, in use: " + top + "\\a.txt"}));
    EXPECT_TRUE(userMade.Pending().Own().empty());
    DeleteFileOnReboot(ShortName(install.Path()) + "\\a.txt");
    EXPECT_EQ(install.Pending().Own(),
              (std::vector<TPendingRename>{{"\\??\\" + install.Path() + "\\a.txt", ""}}));

    for (const std::string& link : {out, in, inner})
        EXPECT_TRUE(RemoveHostLink(link));
    RemoveTree(top);
}

// A tree in a folder others can write goes through handles of what it holds: a link in it is
// deleted as itself, a link on the way to it stops it, and what is held stays unless it lies in
// the installation folder, where it goes at the next restart.
TEST_F(RestartOperationsTest, AFolderTreeGoesThroughHandlesOfWhatItHolds)
{
    // Outside the installation folder first.
    const auto noInstallation = rt::ScopedSeam(SetRestartInstallationFolder, std::wstring());
    const std::string outside = Path("outside"), tree = Path("tree");
    for (const std::string& folder : {outside, tree, tree + "\\sub", tree + "\\ro"})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const std::string& file : {outside + "\\keep.txt", tree + "\\a.txt",
                                    tree + "\\sub\\b.txt", tree + "\\ro\\c.txt"})
        std::ofstream(file, std::ios::binary) << "x";
    SetFileAttributesA((tree + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((tree + "\\ro").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(MakeHostLink(outside, tree + "\\link"));
    // Wine opens the host's link only as what it leads to: the link stays, and its folder with it
    // (Windows opens a junction as itself, and deletes it).
    EXPECT_FALSE(DeleteFolderTreeAsItself(rt::AnsiToWide(tree), false));
    EXPECT_TRUE(Exists(outside + "\\keep.txt"));
    EXPECT_FALSE(Exists(tree + "\\a.txt"));
    EXPECT_FALSE(Exists(tree + "\\sub"));
    EXPECT_FALSE(Exists(tree + "\\ro"));
    ASSERT_TRUE(RemoveHostLink(tree + "\\link"));
    EXPECT_TRUE(DeleteFolderTreeAsItself(rt::AnsiToWide(tree), false));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(DeleteFolderTreeAsItself(rt::AnsiToWide(tree), false)); // nothing there

    // Reached through a link on its way: nothing of it goes.
    ASSERT_TRUE(MakeHostLink(outside, Path("via")));
    EXPECT_FALSE(DeleteFolderTreeAsItself(rt::AnsiToWide(Path("via")), false));
    EXPECT_FALSE(DeleteFolderTreeAsItself(rt::AnsiToWide(Path("via\\keep.txt")), false));
    EXPECT_TRUE(Exists(outside + "\\keep.txt"));
    EXPECT_TRUE(RemoveHostLink(Path("via")));

    // Held by another program: stays outside the installation folder, put off inside it.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "in the installation folder" : "elsewhere");
        const auto folder = rt::ScopedSeam(SetRestartInstallationFolder,
                                           installed ? rt::AnsiToWide(folder_) : std::wstring());
        ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
        const std::string held = MakeFile("tree\\held.txt");
        MakeFile("tree\\free.txt");
        const HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        EXPECT_EQ(DeleteFolderTreeAsItself(rt::AnsiToWide(tree), false), installed);
        CloseHandle(lock);
        EXPECT_TRUE(Exists(held));
        EXPECT_FALSE(Exists(Path("tree\\free.txt")));
        EXPECT_EQ(cleanup_->Own(),
                  installed ? (std::vector<TPendingRename>{{"\\??\\" + held, ""},
                                                           {"\\??\\" + tree, ""}})
                            : std::vector<TPendingRename>{});
        cleanup_->Remove();
        DeleteFileA(held.c_str());
        RemoveDirectoryA(tree.c_str());
    }
}

// ---- the 9x family: WININIT.INI ------------------------------------------------------------

// Runs the 9x branch against a Windows folder of the test's own.
class TWindows9x {
public:
    explicit TWindows9x(const std::string& windowsFolder)
        : version_(SetRunningWindowsVersionOverride,
                   TRunningWindowsVersion{OSVersionWindows98, false}),
          folder_(SetFileToolsWindowsFolderOverride, windowsFolder)
    {
    }

private:
    rt::TScopedSeam<std::optional<TRunningWindowsVersion>> version_;
    rt::TScopedSeam<std::optional<std::string>> folder_;
};

TEST_F(RestartOperationsTest, Windows9xWritesRenameLinesWithShortNames)
{
    const TWindows9x windows9x(folder_ + "\\");
    const std::string wininit = Path("WININIT.INI");
    const std::string file = MakeFile("a long file name.txt");
    const std::string target = MakeFile("another long name.txt");
    const std::string line = "NUL=" + ShortName(file);
    const std::string moveLine = ShortName(target) + "=" + ShortName(file);

    const struct {
        const char* before; // nullptr: no file
        std::string after;
    } cases[] = {
        {nullptr, "\r\n[rename]\r\n" + line + "\r\n"},
        {"[boot]\r\nx=1\r\n", "[boot]\r\nx=1\r\n\r\n[rename]\r\n" + line + "\r\n"},
        // Into the section: before the first empty line after it, else at the end.
        {"[Rename]\r\nNUL=C:\\OLD.TXT\r\n\r\n[other]\r\n\r\n",
         "[Rename]\r\nNUL=C:\\OLD.TXT\r\n" + line + "\r\n\r\n[other]\r\n\r\n"},
        {"[rename]\r\nNUL=C:\\OLD.TXT", "[rename]\r\nNUL=C:\\OLD.TXT\r\n" + line + "\r\n"},
    };
    for (const auto& c : cases) {
        DeleteFileA(wininit.c_str());
        if (c.before)
            std::ofstream(wininit, std::ios::binary) << c.before;
        DeleteFileOnReboot(file);
        EXPECT_EQ(ReadAll(wininit), c.after) << (c.before ? c.before : "(no file)");
    }

    DeleteFileA(wininit.c_str());
    MoveFileOnReboot(file, target, true);
    EXPECT_EQ(ReadAll(wininit), "\r\n[rename]\r\n" + moveLine + "\r\n");
    // The system's own list is left alone.
    EXPECT_TRUE(cleanup_->Own().empty());
}

TEST_F(RestartOperationsTest, Windows9xReportsAWininitThatCannotBeWritten)
{
    const TWindows9x windows9x(folder_ + "\\");
    const std::string wininit = MakeFile("WININIT.INI", "[rename]\r\n");
    const std::string busy = MakeFile("busy.txt");
    {
        // Another program has the file open and lets nobody else in.
        const HANDLE lock = CreateFileA(wininit.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        try {
            DeleteFileOnReboot(busy);
            ADD_FAILURE() << "wrote a WININIT.INI in use";
        } catch (const EOnRebootError& e) {
            EXPECT_EQ(e.ErrorCode(), ERROR_SHARING_VIOLATION);
        }
        EXPECT_FALSE(TryDeleteFileOnReboot(busy));
        CloseHandle(lock);
    }
    EXPECT_EQ(ReadAll(wininit), "[rename]\r\n");

    // Deleted now, nothing is written; neither now nor later, the call says so.
    const HANDLE wininitLock = CreateFileA(wininit.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_TRUE(TryDeleteFileNowOrOnReboot(busy));
    EXPECT_FALSE(Exists(busy));
    const std::string locked = MakeFile("locked.txt");
    const HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_FALSE(TryDeleteFileNowOrOnReboot(locked));
    CloseHandle(lock);
    CloseHandle(wininitLock);
    EXPECT_EQ(ReadAll(wininit), "[rename]\r\n");
}

} // namespace

}  // namespace filetools_reboot_test
