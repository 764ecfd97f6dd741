#include "foundation/streams/qpxinifile.h"
#include "foundation/system/sysinfo.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sysinfo_test {

namespace {

// ---- helpers -----------------------------------------------------------------------------------

std::string UniqueName(const std::string& prefix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return prefix + info->test_suite_name() + "." + info->name() + "." +
           std::to_string(GetCurrentProcessId());
}

// Creates (or opens) a key, bypassing the code under test.
HKEY CreateKey(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
}

void PutValue(HKEY parent, const std::string& path, const std::string& name, DWORD type,
              const std::string& data)
{
    HKEY key = CreateKey(parent, path);
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutDword(HKEY parent, const std::string& path, const std::string& name, DWORD value)
{
    HKEY key = CreateKey(parent, path);
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                             sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// For the length of a test, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process are keys of
// the test's own, so that machine policies and per-user Office keys can be written freely. The
// test writes through the handles of those keys, since the redirection also applies to it.
class RedirectedRootsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        redirect_ = std::make_unique<TRegistryRedirect>(UniqueTestKey());
        machine_ = redirect_->Key(HKEY_LOCAL_MACHINE);
        user_ = redirect_->Key(HKEY_CURRENT_USER);
    }

    void TearDown() override { redirect_.reset(); }

    // Tests here may set the UAC answer; it comes back after each test.
    const rt::TScopedSeam<std::optional<bool>> uac_{SetUACEnabledOverride, std::nullopt};
    std::unique_ptr<TRegistryRedirect> redirect_;
    HKEY machine_ = nullptr;
    HKEY user_ = nullptr;
};

// A started copy of the tests' helper program, ended when the test leaves.
class TChild {
public:
    explicit TChild(const std::string& arguments)
    {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string commandLine = "\"" + rt::ExtractFilePath(self) + "verchild.exe\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != FALSE;
    }
    ~TChild()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return process_.dwProcessId; }
    // The exit code, or STILL_ACTIVE after the time-out.
    DWORD Finish()
    {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process_.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// Wine's per-program Windows version for the helper program, removed again afterwards.
class TChildWindowsVersion {
public:
    explicit TChildWindowsVersion(const std::string& version)
    {
        if (version.empty())
            return;
        PutValue(HKEY_CURRENT_USER, kKey, "Version", REG_SZ, version);
    }
    ~TChildWindowsVersion() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
    TChildWindowsVersion(const TChildWindowsVersion&) = delete;
    TChildWindowsVersion& operator=(const TChildWindowsVersion&) = delete;

private:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\verchild.exe";
};

const TWindowsVersion allRecords[] = {
    OSVersionWindows98, OSVersionWindowsNT351, OSVersionWindowsNT4,      OSVersionWindows2000,
    OSVersionWindowsXP, OSVersionWindowsVista, OSVersionWindowsVistaSP1,
};
const char* const allRecordNames[] = {"98", "NT351", "NT4", "2000", "XP", "Vista", "VistaSP1"};

// Tests here set the Windows version and the administrator answer freely; both come back after
// each test.
class VersionOverride : public ::testing::Test {
protected:
    const rt::TScopedSeam<std::optional<TRunningWindowsVersion>> version_{
        SetRunningWindowsVersionOverride, std::nullopt};
    const rt::TScopedSeam<std::optional<bool>> administrator_{SetUserAdministratorOverride,
                                                              std::nullopt};
};

// ---- version tests ----------------------------------------------------------------------------

TEST_F(VersionOverride, ComparesPlatformVersionAndServicePack)
{
    constexpr TWindowsVersion xpSp2{2, 5, 1, 2}, xp{2, 5, 1, 0}, win7{2, 6, 1, 0},
        vista{2, 6, 0, 0}, vistaSp1{2, 6, 0, 1}, win98{1, 4, 10, 0}, nt4Sp6{2, 4, 0, 6},
        ntLike98{2, 4, 10, 0}, win95{1, 4, 0, 0};
    struct {
        const char* name;
        TWindowsVersion running;
        bool extendedInfo;
        TWindowsVersion record;
        bool isVersion;
        bool atLeast;
    } cases[] = {
        {"XP SP2 vs 2000", xpSp2, true, OSVersionWindows2000, false, true},
        {"XP SP2 vs XP", xpSp2, true, OSVersionWindowsXP, false, true},
        {"XP SP2 vs Vista", xpSp2, true, OSVersionWindowsVista, false, false},
        {"XP vs XP", xp, true, OSVersionWindowsXP, true, true},
        {"XP SP2 vs XP, no extended info", xpSp2, false, OSVersionWindowsXP, true, true},
        {"7 vs Vista SP1: the higher minor wins", win7, true, OSVersionWindowsVistaSP1, false,
         true},
        {"Vista vs Vista SP1", vista, true, OSVersionWindowsVistaSP1, false, false},
        {"Vista vs Vista SP1, no extended info", vista, false, OSVersionWindowsVistaSP1, true,
         true},
        {"Vista SP1 vs Vista SP1", vistaSp1, true, OSVersionWindowsVistaSP1, true, true},
        {"Vista SP1 vs Vista", vistaSp1, true, OSVersionWindowsVista, false, true},
        {"NT4 SP6 vs 2000: the higher major wins", nt4Sp6, true, OSVersionWindows2000, false,
         false},
        {"NT4 SP6 vs NT351", nt4Sp6, true, OSVersionWindowsNT351, false, true},
        {"98 vs 98", win98, true, OSVersionWindows98, true, true},
        {"98 vs NT4", win98, true, OSVersionWindowsNT4, false, false},
        {"95 vs 98", win95, true, OSVersionWindows98, false, false},
        {"NT with the numbers of 98", ntLike98, true, OSVersionWindows98, false, false},
    };
    for (const auto& c : cases) {
        const auto version = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                            TRunningWindowsVersion{c.running, c.extendedInfo});
        EXPECT_EQ(IsWindowsVersion(c.record), c.isVersion) << c.name;
        EXPECT_EQ(IsWindowsVersionAtLeast(c.record), c.atLeast) << c.name;
    }

    for (const auto& [running, expected] :
         {std::pair{win95, true}, std::pair{win98, true}, std::pair{xp, false}}) {
        const auto version =
            rt::ScopedSeam(SetRunningWindowsVersionOverride, TRunningWindowsVersion{running, true});
        EXPECT_EQ(IsWindows9xFamily(), expected)
            << running.PlatformId << "." << running.MinorVersion;
    }
}

// The helper program runs under the Windows versions that Wine can report per program and says
// what the version tests, the process snapshot, the administrator check and the registry wrapper's
// version-dependent reads answer there.
TEST(RunningWindowsVersion, ChildProcessesUnderOtherWindowsVersions)
{
    struct {
        const char* wineVersion; // empty: Wine's own Windows 7 SP1
        const char* isVersion;   // one digit per record, in the order of allRecords
        const char* atLeast;
        int windows9x;
        int processRunning;
        int administrator;
        int maxSubKeyLen; // one less on the 9x family
        int wideTextKept; // the 9x family reads through the code page
    } cases[] = {
        {"", "0000000", "0111111", 0, 1, 1, 5, 1},
        {"winxp", "0000000", "0111100", 0, 1, 1, 5, 1}, // XP SP3
        {"vista", "0000000", "0111111", 0, 1, 1, 5, 1}, // Vista SP2
        {"win2k", "0000000", "0111000", 0, 1, 1, 5, 1}, // 2000 SP4
        {"nt40", "0000000", "0110000", 0, 1, 1, 5, 1},  // NT4 SP6: not the SP0 record
        {"win98", "1000000", "1000000", 1, 1, 1, 4, 0},
    };
    const std::string reportFile = GetTempFolder() + UniqueName("verchild.") + ".txt";
    for (const auto& c : cases) {
        std::string expected;
        for (size_t i = 0; i < std::size(allRecords); ++i) {
            expected +=
                std::string("IsWindowsVersion(") + allRecordNames[i] + ")=" + c.isVersion[i] + "\n";
            expected += std::string("IsWindowsVersionAtLeast(") + allRecordNames[i] +
                        ")=" + c.atLeast[i] + "\n";
        }
        expected += "IsWindows9xFamily=" + std::to_string(c.windows9x) + "\n";
        expected += "IsProcessRunning=" + std::to_string(c.processRunning) + "\n";
        expected += "IsUserAdministrator=" + std::to_string(c.administrator) + "\n";
        expected += "MaxSubKeyLen=" + std::to_string(c.maxSubKeyLen) + "\n";
        expected += "WideTextKept=" + std::to_string(c.wideTextKept) + "\n";

        DeleteFileA(reportFile.c_str());
        TChildWindowsVersion version(c.wineVersion);
        TChild child("report \"" + reportFile + "\"");
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.Finish(), 0u) << c.wineVersion;
        std::ifstream file(reportFile, std::ios::binary);
        std::stringstream report;
        report << file.rdbuf();
        EXPECT_EQ(report.str(), expected) << c.wineVersion;
    }
    DeleteFileA(reportFile.c_str());
}

