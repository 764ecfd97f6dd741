#include "runtime/files/files.h"
#include "tests/support.h"

#include "runtime/files/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace files_test {

using namespace rt;

namespace {

// A fresh folder per test, removed with everything in it afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "rt_files_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    }
    void TearDown() override { RemoveTree(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    void MakeFile(const std::string& name, const std::string& content = "x") const
    {
        const HANDLE file = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string Content(const std::string& name) const
    {
        const HANDLE file =
            CreateFileA(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "<missing>";
        std::string text(65536, '\0');
        DWORD read = 0;
        ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        CloseHandle(file);
        text.resize(read);
        return text;
    }

    std::string folder_;
};

template <typename Action> int InOutErrorCode(Action action)
{
    try {
        action();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

}  // namespace

// ---- Names -------------------------------------------------------------------------------

TEST(FileNames, PartsOfAName)
{
    const struct {
        const char *name, *drive, *path, *dir, *file, *ext;
    } cases[] = {
        {"C:\\dir\\file.txt", "C:", "C:\\dir\\", "C:\\dir", "file.txt", ".txt"},
        {"C:\\file", "C:", "C:\\", "C:\\", "file", ""},
        {"C:file.tar.gz", "C:", "C:", "C:", "file.tar.gz", ".gz"},
        {"\\\\server\\share\\dir\\f.ext", "\\\\server\\share", "\\\\server\\share\\dir\\",
         "\\\\server\\share\\dir", "f.ext", ".ext"},
        {"\\\\server\\share\\f", "\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share",
         "f", ""},
        {"\\\\server\\share", "\\\\server\\share", "\\\\server\\", "\\\\server", "share", ""},
        {"\\\\server\\", "\\\\server", "\\\\server\\", "\\\\server", "", ""},
        {"dir.v2\\file", "", "dir.v2\\", "dir.v2", "file", ""},
        {"\\file.", "", "\\", "\\", "file.", "."},
        {"dir\\\\file", "", "dir\\\\", "dir\\\\", "file", ""},
        {".profile", "", "", "", ".profile", ".profile"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDrive(c.name), c.drive) << c.name;
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

TEST(FileNames, ChangeExtensionAndTrailingDelimiter)
{
    const struct {
        const char *name, *ext, *expected;
    } changes[] = {
        {"a.txt", ".log", "a.log"},
        {"a", ".log", "a.log"},
        {"dir.x\\a", ".log", "dir.x\\a.log"},
        {"a.b.c", "", "a.b"},
        {"C:\\dir\\", ".log", "C:\\dir\\.log"},
    };
    for (const auto& c : changes)
        EXPECT_EQ(ChangeFileExt(c.name, c.ext), c.expected) << c.name;

    const struct {
        const char *path, *included, *excluded;
    } trailing[] = {
        {"C:\\dir", "C:\\dir\\", "C:\\dir"},
        {"C:\\dir\\", "C:\\dir\\", "C:\\dir"},
        {"C:\\", "C:\\", "C:"},
        {"dir\\\\", "dir\\\\", "dir\\"},
        {"", "\\", ""},
    };
    for (const auto& t : trailing) {
        EXPECT_EQ(IncludeTrailingPathDelimiter(t.path), t.included) << t.path;
        EXPECT_EQ(IncludeTrailingBackslash(t.path), t.included) << t.path;
        EXPECT_EQ(ExcludeTrailingPathDelimiter(t.path), t.excluded) << t.path;
        EXPECT_EQ(ExcludeTrailingBackslash(t.path), t.excluded) << t.path;
    }
}

TEST(FileNames, ExpandAgainstTheCurrentFolder)
{
    const std::string current = IncludeTrailingPathDelimiter(GetCurrentDir());
    EXPECT_EQ(ExpandFileName("a\\..\\b.txt"), current + "b.txt");
    EXPECT_EQ(ExpandFileName("C:\\x\\.\\y\\..\\z"), "C:\\x\\z");
    EXPECT_EQ(ExpandFileName(""), "");
    // A local drive has no network name.
    EXPECT_EQ(ExpandUNCFileName("b.txt"), current + "b.txt");
    EXPECT_EQ(ExpandUNCFileName("\\\\server\\share\\a\\..\\f"), "\\\\server\\share\\f");
}

TEST(FileNames, MatchesMask)
{
    const struct {
        const char *name, *mask;
        bool expected;
    } cases[] = {
        {"readme.txt", "*.txt", true},
        {"README.TXT", "*.txt", true},
        {"readme.txt", "*.doc", false},
        {"abc", "*.*", false},
        {"a.b", "*.*", true},
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "[a-c]bc", true},
        {"Bbc", "[a-c]bc", true},
        {"dbc", "[a-c]bc", false},
        {"dbc", "[!a-c]bc", true},
        {"bc", "[!a-c]bc", false},
        {"xbc", "[xyz0-9]bc", true},
        {"5bc", "[xyz0-9]bc", true},
        {"ErrorLog20200102.err", "ErrorLog*.err", true},
        {"ErrorLog.err.bak", "ErrorLog*.err", false},
        {"aXbXc", "*x*c", true},
        {"abcbd", "a*b*d", true},
        {"abcbe", "a*b*d", false},
        {"abc", "abc**", true},
        {"abcd", "abc", false},
        {"a]b", "a]b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.expected) << c.name << " ~ " << c.mask;

    const struct {
        const char* mask;
        int position;
    } invalid[] = {{"[abc", 5}, {"a[]", 3}, {"[!]", 3}, {"[-a]", 2}, {"[a-]", 4}, {"x[a-", 5}};
    for (const auto& m : invalid) {
        try {
            MatchesMask("abc", m.mask);
            ADD_FAILURE() << m.mask;
        } catch (const EMaskException& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(m.mask) + "' is an invalid mask at (" +
                                       std::to_string(m.position) + ")");
        }
    }
}

// ---- Files and folders -------------------------------------------------------------------

TEST_F(TempFolder, ForceDirectories)
{
    const std::string deep = Path("a\\b\\c\\");
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(Path("a\\b\\c")));
    EXPECT_TRUE(ForceDirectories(deep));

    // A file in the way, or a drive that is not there, cannot be got past.
    MakeFile("file");
    EXPECT_FALSE(ForceDirectories(Path("file\\sub")));
    EXPECT_FALSE(ForceDirectories("Q:\\missing\\sub"));

    // A short relative name is made in the current folder.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    const bool made = ForceDirectories("ab");
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(made);
    EXPECT_TRUE(DirectoryExists(Path("ab")));

    try {
        ForceDirectories("");
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
}

TEST_F(TempFolder, FilesAndFolders)
{
    MakeFile("one.txt");
    EXPECT_TRUE(FileExists(Path("one.txt")));
    EXPECT_FALSE(DirectoryExists(Path("one.txt")));
    EXPECT_FALSE(FileExists(folder_));
    EXPECT_TRUE(DirectoryExists(folder_));
    EXPECT_FALSE(FileExists(Path("none.txt")));

    EXPECT_TRUE(RenameFile(Path("one.txt"), Path("two.txt")));
    EXPECT_FALSE(FileExists(Path("one.txt")));
    EXPECT_TRUE(rt::DeleteFile(Path("two.txt")));
    EXPECT_FALSE(FileExists(Path("two.txt")));
    EXPECT_FALSE(rt::DeleteFile(Path("two.txt")));

    EXPECT_TRUE(CreateDir(Path("sub")));
    EXPECT_FALSE(CreateDir(Path("sub")));
    EXPECT_TRUE(RemoveDir(Path("sub")));
    EXPECT_FALSE(DirectoryExists(Path("sub")));

    MakeFile("ro.txt");
    EXPECT_EQ(FileSetAttr(Path("ro.txt"), faReadOnly), 0);
    EXPECT_EQ(FileGetAttr(Path("ro.txt")) & faReadOnly, faReadOnly);
    EXPECT_EQ(FileGetAttr(Path("none.txt")), -1);
    EXPECT_EQ(FileSetAttr(Path("none.txt"), 0), ERROR_FILE_NOT_FOUND);

    const std::string value(1000, 'v');
    SetEnvironmentVariableA("RT_FILES_TEST", value.c_str());
    EXPECT_EQ(rt::GetEnvironmentVariable("RT_FILES_TEST"), value);
    SetEnvironmentVariableA("RT_FILES_TEST", nullptr);
    EXPECT_EQ(rt::GetEnvironmentVariable("RT_FILES_TEST"), "");
}

TEST_F(TempFolder, FileAgeIsTheLocalLastWriteTime)
{
    MakeFile("aged.txt");
    const TDateTime local = EncodeDate(2021, 6, 15) + EncodeTime(10, 20, 31, 250);
    FILETIME localTime = DateTimeToFileTime(local), utc;
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    const HANDLE file = CreateFileA(Path("aged.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);

    TDateTime age = 0;
    EXPECT_TRUE(FileAge(Path("aged.txt"), age));
    EXPECT_DOUBLE_EQ(age, local);
    EXPECT_EQ(FileAge(Path("aged.txt")), DateTimeToFileDate(local));

    EXPECT_EQ(FileAge(folder_), -1);
    EXPECT_EQ(FileAge(Path("none.txt")), -1);
    EXPECT_FALSE(FileAge(Path("none.txt"), age));
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(TempFolder, FindFirstReturnsSpecialEntriesOnlyWhenAskedFor)
{
    MakeFile("plain.txt", "12345");
    MakeFile("ro.txt");
    MakeFile("hidden.txt");
    MakeFile("sys.txt");
    ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), nullptr));
    SetFileAttributesA(Path("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(Path("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(Path("sys.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    ASSERT_EQ(GetFileAttributesA(Path("hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD(FILE_ATTRIBUTE_HIDDEN));

    const auto find = [&](int attr) {
        std::set<std::string> names;
        TSearchRec rec;
        for (int r = FindFirst(Path("*"), attr, rec); r == 0; r = FindNext(rec))
            names.insert(rec.Name);
        FindClose(rec);
        return names;
    };
    using Names = std::set<std::string>;
    const Names normal = {"plain.txt", "ro.txt"};
    EXPECT_EQ(find(0), normal);
    EXPECT_EQ(find(faReadOnly | faArchive), normal);
    EXPECT_EQ(find(faHidden), Names({"plain.txt", "ro.txt", "hidden.txt"}));
    EXPECT_EQ(find(faSysFile), Names({"plain.txt", "ro.txt", "sys.txt"}));
    EXPECT_EQ(find(faDirectory), Names({"plain.txt", "ro.txt", "sub", ".", ".."}));
    EXPECT_EQ(find(faAnyFile),
              Names({"plain.txt", "ro.txt", "hidden.txt", "sys.txt", "sub", ".", ".."}));

    TSearchRec rec;
    ASSERT_EQ(FindFirst(Path("pl*.txt"), faAnyFile, rec), 0);
    EXPECT_EQ(rec.Name, "plain.txt");
    EXPECT_EQ(rec.Size, 5);
    EXPECT_EQ(rec.Attr & faDirectory, 0);
    EXPECT_EQ(rec.Time, FileAge(Path("plain.txt")));
    EXPECT_EQ(FindNext(rec), ERROR_NO_MORE_FILES);
    FindClose(rec);

    EXPECT_EQ(FindFirst(Path("*.none"), faAnyFile, rec), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirst(Path("missing\\*"), faAnyFile, rec), ERROR_PATH_NOT_FOUND);
}

// ---- Text files --------------------------------------------------------------------------

TEST_F(TempFolder, TextFileRewriteAppendAndRead)
{
    TTextFile file;
    file.AssignFile(Path("log.txt"));
    file.Rewrite();
    file.WriteLn("first");
    file.Write("sec");
    file.WriteLn("ond");
    file.CloseFile();
    EXPECT_EQ(Content("log.txt"), "first\r\nsecond\r\n");

    file.Append();
    file.WriteLn("third");
    file.CloseFile();
    EXPECT_EQ(Content("log.txt"), "first\r\nsecond\r\nthird\r\n");

    file.Rewrite();
    file.WriteLn("again");
    file.CloseFile();
    EXPECT_EQ(Content("log.txt"), "again\r\n");

    // Lines end at CR LF, LF or CR; the last line needs no end.
    MakeFile("lines.txt", "a\r\nb\nc\rd\r\n\r\n" + std::string(5000, 'e'));
    TTextFile reader;
    reader.AssignFile(Path("lines.txt"));
    reader.Reset();
    std::vector<std::string> lines;
    while (!reader.Eof())
        lines.push_back(reader.ReadLn());
    EXPECT_EQ(lines, std::vector<std::string>({"a", "b", "c", "d", "", std::string(5000, 'e')}));
    EXPECT_EQ(reader.ReadLn(), "");
    reader.CloseFile();
}

TEST_F(TempFolder, TextFileFlushHandsTheTextOver)
{
    TTextFile file;
    file.AssignFile(Path("log.txt"));
    file.Rewrite();
    file.WriteLn("line");
    EXPECT_EQ(Content("log.txt"), "");
    file.Flush();
    EXPECT_EQ(Content("log.txt"), "line\r\n");
    {
        TTextFile dropped;
        dropped.AssignFile(Path("dropped.txt"));
        dropped.Rewrite();
        dropped.Write("kept");
    }
    EXPECT_EQ(Content("dropped.txt"), "kept");
}

TEST_F(TempFolder, TextFileErrors)
{
    TTextFile file;
    EXPECT_EQ(InOutErrorCode([&] { file.Reset(); }), 102);

    file.AssignFile(Path("missing.txt"));
    try {
        file.Reset();
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_EQ(InOutErrorCode([&] { file.Append(); }), 2);
    EXPECT_FALSE(FileExists(Path("missing.txt")));
    file.AssignFile(Path("no\\such\\folder.txt"));
    EXPECT_EQ(InOutErrorCode([&] { file.Rewrite(); }), 3);

    file.AssignFile(Path("t.txt"));
    EXPECT_EQ(InOutErrorCode([&] { file.WriteLn("x"); }), 103);
    EXPECT_EQ(InOutErrorCode([&] { file.CloseFile(); }), 103);
    file.Rewrite();
    EXPECT_EQ(InOutErrorCode([&] { file.ReadLn(); }), 104);
    EXPECT_EQ(InOutErrorCode([&] { file.Eof(); }), 104);
    file.CloseFile();
    file.Reset();
    try {
        file.WriteLn("x");
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 105);
        EXPECT_EQ(e.Message(), "I/O error 105");
    }
    file.CloseFile();

    // A file another program holds without sharing cannot be opened.
    const HANDLE locked =
        CreateFileA(Path("t.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(InOutErrorCode([&] { file.Append(); }), ERROR_SHARING_VIOLATION);
    CloseHandle(locked);

    // A folder cannot be written as a file.
    file.AssignFile(folder_);
    try {
        file.Rewrite();
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        EXPECT_EQ(e.Message(), "File access denied");
    }
}

}  // namespace files_test
