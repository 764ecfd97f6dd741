// The setup wizard's pages in the skinned wizard, one screenshot per page
// (build/screenshots/wizard_<page>.png) with the skin around the page and the page's own controls
// drawn over it; the two job pages are shown halfway through a scripted job.
#include "tests/setupwizard/setuppagestest.h"
#include "tests/setupwizard/wizardscreens.h"

#include "forms/framework/timers.h"
#include "setup/wizard/emailsettingspage.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/firstrun/firsttimesetupjobs.h"

#include <algorithm>
#include <optional>
#include "runtime/core/seam.h"
#include "ui/controls/helpctrl.h"

namespace setupscreens_test {

using namespace forms;

namespace {

class SetupScreensTest : public TWizardScreens<SetupPagesFixture, TSetupJobPageFrm> {
protected:
    template <class T> T* Showing() const { return dynamic_cast<T*>(wizard->CurrentPage); }
    template <class T> T* PageOf() const
    {
        return dynamic_cast<T*>(wizard->PageInstances()->GetPageByClass(SetupPageClass<T>()));
    }
};

TEST_F(SetupScreensTest, TheSetupFlowsPagesInTheSkinnedWizard)
{
    Run().SetInstallerState(isSetup);
    Run().Choices.OtherEditionId = "none";
    Run().Choices.MVR1xDeactivated = true;
    TMVR1xBrandingInformation legacy;
    legacy.BrandEditionName = "Quillfen Search 1.6";
    Run().SetLegacyBrandingInformation(legacy);
    SetupFlow();
    wizard->SetSetupManager(manager.get());
    wizard->SetupCaption = "Quillfen Search Setup";
    wizard->Show();

    auto* type = Showing<TSetupInstallTypePageFrm>();
    ASSERT_NE(type, nullptr);
    type->CustomInstallRB->SetChecked(true);
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Please select the type of configuration");
    auto shot = Shoot("installtype");
    EXPECT_TRUE(DrawnOver(*shot, *type->FullInstallRB));
    EXPECT_TRUE(DrawnOver(*shot, *type->CustomInstallRB));
    wizard->NextBtnClick();

    auto* indexing = Showing<TSetupIndexingSettingsPageFrm>();
    ASSERT_NE(indexing, nullptr);
    indexing->MyFilesChk->SetChecked(true);
    indexing->UseDefaultSettingsChk->SetChecked(false);
    shot = Shoot("indexing");
    EXPECT_TRUE(DrawnOver(*shot, *indexing->MyFilesChk));
    HalfwayJob(*PageOf<TSetupInitialOperationsPageFrm>());
    wizard->NextBtnClick();
    ShootJobPage(*PageOf<TSetupInitialOperationsPageFrm>(), "initialoperations");

    // The folder pages are another's; the wizard passes them.
    while (Showing<TScriptedPage>() != nullptr)
        wizard->NextBtnClick();
    auto* integration = Showing<TSetupIntegrationSettingsPageFrm>();
    ASSERT_NE(integration, nullptr);
    shot = Shoot("integration");
    EXPECT_TRUE(DrawnOver(*shot, *integration->InstallDeskbarChk));
    EXPECT_TRUE(DrawnOver(*shot, *integration->InstallBrowserToolbarChk));
    // The search-integration help opens at its first context.
    std::vector<std::string> opened;
    const auto settings = rt::ScopedSeam(ui::SetHelpSettingsSource, [] {
        ui::THelpSettings help;
        help.WebHelpUrl = "https://help.example/context/@CONTEXTID@";
        return help;
    });
    // The help keeps the time of the last request for the whole process: each run of this test
    // asks at a later time, so that a repeated run is not taken for a double click.
    static uint32_t clock = 0;
    clock += 100000u;
    const auto ticks = rt::ScopedSeam(ui::SetHelpTickSource, [now = clock] { return now; });
    const auto opener = rt::ScopedSeam(ui::SetHelpUrlOpener,
                                       [&](const std::string& url) { opened.push_back(url); });
    integration->LearnAboutSearchIntegrationsLnkClick();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://help.example/context/1"}));

    // The list is filled when the page is first prepared; the scripted job takes its place then.
    auto* application = PageOf<TSetupApplicationSetupFrm>();
    application->PreparePage();
    EXPECT_TRUE(application->JobsBuilt);
    EXPECT_GT(application->Jobs.GetCount(), 0);
    HalfwayJob(*application);
    wizard->NextBtnClick();
    ShootJobPage(*application, "applicationsetup");

    auto* finished = Showing<TSetupFinishedPageFrm>();
    ASSERT_NE(finished, nullptr);
    EXPECT_FALSE(wizard->CancelBtn->Enabled());
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    EXPECT_FALSE(finished->UninstallNowChk->Visible());
    shot = Shoot("setupfinished");
    EXPECT_TRUE(DrawnOver(*shot, *finished->RunMVRNowChk));
    EXPECT_TRUE(DrawnOver(*shot, *finished->MVR1xDeactivatedNoteLbl));
    wizard->Hide();
}

// The integrations the first-time setup switches, recorded.
class TRecordedIntegrations : public setup::ISetupIntegrationCalls {
public:
    void ActivateDeskbar(bool Enable, const std::string&, bool) override
    {
        Calls.push_back(std::string("deskbar ") + (Enable ? "on" : "off"));
    }
    void ApplyFirefoxToolbar(bool Enable, const std::string&) override
    {
        Calls.push_back(std::string("firefox ") + (Enable ? "on" : "off"));
    }
    void ApplyIEToolbar(bool Enable, const std::string&) override
    {
        Calls.push_back(std::string("ie ") + (Enable ? "on" : "off"));
    }
    void RegisterFirefoxConnector(const std::string&) override { Calls.push_back("connector"); }

