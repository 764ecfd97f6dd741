#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "tests/support.h"

#include "foundation/system/sysinfo.h"
#include "runtime/com/com.h"
#include "runtime/com/comguard.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace filetools_shell_test {

namespace {

// ---- helpers -----------------------------------------------------------------------------------

constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The test modules and the child program are built beside the test program.
std::string BesideProgram(const std::string& name)
{
    char path[MAX_PATH];
    const std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return program.substr(0, program.rfind('\\') + 1) + name;
}

std::string RegistryText(HKEY root, const std::string& key, const std::string& name)
{
    char buffer[MAX_PATH * 2];
    DWORD size = sizeof(buffer);
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return {};
    return buffer;
}

class ShellToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = GetTempFolder() + "filetools_" + info->name() + "_" +
                  std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override { RemoveTree(folder_); }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
    std::string MakeFile(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }
    std::string MakeFolder(const std::string& name) const
    {
        EXPECT_TRUE(CreateDirectoryA(Path(name).c_str(), nullptr)) << name;
        return Path(name);
    }

    // Waits for a file that a started program writes.
    bool AppearsWithin(const std::string& path, DWORD milliseconds) const
    {
        for (DWORD waited = 0; waited < milliseconds; waited += 20) {
            if (Exists(path))
                return true;
            Sleep(20);
        }
        return Exists(path);
    }

    std::string folder_;
};

// Under a TRegistryRedirect (tests/support.h) the predefined roots lead to the test's scratch
// keys, so that the shell folders can name folders of the test without touching the machine's.
void SetShellFolder(HKEY root, const std::string& name, const std::string& path)
{
    rt::TRegKey key;
    ASSERT_EQ(RegCreateKeyExA(root, ShellFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.Put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
}

// ---- shell folders and placeholders ------------------------------------------------------------

TEST(ShellFolders, ReadTheShellFoldersKeyOfEachScope)
{
    const struct {
        TShellFolderKind kind;
        bool allUsers;
        const char* valueName; // nullptr: the kind has none in that scope
    } cases[] = {
        {sfDesktop, false, "Desktop"},
        {sfDesktop, true, "Common Desktop"},
        {sfStartup, false, "Startup"},
        {sfAppData, true, "Common AppData"},
        {sfLocalAppData, false, "Local AppData"},
        {sfPersonal, true, "Personal"},
        {sfDocuments, false, nullptr},
        {sfCache, true, nullptr},
    };
    for (const auto& c : cases) {
        const HKEY root = c.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const std::string expected =
            c.valueName ? RegistryText(root, ShellFoldersKey, c.valueName) : std::string();
        if (c.valueName && c.kind != sfPersonal) {
            EXPECT_FALSE(expected.empty()) << c.valueName;
        }
        EXPECT_EQ(GetShellFolderPath(c.kind, c.allUsers), expected) << c.kind << " " << c.allUsers;
    }
    EXPECT_EQ(GetGlobalFolderPath(gfProgramFilesDir),
              RegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                           "ProgramFilesDir"));
    EXPECT_FALSE(GetGlobalFolderPath(gfCommonFilesDir).empty());

    // Without the keys there is nothing to read.
    const TRegistryRedirect redirect(UniqueTestKey());
    try {
        GetShellFolderPath(sfDesktop, false);
        ADD_FAILURE() << "read a missing Shell Folders key";
    } catch (const EGetShellFolderPathError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_ACCESS_DENIED);
    }
    try {
        GetGlobalFolderPath(gfWallPaperDir);
        ADD_FAILURE() << "read a missing key";
    } catch (const EGetGlobalFolderPathError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(ExpandFolderVariables("%desktop%"), "%desktop%");
}

TEST_F(ShellToolsTest, ExpandFolderVariables)
{
    const std::string desktop = MakeFolder("desk top");
    const std::string local = MakeFolder("local");
    const std::string roaming = MakeFolder("roaming");
    const std::string common = MakeFolder("common");
    // A folder whose name holds a placeholder: replaced text is not searched again.
    const std::string favorites = MakeFolder("%desktop%fav");
    const std::string userName = GetLogonUserName();
    ASSERT_FALSE(userName.empty());

    const TRegistryRedirect redirect(UniqueTestKey());
    SetShellFolder(HKEY_CURRENT_USER, "Desktop", desktop);
    SetShellFolder(HKEY_CURRENT_USER, "Local AppData", local);
    SetShellFolder(HKEY_CURRENT_USER, "AppData", roaming);
    SetShellFolder(HKEY_CURRENT_USER, "Favorites", favorites);
    SetShellFolder(HKEY_CURRENT_USER, "Programs", Path("missing"));
    SetShellFolder(HKEY_LOCAL_MACHINE, "Common AppData", common);

    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"%desktop%\\app.lnk", desktop + "\\app.lnk"},
        {"%DESKTOP%|%Desktop%", desktop + "|" + desktop},
        {"%localappdata%\\Data", local + "\\Data"},
        {"%alluserslocalappdata%", common},
        {"%favorites%", favorites},
        {"%documents%;%programs%;%history%", "%documents%;%programs%;%history%"},
        {"%username%", userName},
        {"100%desktop%%", "100" + desktop + "%"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFolderVariables(c.text), c.expected) << c.text;

    // Without its "Local AppData" folder, "%localappdata%" is the roaming one.
    RemoveDirectoryA(local.c_str());
    EXPECT_EQ(ExpandFolderVariables("%LocalAppData%"), roaming);
}

