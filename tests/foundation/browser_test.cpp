#include "foundation/system/browser.h"
#include "foundation/system/pages.h"

#include "browser_fakeie.h"
#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser_test {

namespace {

// ---- helpers -----------------------------------------------------------------------------------

std::string StandinPath(const std::string& name)
{
    return std::string(NEXORA_STANDINS_BIN) + "\\" + name;
}

std::string ReadWholeFile(const std::string& fileName)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The lines another process appends to the file, once there are at least count of them (or the
// time is up).
std::vector<std::string> WaitForLines(const std::string& fileName, size_t count)
{
    std::vector<std::string> lines;
    for (int waited = 0; waited < 20000; waited += 50) {
        lines = SplitLines(ReadWholeFile(fileName));
        if (lines.size() >= count)
            break;
        Sleep(50);
    }
    return lines;
}

// What the stand-in browser was given after its program: Windows starts it as "program" params.
std::string ParametersOf(const std::string& commandLine)
{
    size_t end = commandLine.front() == '"' ? commandLine.find('"', 1) + 1 : commandLine.find(' ');
    return end >= commandLine.size() ? std::string() : commandLine.substr(end + 1);
}

void PutString(HKEY root, const std::string& key, const std::string& name, const std::string& data)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS)
        << key;
    EXPECT_EQ(RegSetValueExA(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

void PutBinary(HKEY root, const std::string& key, const std::string& name, const void* data,
               DWORD size)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExA(handle, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data), size),
        ERROR_SUCCESS);
    RegCloseKey(handle);
}

// A registry default value ("" name) or named value to write before a case runs. The data may
// name the stand-in browsers ({fb}: product version 4.0, {fb39}, {fb09}, {fb08}) and the test's
// temporary folder ({tmp}, with a trailing backslash).
struct TRegValue {
    HKEY Root;
    std::string Key;
    std::string Name;
    std::string Data;
};

const std::string IEKey = "SOFTWARE\\Microsoft\\Internet Explorer";
const std::string AppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::string HttpCommand = "http\\shell\\open\\command";
const std::string HttpDdeApplication = "http\\shell\\open\\ddeexec\\Application";
const std::string StartMenuChoice = "Software\\Clients\\StartmenuInternet";
const std::string ClientsKey = "SOFTWARE\\Clients\\StartMenuInternet\\";

// The browser registration is read from HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and
// HKEY_CURRENT_USER: for the length of a test those are keys of the test's own. The test also
// gets a fresh temporary folder (where the stand-in browser records its command lines), COM, and
// the Windows version of the era it asks for.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string base = UniqueTestKey();
        const std::string name = base.substr(base.rfind('\\') + 1);
        redirect_ = std::make_unique<TRegistryRedirect>(
            base,
            std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER});

        temp_ = GetTempFolder() + name + "\\";
        std::filesystem::remove_all(temp_);
        std::filesystem::create_directories(temp_);
        record_ = temp_ + "browser.log";
        SetEnvironmentVariableA("NEXORA_FAKEBROWSER_RECORD", record_.c_str());
        DoneWebBrowserList();
    }

    void TearDown() override
    {
        DoneWebBrowserList();
        SetEnvironmentVariableA("NEXORA_FAKEBROWSER_RECORD", nullptr);
        redirect_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(temp_, ignored);
    }

    void SetEra(bool vista)
    {
        era_.emplace(SetRunningWindowsVersionOverride,
                     TRunningWindowsVersion{
                         vista ? TWindowsVersion{2, 6, 0, 1} : TWindowsVersion{2, 5, 1, 2}, true});
    }

    std::string Expand(std::string text) const
    {
        text = rt::StringReplace(text, "{fb}", StandinPath("fakebrowser.exe"), rt::rfReplaceAll);
        for (const char* version : {"39", "09", "08"})
            text = rt::StringReplace(text, "{fb" + std::string(version) + "}",
                                     StandinPath("fakebrowser" + std::string(version) + ".exe"),
                                     rt::rfReplaceAll);
        return rt::StringReplace(text, "{tmp}", temp_, rt::rfReplaceAll);
    }

    void Put(const std::vector<TRegValue>& values)
    {
        for (const TRegValue& value : values)
            PutString(value.Root, Expand(value.Key), value.Name, Expand(value.Data));
    }

    void CreateFileIn(const std::string& relativeName)
    {
        std::filesystem::path path(temp_ + relativeName);
        std::filesystem::create_directories(path.parent_path());
        HANDLE file = CreateFileA(path.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << relativeName;
        CloseHandle(file);
    }

    // The parameters of each start of the stand-in browser, once there are count of them.
    std::vector<std::string> BrowserStarts(size_t count)
    {
        std::vector<std::string> starts;
        for (const std::string& line : WaitForLines(record_, count))
            starts.push_back(ParametersOf(line));
        return starts;
    }

    std::vector<std::string> BrowserStartsSoFar()
    {
        std::vector<std::string> starts;
        for (const std::string& line : SplitLines(ReadWholeFile(record_)))
            starts.push_back(ParametersOf(line));
        return starts;
    }

    rt::TComInitGuard com_;
    // The design's ways, as a run that is not elevated takes them (the door's own tests show the
    // elevated run's).
    const rt::TScopedSeam<std::optional<bool>> notElevated_{SetRunElevatedOverride,
                                                            std::optional<bool>(false)};
    // SetEra sets the Windows version; it comes back after each test.
    std::optional<rt::TScopedSeam<std::optional<TRunningWindowsVersion>>> era_;
    std::unique_ptr<TRegistryRedirect> redirect_;
    // The keys standing in for HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER.
    HKEY Scratch(int index) const
    {
        const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER};
        return redirect_->Key(roots[index]);
    }
    std::string temp_;
    std::string record_;
};

