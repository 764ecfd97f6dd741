#include "foundation/files/filetools.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace filetools_gate_test {

namespace {

using installertest::MakeHostLink;
using installertest::RemoveHostLink;

constexpr DWORD kNotWhereNamed = ERROR_CANT_RESOLVE_FILENAME;

// A folder of the test's own beside a folder "outside" that a link in it ("via") leads to, as a
// user's junction would lead an elevated clean-up to someone else's files.
class DeletionGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ =
            GetTempFolder() + "gate_" + info->name() + "_" + std::to_string(GetCurrentProcessId());
        RemoveTree(root_);
        for (const char* folder : {"", "\\mine", "\\outside", "\\outside\\deep", "\\outside\\empty",
                                   "\\outside\\deep\\empty"})
            ASSERT_TRUE(CreateDirectoryA((root_ + folder).c_str(), nullptr)) << folder;
        for (const char* file : {"outside\\keep.txt", "outside\\deep\\keep.txt"})
            Make(file);
        ASSERT_TRUE(MakeHostLink(Outside(""), Mine("via")));
    }
    void TearDown() override
    {
        RemoveHostLink(Mine("via"));
        RemoveTree(root_);
    }

    std::string Mine(const std::string& name) const { return root_ + "\\mine\\" + name; }
    std::string Outside(const std::string& name) const
    {
        return root_ + "\\outside" + (name.empty() ? "" : "\\" + name);
    }
    std::string Make(const std::string& name) const
    {
        const std::string path = root_ + "\\" + name;
        std::ofstream(path, std::ios::binary) << "x";
        return path;
    }
    // Everything outside is still there.
    void ExpectOutsideKept() const
    {
        for (const char* name : {"keep.txt", "deep\\keep.txt", "empty", "deep\\empty"})
            EXPECT_TRUE(Exists(Outside(name))) << name;
    }

    std::string root_;
};

} // namespace