TEST_F(ShellToolsTest, ResetShellIconCacheDeletesTheCacheFile)
{
    const auto windowsFolder = rt::ScopedSeam(SetFileToolsWindowsFolderOverride, folder_ + "\\");
    const std::string cache = MakeFile("ShellIconCache");
    EXPECT_TRUE(ResetShellIconCache());
    EXPECT_FALSE(Exists(cache));
    EXPECT_TRUE(ResetShellIconCache()); // no cache file is no failure
}

// ---- shell links -------------------------------------------------------------------------------

struct TLinkContent {
    std::string target;
    std::string arguments;
    std::string workingFolder;
    int showCommand = 0;
    std::string iconFile;
    int iconIndex = 0;
};

TLinkContent ReadLink(const std::string& linkFile)
{
    TLinkContent content;
    rt::ComPtr<IShellLinkA> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(link.GetAddressOf())),
              S_OK);
    rt::ComPtr<IPersistFile> file;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.GetAddressOf())),
              S_OK);
    EXPECT_EQ(file->Load(rt::AnsiToWide(linkFile).c_str(), STGM_READ), S_OK) << linkFile;
    char text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    content.target = text;
    text[0] = 0;
    link->GetArguments(text, MAX_PATH);
    content.arguments = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, MAX_PATH);
    content.workingFolder = text;
    // The test platform's link object does not load the show command back, so it is read where
    // the file format keeps it: at offset 60 of the link header.
    const std::string bytes = ReadAll(linkFile);
    if (bytes.size() >= 64)
        content.showCommand = *reinterpret_cast<const int32_t*>(bytes.data() + 60);
    text[0] = 0;
    link->GetIconLocation(text, MAX_PATH, &content.iconIndex);
    content.iconFile = text;
    return content;
}

TEST_F(ShellToolsTest, ShellLinksAreWrittenAndReadBack)
{
    const rt::TComInitGuard com;
    const std::string target = BesideProgram("filechild.exe");
    const std::string icon = BesideProgram("entry_module.dll");

    CreateShellLink(Path("App.url"), target, "7 \"quoted arg\"", folder_, SW_SHOWMINNOACTIVE, false,
                    icon, 3);
    EXPECT_FALSE(Exists(Path("App.url")));
    ASSERT_TRUE(Exists(Path("App.lnk")));
    TLinkContent content = ReadLink(Path("App.lnk"));
    EXPECT_TRUE(rt::AnsiSameText(content.target, target)) << content.target;
    EXPECT_EQ(content.arguments, "7 \"quoted arg\"");
    EXPECT_TRUE(rt::AnsiSameText(content.workingFolder, folder_)) << content.workingFolder;
    EXPECT_EQ(content.showCommand, SW_SHOWMINNOACTIVE);
    EXPECT_TRUE(rt::AnsiSameText(content.iconFile, icon)) << content.iconFile;
    EXPECT_EQ(content.iconIndex, 3);
    EXPECT_TRUE(rt::AnsiSameText(ResolveShellLink(Path("App.lnk")), target));

    try {
        CreateShellLink(Path("App.LNK"), target, "", "", SW_SHOWNORMAL, false);
        ADD_FAILURE() << "replaced a link without being asked to";
    } catch (const ECreateShellLinkError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_PARAMETER);
    }
    CreateShellLink(Path("App"), target, "", "", SW_SHOWNORMAL, true);
    content = ReadLink(Path("App.lnk"));
    EXPECT_EQ(content.arguments, "");
    EXPECT_EQ(content.showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(content.iconFile, "");

    EXPECT_EQ(ResolveShellLink(Path("missing.lnk")), "");
    EXPECT_EQ(ResolveShellLink(MakeFile("broken.lnk", "not a link")), "");
}

