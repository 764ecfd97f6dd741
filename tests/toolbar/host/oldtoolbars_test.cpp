// The import of earlier toolbars from their fixed folders and keys (made and removed by these
// tests, which run one after the other in one program), and their uninstalling: the uninstaller
// stand-in copied in as "uninstall.exe", the registration stand-in as the system folder's
// "KLBar.dll". Browsers come from the band switch's seams.
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "tests/adminonly_seam.h"
#include "tests/testpaths.h"
#include "tests/toolbar/browserfakes.h"
#include "tests/toolbar/host/installfixture.h"
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/oldtoolbars.h"

#include <gtest/gtest.h>

#include <optional>

namespace oldtoolbars_test {

using namespace installtest;
using toolbarhost::kOldToolbars;

namespace {

class OldToolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RemoveFolders();
        toolbarhost::ReleaseOldToolbarsConfig();
        Brand("MarloweToolbarUK");
        windows_.emplace(toolbarhost::SetShellWindowsFactoryHook,
                         [] { return rt::ComPtr<IShellWindows>(); });
        application_.emplace(toolbarhost::SetIEApplicationFactoryHook, [this] {
            hidden_.push_back(rt::MakeComObject<browserfakes::TFakeBrowser>());
            return rt::ComPtr<IWebBrowser2>(hidden_.back().Get());
        });
    }
    void TearDown() override
    {
        windows_.reset();
        application_.reset();
        hidden_.clear();
        toolbarhost::ReleaseOldToolbarsConfig();
        RemoveFolders();
        if (!klbar_.empty())
            DeleteFileA(klbar_.c_str());
        CoUninitialize();
    }

    void Brand(const std::string& id)
    {
        library_.Brand({{"BrandingID", id}, {"SearchHistoryConfigToken", "SearchHistory"}});
    }
    static void RemoveFolders()
    {
        for (const auto& toolbar : kOldToolbars)
            RemoveTree(rt::ExcludeTrailingPathDelimiter(toolbar.InstallFolder));
    }
    static void MakeCache(int row, const std::map<std::string, std::string>& files = {})
    {
        SHCreateDirectoryExA(nullptr, kOldToolbars[row].CacheFolder, nullptr);
        for (const auto& [name, bytes] : files)
            WriteFileBytes(kOldToolbars[row].CacheFolder + name, bytes);
    }
    static std::string Key(int row, const std::string& sub = {})
    {
        return std::string(kOldToolbars[row].RegistryKey).substr(1) + sub;
    }
    // The uninstaller stand-in in the row's install folder, recording its command lines.
    static std::string AddUninstaller(int row)
    {
        const std::string exe = std::string(kOldToolbars[row].InstallFolder) + "uninstall.exe";
        SHCreateDirectoryExA(nullptr, kOldToolbars[row].InstallFolder, nullptr);
        EXPECT_TRUE(
            CopyFileA((NexoraTestPath("NEXORA_STANDINS_BIN") + "\\installhelper.exe").c_str(),
                      exe.c_str(), FALSE));
        WriteFileBytes(exe + ".calls", "");
        return exe;
    }
    // A named value as a new value manager reads it back from the store.
    static std::string Named(const wchar_t* name)
    {
        const auto values = rt::MakeComObject<toolbarengine::TValueManager>("", "", "");
        rt::Variant value;
        if (values->GetValue(name, value) != S_OK)
            return "<absent>";
        return value.AsString();
    }

    TRegistryRedirect redirect_{UniqueTestKey()};
    // The fixed folders read as Program Files' (Wine reads every file as the prefix user's).
    std::optional<rt::TScopedSeam<TOwnerAndDaclReader>> rights_{
        std::in_place, SetOwnerAndDaclReadOverride, AdministratorsOnlyReader()};
    TLibraryFolder library_;
    std::vector<rt::ComPtr<browserfakes::TFakeBrowser>> hidden_;
    std::optional<rt::TScopedSeam<toolbarhost::TShellWindowsFactory>> windows_;
    std::optional<rt::TScopedSeam<toolbarhost::TIEApplicationFactory>> application_;
    std::string klbar_;
};

