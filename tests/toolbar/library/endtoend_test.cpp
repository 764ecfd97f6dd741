// The toolbar as a browser meets it: the built library registered with regsvr32, installed
// through rundll32's ExecuteInstallerOperationWithParam, its band made by COM (and once through
// CreatePlugin) and shown with the sample toolbar in BandHost.exe, hidden through rundll32, then
// removed again leaving no key behind.
#include "forms/drawing/png.h"
#include "tests/screenshot.h"
#include "tests/toolbar/library/libraryfixture.h"
// The sample brand's toolbar content comes with the toolbar form; until then the band is shown
// without it.
#if __has_include("tests/toolbar/samplecontent.h")
#include "tests/toolbar/samplecontent.h"
#define NEXORA_SAMPLE_TOOLBAR 1
#endif

#include <gtest/gtest.h>

#include <sstream>

namespace endtoend_test {

using namespace librarytest;

namespace {

class TBandHostRun {
public:
    TBandHostRun(const TLibraryCopy& copy, const std::vector<std::string>& script,
                 const std::string& library = {})
        : record_(copy.Folder() + "bandhost-record.txt")
    {
        const std::string scriptFile = copy.Folder() + "bandhost-script.txt";
        std::string text;
        for (const std::string& line : script)
            text += line + "\r\n";
        WriteBytes(scriptFile, text);
        std::string command = "\"" + std::string(NEXORA_STANDINS_BIN) +
                              "\\BandHost.exe\" /class:" + copy.BandClass() +
                              " \"/script:" + scriptFile + "\" \"/record:" + record_ + "\"";
        if (!library.empty())
            command += " \"/library:" + library + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process_));
    }
    ~TBandHostRun()
    {
        if (process_.hProcess == nullptr)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    TBandHostRun(const TBandHostRun&) = delete;
    TBandHostRun& operator=(const TBandHostRun&) = delete;

    // The exit code; -1 when the host did not end in time (it is ended then).
    int Wait(DWORD milliseconds = 120000)
    {
        DWORD code = static_cast<DWORD>(-1);
        if (process_.hProcess == nullptr)
            return -1;
        if (WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process_.hProcess, &code);
        } else {
            TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        return static_cast<int>(code);
    }
    // True once the record has the line (polled while the host runs).
    bool WaitForLine(const std::string& line, DWORD milliseconds = 120000)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            if (HasLine(line))
                return true;
            if (WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0)
                return HasLine(line);
        }
        return false;
    }
    bool HasLine(const std::string& line) const { return !LinesStartingWith(line).empty(); }
    // The recorded lines that start with the text.
    std::vector<std::string> LinesStartingWith(const std::string& start) const
    {
        std::vector<std::string> lines;
        for (const std::string& recorded : ReadLines(record_))
            if (recorded.rfind(start, 0) == 0)
                lines.push_back(recorded);
        return lines;
    }
    std::string Record() const { return ReadAll(record_); }

private:
    std::string record_;
    PROCESS_INFORMATION process_{};
};

#ifdef NEXORA_SAMPLE_TOOLBAR
// The band window's rectangle of a child as "list" recorded it ("child <class> l,t-r,b "text"").
RECT ListedRect(const std::string& line)
{
    RECT r{};
    std::istringstream words(line);
    std::string child, className, rect;
    words >> child >> className >> rect;
    char comma = 0, dash = 0;
    std::istringstream(rect) >> r.left >> comma >> r.top >> dash >> r.right >> comma >> r.bottom;
    return r;
}
#endif

// The registration the test made, also when it fails half-way: the band's class, the container's.
class TRegistrationCleanup {
public:
    explicit TRegistrationCleanup(const TLibraryCopy& copy) : copy_(copy) {}
    ~TRegistrationCleanup()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + copy_.BandClass()).c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + copy_.ContainerClass()).c_str());
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kToolbarList, 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, copy_.ContainerClass().c_str());
            RegCloseKey(key);
        }
    }
    TRegistrationCleanup(const TRegistrationCleanup&) = delete;
    TRegistrationCleanup& operator=(const TRegistrationCleanup&) = delete;

    static constexpr char kToolbarList[] = "Software\\Microsoft\\Internet Explorer\\Toolbar";

private:
    const TLibraryCopy& copy_;
};

bool ToolbarListed(const TLibraryCopy& copy)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, TRegistrationCleanup::kToolbarList, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    const bool found = RegQueryValueExA(key, copy.ContainerClass().c_str(), nullptr, nullptr,
                                        nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "clicks with the real mouse; runs alone as test_tessaro_endtoend";
    }

    // regsvr32, then the embedded install through rundll32: the root folder written, the band
    // registered.
    static void RegisterAndInstall(const TLibraryCopy& copy)
    {
        // The loaded-toolbar list is written only into an existing key.
        HKEY userKey = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, copy.Key("User").c_str(), &userKey),
                  ERROR_SUCCESS);
        RegCloseKey(userKey);

        ASSERT_EQ(copy.Regsvr32(), 0);
        EXPECT_EQ(copy.RunDll("ExecuteInstallerOperationWithParam", "Install_DoEmbeddedInstall"),
                  0);
        char root[MAX_PATH] = {};
        DWORD size = sizeof root;
        EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, copy.Key("Global").c_str(), "RootFolder",
                               RRF_RT_REG_SZ, nullptr, root, &size),
                  ERROR_SUCCESS);
        EXPECT_TRUE(rt::SameText(root, copy.Folder()));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + copy.ContainerClass()));
    }

    // UninstallIEToolbar through rundll32 and regsvr32 /u: no key of the band left.
    static void RemoveAndCheck(const TLibraryCopy& copy)
    {
        EXPECT_EQ(copy.RunDll("UninstallIEToolbar"), 0);
        ASSERT_EQ(copy.Regsvr32("/u"), 0);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + copy.BandClass()));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + copy.ContainerClass()));
        EXPECT_FALSE(ToolbarListed(copy));
    }
};

} // namespace