// A browser's DDE server (the stand-in) serving a service name while it lives.
class TDdeServer {
public:
    TDdeServer(const std::string& service, const std::string& recordFile)
    {
        static int counter = 0;
        std::string eventName = "NexoraTestDdeReady." + std::to_string(GetCurrentProcessId()) +
                                "." + std::to_string(++counter);
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
        std::string commandLine = "\"" + StandinPath("ddeserver.exe") + "\" \"" + service +
                                  "\" \"" + recordFile + "\" " + eventName;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process_)) {
            HANDLE waits[2] = {ready, process_.hProcess};
            started_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
        }
        CloseHandle(ready);
    }
    ~TDdeServer()
    {
        if (!process_.hProcess)
            return;
        PostThreadMessageA(process_.dwThreadId, WM_QUIT, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    TDdeServer(const TDdeServer&) = delete;
    TDdeServer& operator=(const TDdeServer&) = delete;

    bool Started() const { return started_; }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// ---- which browser is the default ---------------------------------------------------------------

struct TDecisionCase {
    const char* Name;
    bool Vista;
    std::vector<TRegValue> Registry;
    // The description of the first available browser; empty for none.
    std::string Expected;
};

const char* const IEText = "Microsoft Internet Explorer (4.0 or later)";
const char* const NetscapeText = "Netscape Navigator (4.0 or later)";
const char* const OperaText = "Opera (4.0 or later)";
const char* const MozillaText = "Mozilla (1.0 or later)";
const char* const FirefoxText = "Firefox (0.9 or later)";
const char* const SafariText = "Safari (3.0 or later)";

TEST_F(BrowserTest, FirstAvailableBrowserFollowsTheRegistrationOfEachEra)
{
    const HKEY LM = HKEY_LOCAL_MACHINE, CR = HKEY_CLASSES_ROOT, CU = HKEY_CURRENT_USER;
    const std::string firefoxCommand =
        "\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -requestPending -osint -url \"%1\"";
    const std::vector<TDecisionCase> cases = {
        // Before Windows Vista: the http shell command and its DDE application decide.
        {"IE by its DDE application",
         false,
         {{LM, IEKey, "Version", "6.0.2900.2180"}, {CR, HttpDdeApplication, "", " IExplore "}},
         IEText},
        {"IE before 4 is not supported",
         false,
         {{LM, IEKey, "Version", "3.02"}, {CR, HttpDdeApplication, "", "iexplore"}},
         ""},
        {"Firefox as default also with IE installed",
         false,
         {{LM, IEKey, "Version", "6.0.2900.2180"},
          {LM, AppPaths + "firefox.exe", "", "{fb09}"},
          {CR, HttpCommand, "", firefoxCommand},
          {CR, HttpDdeApplication, "", "Firefox"}},
         FirefoxText},
        {"Firefox before 0.9 is not supported",
         false,
         {{LM, AppPaths + "firefox.exe", "", "{fb08}"}, {CR, HttpCommand, "", firefoxCommand}},
         ""},
        {"Netscape by its DDE application",
         false,
         {{LM, AppPaths + "navigator.exe", "", "{tmp}navigator.exe"},
          {CR, HttpDdeApplication, "", "NSShell"}},
         NetscapeText},
        {"Netscape by its open command",
         false,
         {{LM, AppPaths + "navigator.exe", "", "{tmp}navigator.exe"},
          {CR, HttpCommand, "", "C:\\Program Files\\Netscape\\NETSCP.EXE -URL \"%1\""}},
         NetscapeText},
        {"Opera 4",
         false,
         {{LM, AppPaths + "Opera.exe", "", "\"{fb}\""}, {CR, HttpDdeApplication, "", "Opera"}},
         OperaText},
        {"Opera before 4 is not supported",
         false,
         {{LM, AppPaths + "Opera.exe", "", "{fb39}"}, {CR, HttpDdeApplication, "", "opera"}},
         ""},
        {"Mozilla by its open command",
         false,
         {{LM, AppPaths + "mozilla.exe", "", "{fb39}"},
          {CR, HttpCommand, "",
           "C:\\Program Files\\Mozilla.org\\Mozilla\\mozilla.exe -url \"%1\""}},
         MozillaText},
        {"Mozilla before 1 is not supported",
         false,
         {{LM, AppPaths + "mozilla.exe", "", "{fb09}"},
          {CR, HttpCommand, "", "C:\\Mozilla\\mozilla.exe -url \"%1\""}},
         ""},
        {"Safari by its open command",
         false,
         {{LM, ClientsKey + "Safari.exe\\shell\\open\\command", "", "C:\\Safari\\Safari.exe"},
          {CR, HttpCommand, "", "\"C:\\Program Files\\Safari\\Safari.exe\" -url \"%1\""}},
         SafariText},
        {"the user's Start menu choice does not count",
         false,
         {{LM, IEKey, "Version", "6.0"},
          {CR, HttpDdeApplication, "", "firefox"},
          {CU, StartMenuChoice, "", "IEXPLORE.EXE"}},
         ""},
        {"nothing registered", false, {}, ""},
        // Windows Vista and later: the user's Start menu choice decides.
        {"IE by the Start menu choice",
         true,
         {{LM, IEKey, "Version", "7.0.6000.16386"}, {CU, StartMenuChoice, "", "iexplore.exe"}},
         IEText},
        {"Firefox chosen in lower case, the http command naming IE",
         true,
         {{LM, IEKey, "Version", "7.0"},
          {LM, AppPaths + "firefox.exe", "", "{fb09}"},
          {CR, HttpCommand, "", "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"},
          {CR, HttpDdeApplication, "", "IExplore"},
          {CU, StartMenuChoice, "", "firefox.exe"}},
         FirefoxText},
        {"the DDE application does not count",
         true,
         {{LM, IEKey, "Version", "7.0"}, {CR, HttpDdeApplication, "", "iexplore"}},
         ""},
        {"Opera by its client key",
         true,
         {{LM, ClientsKey + "Opera.exe\\shell\\open\\command", "", "C:\\Opera\\opera.exe"},
          {CU, StartMenuChoice, "", "OPERA.EXE"}},
         OperaText},
        {"Netscape by the Start menu choice",
         true,
         {{LM, AppPaths + "navigator.exe", "", "{tmp}navigator.exe"},
          {CU, StartMenuChoice, "", "Navigator.exe"}},
         NetscapeText},
        {"Mozilla still by its open command",
         true,
         {{LM, AppPaths + "mozilla.exe", "", "{fb39}"},
          {CR, HttpCommand, "", "C:\\Mozilla\\MOZILLA.EXE -url \"%1\""}},
         MozillaText},
        {"Safari by the Start menu choice",
         true,
         {{LM, ClientsKey + "Safari.exe\\shell\\open\\command", "", "C:\\Safari\\Safari.exe"},
          {CU, StartMenuChoice, "", "safari.exe"}},
         SafariText},
    };
    for (const TDecisionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 3; ++i) {
            const HKEY key = Scratch(i);
            RegDeleteTreeA(key, nullptr);
        }
        SetEra(c.Vista);
        Put(c.Registry);
        TWebBrowserList list;
        TWebBrowser* first = list.GetFirstAvailable();
        EXPECT_EQ(first ? first->Description() : std::string(), c.Expected);
        EXPECT_EQ(list.Selected(), first);
    }
}

TEST_F(BrowserTest, ListHoldsOneBrowserOfEachKindInOrder)
{
    TWebBrowserList list;
    ASSERT_EQ(list.Count(), 6);
    const std::vector<std::string> expected = {IEText,      NetscapeText, OperaText,
                                               MozillaText, FirefoxText,  SafariText};
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i)->Description(), expected[i]);
    EXPECT_EQ(list.FindByClass<TWebBrowserFirefox>(), list.Items(4));
    list.SetSelected(list.Items(2));
    EXPECT_EQ(list.Selected(), list.Items(2));
}