TEST_F(ShellToolsTest, DeleteShellLink)
{
    const rt::TComInitGuard com;
    CreateShellLink(Path("Gone.lnk"), BesideProgram("filechild.exe"), "", "", SW_SHOWNORMAL, false);
    DeleteShellLink(Path("Gone.url"));
    EXPECT_FALSE(Exists(Path("Gone.lnk")));
    DeleteShellLink(Path("Gone.lnk")); // already gone

    const std::string busy = MakeFile("Busy.lnk");
    const HANDLE lock = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    try {
        DeleteShellLink(busy);
        ADD_FAILURE() << "deleted a link in use";
    } catch (const EDeleteShellLinkError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(lock);
}

// ---- programs and libraries --------------------------------------------------------------------

TEST_F(ShellToolsTest, ShellExecuteAndWaitModes)
{
    const std::string child = BesideProgram("filechild.exe");
    // Another mode is refused before anything starts; the runs below give a started program
    // time to leave its marker.
    const std::string refused = Path("refused.txt");
    EXPECT_FALSE(ShellExecuteAndWait(child, "0 0 \"" + refused + "\"", SW_HIDE, "", 3));

    const std::string ended = Path("ended.txt");
    EXPECT_TRUE(ShellExecuteAndWait(child, "0 300 \"" + ended + "\"", SW_HIDE, "", 2));
    EXPECT_TRUE(Exists(ended)) << "returned before the program ended";

    const std::string later = Path("later.txt");
    EXPECT_TRUE(ShellExecuteAndWait(child, "0 1500 \"" + later + "\"", SW_HIDE, folder_, 0));
    EXPECT_FALSE(Exists(later)) << "waited although asked not to";
    EXPECT_TRUE(AppearsWithin(later, 10000));

    const std::string ready = Path("ready.txt");
    EXPECT_TRUE(ShellExecuteAndWait(child, "0 0 \"" + ready + "\"", SW_HIDE, "", 1));
    EXPECT_TRUE(AppearsWithin(ready, 10000));

    EXPECT_FALSE(ShellExecuteAndWait(Path("missing.exe"), "", SW_HIDE, "", 2));
    EXPECT_FALSE(Exists(refused)) << "a refused wait mode started the program";
}

int dispatchedMessages = 0;

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 7)
        ++dispatchedMessages;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ShellToolsTest, ShellExecuteAndWaitMessagesReturnsTheExitCode)
{
    const std::string child = BesideProgram("filechild.exe");
    for (DWORD code : {0u, 7u, 255u, 3000000000u}) {
        DWORD exitCode = 12345;
        EXPECT_TRUE(ShellExecuteAndWaitMessages(
            nullptr, "open", child, std::to_string(static_cast<int>(code)), "", SW_HIDE, exitCode))
            << code;
        EXPECT_EQ(exitCode, code);
    }
    DWORD exitCode = 12345;
    EXPECT_FALSE(ShellExecuteAndWaitMessages(nullptr, "open", Path("missing.exe"), "", "", SW_HIDE,
                                             exitCode));
    EXPECT_EQ(exitCode, 0u);

    // The thread's messages are dispatched while it waits; a request to end survives the wait.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FileToolsCountingWindow";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0,
                                        HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    dispatchedMessages = 0;
    PostMessageA(window, WM_USER + 7, 0, 0);
    PostQuitMessage(5);
    EXPECT_TRUE(ShellExecuteAndWaitMessages(window, "", child, "3 200", "", SW_HIDE, exitCode));
    EXPECT_EQ(exitCode, 3u);
    EXPECT_EQ(dispatchedMessages, 1);
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

TEST_F(ShellToolsTest, RunDllEntryPointCallsTheExportLikeTheSystemRunner)
{
    const std::string module = BesideProgram("entry_module.dll");
    const std::string record = Path("call.txt");
    int result = -1;
    ASSERT_TRUE(RunDllEntryPoint(module, "RecordCall", result, "42 " + record));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(GetModuleHandleA(module.c_str()), nullptr) << "the library stayed loaded";

    void* window = nullptr;
    void* instance = reinterpret_cast<void*>(1);
    int show = -1;
    char commandLine[MAX_PATH] = {};
    ASSERT_EQ(std::sscanf(ReadAll(record).c_str(), "%p|%p|%d|%259[^\n]", &window, &instance, &show,
                          commandLine),
              4)
        << ReadAll(record);
    EXPECT_EQ(window, static_cast<void*>(GetModuleHandleA(nullptr)));
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(commandLine, "42 " + record);

    result = -1;
    EXPECT_FALSE(RunDllEntryPoint(module, "NoSuchExport", result, "1"));
    EXPECT_FALSE(RunDllEntryPoint(BesideProgram("missing_module.dll"), "RecordCall", result, "1"));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(GetModuleHandleA(module.c_str()), nullptr);
}

TEST(ProgramTools, RegisterComServerDll)
{
    const struct {
        std::string library;
        bool registering;
        bool result;
        const char* trace; // what the server left behind, nullptr: not called
    } cases[] = {
        {BesideProgram("entry_module.dll"), true, true, "registered"},
        {BesideProgram("entry_module.dll"), false, false, "unregistered"},
        {BesideProgram("product_module.dll"), true, false, nullptr},
        {BesideProgram("missing_module.dll"), true, false, nullptr},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableA("NEXORA_FILETOOLS_SERVER", nullptr);
        EXPECT_EQ(RegisterComServerDll(c.library, c.registering), c.result) << c.library;
        EXPECT_EQ(rt::GetEnvironmentVariable("NEXORA_FILETOOLS_SERVER"), c.trace ? c.trace : "")
            << c.library;
        EXPECT_EQ(GetModuleHandleA(c.library.c_str()), nullptr) << c.library;
    }
    SetEnvironmentVariableA("NEXORA_FILETOOLS_SERVER", nullptr);
}

} // namespace

}  // namespace filetools_shell_test