#ifdef NEXORA_SAMPLE_TOOLBAR
TEST_F(EndToEnd, RegisteredInstalledShownHiddenAndRemoved)
{
    TLibraryCopy copy({}, true);
    TRegistrationCleanup cleanup(copy);
    samplecontent::WriteSampleRepository(copy.Folder() + "LiveContent");
    RegisterAndInstall(copy);
    if (HasFatalFailure())
        return;

    const std::string screenshot = ScreenshotFolder() + "\\toolbar_sample.png";
    DeleteFileA(screenshot.c_str());
    {
        // From the left: the mark, the search box, the search button.
        TBandHostRun host(copy, {"children 90", "bandinfo", "list", "capture " + screenshot,
                                 "click-child 0", "click-child 1", "type paper\\r", "click-child 2",
                                 "mark ready", "message 8064 2 120", "close"});
        ASSERT_TRUE(host.WaitForLine("mark ready")) << host.Record();
        // The installer hides the band in every browser: the running toolbar is told to unload.
        EXPECT_EQ(copy.RunDll("HideIEToolbar"), 0);
        EXPECT_EQ(host.Wait(), 0) << host.Record();

        const std::vector<std::string> info = host.LinesStartingWith("bandinfo ");
        ASSERT_EQ(info.size(), 2u) << host.Record();
        EXPECT_NE(info[1].find("min=200x23"), std::string::npos) << info[1];
        EXPECT_NE(info[1].find("ideal=500x23"), std::string::npos) << info[1];
        EXPECT_TRUE(host.HasLine("ShowDW 0x0000")) << host.Record();
        EXPECT_TRUE(host.HasLine("navigate http://127.0.0.1:8080/ ")) << host.Record();
        // The search submitted from the box and from the button.
        EXPECT_EQ(host.LinesStartingWith("navigate http://127.0.0.1:8080/search?q=paper ").size(),
                  2u)
            << host.Record();
        EXPECT_EQ(host.LinesStartingWith("site message 0x8064").size(), 2u) << host.Record();
        EXPECT_TRUE(host.HasLine("CloseDW 0x0000")) << host.Record();

        // The picture: the band's whole rectangle painted, the brand's amber mark at its left
        // and the search box's white field where the box lies.
        const std::vector<std::string> children = host.LinesStartingWith("child ");
        ASSERT_GE(children.size(), 7u) << host.Record();
        forms::TPNGObject png;
        png.LoadFromFile(screenshot);
        std::vector<uint32_t> pixels;
        png.GetPixels32(pixels);
        const int width = png.Width(), height = png.Height();
        // The band's window: as high as its controls, as wide as the rebar gives it.
        ASSERT_GE(height, 22);
        ASSERT_GE(width, ListedRect(children.back()).right);
        const auto rgb = [&](int x, int y) { return pixels[y * width + x] & 0xFFFFFF; };
        // Right of the controls the form's background, one colour to the band's edges.
        const uint32_t background = rgb(width - 1, height - 1);
        EXPECT_NE(background, 0u);
        int unpainted = 0;
        for (int y = 0; y < height; ++y)
            for (int x = ListedRect(children.back()).right + 2; x < width; ++x)
                unpainted += rgb(x, y) != background ? 1 : 0;
        EXPECT_EQ(unpainted, 0);
        const uint32_t amber = 0xE0A030; // as 0xRRGGBB
        bool markShown = false;
        const RECT mark = ListedRect(children[0]);
        for (int y = mark.top; y < mark.bottom && y < height && !markShown; ++y)
            for (int x = mark.left; x < mark.right && x < width && !markShown; ++x)
                markShown = rgb(x, y) == amber;
        EXPECT_TRUE(markShown) << children[0];
        const RECT box = ListedRect(children[1]);
        const COLORREF field = GetSysColor(COLOR_WINDOW);
        EXPECT_EQ(rgb(box.left + 20, (box.top + box.bottom) / 2),
                  static_cast<uint32_t>(GetRValue(field) << 16 | GetGValue(field) << 8 |
                                        GetBValue(field)))
            << children[1];
    }
    {
        TBandHostRun host(copy, {"children 90", "close"}, copy.Dll());
        EXPECT_EQ(host.Wait(), 0) << host.Record();
        EXPECT_TRUE(host.HasLine("CreatePlugin 0x0000")) << host.Record();
        EXPECT_TRUE(host.HasLine("CloseDW 0x0000")) << host.Record();
    }

    RemoveAndCheck(copy);
}
#else
TEST_F(EndToEnd, RegisteredInstalledShownHiddenAndRemoved)
{
    TLibraryCopy copy({}, true);
    TRegistrationCleanup cleanup(copy);
    RegisterAndInstall(copy);
    if (HasFatalFailure())
        return;

    {
        TBandHostRun host(copy, {"capture " + copy.Folder() + "band.png", "close"});
        EXPECT_EQ(host.Wait(), 0) << host.Record();
        EXPECT_TRUE(host.HasLine("ShowDW 0x0000")) << host.Record();
        EXPECT_TRUE(host.HasLine("CloseDW 0x0000")) << host.Record();
    }
    {
        TBandHostRun host(copy, {"close"}, copy.Dll());
        EXPECT_EQ(host.Wait(), 0) << host.Record();
        EXPECT_TRUE(host.HasLine("CreatePlugin 0x0000")) << host.Record();
    }

    EXPECT_EQ(copy.RunDll("HideIEToolbar"), 0);
    RemoveAndCheck(copy);
}
#endif

}  // namespace endtoend_test