// ---- processes ---------------------------------------------------------------------------------

TEST_F(VersionOverride, IsProcessRunningFindsEveryCopy)
{
    const std::string eventName = UniqueName("NexoraVerChild.");
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(release, nullptr);
    std::vector<std::string> expected;
    {
        TChild first("wait " + eventName);
        TChild second("wait " + eventName);
        ASSERT_TRUE(first.Started() && second.Started());
        expected = {std::to_string(first.Id()), std::to_string(second.Id())};
        std::sort(expected.begin(), expected.end());

        rt::TStringList ids;
        ids.Add("kept");
        EXPECT_TRUE(IsProcessRunning("VERCHILD.exe", &ids));
        std::vector<std::string> found;
        for (int i = 1; i < ids.Count(); ++i)
            found.push_back(ids.Get(i));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(ids.Get(0), "kept");
        EXPECT_EQ(found, expected);

        EXPECT_TRUE(IsProcessRunning("verchild.exe"));
        rt::TStringList none;
        EXPECT_FALSE(IsProcessRunning("verchild", &none));
        EXPECT_EQ(none.Count(), 0);

        // No process snapshots on Windows NT 3.51 and 4.0.
        for (TWindowsVersion old : {OSVersionWindowsNT351, OSVersionWindowsNT4}) {
            const auto version =
                rt::ScopedSeam(SetRunningWindowsVersionOverride, TRunningWindowsVersion{old, true});
            EXPECT_FALSE(IsProcessRunning("verchild.exe")) << old.MajorVersion;
        }

        SetEvent(release);
        EXPECT_EQ(first.Finish(), 0u);
        EXPECT_EQ(second.Finish(), 0u);
    }
    CloseHandle(release);
}