// Files and folders go through handles of themselves; a link at any level above them, or at
// their own place, keeps them, and so does what is missing, held or of the other kind.
TEST_F(DeletionGateTest, DeletesOnlyWhatIsWhereItIsNamed)
{
    Make("mine\\plain.txt");
    SetFileAttributesA(Make("mine\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryA(Mine("empty").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Mine("full").c_str(), nullptr));
    Make("mine\\full\\a.txt");
    const std::string held = Make("mine\\held.txt");
    const HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    struct TCase {
        std::string path;
        bool folder;
        DWORD result;
        bool gone;
    };
    const std::vector<TCase> cases = {
        {Mine("plain.txt"), false, 0, true},
        {Mine("ro.txt"), false, 0, true},
        {Mine("empty"), true, 0, true},
        {Mine("full"), true, ERROR_DIR_NOT_EMPTY, false},
        {Mine("held.txt"), false, ERROR_SHARING_VIOLATION, false},
        {Mine("full"), false, ERROR_ACCESS_DENIED, false},
        {Mine("full\\a.txt"), true, ERROR_DIRECTORY, false},
        {Mine("missing.txt"), false, ERROR_FILE_NOT_FOUND, true},
        {Mine("missing\\a.txt"), false, ERROR_PATH_NOT_FOUND, true},
        // The link one level above the last, two levels above, and at the object's own place.
        {Mine("via\\keep.txt"), false, kNotWhereNamed, false},
        {Mine("via\\empty"), true, kNotWhereNamed, false},
        {Mine("via\\deep\\keep.txt"), false, kNotWhereNamed, false},
        {Mine("via\\deep\\empty"), true, kNotWhereNamed, false},
        {Mine("via"), true, kNotWhereNamed, false},
        {Mine("via\\missing.txt"), false, ERROR_FILE_NOT_FOUND, true},
        {"C:\\", true, kNotWhereNamed, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path + (c.folder ? " (folder)" : " (file)"));
        EXPECT_EQ(c.folder ? RemoveFolderAsItself(c.path) : DeleteFileAsItself(c.path), c.result);
        EXPECT_EQ(Exists(c.path), !c.gone);
    }
    // A file that stays keeps its read-only attribute.
    SetFileAttributesA(Make("mine\\ro held.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE roLock = CreateFileA(Mine("ro held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(DeleteFileAsItself(Mine("ro held.txt")), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(GetFileAttributesA(Mine("ro held.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    CloseHandle(roLock);
    CloseHandle(lock);
    SetFileAttributesA(Mine("ro held.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectOutsideKept();
}

// A rename names its target's folder by a handle of it: neither the source nor the target's
// folder may lie behind a link.
TEST_F(DeletionGateTest, RenamesOnlyBetweenFoldersWhereTheyAreNamed)
{
    Make("mine\\a.txt");
    ASSERT_TRUE(CreateDirectoryA(Mine("folder").c_str(), nullptr));
    Make("mine\\folder\\inner.txt");
    Make("mine\\taken.txt");
    ASSERT_TRUE(CreateDirectoryA(Mine("sub").c_str(), nullptr));

    EXPECT_EQ(RenameAsItself(rt::AnsiToWide(Mine("a.txt")), rt::AnsiToWide(Mine("sub\\b.txt"))),
              0u);
    EXPECT_FALSE(Exists(Mine("a.txt")));
    EXPECT_TRUE(Exists(Mine("sub\\b.txt")));
    EXPECT_EQ(RenameAsItself(rt::AnsiToWide(Mine("folder")), rt::AnsiToWide(Mine("Temp_folder"))),
              0u);
    EXPECT_TRUE(Exists(Mine("Temp_folder\\inner.txt")));

    // An existing target is replaced only when asked.
    EXPECT_EQ(RenameAsItself(rt::AnsiToWide(Mine("sub\\b.txt")), rt::AnsiToWide(Mine("taken.txt"))),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(
        RenameAsItself(rt::AnsiToWide(Mine("sub\\b.txt")), rt::AnsiToWide(Mine("taken.txt")), true),
        0u);
    EXPECT_FALSE(Exists(Mine("sub\\b.txt")));

    struct TCase {
        std::string source, target;
        DWORD result;
    };
    const std::vector<TCase> refused = {
        {Mine("via\\keep.txt"), Mine("moved.txt"), kNotWhereNamed},
        {Mine("via\\deep\\keep.txt"), Mine("moved.txt"), kNotWhereNamed},
        {Mine("via\\deep"), Mine("moved"), kNotWhereNamed},
        {Mine("taken.txt"), Mine("via\\moved.txt"), kNotWhereNamed},
        {Mine("taken.txt"), Mine("via\\deep\\moved.txt"), kNotWhereNamed},
        {Mine("taken.txt"), Mine("via\\keep.txt"), kNotWhereNamed},
        {Mine("taken.txt"), Mine("missing\\moved.txt"), ERROR_PATH_NOT_FOUND},
        {Mine("missing.txt"), Mine("moved.txt"), ERROR_FILE_NOT_FOUND},
    };
    for (const TCase& c : refused) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_EQ(RenameAsItself(rt::AnsiToWide(c.source), rt::AnsiToWide(c.target), true),
                  c.result);
    }
    EXPECT_TRUE(Exists(Mine("taken.txt")));
    EXPECT_FALSE(Exists(Mine("moved.txt")));
    EXPECT_FALSE(Exists(Mine("moved")));
    EXPECT_FALSE(Exists(Outside("moved.txt")));
    EXPECT_FALSE(Exists(Outside("deep\\moved.txt")));
    ExpectOutsideKept();
}

// The emptied folders go up to the base one level at a time, each as itself: a link on the way
// keeps what lies behind it, and the run's log names it.
TEST_F(DeletionGateTest, RemoveEmptyParentFoldersStopsAtALinkOnTheWay)
{
    std::vector<std::string> lines;
    const auto log = rt::ScopedSeam(
        SetRestartRefusalLog,
        TRestartRefusalLog([&lines](const std::string& line) { lines.push_back(line); }));
    const auto noInstallation = rt::ScopedSeam(SetRestartInstallationFolder, std::wstring());
    RemoveEmptyParentFolders(Mine(""), Mine("via\\deep\\empty"));
    ExpectOutsideKept();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Not deleted, not where named: " + Mine("via\\deep\\empty"),
                                        "Not deleted, not where named: " + Mine("via\\deep"),
                                        "Not deleted, not where named: " + Mine("via")}));
}

// The Start menu's and the desktop's shortcuts are deleted, and replaced, only where they are
// named: a link one or two levels above keeps the shortcut it leads to, and the log names it.
TEST_F(DeletionGateTest, ShortcutsGoOnlyWhereTheyAreNamed)
{
    for (const char* name : {"outside\\keep.lnk", "outside\\deep\\keep.lnk", "mine\\plain.lnk"})
        Make(name);
    std::vector<std::string> lines;
    const auto log = rt::ScopedSeam(
        SetRestartRefusalLog,
        TRestartRefusalLog([&lines](const std::string& line) { lines.push_back(line); }));
    struct TCase {
        std::string link;
        bool refused;
    };
    const std::vector<TCase> cases = {
        {Mine("plain.lnk"), false},
        {Mine("missing.lnk"), false},
        {Mine("via\\keep.lnk"), true},
        {Mine("via\\deep\\keep.lnk"), true},
    };
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.link);
        bool raised = false;
        try {
            DeleteShellLink(c.link);
        } catch (const EDeleteShellLinkError& e) {
            raised = true;
            EXPECT_EQ(static_cast<DWORD>(e.ErrorCode()), kNotWhereNamed);
        }
        EXPECT_EQ(raised, c.refused);
        EXPECT_EQ(Exists(c.link), c.refused);
        if (c.refused) {
            expected.push_back("Not deleted, not where named: " + c.link);
            // Replacing it is refused the same way, before anything is written.
            EXPECT_THROW(CreateShellLink(c.link, "C:\\target.exe", "", "", SW_SHOWNORMAL, true),
                         ECreateShellLinkError);
            expected.push_back("Not deleted, not where named: " + c.link);
        }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(Exists(Outside("keep.lnk")));
    EXPECT_TRUE(Exists(Outside("deep\\keep.lnk")));
    ExpectOutsideKept();
}

} // namespace filetools_gate_test
