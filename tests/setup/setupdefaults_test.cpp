// The setup's starting options: source groups from the application's configuration, mail clients,
// and the typical configuration's reset of sources, integration settings and the toolbar offer.
#include "tests/setup/firstrunfixture.h"

#include "setup/firstrun/setupdefaults.h"

namespace setupdefaults_test {

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kUserKey = "Software\\Quillfen\\QuillfenSearch\\User";
constexpr const char* kToolbarPolicyKey =
    "Software\\Policies\\Quillfen\\QuillfenSearch\\User\\Toolbar";
constexpr const char* kFileCategories = "File|Document,File|Music,File|Picture,File|Video,File";

class SetupDefaultsTest : public TFirstRunFixture {
protected:
    void ScriptPlugins()
    {
        control_.AddPlugin(L"File", L"Files", 1, false);
        control_.AddPlugin(L"IEHistory", L"History", 2, false);
        control_.AddPlugin(L"IEFavorites", L"Favorites", 3, false);
        control_.AddPlugin(L"OutlookMail", L"Outlook", 4);
    }
    static bool ValueExists(const std::string& key, const std::string& name)
    {
        rt::TRegKey handle;
        return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, handle.Put()) ==
                   ERROR_SUCCESS &&
               RegQueryValueExA(handle.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                   ERROR_SUCCESS;
    }
};

TEST_F(SetupDefaultsTest, SourceGroupIsEnabledByAnIncludedSource)
{
    struct TCase {
        const char* what;
        std::vector<std::tuple<const wchar_t*, const wchar_t*, bool>> sources;
        int32_t group;
        bool enabled;
    };
    const TCase cases[] = {
        {"only excluded files", {{L"File", L"C:\\", false}}, 1, false},
        {"a file category in any case", {{L"file|music", L"C:\\M\\", true}}, 1, true},
        {"another category", {{L"File|Other", L"C:\\", true}}, 1, false},
        {"mail id in another case", {{L"outlookmail", L"0001\\", true}}, 4, false},
        {"mail id exactly", {{L"OutlookMail", L"0001\\", true}}, 4, true},
        {"excluded mail", {{L"OutlookMail", L"0001\\", false}}, 4, false},
        {"group without plug-ins", {{L"WAB", L"", true}}, 5, false},
        {"history", {{L"IEHistory", L"", true}}, 2, true},
        {"favourites", {{L"IEHistory", L"", true}}, 3, false},
    };
    for (const TCase& c : cases) {
        control_.Reset();
        ScriptPlugins();
        for (const auto& [category, path, include] : c.sources)
            control_.AddSource(false, category, path, include, 1);
        EXPECT_EQ(setup::IsSourceGroupEnabled(c.group, c.group == 1 ? kFileCategories : ""),
                  c.enabled)
            << c.what;
    }
}

TEST_F(SetupDefaultsTest, StartingValuesForNewAndExistingUsers)
{
    ScriptPlugins();
    control_.AddSource(false, L"File", L"C:\\", false, 1);
    control_.AddSource(false, L"IEHistory", L"", true, 0);
    control_.AddSource(false, L"OutlookMail", L"0001\\", true, 0);
    struct TCase {
        bool existing;
        bool mailClient;
        Strings values; // mail, browser 2, browser 3, files
    };
    const TCase cases[] = {
        {false, true, {"mail", "browser2", "browser3", "files"}},
        {false, false, {"browser2", "browser3", "files"}},
        {true, true, {"mail", "browser2"}},
        {true, false, {"browser2"}},
    };
    for (const TCase& c : cases) {
        InstallerInformation().Choices.ExistingUserConfig = c.existing;
        setup::TMailClientAnswers answers;
        answers.EudoraMail = c.mailClient;
        mailClients_.emplace(setup::SetMailClientAnswersOverride, answers);
        Strings values;
        if (setup::IsMailGroupSelected())
            values.push_back("mail");
        if (setup::IsBrowserGroup2Selected())
            values.push_back("browser2");
        if (setup::IsBrowserGroup3Selected())
            values.push_back("browser3");
        if (setup::IsFileGroupSelected())
            values.push_back("files");
        EXPECT_EQ(values, c.values) << c.existing << c.mailClient;
    }

    // Windows Mail counts as a client when its source is available.
    mailClients_.emplace(setup::SetMailClientAnswersOverride, setup::TMailClientAnswers{});
    EXPECT_FALSE(setup::IsAnyMailClientAvailable());
    control_.AddPlugin(L"WindowsMail", L"Windows Mail", 4, true, false);
    EXPECT_FALSE(setup::IsAnyMailClientAvailable());
    control_.Reset();
    control_.AddPlugin(L"WindowsMail", L"Windows Mail", 4);
    EXPECT_TRUE(setup::IsAnyMailClientAvailable());
}

TEST_F(SetupDefaultsTest, TypicalConfigurationStartsFromScratch)
{
    ScriptPlugins();
    control_.AddPlugin(L"WAB", L"Address Book", 5, false);
    for (const auto& [category, path] : {std::pair{L"File", L"C:\\"},
                                         {L"File|Music", L"D:\\"},
                                         {L"OutlookMail", L"0001\\"},
                                         {L"WAB", L""},
                                         {L"IEHistory", L""},
                                         {L"Custom", L"X\\"}})
        control_.AddSource(false, category, path, true, 1);
    config_->DeskbandConfig().SetDeskbandEnabled(false);
    config_->GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(false);
    config_->GPOEnabledUserConfig().SetLoadServiceAtStartup(false);
    SetDword(HKEY_CURRENT_USER, kUserKey, "WindowsSearchIntegrationEnabled", 1);
    SetText(HKEY_CURRENT_USER, kUserKey, "PreviousWindowsSearchIntegrationHandlerID", "{X}");
    ASSERT_TRUE(ValueExists(std::string(kUserKey) + "\\Deskband", "DeskbandEnabled"));
    ASSERT_TRUE(ValueExists(std::string(kUserKey) + "\\Toolbar", "BrowserTessaroEnabled"));
    InstallerInformation().Choices.ExistingUserConfig = true;
    InstallerInformation().Choices.IndexFiles = false;
    mailClients_.emplace(setup::SetMailClientAnswersOverride, setup::TMailClientAnswers{});
    toolbarAvailability_.emplace(setup::SetToolbarAvailabilityOverride,
                                 setup::TToolbarAvailability{true, false, 0x50000});

    setup::PrepareSetupOptions();
    EXPECT_EQ(Sources(), (Strings{"IEHistory||1|1", "Custom|X\\|1|1"}));
    for (const auto& [key, name] :
         {std::pair{std::string(kUserKey) + "\\Deskband", "DeskbandEnabled"},
          {std::string(kUserKey) + "\\Toolbar", "BrowserTessaroEnabled"},
          {std::string(kUserKey), "LoadServiceAtStartup"},
          {std::string(kUserKey), "WindowsSearchIntegrationEnabled"},
          {std::string(kUserKey), "PreviousWindowsSearchIntegrationHandlerID"}})
        EXPECT_FALSE(ValueExists(key, name)) << name;
    const TInstallerInformation& information = InstallerInformation();
    EXPECT_FALSE(information.Choices.ExistingUserConfig);
    EXPECT_TRUE(information.Choices.IndexFiles);
    EXPECT_FALSE(information.Choices.IndexContactsAndEmails); // no mail client
    EXPECT_TRUE(information.Choices.IndexBrowserData);
    EXPECT_TRUE(information.Choices.IndexBrowserGroup3);
    EXPECT_TRUE(information.Choices.DeskbandOption);
    EXPECT_TRUE(information.Choices.ToolbarOption);
}

TEST_F(SetupDefaultsTest, ToolbarIsOfferedWhenABrowserTakesItAndNothingForbidsIt)
{
    struct TCase {
        const char* what;
        setup::TToolbarAvailability availability;
        bool policyForbids;
        bool brandingForbids;
        bool offered;
    };
    const TCase cases[] = {
        {"Internet Explorer with mshtml 5.0", {true, false, 0x50000}, false, false, true},
        {"mshtml 4.x", {true, false, 0x4FFFF}, false, false, false},
        {"Firefox alone", {false, true, 0x40000}, false, false, true},
        {"no browser", {false, false, 0x60000}, false, false, false},
        {"the policy says no", {true, true, 0x60000}, true, false, false},
        {"the branding says no", {true, true, 0x60000}, false, true, false},
    };
    for (const TCase& c : cases) {
        RegDeleteTreeA(HKEY_CURRENT_USER, kToolbarPolicyKey);
        if (c.policyForbids)
            SetDword(HKEY_CURRENT_USER, kToolbarPolicyKey, "BrowserTessaroEnabled", 0);
        UseScratchBranding(std::string("[InstallerConfig]\r\nDoNotInstallToolbarDuringInstall=\"") +
                               (c.brandingForbids ? "-1" : "0") + "\"\r\n",
                           false);
        toolbarAvailability_.emplace(setup::SetToolbarAvailabilityOverride, c.availability);
        setup::PrepareSetupOptions();
        EXPECT_EQ(InstallerInformation().Choices.ToolbarOption, c.offered) << c.what;
    }
}

} // namespace

}  // namespace setupdefaults_test