// ---- user and rights ---------------------------------------------------------------------------

// Impersonates the process's own user with the administrators group made deny-only, as in the
// filtered token of User Account Control.
class TFilteredAdministrator {
public:
    TFilteredAdministrator()
    {
        HANDLE process = nullptr, restricted = nullptr, impersonation = nullptr;
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        active_ =
            OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process) &&
            AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                     DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators);
        SID_AND_ATTRIBUTES denyOnly{administrators, 0};
        active_ =
            active_ &&
            CreateRestrictedToken(process, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted) &&
            DuplicateToken(restricted, SecurityImpersonation, &impersonation) &&
            SetThreadToken(nullptr, impersonation);
        for (HANDLE h : {process, restricted, impersonation})
            if (h)
                CloseHandle(h);
        if (administrators)
            FreeSid(administrators);
    }
    ~TFilteredAdministrator() { RevertToSelf(); }
    TFilteredAdministrator(const TFilteredAdministrator&) = delete;
    TFilteredAdministrator& operator=(const TFilteredAdministrator&) = delete;

    bool Active() const { return active_; }

private:
    bool active_ = false;
};

TEST_F(VersionOverride, IsUserAdministratorAsksTheCallingThreadsToken)
{
    constexpr TWindowsVersion nt4Sp6{2, 4, 0, 6};
    struct {
        const char* name;
        std::optional<TWindowsVersion> running;
        bool filtered;
        std::optional<bool> forced;
        bool expected;
    } cases[] = {
        {"elevated process", std::nullopt, false, std::nullopt, true},
        {"thread with a filtered token", std::nullopt, true, std::nullopt, false},
        {"9x family: no token to ask", OSVersionWindows98, true, std::nullopt, true},
        {"NT4: the token's groups", nt4Sp6, false, std::nullopt, true},
        {"set not to be an administrator", std::nullopt, false, false, false},
        {"set to be an administrator", std::nullopt, true, true, true},
    };
    for (const auto& c : cases) {
        const auto version = rt::ScopedSeam(
            SetRunningWindowsVersionOverride,
            c.running ? std::optional(TRunningWindowsVersion{*c.running, true}) : std::nullopt);
        const auto administrator = rt::ScopedSeam(SetUserAdministratorOverride, c.forced);
        std::optional<TFilteredAdministrator> filtered;
        if (c.filtered) {
            filtered.emplace();
            ASSERT_TRUE(filtered->Active()) << c.name;
        }
        EXPECT_EQ(IsUserAdministrator(), c.expected) << c.name;
    }
}