struct TNetscapeCase {
    const char* Name;
    std::vector<TRegValue> Registry;
    std::vector<std::string> Files;
    std::string Expected; // the program found; empty: not installed
};

TEST_F(BrowserTest, NetscapeIsFoundThroughItsVersionKeys)
{
    const HKEY LM = HKEY_LOCAL_MACHINE;
    const std::string six = "SOFTWARE\\Netscape\\Netscape 6";
    const std::string navigator = "SOFTWARE\\Netscape\\Netscape Navigator";
    const std::vector<TNetscapeCase> cases = {
        {"in the install folder",
         {{LM, six, "CurrentVersion", "6.2 (en)"},
          {LM, six + "\\6.2 (en)\\Main", "Install Directory", "{tmp}ns6"}},
         {"ns6\\netscp.exe"},
         "{tmp}ns6\\netscp.exe"},
        {"the second program name in the program folder",
         {{LM, six, "CurrentVersion", "6.1"},
          {LM, six + "\\6.1\\Main", "Install Directory", "{tmp}ns6\\"}},
         {"ns6\\program\\netscp6.exe"},
         "{tmp}ns6\\program\\netscp6.exe"},
        {"PathToExe when the folder lacks it",
         {{LM, navigator, "CurrentVersion", "4.79 (en)"},
          {LM, navigator + "\\4.79 (en)\\Main", "Install Directory", "{tmp}nav"},
          {LM, navigator + "\\4.79 (en)\\Main", "PathToExe", "{tmp}bin\\netscape.exe"}},
         {"bin\\netscape.exe"},
         "{tmp}bin\\netscape.exe"},
        {"version 3 is passed over for App Paths",
         {{LM, navigator, "CurrentVersion", "3.04"},
          {LM, navigator + "\\3.04\\Main", "Install Directory", "{tmp}nav"},
          {LM, AppPaths + "navigator.exe", "", "{tmp}old\\navigator.exe"}},
         {"nav\\netscape.exe"},
         "{tmp}old\\navigator.exe"},
        {"nothing that exists",
         {{LM, six, "CurrentVersion", "6.2"},
          {LM, six + "\\6.2\\Main", "Install Directory", "{tmp}gone"},
          {LM, six + "\\6.2\\Main", "PathToExe", "{tmp}gone\\netscp.exe"}},
         {},
         ""},
    };
    for (const TNetscapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RegDeleteTreeA(Scratch(0), nullptr);
        std::filesystem::remove_all(temp_ + "ns6");
        std::filesystem::remove_all(temp_ + "nav");
        std::filesystem::remove_all(temp_ + "bin");
        Put(c.Registry);
        for (const std::string& file : c.Files)
            CreateFileIn(file);
        TWebBrowserNetscape netscape;
        EXPECT_EQ(netscape.IsInstalled(), !c.Expected.empty());
        EXPECT_EQ(netscape.Command(), Expand(c.Expected));
    }
}

