#include "foundation/system/pages.h"

#include "browser_fakeie.h"
#include "foundation/files/filetools.h"
#include "foundation/system/browser.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pages_test {

namespace {

// A scheme of the test's own, registered in the machine's classes (the desktop's shell is
// another process and reads the real registry), whose handler is a copy of the stand-in in the
// test's folder: its record there says which process started it.
class PageDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        scheme_ =
            "nexorapage" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(++counter);
        folder_ = GetTempFolder() + scheme_ + "\\";
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        handler_ = folder_ + "pagehandler.exe";
        ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\pagehandler.exe").c_str(),
                              handler_.c_str(), FALSE));
        record_ = folder_ + "pagehandler.log";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (scheme_ + "\\shell\\open\\command").c_str(),
                                  0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string command = "\"" + handler_ + "\" \"%1\"";
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, scheme_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
            RegCloseKey(key);
        }
        DoneWebBrowserList();
    }

    void TearDown() override
    {
        DoneWebBrowserList();
        RegDeleteTreeA(HKEY_CLASSES_ROOT, scheme_.c_str());
        RemoveTree(rt::ExcludeTrailingBackslash(folder_));
    }

    std::string Url(const std::string& page) const { return scheme_ + ":" + page; }

    // The handler's starts once there are count of them (or the time is up): the parent's
    // program, its process id and the handler's command line, split at tabs.
    std::vector<std::vector<std::string>> Starts(size_t count, DWORD wait = 20000)
    {
        std::vector<std::vector<std::string>> starts;
        PumpUntil(
            [&] {
                starts.clear();
                for (const std::string& line : ReadLines(record_)) {
                    std::vector<std::string> fields;
                    size_t start = 0;
                    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos;
                         start = tab + 1)
                        fields.push_back(line.substr(start, tab - start));
                    fields.push_back(line.substr(start));
                    starts.push_back(fields);
                }
                return starts.size() >= count;
            },
            wait);
        return starts;
    }

    const rt::TComInitGuard com_;
    std::string scheme_;
    std::string folder_;
    std::string handler_;
    std::string record_;
};

// The door's lines, for the length of a test.
class TLogLines {
public:
    TLogLines()
        : seam_(SetPageLog, TPageLog([this](const std::string& line) { Lines.push_back(line); }))
    {
    }
    std::vector<std::string> Lines;

private:
    rt::TScopedSeam<TPageLog> seam_;
};

bool IsDesktopProcess(const std::vector<std::string>& start)
{
    return start.size() == 3 && _stricmp(start[0].c_str(), "explorer.exe") == 0 &&
           start[1] != std::to_string(GetCurrentProcessId());
}

} // namespace

// Wine's token is an elevated administrator's. The page goes to the desktop's shell, which starts
// the page's handler as the desktop's user; where that shell cannot be reached (Wine 8 here: its
// desktop offers the shell windows only through its COM service, which does not start in the
// tests' prefix) the page is not opened and the log says why. Either way the run starts nothing.
TEST_F(PageDoorTest, AnElevatedRunOpensThePageAsTheDesktopsUserOrSaysItDidNot)
{
    ASSERT_TRUE(PagesOpenAsDesktopUser());
    const TLogLines log;
    const bool opened = OpenPage(Url("welcome"), TPageWay::Shell);
    const auto starts = Starts(1, opened ? 20000 : 1500);
    if (opened) {
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_TRUE(IsDesktopProcess(starts[0])) << starts[0].front();
        EXPECT_TRUE(log.Lines.empty());
    } else {
        EXPECT_TRUE(starts.empty());
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_EQ(log.Lines[0].rfind("Page not opened: the run is elevated, and the desktop's ", 0),
                  0u)
            << log.Lines[0];
        EXPECT_NE(log.Lines[0].find(", so it cannot open as the desktop's user: " + Url("welcome")),
                  std::string::npos)
            << log.Lines[0];
    }
}

// Every way the design opens a page by (the shell, waiting or not, with or without its error
// boxes; a new or a reused Internet Explorer window; a browser's program, asked over DDE first)
// goes to the desktop's shell; without it nothing opens, each page is logged, and no browser
// starts as the run's account: neither the shell's handler nor the automation server.
TEST_F(PageDoorTest, AnElevatedRunWithoutTheDesktopsShellStartsNoBrowser)
{
    ASSERT_TRUE(PagesOpenAsDesktopUser());
    const auto noShell =
        rt::ScopedSeam(SetDesktopShellOverride, std::optional<HRESULT>(REGDB_E_CLASSNOTREG));
    fakeie::TRegistration explorer;
    ASSERT_HRESULT_SUCCEEDED(explorer.Result());
    const TLogLines log;
    const std::string program = "\"" + handler_ + "\" -url \"%1\"";

    OpenUrl(rt::Variant(Url("shell")), true, false);
    OpenUrl(rt::Variant(Url("async")), true, true);
    EXPECT_FALSE(OpenPage(Url("explorer"), TPageWay::InternetExplorer));
    EXPECT_FALSE(OpenPage(Url("errors"), TPageWay::ShellShowingErrors));
    EXPECT_FALSE(LaunchUrlWithShell(Url("program"), program));
    EXPECT_FALSE(LaunchUrlWithDde(Url("dde"), program));
    TWebBrowserInternetExplorer window;
    EXPECT_FALSE(window.OpenUrl(Url("reused"), false));
    EXPECT_EQ(ErrorCodeOf([] { CoInternetExplorer::Create(); }), E_ACCESSDENIED);

    const std::vector<std::string> pages = {"shell",   "async", "explorer", "errors",
                                            "program", "dde",   "reused"};
    ASSERT_EQ(log.Lines.size(), pages.size() + 1);
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(log.Lines[i], "Page not opened: the run is elevated, and the desktop's shell "
                                "windows cannot be reached (0x80040154), so it cannot open as the "
                                "desktop's user: " +
                                    Url(pages[i]));
    EXPECT_EQ(log.Lines.back(), "Browser not started: the run is elevated, and a browser it "
                                "started would run as its account");
    EXPECT_TRUE(Starts(1, 1500).empty());
    EXPECT_TRUE(explorer.Factory().Created.empty());
}

// A run that is not elevated keeps the design's ways: the shell's handler starts as its child.
TEST_F(PageDoorTest, ARunThatIsNotElevatedStartsThePageItself)
{
    const auto notElevated = rt::ScopedSeam(SetRunElevatedOverride, std::optional<bool>(false));
    EXPECT_TRUE(OpenPage(Url("own"), TPageWay::Shell));
    const auto starts = Starts(1);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].size(), 3u);
    EXPECT_EQ(starts[0][1], std::to_string(GetCurrentProcessId()));
}

} // namespace pages_test
