// Paths for the narrow calls where a folder's name holds letters outside the code page (CJK
// letters on code page 1252), and folders as users type them. The entry that runs the tests with
// such folders has a UTF-8 Unix locale, so that Wine can hold the names on its volume.
#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "foundation/system/cmdline.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace ansipaths_test {

namespace {

std::wstring TempFolderW()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, buffer);
    return buffer;
}

void RemoveTreeW(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTreeW(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// A folder "<temp>\ansi_N\Jürgen Ö 東京" with a file in it.
class NonAnsiPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = TempFolderW() + L"ansi_" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(base_.c_str(), nullptr));
        folder_ = base_ + L"\\J\u00fcrgen \u00d6 \u6771\u4eac";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
        const HANDLE file = CreateFileW((folder_ + L"\\file.txt").c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        wchar_t shortName[MAX_PATH] = {};
        ASSERT_NE(GetShortPathNameW(folder_.c_str(), shortName, MAX_PATH), 0u)
            << "the volume gives no short name";
        // Only the part the code page cannot hold is shortened.
        const std::wstring shortPath = shortName;
        short_ = rt::WideToAnsi(base_ + shortPath.substr(shortPath.rfind(L'\\')));
    }
    void TearDown() override { RemoveTreeW(base_); }

    std::wstring base_;
    std::wstring folder_;
    std::string short_;
};

} // namespace

TEST(AnsiPaths, ExactTextOnlyWhenEveryLetterHasAPlaceInTheCodePage)
{
    std::string text = "unchanged";
    EXPECT_TRUE(TryExactAnsiText(L"C:\\TEMP\\J\u00fcrgen \u00d6", text));
    EXPECT_EQ(text, "C:\\TEMP\\J\xfcrgen \xd6");
    text = "unchanged";
    EXPECT_FALSE(TryExactAnsiText(L"C:\\TEMP\\\u6771\u4eac", text));
    // A letter the code page would only approximate ("best fit") is lost as well.
    EXPECT_FALSE(TryExactAnsiText(L"C:\\\u0100", text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(NonAnsiPaths, AFolderOutsideTheCodePageIsGivenInItsShortForm)
{
    ASSERT_EQ(short_.find('?'), std::string::npos) << short_;
    std::string path;
    ASSERT_TRUE(TryAnsiPath(folder_, path));
    EXPECT_EQ(path, short_);
    EXPECT_EQ(path.find('~'), path.rfind('~')) << path;
    EXPECT_TRUE(rt::DirectoryExists(path));
    // A file in it, and a folder below it still to be made: the existing part shortened.
    ASSERT_TRUE(TryAnsiPath(folder_ + L"\\file.txt", path));
    EXPECT_EQ(path, short_ + "\\file.txt");
    EXPECT_TRUE(rt::FileExists(path));
    ASSERT_TRUE(TryAnsiPath(folder_ + L"\\New\\Deeper\\", path));
    EXPECT_EQ(path, short_ + "\\New\\Deeper\\");
    EXPECT_TRUE(ForceFolderExists(path));
    // The long form of the short one would put "?" in: the short one stays.
    EXPECT_EQ(ExpandLongPathName(short_), short_);
}

TEST_F(NonAnsiPaths, APathWithoutAShortFormIsRefused)
{
    std::string path = "unchanged";
    // Nothing of it exists below the base: no short form for the letters.
    EXPECT_FALSE(TryAnsiPath(base_ + L"\\\u6771\u4eac\\sub", path));
    // An existing folder whose part still to be made holds such letters.
    EXPECT_FALSE(TryAnsiPath(folder_ + L"\\\u4eac", path));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(NonAnsiPaths, TheTemporaryFolderAndEnvironmentPathsComeInTheirShortForm)
{
    wchar_t saved[MAX_PATH + 1] = {};
    const DWORD savedLength = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    wchar_t savedTemp[MAX_PATH + 1] = {};
    const DWORD savedTempLength = GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", folder_.c_str());
    SetEnvironmentVariableW(L"TEMP", folder_.c_str());
    const std::string temp = GetTempFolder();
    const std::string expanded = ExpandEnvironmentString("%TEMP%\\x");
    SetEnvironmentVariableW(L"TMP", savedLength ? saved : nullptr);
    SetEnvironmentVariableW(L"TEMP", savedTempLength ? savedTemp : nullptr);
    EXPECT_EQ(temp, short_ + "\\");
    EXPECT_EQ(expanded, short_ + "\\x");
}

TEST_F(NonAnsiPaths, ACommandLineGivesItsPathsInTheirShortForm)
{
    std::string line, refused;
    ASSERT_TRUE(TryAnsiCommandLine(L"\"" + folder_ + L"\\file.txt\" /SILENT \"/INSTALLERPATH=" +
                                       folder_ + L"\\file.txt\" /X:\"" + folder_ + L"\" plain",
                                   line, refused));
    EXPECT_EQ(line, "\"" + short_ + "\\file.txt\" /SILENT \"/INSTALLERPATH=" + short_ +
                        "\\file.txt\" \"/X:" + short_ + "\" plain");
    rt::TStringList tokens;
    std::string program;
    SplitCommandLine(line, program, tokens);
    EXPECT_EQ(program, short_ + "\\file.txt");
    ASSERT_EQ(tokens.Count(), 4);
    EXPECT_EQ(tokens.Strings(1), "/INSTALLERPATH=" + short_ + "\\file.txt");

    // A line the code page holds stays as written, blanks and quotes included.
    ASSERT_TRUE(TryAnsiCommandLine(L"a.exe  \"/F=C:\\J\u00fcrgen\\\"  x", line, refused));
    EXPECT_EQ(line, "a.exe  \"/F=C:\\J\xfcrgen\\\"  x");

    // A folder still to be made with such letters has no short form: refused, and named.
    EXPECT_FALSE(TryAnsiCommandLine(L"a.exe \"/INSTALLFOLDER=C:\\\u6771\u4eac\"", line, refused));
    EXPECT_EQ(refused, "/INSTALLFOLDER=C:\\??");
}

TEST(AnsiPaths, AFolderIsTakenAsWindowsTakesIt)
{
    const struct {
        const char* typed;
        const char* plain;
    } cases[] = {
        {"C:\\Quill Fen\\Search\\", "C:\\Quill Fen\\Search"},
        {"C:\\Quill Fen\\\\Search", "C:\\Quill Fen\\Search"},
        {"C:/Quill Fen/Search", "C:\\Quill Fen\\Search"},
        {"C:\\Quill Fen\\Search\\\\", "C:\\Quill Fen\\Search"},
        {"C:/Quill Fen//Search/", "C:\\Quill Fen\\Search"},
        {"C:\\Quill Fen\\Search", "C:\\Quill Fen\\Search"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"//server//share/Folder/", "\\\\server\\share\\Folder"},
        {"\\\\\\server\\share", "\\\\server\\share"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainFolderPath(c.typed), c.plain) << c.typed;
}

} // namespace ansipaths_test