    std::vector<std::string> Calls;
};

// The setup wizard in the real modal loop, Next clicked by a timer wherever it can be, the job
// pages running the real first-time setup against the stand-in application. The last case
// registers the pages as the program's setup flow does, from the record of the first-run pages,
// with the product's folders and mail-folders pages and a mail client to index.
TEST_F(SetupScreensTest, TheSetupWizardRunsToTheFinishedPage)
{
    struct TCase {
        bool custom;
        bool productPages;
        const char* pages;
    };
    const TCase cases[] = {
        {false, false, "type app finished"},
        {true, false, "type indexing initial P4 integration app finished"},
        {true, true, "type indexing initial folders emails integration app finished"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pages);
        TearDown();
        SetUp();
        Run().SetInstallerState(isSetup);
        std::optional<rt::TScopedSeam<std::optional<setup::TMailClientAnswers>>> mailClients;
        if (c.productPages) {
            SetupPageLinks() = savedLinks_;
            for (const TSetupPageClass page : FirstRunPageClasses().SetupPages())
                AddWizardPage(*manager, page, true);
            AddWizardPage(*manager, FirstRunPageClasses().ErrorPage, false);
            setup::TMailClientAnswers answers;
            answers.ThunderbirdMail = true;
            mailClients.emplace(setup::SetMailClientAnswersOverride, answers);
            control_.AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4);
            control_.AddFolder(
                {L"ThunderbirdMail", L"", L"Local Folders", nullptr, -1, -1, -1, -1});
        } else {
            SetupFlow();
        }
        TRecordedIntegrations integrations;
        const auto calls = rt::ScopedSeam(setup::SetSetupIntegrationCallsOverride, &integrations);
        std::string visited;
        TSetupBasePageFrm* last = nullptr;
        auto name = [&](TSetupBasePageFrm* page) -> std::string {
            if (Showing<TSetupInstallTypePageFrm>())
                return "type";
            if (Showing<TSetupIndexingSettingsPageFrm>())
                return "indexing";
            if (Showing<TSetupInitialOperationsPageFrm>())
                return "initial";
            if (Showing<TSetupIntegrationSettingsPageFrm>())
                return "integration";
            if (Showing<TSetupFoldersSettingsPageFrm>())
                return "folders";
            if (Showing<TSetupEmailsSettingsPageFrm>())
                return "emails";
            if (Showing<TSetupApplicationSetupFrm>())
                return "app";
            if (Showing<TSetupFinishedPageFrm>())
                return "finished";
            auto* scripted = dynamic_cast<TScriptedPage*>(page);
            return scripted != nullptr ? scripted->Name() : "?";
        };
        TTimer clicks(nullptr);
        clicks.SetInterval(100);
        clicks.SetOnTimer([&](rt::TPersistent*) {
            if (!wizard->Visible() || wizard->CurrentPage == nullptr)
                return;
            if (wizard->CurrentPage != last) {
                last = wizard->CurrentPage;
                visited += (visited.empty() ? "" : " ") + name(last);
            }
            if (auto* type = Showing<TSetupInstallTypePageFrm>(); type && c.custom)
                type->CustomInstallRB->SetChecked(true);
            if (auto* indexing = Showing<TSetupIndexingSettingsPageFrm>()) {
                indexing->UseDefaultSettingsChk->SetChecked(false);
                if (c.productPages)
                    indexing->MyContactsEmailsChk->SetChecked(true);
            }
            if (wizard->NextBtn->Enabled())
                PostMessageA(wizard->NextBtn->Handle(), BM_CLICK, 0, 0);
        });
        wizard->SetSetupManager(manager.get());
        EXPECT_EQ(wizard->ShowModal(), mrOk);
        EXPECT_EQ(visited, c.pages);
        for (int i = 0; i < manager->Errors.GetCount(); ++i) {
            const TSetupBatchJobError& error = manager->Errors.GetError(i);
            ADD_FAILURE() << error.Message << " / " << error.Description << " / "
                          << error.ExceptionClassName << ": " << error.ExceptionMessage;
        }
        EXPECT_EQ(GetInstallerErrorLevel(), 0);
        EXPECT_EQ(Run().Choices.KeepCurrentConfiguration, c.custom);
        EXPECT_TRUE(Run().Choices.StartApplicationAtEnd);
        // The integration choices reached the integrations job.
        EXPECT_NE(std::find(integrations.Calls.begin(), integrations.Calls.end(), "deskbar on"),
                  integrations.Calls.end());
    }
}

} // namespace

}  // namespace setupscreens_test
