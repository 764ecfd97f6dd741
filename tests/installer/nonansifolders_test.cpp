// The sample setup package run silently where the user's folders hold letters outside the system's
// code page (CJK letters on code page 1252): the temporary folder the package unpacks into and the
// installer runs from, and the installation folder. The entry runs with a UTF-8 Unix locale, so
// that Wine can hold such names on its volume at all; the Windows code page stays 1252.
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/sampleleftovers.h"
#include "tests/installer/taskfixture.h"
#include "tests/support.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace nonansifolders_test {

using namespace installertest;

namespace {

// The sample branding's Add/Remove Programs identifier.
const std::string kEntryKey = std::string(kUninstallKey) + "QuillfenSearch";

std::wstring Wide(const std::string& text)
{
    return rt::AnsiToWide(text);
}

bool EmptyFolderW(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do
        empty = std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0;
    while (empty && FindNextFileW(find, &data));
    FindClose(find);
    return empty;
}

class NonAnsiFolders : public ::testing::Test {
    // shared-state: uses shared:sample_running_event (the sample's installer asks whether its application runs)
protected:
    void SetUp() override
    {
        StartWithoutSampleLeftovers();
        folder_ = TempFolder() + Unique("nonansi_");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        // A user's folder: letters of the code page and letters outside it.
        temp_ = Wide(folder_) + L"\\J\u00fcrgen \u00d6 \u6771\u4eac";
        ASSERT_TRUE(CreateDirectoryW(temp_.c_str(), nullptr)) << GetLastError();
        wchar_t shortName[MAX_PATH] = {};
        ASSERT_NE(GetShortPathNameW(temp_.c_str(), shortName, MAX_PATH), 0u)
            << "the volume gives the folder no short name";
        package_ = folder_ + "\\QuillfenSearchSetup.exe";
        ASSERT_TRUE(CopyFileA(SamplePackage().c_str(), package_.c_str(), FALSE));
    }
    void TearDown() override
    {
        if (HasFailure())
            PrintLogsBelow(Wide(folder_));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey.c_str());
        RemoveTreeWide(Wide(folder_));
    }

    // Runs the command line with TEMP and TMP set to the user's folder; its exit code. Wine's
    // browser is off, as for the package's other tests.
    DWORD Run(const std::wstring& commandLine, DWORD timeoutMs = 180000)
    {
        std::wstring environment;
        std::wstring overrides = L"WINEDLLOVERRIDES=winebrowser.exe=d";
        const LPWCH strings = GetEnvironmentStringsW();
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            const std::wstring name = rt::AnsiToWide(
                rt::UpperCase(rt::WideToAnsi(text.substr(0, text.find(L'=') + 1))));
            if (name == L"WINEDLLOVERRIDES=")
                overrides = text + L";winebrowser.exe=d";
            else if (name != L"TEMP=" && name != L"TMP=")
                environment += text + L'\0';
        }
        FreeEnvironmentStringsW(strings);
        environment += overrides + L'\0' + L"TEMP=" + temp_ + L'\0' + L"TMP=" + temp_ + L'\0' +
                       L'\0';
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION info{};
        std::wstring command = commandLine;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                            CREATE_UNICODE_ENVIRONMENT, environment.data(),
                            Wide(folder_).c_str(), &startup, &info)) {
            ADD_FAILURE() << "cannot start " << rt::WideToAnsi(command);
            return 0xFFFFFFFF;
        }
        return FinishProcess(info, timeoutMs);
    }

    std::string folder_;
    std::wstring temp_;
    std::string package_;
};

} // namespace