TEST_F(RedirectedRootsTest, IsUACEnabledReadsTheMachinePolicy)
{
    const std::string policies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    struct {
        const char* name;
        std::function<void()> prepare;
        std::optional<bool> forced;
        bool expected;
    } cases[] = {
        {"no policy key", [] {}, std::nullopt, false},
        {"no value", [&] { RegCloseKey(CreateKey(machine_, policies)); }, std::nullopt, false},
        {"on", [&] { PutDword(machine_, policies, "EnableLUA", 1); }, std::nullopt, true},
        {"off", [&] { PutDword(machine_, policies, "EnableLUA", 0); }, std::nullopt, false},
        {"a text", [&] { PutValue(machine_, policies, "EnableLUA", REG_SZ, "1"); }, std::nullopt,
         false},
        {"set off", [&] { PutDword(machine_, policies, "EnableLUA", 1); }, false, false},
        {"set on", [] {}, true, true},
    };
    for (const auto& c : cases) {
        RegDeleteTreeA(machine_, "SOFTWARE");
        c.prepare();
        const auto uac = rt::ScopedSeam(SetUACEnabledOverride, c.forced);
        EXPECT_EQ(IsUACEnabled(), c.expected) << c.name;
    }
}

TEST(SystemServices, LogonNameFoldersAndModule)
{
    const char* userName = std::getenv("USERNAME");
    ASSERT_NE(userName, nullptr);
    EXPECT_EQ(GetLogonUserName(), userName);

    const char* windir = std::getenv("windir");
    ASSERT_NE(windir, nullptr);
    EXPECT_EQ(GetWindowsFolder(), std::string(windir) + "\\");

    EXPECT_EQ(GetCurrentModuleHandle(), GetModuleHandleA(nullptr));
}

TEST(SystemServices, TempFolderEndsWithABackslashOrIsEmpty)
{
    char saved[4096] = {};
    DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof(saved));
    struct {
        std::string tmp;
        std::string expected;
    } cases[] = {
        {"C:\\nexora-tmp", "C:\\nexora-tmp\\"},
        {"C:\\nexora-tmp\\", "C:\\nexora-tmp\\"},
        {"C:\\" + std::string(300, 'x'), ""}, // does not fit the buffer
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableA("TMP", c.tmp.c_str());
        EXPECT_EQ(GetTempFolder(), c.expected) << c.tmp;
    }
    SetEnvironmentVariableA("TMP", savedLength ? saved : nullptr);
}

TEST(SystemServices, ScreenColorCountOfA32BitScreen)
{
    // The tests' X server runs at 24 bits, which Windows programs see as 32 bits per pixel.
    EXPECT_EQ(GetScreenColorCount(), int64_t{1} << 32);
}

