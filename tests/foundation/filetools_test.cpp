#include "foundation/files/filetools.h"
#include "tests/support.h"

#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace filetools_test {

namespace {

// ---- helpers -----------------------------------------------------------------------------------

// Holds a file open the way another program that uses it would: nobody else may open it.
class TFileLock {
public:
    explicit TFileLock(const std::string& path, DWORD share = 0)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
    }
    ~TFileLock() { Release(); }
    void Release()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The last-write time as days from now, so that cases read as "older" and "newer".
void SetWriteTime(const std::string& path, int daysFromNow)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
    // Whole seconds keep the two-second steps of the listing's dates apart from the case.
    value.QuadPart = value.QuadPart / 100000000ULL * 100000000ULL;
    value.QuadPart += static_cast<long long>(daysFromNow) * 24 * 3600 * 10000000LL;
    FILETIME time{value.LowPart, value.HighPart};
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// A fresh folder per test, removed with everything in it afterwards.
class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = GetTempFolder() + "filetools_" + info->test_suite_name() + "_" + info->name() +
                  "_" + std::to_string(GetCurrentProcessId());
        std::replace(folder_.begin(), folder_.end(), '/', '_');
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override { RemoveTree(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    std::string MakeFile(const std::string& name, const std::string& content = "x",
                         DWORD attributes = 0) const
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << content;
        if (attributes)
            SetFileAttributesA(path.c_str(), attributes);
        return path;
    }

    std::string MakeFolder(const std::string& name, DWORD attributes = 0) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
        if (attributes)
            SetFileAttributesA(path.c_str(), attributes);
        return path;
    }

    std::string folder_;
};

// ---- single files ------------------------------------------------------------------------------