// ---- starting a browser with the URL in its command line ----------------------------------------

struct TShellCase {
    const char* Command; // {fb}: the stand-in browser; {ie}: a copy of it named iexplore.exe
    const char* Url;
    std::optional<std::string> Expected; // the parameters it gets; none: not started
};

TEST_F(BrowserTest, ShellLaunchPutsTheUrlIntoTheCommand)
{
    ASSERT_TRUE(
        CopyFileA(StandinPath("fakebrowser.exe").c_str(), (temp_ + "iexplore.exe").c_str(), FALSE));
    PutString(HKEY_CLASSES_ROOT, HttpCommand, "", Expand("\"{fb}\" -osint -url \"%1\""));
    const std::vector<TShellCase> cases = {
        {"\"{fb}\" -url \"%1\"", "http://example.com/a?b=1", "-url \"http://example.com/a?b=1\""},
        {"{fb} %1 -new", "www.example.com", "www.example.com -new"},
        {"\"{fb}\" -nohome", "http://example.com/", "\"http://example.com/\" -nohome"},
        {"{ie} -nohome", "http://example.com/", "-nohome \"http://example.com/\""},
        {"\"{fb}\"", "HTTP://Example.com/", "HTTP://Example.com/"},
        {"\"{fb}\"", "www.example.com", "\"www.example.com\""},
        {"\"{fb}\" -Home \"%1\"", "www.example.com", "\"www.example.com\""},
        {"", "http://example.com/x", "-osint -url \"http://example.com/x\""},
        {"\"{fb}\" -url \"%1\"", "", std::nullopt},
        {"C:\\Nowhere\\browser.exe -url \"%1\"", "http://example.com/", std::nullopt},
    };
    for (const TShellCase& c : cases) {
        std::string command =
            rt::StringReplace(c.Command, "{ie}", temp_ + "iexplore.exe", rt::rfNone);
        command = Expand(command);
        SCOPED_TRACE(command + " with " + c.Url);
        DeleteFileA(record_.c_str());
        EXPECT_EQ(LaunchUrlWithShell(c.Url, command), c.Expected.has_value());
        if (c.Expected)
            EXPECT_EQ(BrowserStarts(1), std::vector<std::string>{*c.Expected});
        else
            EXPECT_TRUE(BrowserStartsSoFar().empty());
    }
}