// ---- drives ------------------------------------------------------------------------------------

double FreeBytesOf(const char* root)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr))
        return -1;
    return static_cast<double>(available.QuadPart);
}

TEST(SystemServices, GetDriveFreeSpace)
{
    char unused = 0;
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'C' && !unused; --letter)
        if ((drives & (1u << (letter - 'A'))) == 0)
            unused = letter;
    ASSERT_NE(unused, 0);

    const double c = FreeBytesOf("C:\\");
    const double current = FreeBytesOf(nullptr);
    ASSERT_GT(c, 0);
    // Other test programs write files meanwhile.
    const double slack = 512.0 * 1024 * 1024;
    struct {
        std::string drive;
        double expected;
        double tolerance;
    } cases[] = {
        {"C:", c, slack},
        {"c:", c, slack},
        {"", current, slack},
        {std::string(1, unused) + ":", -1, 0},
        {std::string(1, char(unused + 'a' - 'A')) + ":", -1, 0},
        {"\\\\server\\share", 2147483647, 0},
        {"\\\\x", 2147483647, 0},
        {"C:\\", 0, 0},
        {"ab:", 0, 0},
        {"C", 0, 0},
        {"\\\\", 0, 0},
        {"1:", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_LE(std::fabs(GetDriveFreeSpace(c.drive) - c.expected), c.tolerance) << c.drive;
}

// ---- Office ------------------------------------------------------------------------------------

TEST_F(RedirectedRootsTest, OutlookConfiguredWhenItsFirstRunHasFinished)
{
    const char* versions[] = {"8.0", "9.0", "10.0", "11.0", "12.0"};
    auto outlookKey = [&](int version) {
        return std::string("Software\\Microsoft\\Office\\") + versions[version] + "\\Outlook";
    };
    struct TUserValue {
        int version;
        DWORD type;
        std::string data; // for REG_DWORD: the number
    };
    struct {
        const char* name;
        std::vector<int> installed;
        std::vector<TUserValue> user;
        bool configured;
        bool fromVersion9;
    } cases[] = {
        {"nothing", {}, {}, false, false},
        {"11.0 set up", {3}, {{3, REG_SZ, "False"}}, true, true},
        {"first run pending", {3}, {{3, REG_SZ, "True"}}, false, false},
        {"lower-case false", {3}, {{3, REG_SZ, "false"}}, false, false},
        {"user value without the machine key", {}, {{3, REG_SZ, "False"}}, false, false},
        {"user value of another version", {3}, {{2, REG_SZ, "False"}}, false, false},
        {"8.0 only", {0}, {{0, REG_SZ, "False"}}, true, false},
        {"expanded", {4}, {{4, REG_EXPAND_SZ, "%NEXORA_FIRSTRUN%"}}, true, true},
        {"not a text", {4}, {{4, REG_DWORD, "0"}}, false, false},
        {"no value", {4}, {{4, REG_NONE, ""}}, false, false},
    };
    SetEnvironmentVariableA("NEXORA_FIRSTRUN", "False");
    for (const auto& c : cases) {
        RegDeleteTreeA(machine_, "Software");
        RegDeleteTreeA(user_, "Software");
        for (int version : c.installed)
            RegCloseKey(CreateKey(machine_, outlookKey(version)));
        for (const TUserValue& value : c.user) {
            std::string key = outlookKey(value.version);
            if (value.type == REG_DWORD)
                PutDword(user_, key, "FirstRunDialog", static_cast<DWORD>(std::stoul(value.data)));
            else if (value.type == REG_NONE)
                RegCloseKey(CreateKey(user_, key));
            else
                PutValue(user_, key, "FirstRunDialog", value.type, value.data);
        }
        EXPECT_EQ(IsOutlookConfigured(), c.configured) << c.name;
        EXPECT_EQ(IsOutlookConfiguredFromVersion(1), c.fromVersion9) << c.name;
    }
    SetEnvironmentVariableA("NEXORA_FIRSTRUN", nullptr);

    // From the last case on: 12.0 installed, the first run not finished.
    PutValue(user_, outlookKey(4), "FirstRunDialog", REG_SZ, "False");
    EXPECT_TRUE(IsOutlookVersionConfigured(4));
    EXPECT_TRUE(IsOutlookConfiguredFromVersion(4));
    EXPECT_FALSE(IsOutlookConfiguredFromVersion(5));
    EXPECT_FALSE(IsOutlookVersionConfigured(3));
}

TEST_F(RedirectedRootsTest, OfficeApplicationInstalled)
{
    RegCloseKey(CreateKey(machine_, "Software\\Microsoft\\Office\\10.0\\Word"));
    struct {
        int application;
        int version;
        bool expected;
    } cases[] = {
        {oaWord, 2, true},   {oaExcel, 2, false}, {oaWord, 1, false}, {oaWord, 5, false},
        {oaWord, -1, false}, {6, 2, false},       {-1, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOfficeApplicationInstalled(c.application, c.version), c.expected)
            << c.application << "/" << c.version;
}

// ---- ini file with raw sections ----------------------------------------------------------------

TEST(QPXIniFile, ReadRawSection)
{
    rt::TStringStream stream("top=before any header\r\n"
                             "; comment\r\n"
                             "[Files]\r\n"
                             "Name = a.txt\r\n"
                             "  Name=b.txt  \r\n"
                             "\r\n"
                             "; inside\r\n"
                             "plain line\r\n"
                             "Name=c.txt\r\n"
                             "[Other]\r\n"
                             "Key=1\r\n"
                             "[files]\r\n"
                             "Name=second section\r\n"
                             "[Broken\r\n"
                             "Key=2\r\n");
    TQPXIniFile ini(stream);
    struct {
        const char* section;
        std::vector<std::string> expected;
    } cases[] = {
        {"Files", {"Name=a.txt", "Name=b.txt", "plain line", "Name=c.txt"}},
        {"FILES", {"Name=a.txt", "Name=b.txt", "plain line", "Name=c.txt"}},
        // "[Broken" is a line of the section, and ends it when read raw.
        {"Other", {"Key=1"}},
        {"Missing", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        rt::TStringList lines;
        lines.Add("left over");
        ini.ReadRawSection(c.section, lines);
        std::vector<std::string> got;
        for (int i = 0; i < lines.Count(); ++i)
            got.push_back(lines.Get(i));
        EXPECT_EQ(got, c.expected) << c.section;
    }
    EXPECT_EQ(ini.ReadString("files", "Name", ""), "a.txt");
}

// ---- code-page converters ----------------------------------------------------------------------

TEST(CodePageConverters, ProcessWideTableKeyedByUnsignedBytes)
{
    EXPECT_EQ(CodePageConverters(), nullptr);
    InitCodePageConverters();
    TCodePageConverters* table = CodePageConverters();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsThreadSafe());
    EXPECT_EQ(table->Count(), 0);

    table->GetOrAddRecord(0x80)->Text = "high";
    table->GetOrAddRecord(0x01)->Text = "low";
    table->Sort();
    EXPECT_EQ(table->GetItem(0)->CodePage, 0x01);
    EXPECT_EQ(table->GetItem(1)->Text, "high");
    EXPECT_EQ(table->IndexOfKey(0x80), 1);

    DoneCodePageConverters();
    EXPECT_EQ(CodePageConverters(), nullptr);
}

} // namespace

TEST_F(VersionOverride, CurrentUserSidIsTheTokensUserAndEmptyBeforeWindows2000)
{
    // The logon user's account is the process token's user here.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    LPSTR expected = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &expected));
    EXPECT_EQ(GetCurrentUserSidString(), expected);
    LocalFree(expected);

    const auto nt4 = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                    TRunningWindowsVersion{OSVersionWindowsNT4, true});
    EXPECT_EQ(GetCurrentUserSidString(), "");
}

}  // namespace sysinfo_test