TEST_F(OldToolbars, TheFirstRowOfTheEditionIsImportedAndAllAreUninstalled)
{
    MakeCache(0);
    SetDword(HKEY_CURRENT_USER, Key(0, "\\Options"), "AutoHistory", 1);
    MakeCache(1);
    SetDword(HKEY_CURRENT_USER, Key(1, "\\Options"), "NewWindow", 1);
    MakeCache(2);
    SetDword(HKEY_CURRENT_USER, Key(2, "\\Options"), "ShowCaptions", 0);
    std::vector<std::string> uninstallers;
    for (int row = 0; row < toolbarhost::kOldToolbarCount; ++row)
        uninstallers.push_back(AddUninstaller(row));
    WriteFileBytes(std::string(kOldToolbars[1].InstallFolder) + "toolbar.ini",
                   "[Main]\r\nUninstalledPage=http://old/bye\r\nLanguage=en\r\n");

    EXPECT_TRUE(toolbarhost::ImportOldToolbars());
    EXPECT_EQ(Named(L"StartSearchAutomatically"), "False"); // row 0 is another edition's
    EXPECT_EQ(Named(L"OpenSearchResultsNewWindow"), "True");
    EXPECT_EQ(Named(L"DisplayButtonLabel"), "True"); // row 2 is not read
    for (const std::string& exe : uninstallers) {
        const std::vector<std::string> calls = ReadLines(exe + ".calls");
        ASSERT_EQ(calls.size(), 1u) << exe;
        EXPECT_NE(calls[0].find("-uninstall"), std::string::npos) << calls[0];
    }
    const std::string ini = ReadAll(std::string(kOldToolbars[1].InstallFolder) + "toolbar.ini");
    EXPECT_EQ(ini.find("UninstalledPage"), std::string::npos);
    EXPECT_NE(ini.find("Language=en"), std::string::npos);
    // Each product's band and the KLBar band were hidden in a silent browser.
    EXPECT_EQ(hidden_.size(), static_cast<size_t>(toolbarhost::kOldToolbarCount + 1));
    EXPECT_EQ(hidden_[1]->BarCalls[1],
              std::string("ShowBrowserBar ") + kOldToolbars[1].BandClassID + " False -1");
}

// The setup runs elevated: an uninstaller that users other than administrators can change, or
// whose folder they can, is not started, and its settings file is left as it is.
TEST_F(OldToolbars, AnUninstallerOthersCanChangeIsNotStarted)
{
    const std::string changeable = AddUninstaller(2);
    const std::string kept = AddUninstaller(3);
    const std::string ini = std::string(kOldToolbars[2].InstallFolder) + "toolbar.ini";
    WriteFileBytes(ini, "[Main]\r\nUninstalledPage=http://old/bye\r\n");
    // "program files\marlowe2", as a final path holds it.
    const std::string folder = std::string(kOldToolbars[2].InstallFolder).substr(3, 22);
    rights_.reset();
    rights_.emplace(SetOwnerAndDaclReadOverride, [folder](const std::wstring& path) {
        // Users may change row 2's folder and what lies there.
        const bool inRow2 = rt::LowerCase(rt::WideToAnsi(path)).find(folder) != std::string::npos;
        return DescriptorOfText(inRow2 ? L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)"
                                       : kAdministratorsOnlySddl);
    });

    toolbarhost::UninstallOldToolbars();
    EXPECT_TRUE(ReadLines(changeable + ".calls").empty());
    EXPECT_NE(ReadAll(ini).find("UninstalledPage"), std::string::npos);
    EXPECT_EQ(ReadLines(kept + ".calls").size(), 1u);
}

TEST_F(OldToolbars, TheGenericEditionTakesTheFirstRowPresent)
{
    Brand("MarloweToolbar");
    MakeCache(4);
    SetDword(HKEY_CURRENT_USER, Key(4, "\\Options"), "HighlightByDefault", 1);
    MakeCache(6);
    EXPECT_TRUE(toolbarhost::ImportOldToolbars());
    EXPECT_EQ(Named(L"HighlightToggleButtonDown"), "True");

    // No earlier toolbar: nothing imported, the uninstallers still looked for.
    RemoveFolders();
    const std::string exe = AddUninstaller(3);
    EXPECT_FALSE(toolbarhost::ImportOldToolbars());
    EXPECT_EQ(ReadLines(exe + ".calls").size(), 1u);
}