// ---- DDE ----------------------------------------------------------------------------------------

TEST_F(BrowserTest, DdeActivatesTheBrowserAndOpensTheUrl)
{
    const std::string service = "nexoraprobe" + std::to_string(GetCurrentProcessId());
    const std::string ddeRecord = temp_ + "dde.log";
    TDdeServer server(service, ddeRecord);
    ASSERT_TRUE(server.Started());

    EXPECT_TRUE(LaunchUrlWithDde("http://example.com/a b",
                                 "C:\\Browsers\\" + service + ".exe -url \"%1\""));
    EXPECT_EQ(WaitForLines(ddeRecord, 2),
              (std::vector<std::string>{
                  "REQUEST\tWWW_Activate\t0xFFFFFFFF,0x0",
                  "REQUEST\tWWW_OpenURL\t\"http://example.com/a b\",,0xFFFFFFFF,0x0,,,"}));
    EXPECT_TRUE(BrowserStartsSoFar().empty());
}

TEST_F(BrowserTest, DdeToNetscape6ExecutesTheOpenMacro)
{
    const std::string ddeRecord = temp_ + "dde.log";
    TDdeServer server("Netscape6", ddeRecord);
    ASSERT_TRUE(server.Started());

    EXPECT_TRUE(LaunchUrlWithDde("http://example.com/", "C:\\Netscape\\NETSCP6.EXE"));
    EXPECT_EQ(WaitForLines(ddeRecord, 1),
              std::vector<std::string>{"EXECUTE\tWWW_OpenURL\t-url \"http://example.com/\""});
}

TEST_F(BrowserTest, BrowserEntriesOpenThroughDdeOrTheShell)
{
    SetEra(false);
    PutString(HKEY_LOCAL_MACHINE, AppPaths + "firefox.exe", "", StandinPath("fakebrowser.exe"));
    TWebBrowserList list;
    TWebBrowserFirefox* firefox = list.FindByClass<TWebBrowserFirefox>();
    ASSERT_TRUE(firefox->IsInstalled());

    // Without a DDE server the browser is started instead.
    EXPECT_TRUE(firefox->OpenUrl("http://example.com/1", false));
    EXPECT_EQ(BrowserStarts(1), std::vector<std::string>{"http://example.com/1"});

    {
        const std::string ddeRecord = temp_ + "dde.log";
        TDdeServer server("fakebrowser", ddeRecord);
        ASSERT_TRUE(server.Started());
        EXPECT_TRUE(firefox->OpenUrl("http://example.com/2", false));
        EXPECT_EQ(WaitForLines(ddeRecord, 2).back(),
                  "REQUEST\tWWW_OpenURL\t\"http://example.com/2\",,0xFFFFFFFF,0x0,,,");

        // Through the shell even while the browser answers DDE.
        EXPECT_TRUE(firefox->OpenUrl("www.example.com/3", true));
        EXPECT_EQ(BrowserStarts(2),
                  (std::vector<std::string>{"http://example.com/1", "\"www.example.com/3\""}));
        EXPECT_EQ(WaitForLines(ddeRecord, 2).size(), 2u);
    }
}

