#include "setup/integration/searchprotocolhandler.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/setup/setupfixture.h"

#include <vector>

namespace searchprotocolhandler_test {

using namespace setup;

namespace {

const char classKey[] = "SOFTWARE\\Classes\\Nexora.Search";
const char userChoice[] =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\search\\UserChoice";

} // namespace

class SearchProtocolHandler : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        settings_.Handler = "Nexora.Search";
        settings_.Capabilities = "Software\\Vendor\\Nexora\\Capabilities";
        settings_.ProgramPath = "C:\\Program Files\\Nexora\\Nexora.exe";
        settings_.LongApplicationName = "Nexora Desktop Search";
        settings_.IntegrationName = "Nexora";
        settings_.IntegrationDescription = "Searches your desktop";
        settings_.ReadPreviousHandler = [this] { return previous_; };
        settings_.DeletePreviousHandler = [this] { previousDeleted_ = true; };
        Apply();
    }
    void TearDown() override { TSetupFixture::TearDown(); }
    void Apply() { SetSearchProtocolSettingsOverride(settings_); }
    // Nothing of the registration is left.
    void ExpectNothingLeft()
    {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, classKey));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, settings_.Capabilities));
        EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications",
                          settings_.LongApplicationName),
                  "<missing>");
    }

    TSearchProtocolSettings settings_;
    std::string previous_;
    bool previousDeleted_ = false;

    // Seams the tests set; each comes back when the test ends.
    const rt::TScopedSeam<std::optional<TSearchProtocolSettings>> settingsSeam_{
        SetSearchProtocolSettingsOverride, std::nullopt};
    const rt::TScopedSeam<std::function<void(const std::string& key)>> writeSeam_{
        SetSearchProtocolWriteHook, nullptr};
};

TEST_F(SearchProtocolHandler, RegisterWritesTheProtocolAndCapabilitiesAndUnregisterRemovesThem)
{
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications", "Other", "Software\\Other");
    TWindowsSearchProtocolHandler::Register();
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, classKey, "URL Protocol"), "");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, classKey, ""), "Windows Search Protocol");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, classKey, "FriendlyTypeName"), "Windows Search Protocol");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, std::string(classKey) + "\\DefaultIcon", ""),
              "C:\\Program Files\\Nexora\\Nexora.exe,0");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, std::string(classKey) + "\\shell\\open\\command", ""),
              "\"C:\\Program Files\\Nexora\\Nexora.exe\" /searchcommand %1");
    EXPECT_EQ(
        GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications", "Nexora Desktop Search"),
        settings_.Capabilities);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, settings_.Capabilities, "ApplicationName"), "Nexora");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, settings_.Capabilities, "ApplicationDescription"),
              "Searches your desktop");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, settings_.Capabilities + "\\UrlAssociations", "search"),
              "Nexora.Search");
    EXPECT_TRUE(IsProtocolClassRegistered("nexora.search"));
    EXPECT_FALSE(IsProtocolClassRegistered(""));

    TWindowsSearchProtocolHandler::Unregister();
    ExpectNothingLeft();
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications", "Other"),
              "Software\\Other");
    EXPECT_TRUE(previousDeleted_);
}

TEST_F(SearchProtocolHandler, CapabilitiesEndingInABackslashGetNoSecondOne)
{
    settings_.Capabilities = "Software\\Vendor\\Nexora\\Capabilities\\";
    Apply();
    TWindowsSearchProtocolHandler::Register();
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Nexora\\Capabilities\\UrlAssociations",
                      "search"),
              "Nexora.Search");
}

TEST_F(SearchProtocolHandler, UnregisterGivesTheUsersChoiceBack)
{
    struct {
        const char* current;
        const char* previous;
        bool previousRegistered;
        const char* expected;
    } cases[] = {
        {"nexora.SEARCH", "Other.Search", true, "Other.Search"},
        {"Nexora.Search", "Removed.Search", false, "Explorer.AssocProtocol.search-ms"},
        {"Nexora.Search", "", false, "Explorer.AssocProtocol.search-ms"},
        {"Third.Search", "Other.Search", true, "Third.Search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes");
        if (c.previousRegistered)
            SetText(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\Classes\\") + c.previous, "", "x");
        SetText(HKEY_CURRENT_USER, userChoice, "progid", c.current);
        previous_ = c.previous;
        previousDeleted_ = false;
        TWindowsSearchProtocolHandler::Register();
        TWindowsSearchProtocolHandler::Unregister();
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, userChoice, "progid"), c.expected);
        EXPECT_TRUE(previousDeleted_);
        ExpectNothingLeft();
    }
}