// The package unpacks into the user's temporary folder and starts the installer from there: the
// silent install, a repair and the silent removal all end as usual, and the temporary folder is
// left empty.
TEST_F(NonAnsiFolders, InstallRepairAndRemovalRunFromATemporaryFolderOutsideTheCodePage)
{
    const std::string installed = folder_ + "\\Quillfen Search";
    const std::string log = installed + "\\NexoraInstaller.log";
    ASSERT_EQ(Run(L"\"" + Wide(package_) + L"\" /SILENT \"/INSTALLFOLDER=" + Wide(installed) + L"\""),
              0u)
        << ReadFileText(log);
    for (const char* file : {"NexoraInstaller.exe", "QuillfenSearch.exe", "Tessaro.dll", "uninst.exe"})
        EXPECT_TRUE(rt::FileExists(installed + "\\" + file)) << file;
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"),
              "\"" + installed + "\\uninst.exe\"");
    const std::string text = ReadFileText(log);
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    EXPECT_NE(text.find("Silent install successful."), std::string::npos) << text;
    EXPECT_TRUE(PumpUntil([&] { return EmptyFolderW(temp_); }, 60000));

    // The installed program repairs its registration with the same temporary folder.
    EXPECT_EQ(Run(L"\"" + Wide(installed) + L"\\NexoraInstaller.exe\" /REPAIR /SILENT"), 0u)
        << ReadFileText(installed + "\\NexoraInstaller.log");

    EXPECT_EQ(Run(L"\"" + Wide(installed) + L"\\uninst.exe\" /S"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(PumpUntil([&] { return !rt::DirectoryExists(installed); }, 60000));
}

// An installation folder with such letters: one the user made is taken in its short form and
// recorded so; one that does not exist yet has no short form, and the install refuses it.
TEST_F(NonAnsiFolders, AnInstallationFolderOutsideTheCodePageInstallsOnlyWhereItHasAShortForm)
{
    const std::wstring own = Wide(folder_) + L"\\Quill \u6771\u4eac";
    ASSERT_TRUE(CreateDirectoryW(own.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(own.c_str(), shortName, MAX_PATH), 0u);
    const std::string shortFolder = rt::WideToAnsi(shortName);
    ASSERT_EQ(Run(L"\"" + Wide(package_) + L"\" /SILENT \"/INSTALLFOLDER=" + own + L"\""), 0u)
        << ReadFileText(shortFolder + "\\NexoraInstaller.log");
    EXPECT_TRUE(rt::FileExists(shortFolder + "\\QuillfenSearch.exe"));
    const std::string record = ReadText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString");
    EXPECT_EQ(record.find('?'), std::string::npos) << record;
    EXPECT_EQ(Run(L"\"" + own + L"\\uninst.exe\" /S"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));

    const std::wstring missing = Wide(folder_) + L"\\Nowhere \u6771\u4eac";
    EXPECT_EQ(Run(L"\"" + Wide(package_) + L"\" /SILENT \"/INSTALLFOLDER=" + missing + L"\""), 1u);
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

namespace {

// The user's roaming and local application-data folders moved, while it lives, into folders
// named with such letters (the entry runs alone: every program of the machine sees them).
class TMovedProfile {
public:
    explicit TMovedProfile(const std::wstring& base)
    {
        for (const wchar_t* name : {L"AppData", L"Local AppData"}) {
            const std::wstring folder = base + L"\\" + name + L" \u6771\u4eac";
            CreateDirectoryW(folder.c_str(), nullptr);
            for (const wchar_t* key : {kUserShellFolders, kShellFolders}) {
                saved_.push_back({key, name, Read(key, name)});
                Write(key, name, folder);
            }
        }
    }
    ~TMovedProfile()
    {
        for (const auto& value : saved_)
            Write(value.key, value.name, value.data);
    }
    TMovedProfile(const TMovedProfile&) = delete;
    TMovedProfile& operator=(const TMovedProfile&) = delete;

private:
    static constexpr const wchar_t* kUserShellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* kShellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    struct TValue {
        const wchar_t* key;
        const wchar_t* name;
        std::wstring data;
    };
    static std::wstring Read(const wchar_t* key, const wchar_t* name)
    {
        wchar_t data[MAX_PATH * 2] = {};
        DWORD size = sizeof(data);
        RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, data, &size);
        return data;
    }
    static void Write(const wchar_t* key, const wchar_t* name, const std::wstring& data)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name,
                        key == kUserShellFolders ? REG_EXPAND_SZ : REG_SZ, data.c_str(),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    std::vector<TValue> saved_;
};

} // namespace

// The user's profile folders hold such letters: the silent install ends as usual, the first-run
// setup the bootstrapper starts after it keeps its log in the user data folder of that profile,
// and the removal ends as usual.
TEST_F(NonAnsiFolders, InstallSetupAndRemovalWorkWithAProfileOutsideTheCodePage)
{
    const std::string installed = folder_ + "\\Quillfen Search";
    const std::wstring userData =
        Wide(folder_) + L"\\Local AppData \u6771\u4eac\\Quillfen\\QuillfenSearch\\UserData";
    const TMovedProfile profile(Wide(folder_));
    ASSERT_EQ(Run(L"\"" + Wide(package_) + L"\" /SILENT \"/INSTALLFOLDER=" +
                  Wide(installed) + L"\""),
              0u)
        << ReadFileText(installed + "\\NexoraInstaller.log");
    EXPECT_TRUE(rt::FileExists(installed + "\\QuillfenSearch.exe"));
    std::string setupLog;
    const std::wstring logName = userData + L"\\NexoraInstaller.log";
    const HANDLE file = CreateFileW(logName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "no setup log in the profile's user data folder";
    char buffer[65536];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    setupLog.assign(buffer, read);
    EXPECT_NE(setupLog.find("Installer state changed to: isSetup"), std::string::npos) << setupLog;
    EXPECT_EQ(setupLog.find("Unexpected error"), std::string::npos) << setupLog;
    EXPECT_EQ(setupLog.find('?'), std::string::npos) << setupLog;
    EXPECT_EQ(Run(L"\"" + Wide(installed) + L"\\uninst.exe\" /S /DELETEUSERPROFILE"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

} // namespace nonansifolders_test
