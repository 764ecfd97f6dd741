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
    }
    void TearDown() override
    {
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
// but where the user's own programs can write (the temporary folder here) it stays.
TEST_F(RestartOperationsTest, RemoveEmptyParentFolders)
{
    const TMachineFolder machine("filetools_parents");
    for (const bool userFolder : {true, false}) {
        SCOPED_TRACE(userFolder ? "in the temporary folder" : "in the machine's folder");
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
                       : std::vector<TPendingRename>{{"\\??\\" + path("base\\a\\"), ""}};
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
    std::string command = "/bin/ln -s \"" + UnixName(target) + "\" \"" + UnixName(link) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    for (HANDLE handle : {process.hThread, process.hProcess})
        if (handle != nullptr)
            CloseHandle(handle);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)));
    return path;
}

// An operation put off to the restart names its path, which the system finds again by name then:
// never one at or below a folder the user's own programs can write, as named, in another form or
// where a link on its way leads.
TEST_F(RestartOperationsTest, NothingIsPutOffWhereTheUsersOwnProgramsCanWrite)
{
    const TMachineFolder machine("filetools_putoff");
    const std::string linked = machine.Path() + "\\Linked";
    ASSERT_TRUE(MakeHostLink(folder_, linked));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string profile = ShellFolder(CSIDL_PROFILE);
    struct TCase {
        std::string path;
        bool mayPutOff;
    };
    const TCase cases[] = {
        {profile, false},
        {profile + "\\", false},
        {profile + "\\Desktop\\a.txt", false},
        {rt::UpperCase(profile) + "\\a.txt", false},
        {ShellFolder(CSIDL_LOCAL_APPDATA) + "\\Quillfen\\UserData", false},
        {ShellFolder(CSIDL_APPDATA) + "\\Quillfen\\a.txt", false},
        {Path("a.txt"), false},
        {ShortName(folder_) + "\\a.txt", false},
        {folder_ + "\\x\\..\\a.txt", false},
        {std::string(windows) + "\\Temp\\a.txt", false},
        {linked + "\\a.txt", false},
        {"", false},
        {machine.Path() + "\\a.txt", true},
        {ShellFolder(CSIDL_PROGRAM_FILES) + "\\Quillfen\\Tessaro.dll", true},
        {std::string(windows) + "\\Temporary\\a.txt", true},
    };
    MakeFile("a.txt");
    for (const TCase& c : cases) {
        EXPECT_EQ(MayPutOffToRestart(c.path), c.mayPutOff) << c.path;
        EXPECT_EQ(MayPutOffToRestart(rt::AnsiToWide(c.path)), c.mayPutOff) << c.path;
    }
    RemoveDirectoryA(linked.c_str());
    DeleteFileA(linked.c_str());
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