// ---- Internet Explorer --------------------------------------------------------------------------

using TEvents = std::vector<std::string>;

struct TReuseCase {
    const char* Name;
    void (*Prepare)(fakeie::TState& first);
    bool NewWindow;
    bool NewOnesStayHidden;
    bool Result;
    size_t Created;
    TEvents FirstEvents;  // after the first page
    TEvents SecondEvents; // of the window created for the second page, if any
};

TEST_F(BrowserTest, InternetExplorerReusesItsLastWindowWhenItCan)
{
    const std::vector<TReuseCase> cases = {
        {"reused",
         [](fakeie::TState&) {},
         false,
         false,
         true,
         1,
         {"Visible=true", "Busy", "Navigate2 http://second/"},
         {}},
        {"a new window asked for",
         [](fakeie::TState&) {},
         true,
         false,
         true,
         2,
         {},
         {"Visible=true", "Navigate2 http://second/"}},
        {"closed by the user",
         [](fakeie::TState& s) { s.Closed = true; },
         false,
         false,
         true,
         2,
         {},
         {"Visible=true", "Navigate2 http://second/"}},
        {"a pop-up",
         [](fakeie::TState& s) { s.Popup = true; },
         false,
         false,
         true,
         2,
         {},
         {"Visible=true", "Navigate2 http://second/"}},
        {"the bars cannot be asked",
         [](fakeie::TState& s) { s.BarsFail = true; },
         false,
         false,
         true,
         2,
         {},
         {"Visible=true", "Navigate2 http://second/"}},
        {"busy",
         [](fakeie::TState& s) { s.Busy = true; },
         false,
         false,
         true,
         1,
         {"Visible=true", "Busy", "Stop", "Navigate2 About:Blank", "Navigate2 http://second/"},
         {}},
        {"hidden and staying so",
         [](fakeie::TState& s) {
             ShowWindow(s.Window, SW_HIDE);
             s.StaysHidden = true;
         },
         false,
         false,
         true,
         2,
         {"Visible=true", "Busy"},
         {"Visible=true", "Navigate2 http://second/"}},
        {"no window can be shown",
         [](fakeie::TState& s) {
             ShowWindow(s.Window, SW_HIDE);
             s.StaysHidden = true;
         },
         false,
         true,
         false,
         2,
         {"Visible=true", "Busy"},
         {"Visible=true"}},
    };
    for (const TReuseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fakeie::TRegistration registration;
        ASSERT_HRESULT_SUCCEEDED(registration.Result());
        fakeie::TFactory& factory = registration.Factory();
        TWebBrowserInternetExplorer explorer;

        ASSERT_TRUE(explorer.OpenUrl("http://first/", false));
        ASSERT_EQ(factory.Created.size(), 1u);
        fakeie::TState& first = *factory.Created[0];
        EXPECT_EQ(first.Events, (TEvents{"Visible=true", "Navigate2 http://first/"}));
        EXPECT_EQ(explorer.GetMainWindow(), first.Window);

        first.Events.clear();
        c.Prepare(first);
        factory.NewStaysHidden = c.NewOnesStayHidden;
        EXPECT_EQ(explorer.OpenUrl("http://second/", c.NewWindow), c.Result);
        ASSERT_EQ(factory.Created.size(), c.Created);
        EXPECT_EQ(first.Events, c.FirstEvents);
        const fakeie::TState& used = *factory.Created.back();
        if (c.Created > 1) {
            EXPECT_EQ(used.Events, c.SecondEvents);
        }
        EXPECT_EQ(explorer.GetMainWindow(), c.Result ? used.Window : nullptr);
    }
}