TEST(FileTools, FormatByteSize)
{
    const struct {
        int64_t size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1,024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1,024.0 MB"},
        {1073741824, "1.00 GB"},
        {5368709120LL * 1024, "5,120.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteSize(c.size), c.text) << c.size;
}

TEST(FileTools, IsValidFileName)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"report.txt", true}, {"with inner blank.txt", true},
        {"tab\there", true},  {"", false},
        {"   ", false},       {" .a", false},
        {"name.", false},     {"what?.txt", false},
        {"a\"b", false},      {"a*b", false},
        {"a/b", false},       {"c:b", false},
        {"a<b", false},       {"a>b", false},
        {"a\\b", false},      {"a|b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidFileName(c.name), c.valid) << "\"" << c.name << "\"";
}

// Paths joined to a folder: only plain names below it, each level checked.
TEST(FileTools, IsPlainRelativePath)
{
    const struct {
        const char* path;
        bool plain;
    } cases[] = {
        {"x.dll", true},
        {"sub dir\\x.dll", true},
        {"Quillfen\\QuillfenSearch\\ErrorLogs", true},
        {".hidden", true},
        {"COM10.txt", true},
        {"console.log", true},
        {"100%.dll", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {". .", false},
        {"..\\x.tlb", false},
        {"a\\..", false},
        {"a\\..\\..", false},
        {"a\\..\\b", false}, // stays inside, refused all the same: no ".." at any level
        {"a\\.\\b", false},
        {"a\\\\b", false},
        {"a\\", false},
        {"x.dll.", false},
        {"x.dll ", false},
        {"a \\b", false},
        {"\\x", false},
        {"C:x", false},
        {"C:\\x", false},
        {"\\\\server\\share\\x", false},
        {"\\\\?\\C:\\x", false},
        {"\\\\.\\PhysicalDrive0", false},
        {"x.dll:stream", false},
        {"a/b", false},
        {"../x", false},
        {"a*b", false},
        {"tab\there", false},
        {"a\001b", false},
        {"CON", false},
        {"nul.txt", false},
        {"sub\\Aux", false},
        {"com1", false},
        {"LPT9.dll", false},
        {"COM\xB9", false},
        {"CONIN$", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainRelativePath(c.path), c.plain) << "\"" << c.path << "\"";
    EXPECT_FALSE(IsPlainRelativePath(std::string("a\0b", 3)));
}

TEST_F(FileToolsTest, ForceDeleteFileGetsPastReadOnlyButNotPastALock)
{
    const std::string readOnly = MakeFile("readonly.txt", "x", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ForceDeleteFile(readOnly), 0u);
    EXPECT_FALSE(Exists(readOnly));

    EXPECT_EQ(ForceDeleteFile(Path("missing.txt")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    const std::string locked = MakeFile("locked.txt");
    TFileLock lock(locked);
    EXPECT_EQ(ForceDeleteFile(locked), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(Exists(locked));
}

TEST_F(FileToolsTest, ForceCopyAndMoveReplaceReadOnlyTargets)
{
    const std::string source = MakeFile("source.txt", "new");
    const std::string target = MakeFile("target.txt", "old", FILE_ATTRIBUTE_READONLY);

    EXPECT_FALSE(ForceCopyFile(source, target, true));
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_TRUE(ForceCopyFile(source, target, false));
    EXPECT_EQ(ReadAll(target), "new");

    const std::string moved = MakeFile("moved.txt", "old", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(ForceMoveFile(source, moved));
    EXPECT_EQ(ReadAll(moved), "new");
    EXPECT_FALSE(Exists(source));

    // A target in use stays, and so does the source.
    const std::string other = MakeFile("other.txt", "other");
    TFileLock lock(moved);
    EXPECT_FALSE(ForceMoveFile(other, moved));
    EXPECT_EQ(ReadAll(other), "other");
}

TEST_F(FileToolsTest, CompareFilesContent)
{
    const std::string block(5000, 'a');
    std::string changed = block;
    changed[4500] = 'b';
    const std::string same = MakeFile("same.bin", block);
    const struct {
        std::string content;
        bool equal;
    } cases[] = {
        {block, true},
        {changed, false},               // differs in the second block
        {block.substr(0, 4096), false}, // ends where the first block ends
        {block + "tail", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareFilesContent(same, MakeFile("other.bin", c.content)), c.equal)
            << c.content.size();
    EXPECT_FALSE(CompareFilesContent(MakeFile("one.bin", "x"), MakeFile("empty1", "")));
    EXPECT_TRUE(CompareFilesContent(MakeFile("empty2", ""), MakeFile("empty3", "")));
    EXPECT_THROW(CompareFilesContent(same, Path("missing.bin")), rt::EFOpenError);
}

TEST_F(FileToolsTest, IsFileLocked)
{
    const std::string file = MakeFile("file.txt");
    EXPECT_FALSE(IsFileLocked(file));
    {
        TFileLock lock(file);
        EXPECT_TRUE(IsFileLocked(file));
    }
    {
        // A reader that lets others read but not write keeps writers out as well.
        TFileLock lock(file, FILE_SHARE_READ);
        EXPECT_TRUE(IsFileLocked(file));
    }
    EXPECT_FALSE(IsFileLocked(file));
}

// ---- folders -----------------------------------------------------------------------------------

TEST(FileTools, CountPathLevelsAndRootFolders)
{
    const struct {
        const char* path;
        int levels;
        bool root;
    } cases[] = {
        {"C:", 0, true},
        {"C:\\", 1, true},
        {"C:\\Program Files", 1, false},
        {"C:\\Program Files\\", 2, false},
        {"C:\\a\\b", 2, false},
        {"\\\\server\\share", 0, true},
        {"\\\\server\\share\\", 1, true},
        {"\\\\server\\share\\dir", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountPathLevels(c.path), c.levels) << c.path;
        EXPECT_EQ(IsRootFolder(c.path), c.root) << c.path;
    }
}

TEST_F(FileToolsTest, CreateFolders)
{
    EXPECT_TRUE(CreateFolderIfMissing(Path("one")));
    EXPECT_TRUE(CreateFolderIfMissing(Path("one")));
    EXPECT_FALSE(CreateFolderIfMissing(Path("two\\three")));
    EXPECT_TRUE(ForceFolderExists(Path("two\\three\\four")));
    EXPECT_TRUE(rt::DirectoryExists(Path("two\\three\\four")));
    MakeFile("file");
    EXPECT_FALSE(ForceFolderExists(Path("file\\sub")));
    EXPECT_FALSE(ForceFolderExists(""));
}

TEST_F(FileToolsTest, DeleteFolderTreeRemovesEverything)
{
    MakeFolder("tree");
    MakeFile("tree\\plain.txt");
    MakeFile("tree\\readonly.txt", "x", FILE_ATTRIBUTE_READONLY);
    MakeFile("tree\\hidden.txt", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFolder("tree\\sub", FILE_ATTRIBUTE_HIDDEN);
    MakeFile("tree\\sub\\deep.txt", "x", FILE_ATTRIBUTE_READONLY);
    MakeFolder("tree\\sub\\empty");

    DeleteFolderTree(Path("tree\\"));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_TRUE(Exists(folder_));

    DeleteFolderTree(""); // nothing to do
}

TEST_F(FileToolsTest, DeleteFolderTreeNamesWhatFailed)
{
    MakeFolder("tree");
    MakeFolder("tree\\sub");
    const std::string locked = MakeFile("tree\\sub\\locked.txt");
    {
        TFileLock lock(locked);
        try {
            DeleteFolderTree(Path("tree"));
            ADD_FAILURE() << "deleted a tree holding a file in use";
        } catch (const EDelTreeError& e) {
            EXPECT_EQ(e.ErrorCode(), ERROR_SHARING_VIOLATION);
            EXPECT_EQ(e.Path(), locked);
            EXPECT_EQ(e.Message(), "EDelTreeError (Error Code: 32)");
        }
    }
    EXPECT_TRUE(Exists(locked));

    try {
        DeleteFolderTree(Path("missing"));
        ADD_FAILURE() << "deleted a folder that is not there";
    } catch (const EDelTreeError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(e.Path(), "");
    }
}

// The build makes tree\link on the host as a symbolic link to a folder beside the tree; the test
// platform reports it as a folder reparse point but cannot remove such a link, so the deletion
// ends at the link with an error naming it. What matters is that nothing behind it is touched.
TEST(FileTools, DeleteFolderTreeLeavesWhatALinkPointsTo)
{
    char exe[MAX_PATH];
    const std::string program(exe, GetModuleFileNameA(nullptr, exe, MAX_PATH));
    const std::string fixture = rt::ExtractFilePath(program) + "filemodules\\linkfixture\\";
    const std::string link = fixture + "tree\\link";
    const std::string kept = fixture + "outside\\keep.txt";
    ASSERT_TRUE(Exists(kept));
    const DWORD attributes = GetFileAttributesA(link.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);

    std::ofstream(fixture + "tree\\own.txt") << "x";
    for (const std::string& folder : {fixture + "tree", link}) {
        if (!Exists(link))
            break;
        try {
            DeleteFolderTree(folder);
            EXPECT_FALSE(Exists(link)) << folder;
        } catch (const EDelTreeError& e) {
            EXPECT_EQ(e.Path(), link) << folder;
        }
        EXPECT_TRUE(Exists(kept)) << folder;
        EXPECT_EQ(ReadAll(kept), "kept") << folder;
    }
}

TEST_F(FileToolsTest, FindFiles)
{
    MakeFolder("root");
    MakeFile("root\\a.txt");
    MakeFile("root\\b.log");
    MakeFile("root\\hidden.txt", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFolder("root\\sub.dir", FILE_ATTRIBUTE_HIDDEN);
    MakeFile("root\\sub.dir\\c.txt");
    MakeFile("root\\sub.dir\\d.log");

    const auto find = [&](bool recursive, const std::string& mask) {
        rt::TStringList list;
        list.Add("kept");
        FindFiles(Path("root"), list, recursive, mask);
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.Strings(i));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string root = Path("root\\");
    EXPECT_EQ(find(false, "*.txt"),
              (std::vector<std::string>{root + "a.txt", root + "hidden.txt", "kept"}));
    EXPECT_EQ(find(true, "*.txt"), (std::vector<std::string>{root + "a.txt", root + "hidden.txt",
                                                             root + "sub.dir\\c.txt", "kept"}));
    EXPECT_EQ(find(true, "*.*"),
              (std::vector<std::string>{root + "a.txt", root + "b.log", root + "hidden.txt",
                                        root + "sub.dir\\c.txt", root + "sub.dir\\d.log", "kept"}));
}

TEST_F(FileToolsTest, CopyFolderModesOverReadOnlyTargets)
{
    enum Target { Older, Same, Newer, Missing };
    const struct {
        int mode;
        Target target;
        bool copied;
    } cases[] = {
        {0, Older, true}, {0, Same, true},  {0, Newer, true},  {0, Missing, true},
        {1, Older, true}, {1, Same, false}, {1, Newer, true},  {1, Missing, true},
        {2, Older, true}, {2, Same, false}, {2, Newer, false}, {2, Missing, true},
    };
    for (const auto& c : cases) {
        RemoveTree(Path("src"));
        RemoveTree(Path("dst"));
        MakeFolder("src");
        SetWriteTime(MakeFile("src\\file.txt", "new"), 0);
        if (c.target != Missing) {
            MakeFolder("dst");
            const std::string target = MakeFile("dst\\file.txt", "old");
            SetWriteTime(target, c.target == Older ? -1 : c.target == Newer ? 1 : 0);
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        const std::string trace =
            "mode " + std::to_string(c.mode) + ", target " + std::to_string(c.target);
        EXPECT_EQ(CopyFolderEx(Path("src"), Path("dst"), false, c.mode), c.copied) << trace;
        EXPECT_EQ(ReadAll(Path("dst\\file.txt")), c.copied ? "new" : "old") << trace;
    }
}

TEST_F(FileToolsTest, CopyFolderSkipsHiddenAndSystemEntries)
{
    MakeFolder("src");
    MakeFile("src\\plain.txt");
    MakeFile("src\\readonly.txt", "x", FILE_ATTRIBUTE_READONLY);
    MakeFile("src\\archive.txt", "x", FILE_ATTRIBUTE_ARCHIVE);
    MakeFile("src\\hidden.txt", "x", FILE_ATTRIBUTE_HIDDEN);
    MakeFile("src\\system.txt", "x", FILE_ATTRIBUTE_SYSTEM);
    MakeFolder("src\\sub");
    MakeFile("src\\sub\\inner.txt");
    MakeFolder("src\\sub\\empty");
    MakeFolder("src\\hiddensub", FILE_ATTRIBUTE_HIDDEN);
    MakeFile("src\\hiddensub\\inner.txt");

    EXPECT_TRUE(CopyFolder(Path("src"), Path("flat"), false));
    EXPECT_TRUE(Exists(Path("flat\\plain.txt")));
    EXPECT_FALSE(Exists(Path("flat\\sub")));

    EXPECT_TRUE(CopyFolder(Path("src"), Path("deep"), true));
    for (const char* name :
         {"plain.txt", "readonly.txt", "archive.txt", "sub\\inner.txt", "sub\\empty"})
        EXPECT_TRUE(Exists(Path("deep\\") + name)) << name;
    for (const char* name : {"hidden.txt", "system.txt", "hiddensub"})
        EXPECT_FALSE(Exists(Path("deep\\") + name)) << name;

    // Only one level of the target is made.
    EXPECT_FALSE(CopyFolder(Path("src"), Path("no\\such\\target"), true));
    // Nothing to copy is no success either.
    MakeFolder("emptysrc");
    EXPECT_FALSE(CopyFolder(Path("emptysrc"), Path("emptydst"), true));
}

TEST_F(FileToolsTest, CopyFolderReportsAFailedCopyAndCopiesTheRest)
{
    MakeFolder("src");
    MakeFolder("src\\sub");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub\\d.txt"})
        MakeFile(std::string("src\\") + name, "new");
    MakeFolder("dst");
    MakeFolder("dst\\sub");

    for (const char* busy : {"dst\\b.txt", "dst\\sub\\d.txt"}) {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub\\d.txt"})
            MakeFile(std::string("dst\\") + name, "old");
        TFileLock lock(Path(busy));
        EXPECT_FALSE(CopyFolder(Path("src"), Path("dst"), true)) << busy;
        lock.Release();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub\\d.txt"}) {
            const std::string target = Path("dst\\") + name;
            EXPECT_EQ(ReadAll(target), target == Path(busy) ? "old" : "new") << busy << " " << name;
        }
    }
}

TEST_F(FileToolsTest, RegistryKeyExistsBelow)
{
    const std::string parent =
        "Software\\NexoraTests\\filetools_" + std::to_string(GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (parent + "\\Child\\Grandchild").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const struct {
        HKEY root;
        std::string parentKey;
        std::string key;
        bool result;
    } cases[] = {
        {HKEY_CURRENT_USER, parent, parent + "\\Child", true},
        {HKEY_CURRENT_USER, parent + "\\", rt::UpperCase(parent) + "\\Child\\Grandchild\\", true},
        {HKEY_CURRENT_USER, parent, parent + "\\Missing", false},
        {HKEY_CURRENT_USER, parent, parent, false},
        {HKEY_CURRENT_USER, parent + "\\Child", parent, false},
        {HKEY_CURRENT_USER, parent + "\\Chi", parent + "\\Child", false},
        {HKEY_CURRENT_USER, parent + "\\\\", parent + "\\Child", false},
        {HKEY_CURRENT_USER, "", parent + "\\Child", false},
        {nullptr, parent, parent + "\\Child", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistryKeyExistsBelow(c.root, c.parentKey, c.key), c.result)
            << c.parentKey << " | " << c.key;

    RegDeleteTreeA(HKEY_CURRENT_USER, parent.c_str());
}

TEST(FileTools, ByteSwap32)
{
    EXPECT_EQ(ByteSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ByteSwap32(0xFF000001u), 0x010000FFu);
}

// ---- paths -------------------------------------------------------------------------------------

TEST_F(FileToolsTest, LongAndShortNames)
{
    MakeFolder("long folder name");
    const std::string file = MakeFile("long folder name\\long file name.text");
    const std::string shortName = GetShortFileName(file);
    EXPECT_NE(shortName, file);
    EXPECT_EQ(GetShortPathNameStr(file), shortName);
    std::string tried;
    EXPECT_TRUE(TryGetShortFileName(file, tried));
    EXPECT_EQ(tried, shortName);

    EXPECT_TRUE(rt::AnsiSameText(ExpandLongPathName(shortName), file));
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {shortName, file},
        {shortName.substr(0, shortName.rfind('\\') + 1),
         file.substr(0, file.rfind('\\') + 1)}, // the trailing backslash stays
        {Path("missing\\x.txt"), Path("missing\\x.txt")},
        {Path("*.text"), Path("*.text")},
        {"C:", "C:"},
        {"\\x\\y", "\\x\\y"},
        {"\\\\server", "\\\\server"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(rt::AnsiSameText(ExpandLongPathNameByComponents(c.path), c.expected))
            << c.path << " -> " << ExpandLongPathNameByComponents(c.path);

    const std::string missing = Path("missing.txt");
    EXPECT_EQ(ExpandLongPathName(missing), missing);
    EXPECT_EQ(GetShortPathNameStr(missing), "");
    EXPECT_FALSE(TryGetShortFileName(missing, tried));
    try {
        GetShortFileName(missing);
        ADD_FAILURE() << "a short name for a missing file";
    } catch (const EGetShortFileName& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(FileToolsTest, FullPathsAndDrives)
{
    const std::string current = rt::GetCurrentDir();
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    EXPECT_EQ(GetFullPath("sub\\..\\name.txt"), Path("name.txt"));
    EXPECT_EQ(ExpandPathName("name.txt"), Path("name.txt"));
    const std::string tooLong = "C:\\" + std::string(300, 'a');
    EXPECT_EQ(GetFullPath(tooLong), tooLong);
    SetCurrentDirectoryA(current.c_str());

    const struct {
        const char* path;
        bool fixed;
    } cases[] = {
        {"C:\\Windows", true},           {"c:", true}, {"c", false}, {"1:\\", false},
        {"\\\\server\\share\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathOnFixedDrive(c.path), c.fixed) << c.path;
    for (const char* path : {"C:\\Windows", "\\\\", "\\\\nosuchserver\\share\\x"})
        EXPECT_FALSE(IsUncNetworkPath(path)) << path;
}

TEST_F(FileToolsTest, DriveChecksAskTheDriveTypeSeam)
{
    std::vector<std::string> asked;
    const auto drives = rt::ScopedSeam(SetDriveTypeHook, [&](const std::string& root) {
        asked.push_back(root);
        return UINT(root[0] == 'C' ? DRIVE_REMOTE : DRIVE_FIXED);
    });
    EXPECT_FALSE(IsPathOnFixedDrive("c:\\Windows"));
    EXPECT_TRUE(IsPathOnFixedDrive("Q:\\Data"));
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\", "Q:\\"}));
    EXPECT_EQ(DriveTypeOf("C:\\"), UINT(DRIVE_REMOTE));
}

TEST_F(FileToolsTest, IsPathHidden)
{
    MakeFolder("hidden", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder("hidden\\plain");
    const std::string file = MakeFile("hidden\\plain\\file.txt");
    const std::string hiddenFile = MakeFile("secret.txt", "x", FILE_ATTRIBUTE_HIDDEN);

    EXPECT_FALSE(IsPathHidden(file, false));
    EXPECT_TRUE(IsPathHidden(file, true));
    EXPECT_TRUE(IsPathHidden(Path("hidden\\"), false));
    EXPECT_TRUE(IsPathHidden(hiddenFile, false));
    EXPECT_FALSE(IsPathHidden(Path("missing"), true));
    EXPECT_FALSE(IsPathHidden(folder_, true));
}

TEST(FileTools, ModuleAndProgramNames)
{
    char name[MAX_PATH];
    const std::string program(name, GetModuleFileNameA(nullptr, name, MAX_PATH));
    // Linked into the program, the code's module is the program.
    EXPECT_EQ(GetModuleFileNameLong(false), program);
    EXPECT_EQ(GetProgramFileNameLong(false), program);
    EXPECT_TRUE(rt::AnsiSameText(GetProgramFileNameLong(true), program));

    // Released, the long-name service is bound again on the next call.
    ReleaseLongPathNameFunction();
    EXPECT_TRUE(rt::AnsiSameText(GetModuleFileNameLong(true), program));
}

// ---- temporary and unique names ----------------------------------------------------------------

// Points the temporary folder (TMP) of this process elsewhere for one test.
class TTempFolderOverride {
public:
    explicit TTempFolderOverride(const std::string& folder)
    {
        char value[MAX_PATH * 2];
        const DWORD length = GetEnvironmentVariableA("TMP", value, sizeof(value));
        had_ = length > 0 && length < sizeof(value);
        if (had_)
            old_.assign(value, length);
        SetEnvironmentVariableA("TMP", folder.c_str());
    }
    ~TTempFolderOverride() { SetEnvironmentVariableA("TMP", had_ ? old_.c_str() : nullptr); }

private:
    bool had_ = false;
    std::string old_;
};

TEST_F(FileToolsTest, CreateUniqueTempFileCountsInHexadecimal)
{
    const TTempFolderOverride temp(folder_ + "\\");
    EXPECT_EQ(CreateUniqueTempFile("ab", ".tmp"), Path("ab0000.tmp"));
    EXPECT_EQ(CreateUniqueTempFile("ab", ".tmp"), Path("ab0001.tmp"));
    for (int i = 2; i < 10; ++i)
        MakeFile("ab000" + std::to_string(i) + ".tmp");
    MakeFolder("ab000A.tmp");
    EXPECT_EQ(CreateUniqueTempFile("ab", ".tmp"), Path("ab000B.tmp"));
    EXPECT_EQ(ReadAll(Path("ab000B.tmp")), "");
    EXPECT_TRUE(rt::DeleteFile(Path("ab000B.tmp"))); // closed before the name came back

    const TTempFolderOverride missing(folder_ + "\\missing\\");
    try {
        CreateUniqueTempFile("ab", ".tmp");
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const EGetTempFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_PATH_NOT_FOUND);
    }
}

// A temporary folder the system cannot name (too long a path) is refused: nothing is made in the
// current folder in its place.
TEST_F(FileToolsTest, NoTemporaryFolderIsRefused)
{
    const TTempFolderOverride tooLong(folder_ + "\\" + std::string(MAX_PATH, 'a') + "\\");
    ASSERT_EQ(GetTempFolder(), "");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    try {
        const std::string name = CreateUniqueTempFile("ab", ".tmp");
        ADD_FAILURE() << "created " << name;
    } catch (const EGetTempFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_PATH_NOT_FOUND);
    }
    SetCurrentDirectoryA(current);
    EXPECT_FALSE(rt::FileExists(Path("ab0000.tmp")));
}

TEST_F(FileToolsTest, CreateTempFileNameMakesTheFolderFirst)
{
    const TTempFolderOverride temp(Path("made\\"));
    const std::string name = CreateTempFileName("nx");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(rt::ExtractFilePath(name), Path("made\\"));
    EXPECT_EQ(rt::ExtractFileName(name).substr(0, 2), "nx");
    EXPECT_TRUE(rt::FileExists(name));

    const TTempFolderOverride bad(Path("file.txt\\"));
    MakeFile("file.txt");
    EXPECT_EQ(CreateTempFileName("nx"), "");
}

TEST_F(FileToolsTest, UniqueFileAndFolderNames)
{
    EXPECT_EQ(GetUniqueFileName(Path("report.txt")), Path("report.txt"));
    MakeFile("report.txt");
    MakeFile("report(1).txt");
    EXPECT_EQ(GetUniqueFileName(Path("report.txt")), Path("report(2).txt"));
    MakeFolder("report(2).txt");
    EXPECT_EQ(GetUniqueFileName(Path("report.txt")), Path("report(3).txt"));

    MakeFolder("Staging");
    EXPECT_EQ(GetUniqueFolderName(Path("Staging\\")), Path("Staging(1)\\"));
    EXPECT_EQ(GetUniqueFolderName(Path("Other")), Path("Other\\"));
}

// The one door for numbered names: a name counts as free only when its create succeeded, so one
// refused for any cause gives the next; bounded, the last refusal kept when every name is refused.
TEST_F(FileToolsTest, NumberedNamesAreFreeOnlyWhenMade)
{
    std::vector<std::string> tried;
    const auto refuseFirst = [&](int refused, DWORD error) {
        return [&tried, refused, error](const std::string& name) -> DWORD {
            tried.push_back(name);
            return static_cast<int>(tried.size()) <= refused ? error : 0;
        };
    };
    EXPECT_EQ(MakeNumberedName(Path("report.txt"), refuseFirst(2, ERROR_ACCESS_DENIED)),
              Path("report(2).txt"));
    EXPECT_EQ(tried, (std::vector<std::string>{Path("report.txt"), Path("report(1).txt"),
                                               Path("report(2).txt")}));
    tried.clear();
    SetLastError(0);
    EXPECT_EQ(MakeNumberedName(Path("report.txt"),
                               refuseFirst(kNumberedNameTries, ERROR_SHARING_VIOLATION)),
              "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(tried.size(), static_cast<size_t>(kNumberedNameTries));

    std::vector<std::wstring> wide;
    EXPECT_EQ(MakeNumberedName(std::wstring(L"C:\\a.b\\Temp"),
                               [&](const std::wstring& name) -> DWORD {
                                   wide.push_back(name);
                                   return wide.size() < 2 ? ERROR_PATH_NOT_FOUND : 0;
                               }),
              L"C:\\a.b\\Temp(1)");

    // A folder maker: the name an existing folder holds gives the next.
    MakeFolder("probe");
    const std::string folder = MakeNumberedName(
        Path("probe"), [](const std::string& name) { return MakeNewFolder(name); });
    EXPECT_EQ(folder, Path("probe(1)"));
    EXPECT_TRUE(rt::DirectoryExists(folder));
}

} // namespace

}  // namespace filetools_test