TEST_F(OldToolbars, OptionsAndTheirDefaults)
{
    const struct {
        const char* boxSize; // nullptr: absent
        const char* searchEditSize;
    } cases[] = {{"0", "100"}, {"1", "200"}, {"2", "300"}, {"7", "200"}, {nullptr, "200"}};
    MakeCache(1);
    for (const auto& c : cases) {
        RegDeleteTreeA(HKEY_CURRENT_USER, Key(1).c_str());
        toolbarhost::ReleaseOldToolbarsConfig();
        if (c.boxSize)
            SetText(HKEY_CURRENT_USER, Key(1, "\\Options"), "BoxSize", c.boxSize);
        EXPECT_TRUE(toolbarhost::ImportOldToolbar(1));
        EXPECT_EQ(Named(L"SearchEditSize"), c.searchEditSize) << (c.boxSize ? c.boxSize : "none");
    }
    // Without "\Options" every option is its declared default.
    const std::pair<const wchar_t*, const char*> defaults[] = {
        {L"StartSearchAutomatically", "False"},   {L"HighlightToggleButtonDown", "False"},
        {L"OpenSearchResultsNewWindow", "False"}, {L"PopupBlockerEnabled", "True"},
        {L"DisplayButtonLabel", "True"},          {L"ShowBlockedPopupCount", "True"},
        {L"RememberSearchTerms", "True"},         {L"PointerWhenPopupIsBlocked", "True"},
        {L"SoundWhenPopupIsBlocked", "True"}};
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(Named(name), value) << rt::WideToAnsi(name);
    EXPECT_EQ(Named(L"DisplayPopupBlockerBtn"), "<absent>");
}

TEST_F(OldToolbars, ButtonsCustomButtonsExceptionsAndHistory)
{
    MakeCache(2, {{"COMBOSEARCH.acs", "first\r\nsecond\r\nthird\r\n"},
                  {"usergoodsites.txt",
                   "example.com\r\nHTTP://www.site.org/page\r\nbad address\r\nother.net\r\n"}});
    SetDword(HKEY_CURRENT_USER, Key(2, "\\Options\\Buttons"), "STOP_POPUP", 0);
    SetText(HKEY_CURRENT_USER, Key(2, "\\CustomButtons\\a"), "Caption", "News");
    SetText(HKEY_CURRENT_USER, Key(2, "\\CustomButtons\\a"), "Link", "http://news/");
    SetText(HKEY_CURRENT_USER, Key(2, "\\CustomButtons\\b"), "Caption", "No link");
    SetText(HKEY_CURRENT_USER, Key(2, "\\CustomButtons\\c"), "Caption", "Mail");
    SetText(HKEY_CURRENT_USER, Key(2, "\\CustomButtons\\c"), "Link", "http://mail/");

    EXPECT_TRUE(toolbarhost::ImportOldToolbar(2));
    EXPECT_EQ(Named(L"DisplayPopupBlockerBtn"), "0");
    EXPECT_EQ(Named(L"DisplayHighlightBtn"), "<absent>");
    EXPECT_EQ(Named(L"CustomButtonsList"), "News\r\nhttp://news/\r\nMail\r\nhttp://mail/\r\n");
    // The file's first line is the most recent search.
    EXPECT_EQ(Named(L"SearchHistory"), "third,second,first");
    EXPECT_EQ(Named(L"AllowedURLs"), "example.com 1 www.site.org 1 other.net 1");
    EXPECT_EQ(
        TextValue(HKEY_CURRENT_USER, "Software\\BrandTest\\Values\\PopupBlocker", "Exceptions"),
        "example.com 1 www.site.org 1 other.net 1");
}

TEST_F(OldToolbars, KLBarIsUnregisteredAndItsUninstallEntriesGo)
{
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    MakeKey(HKEY_LOCAL_MACHINE, uninstall + "Halvern\\Sub");
    MakeKey(HKEY_LOCAL_MACHINE, uninstall + "Mistcourt");
    MakeKey(HKEY_LOCAL_MACHINE, uninstall + "Other");
    toolbarhost::UninstallKLBarToolbar();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + "Halvern"));

    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    klbar_ = std::string(system) + "\\KLBar.dll";
    ASSERT_TRUE(CopyFileA((NexoraTestPath("NEXORA_STANDINS_BIN") + "\\regtarget.dll").c_str(),
                          klbar_.c_str(), FALSE));
    toolbarhost::UninstallKLBarToolbar();
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, "Software\\NexoraInstallerTests\\RegTargets", "Dll"),
              "unregistered " + klbar_);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + "Halvern"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + "Mistcourt"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, uninstall + "Other"));
}

TEST_F(OldToolbars, AnUninstallerThatCannotStartMakesTheAnswerFalse)
{
    MakeCache(1);
    WriteFileBytes(std::string(kOldToolbars[0].InstallFolder) + "uninstall.exe", "not a program");
    const std::string later = AddUninstaller(5);
    EXPECT_FALSE(toolbarhost::ImportOldToolbars());
    EXPECT_EQ(Named(L"PopupBlockerEnabled"), "True"); // the import itself happened
    EXPECT_TRUE(ReadLines(later + ".calls").empty());
}

} // namespace

} // namespace oldtoolbars_test