TEST_F(BrowserTest, ClosedWindowsGiveWayToTheOnesStartedBefore)
{
    fakeie::TRegistration registration;
    ASSERT_HRESULT_SUCCEEDED(registration.Result());
    auto& created = registration.Factory().Created;
    TWebBrowserInternetExplorer explorer;
    ASSERT_TRUE(explorer.OpenUrl("http://first/", false));
    ASSERT_TRUE(explorer.OpenUrl("http://second/", true));
    ASSERT_TRUE(explorer.OpenUrl("http://third/", true));
    ASSERT_EQ(created.size(), 3u);
    created[1]->Closed = true;
    created[2]->Closed = true;

    EXPECT_TRUE(explorer.OpenUrl("http://fourth/", false));
    EXPECT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0]->Events.back(), "Navigate2 http://fourth/");
    EXPECT_EQ(explorer.GetMainWindow(), created[0]->Window);
}

TEST_F(BrowserTest, ReusedHiddenOrMinimisedWindowIsRestored)
{
    fakeie::TRegistration registration;
    ASSERT_HRESULT_SUCCEEDED(registration.Result());
    TWebBrowserInternetExplorer explorer;
    ASSERT_TRUE(explorer.OpenUrl("http://first/", false));
    HWND window = registration.Factory().Created[0]->Window;

    WINDOWPLACEMENT saved{};
    saved.length = sizeof saved;
    saved.showCmd = SW_SHOWNORMAL;
    saved.rcNormalPosition = {40, 50, 440, 350};
    PutBinary(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Window_Placement",
              &saved, sizeof saved);

    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(explorer.OpenUrl("http://second/", false));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 40);
    EXPECT_EQ(placement.rcNormalPosition.top, 50);
    EXPECT_EQ(placement.rcNormalPosition.right, 440);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 350);
    EXPECT_TRUE(IsWindowVisible(window));

    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    ASSERT_TRUE(explorer.OpenUrl("http://third/", false));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(registration.Factory().Created.size(), 1u);
}

// ---- OpenUrl ------------------------------------------------------------------------------------

struct TOpenUrlCase {
    const char* Name;
    bool UseShell;
    bool Asynchronous;
    bool ExplorerAvailable;
    bool ExpectShell;
};

TEST_F(BrowserTest, OpenUrlGoesThroughTheShellOrInternetExplorer)
{
    // The shell opens this test's own protocol with the stand-in browser.
    PutString(HKEY_CLASSES_ROOT, "nexoratest", "URL Protocol", "");
    PutString(HKEY_CLASSES_ROOT, "nexoratest\\shell\\open\\command", "", Expand("\"{fb}\" \"%1\""));
    SetEra(false);
    const std::vector<TOpenUrlCase> cases = {
        {"shell asked for", true, false, true, true},
        {"shell asked for, without waiting", true, true, true, true},
        {"Internet Explorer", false, false, true, false},
        {"no Internet Explorer", false, false, false, true},
    };
    for (const TOpenUrlCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DoneWebBrowserList();
        DeleteFileA(record_.c_str());
        RegDeleteTreeA(Scratch(0), nullptr);
        RegDeleteKeyA(Scratch(1), HttpDdeApplication.c_str());
        if (c.ExplorerAvailable) {
            PutString(HKEY_LOCAL_MACHINE, IEKey, "Version", "6.0.2900.2180");
            PutString(HKEY_CLASSES_ROOT, HttpDdeApplication, "", "IExplore");
        }
        fakeie::TRegistration registration;
        ASSERT_HRESULT_SUCCEEDED(registration.Result());
        EXPECT_EQ(IsInternetExplorerAvailable(), c.ExplorerAvailable);

        OpenUrl(rt::Variant("nexoratest:page?x=1"), c.UseShell, c.Asynchronous);
        if (c.ExpectShell) {
            EXPECT_EQ(BrowserStarts(1), std::vector<std::string>{"\"nexoratest:page?x=1\""});
            EXPECT_TRUE(registration.Factory().Created.empty());
        } else {
            ASSERT_EQ(registration.Factory().Created.size(), 1u);
            // A new window without a saved placement is shown all the same.
            EXPECT_EQ(registration.Factory().Created[0]->Events,
                      (TEvents{"Navigate2 nexoratest:page?x=1", "Visible=true"}));
            Sleep(300);
            EXPECT_TRUE(BrowserStartsSoFar().empty());
        }
    }
}

} // namespace

} // namespace browser_test