TEST_F(SearchProtocolHandler, AFailedWriteUndoesEverythingAndRaises)
{
    std::vector<std::string> written;
    const auto failingWrite =
        rt::ScopedSeam(SetSearchProtocolWriteHook, [&](const std::string& key) {
            written.push_back(key);
            if (key.find("UrlAssociations") != std::string::npos)
                throw EQPXRegistryWindowsError(ERROR_ACCESS_DENIED);
        });
    EXPECT_THROW(TWindowsSearchProtocolHandler::Register(),
                 setup::EWindowsSearchProtocolHandlerException);
    EXPECT_EQ(written.size(), 6u) << "every key before the failing one was written";
    ExpectNothingLeft();
}

TEST_F(SearchProtocolHandler, WithoutAHandlerOnlyTheUserChoiceIsRestored)
{
    SetText(HKEY_LOCAL_MACHINE, settings_.Capabilities, "ApplicationName", "kept");
    SetText(HKEY_CURRENT_USER, userChoice, "progid", "Other.Search");
    settings_.Handler.clear();
    Apply();
    TWindowsSearchProtocolHandler::Register();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications"));
    TWindowsSearchProtocolHandler::Unregister();
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, settings_.Capabilities, "ApplicationName"), "kept");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, userChoice, "progid"), "Other.Search");
    EXPECT_TRUE(previousDeleted_);
}

// The settings as the branding gives them: its capabilities key lies below the branding's own
// key, and a branding that names none registers nothing and removes nothing of that key.
TEST_F(SearchProtocolHandler, TheBrandingsCapabilitiesKeyOrNone)
{
    const std::string brandingKey = "Software\\Quillfen\\QuillfenSearch";
    const std::string sample = std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding\\";
    const std::string line = "NexoraIntegrationConfigKeyLocation=\"Capabilities\"";
    const char* const locations[] = {"Capabilities", ""};
    for (const std::string location : locations) {
        SCOPED_TRACE(location);
        // A package folder of its own for each: the package in use keeps its files open.
        const std::string package = folder_ + "\\package" + std::to_string(location.size());
        for (const char* name : {"Config.ini", "DynamicButtons.ini", "InstallerConfig.ini"})
            WriteFileBytes(package + "\\Branding\\" + name, ReadAll(sample + name));
        std::string core = ReadAll(sample + "ApplicationCore.ini");
        const size_t at = core.find(line);
        ASSERT_NE(at, std::string::npos);
        core.replace(at, line.size(), "NexoraIntegrationConfigKeyLocation=\"" + location + "\"");
        WriteFileBytes(package + "\\Branding\\ApplicationCore.ini", core);
        const auto branding = TBrandingManager::CreateForBuild(package, "49", "ENU", false);
        ASSERT_TRUE(branding->Loaded());
        TAppConfig config(branding->ApplicationCore());
        const auto installerBranding = rt::ScopedSeam(
            SetInstallerBrandingOverride, TInstallerBrandingOverride{branding.get(), &config});
        SetSearchProtocolSettingsOverride(std::nullopt);
        SetText(HKEY_LOCAL_MACHINE, brandingKey + "\\Global", "Kept", "yes");

        TWindowsSearchProtocolHandler::Register();
        EXPECT_EQ(IsProtocolClassRegistered("quillfensearch"), !location.empty());
        if (!location.empty()) {
            EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, brandingKey + "\\Capabilities\\UrlAssociations",
                              "search"),
                      "quillfensearch");
        }
        TWindowsSearchProtocolHandler::Unregister();
        EXPECT_FALSE(IsProtocolClassRegistered("quillfensearch"));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, brandingKey + "\\Capabilities"));
        EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, brandingKey + "\\Global", "Kept"), "yes");
    }
}

// The uninstaller undoes the registration whether or not it was made: with nothing registered
// the removal creates nothing and leaves other programs' entries and the user's choice alone.
TEST_F(SearchProtocolHandler, UnregisteringWhatWasNeverRegisteredChangesNothing)
{
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications", "Other", "Software\\Other");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Other.Search", "", "x");
    SetText(HKEY_CURRENT_USER, userChoice, "progid", "Other.Search");
    EXPECT_NO_THROW(TWindowsSearchProtocolHandler::Unregister());
    ExpectNothingLeft();
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\RegisteredApplications", "Other"),
              "Software\\Other");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Other.Search"));
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, userChoice, "progid"), "Other.Search");
}

}  // namespace searchprotocolhandler_test
