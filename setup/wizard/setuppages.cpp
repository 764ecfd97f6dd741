// The first-run configuration pages.
#include "setup/wizard/setuppages.h"

#include "config/appcominstances.h"
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "setup/integration/integrationcalls.h"
#include "setup/firstrun/othereditions.h"
#include "setup/firstrun/setupdefaults.h"
#include "setup/firstrun/firsttimesetupjobs.h"
#include "setup/integration/toolbarbridge.h"
#include "ui/controls/helpctrl.h"

using namespace forms;

RT_PUBLISH(TSetupInstallTypePageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TSetupIndexingSettingsPageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TSetupJobPageFrm, TInstallJobPageFrm)
RT_PUBLISH(TSetupInitialOperationsPageFrm, TSetupJobPageFrm)
RT_PUBLISH(TSetupApplicationSetupFrm, TSetupJobPageFrm)
RT_PUBLISH(TSetupIntegrationSettingsPageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TSetupFinishedPageFrm, TMVRSetupBasePageFrm)

namespace {

std::string SetupPageExpand(const std::string& Text)
{
    return GetComponentVars().ExpandVars(Text);
}

std::string SetupPageShortName()
{
    return InstallerBranding().GetResourceString("SShortApplicationName");
}

TLabel* PlaceLabel(TWinControl* Parent, int Left, int Top, const std::string& Caption, bool Bold)
{
    auto* label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetTransparent(true);
    label->SetCaption(Caption);
    if (Bold)
        label->Font().SetStyle(FontStyle(fsBold));
    return label;
}

template <class TButtonType>
TButtonType* PlaceButton(TWinControl* Parent, int Left, int Top, int Width,
                         const std::string& Caption, bool Checked)
{
    auto* button = new TButtonType(Parent);
    button->SetParent(Parent);
    button->SetBounds(Left, Top, Width, 17);
    button->SetTransparent(true);
    button->SetCaption(Caption);
    button->SetChecked(Checked);
    return button;
}

// A borderless panel that shows what is behind it and takes the height of its content.
ui::TQPXPanel* PlacePanel(TWinControl* Parent, int Left, int Top, int Width, int Height)
{
    auto* panel = new ui::TQPXPanel(Parent);
    panel->SetParent(Parent);
    panel->SetBevelOuter(bvNone);
    panel->SetTransparent(true);
    panel->SetCaption("");
    panel->SetBounds(Left, Top, Width, Height);
    return panel;
}

// The application's main object, started once for the pages that follow; a failure here shows
// when the setup jobs reach the application.
void FetchApplicationObject()
{
    try {
        rt::ComPtr<INexora> application;
        GetNexoraApplicationObject(application);
    } catch (const rt::Exception&) {
    }
}

} // namespace

// --- install type ------------------------------------------------------------------------------

TSetupInstallTypePageFrm::TSetupInstallTypePageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 438, 193);
    FullInstallRB =
        PlaceButton<ui::TRadioButton95>(this, 0, 5, 200, "&Typical configuration", true);
    FullInstallRB->Font().SetSize(10);
    FullInstallRB->Font().SetStyle(FontStyle(fsBold));
    FullInstallRB->SetAutoSize(true);
    RecommendedLbl = PlaceLabel(this, 210, 8, "(recommended)", true);
    FullInstallInfoLbl = PlaceLabel(this, 20, 30, "Use default configuration settings.", true);
    CustomInstallRB =
        PlaceButton<ui::TRadioButton95>(this, 0, 70, 300, "&Custom configuration", false);
    CustomInstallRB->Font().SetSize(10);
    CustomInstallRB->Font().SetStyle(FontStyle(fsBold));
    CustomInstallInfoLbl =
        PlaceLabel(this, 20, 95, "Customize indexing settings and search integration.", true);
    ImportMVR1xSettingsRB =
        PlaceButton<ui::TRadioButton95>(this, 0, 135, 300, "&Import configuration", false);
    ImportMVR1xSettingsRB->Font().SetSize(10);
    ImportMVR1xSettingsRB->Font().SetStyle(FontStyle(fsBold));
    ImportMVR1xSettingsRB->SetEnabled(false);
    ImportMVR1xSettingsRB->SetVisible(false);
    ImportMVR1xSettingsInfoLbl = PlaceLabel(
        this, 20, 160, "Import settings from a previous version of the application.", true);
    ImportMVR1xSettingsInfoLbl->SetVisible(false);

    FullInstallRB->OnClick = [this](rt::TPersistent*) { FullInstallRBClick(); };
    CustomInstallRB->OnClick = [this](rt::TPersistent*) { CustomInstallRBClick(); };
    ImportMVR1xSettingsRB->OnClick = [this](rt::TPersistent*) { ImportMVR1xSettingsRBClick(); };
}

void TSetupInstallTypePageFrm::GetDescription(std::string& Text)
{
    Text = "Please select the type of configuration";
}

void TSetupInstallTypePageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    TInstallerInformation& run = InstallerInformation();
    if (FirstPrepare) {
        FirstPrepare = false;
        FetchApplicationObject();
        std::string id;
        std::string name;
        if (setup::FindOtherEditionToImport(id, name)) {
            OtherEditionID = id;
            OtherEditionName = name;
            OtherEditionFound = true;
            ShowImportChoice();
        } else {
            const TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
            if (IsPreviousVersionConfigured(global.LegacyRegistryKey(),
                                            global.LegacyLastVersionInstalled()))
                ShowImportChoice();
        }
    }
    if (run.InstallerState() == isInstall && !run.Choices.PolicyDefaultConfig && !backLocked_) {
        backLocked_ = true;
        DisableBack(true);
    }
    UpdateChoices();
    RecommendedLbl->SetLeft(FullInstallRB->Left() + FullInstallRB->Width() + 10);
}

void TSetupInstallTypePageFrm::ExitPage()
{
    TMVRSetupBasePageFrm::ExitPage();
    if (backLocked_) {
        backLocked_ = false;
        DisableBack(false);
    }
}

void TSetupInstallTypePageFrm::ShowImportChoice()
{
    if (OtherEditionFound)
        ImportMVR1xSettingsInfoLbl->SetCaption(
            rt::Format("Import indexing settings from %s", {OtherEditionName}));
    ImportMVR1xSettingsInfoLbl->SetVisible(true);
    ImportMVR1xSettingsRB->SetVisible(true);
    ImportMVR1xSettingsRB->SetEnabled(true);
    ImportMVR1xSettingsRB->SetChecked(true);
    UpdateChoices();
}

void TSetupInstallTypePageFrm::ChoiceClick()
{
    UpdateChoices();
    UpdateNextCaption();
}

void TSetupInstallTypePageFrm::UpdateChoices()
{
    TInstallerInformation& run = InstallerInformation();
    if (ImportMVR1xSettingsRB->Enabled()) {
        if (OtherEditionFound)
            run.Choices.ImportOtherEdition = ImportMVR1xSettingsRB->Checked();
        else
            run.Choices.ImportMVR1ProfileAllowed = ImportMVR1xSettingsRB->Checked();
    } else {
        ImportMVR1xSettingsRB->SetChecked(false);
    }
    const bool custom = CustomInstallRB->Checked();
    const TSetupPageLinks& links = SetupPageLinks();
    SetPageEnabled(SetupPageClass<TSetupIndexingSettingsPageFrm>(), custom);
    SetPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>(), custom);
    SetPageEnabled(links.Folders, custom);
    SetPageEnabled(links.Emails, custom);
    SetPageEnabled(SetupPageClass<TSetupIntegrationSettingsPageFrm>(),
                   custom || ImportMVR1xSettingsRB->Checked());
    run.Choices.KeepCurrentConfiguration = !FullInstallRB->Checked();
}

bool TSetupInstallTypePageFrm::CanLeavePage(TSetupManager*)
{
    TInstallerInformation& run = InstallerInformation();
    std::string id;
    std::string name;
    if (setup::FindOtherEditionToImport(id, name)) {
        run.Choices.OtherEditionId = id;
        run.Choices.OtherEditionName = name;
    } else if (run.Choices.ImportOtherEdition) {
        // The edition went away meanwhile: nothing to import from.
        run.Choices.ImportOtherEdition = false;
        run.Choices.KeepCurrentConfiguration = false;
        SetPageEnabled(SetupPageClass<TSetupIntegrationSettingsPageFrm>(), false);
    }
    if (!run.Choices.KeepCurrentConfiguration)
        EnableCancel(false);
    return true;
}

// --- indexing settings -------------------------------------------------------------------------

TSetupIndexingSettingsPageFrm::TSetupIndexingSettingsPageFrm(TComponent* Owner,
                                                             TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 358, 182);
    MyFilesChk = PlaceButton<ui::TCheckBox95>(this, 0, 0, 350, "My local &files", true);
    MyContactsEmailsChk =
        PlaceButton<ui::TCheckBox95>(this, 0, 23, 350, "My local &contacts && emails", true);
    MyFavoritesChk =
        PlaceButton<ui::TCheckBox95>(this, 0, 45, 350, "My browser &history && favorites", false);
    UseDefaultSettingsChk =
        PlaceButton<ui::TCheckBox95>(this, 0, 108, 350, "Use &default folder settings", true);
    MyFilesChk->OnClick = [this](rt::TPersistent*) { MyFilesChkClick(); };
    MyContactsEmailsChk->OnClick = [this](rt::TPersistent*) { MyContactsEmailsChkClick(); };
    MyFavoritesChk->OnClick = [this](rt::TPersistent*) { MyFavoritesChkClick(); };
    UseDefaultSettingsChk->OnClick = [this](rt::TPersistent*) { UseDefaultSettingsChkClick(); };
}

void TSetupIndexingSettingsPageFrm::GetDescription(std::string& Text)
{
    Text = "Please choose what you want to index";
}

void TSetupIndexingSettingsPageFrm::LoadSettings()
{
    TMVRSetupBasePageFrm::LoadSettings();
    updating_ = true;
    MyContactsEmailsChk->SetEnabled(setup::IsAnyMailClientAvailable());
    MyContactsEmailsChk->SetChecked(setup::IsMailGroupSelected());
    MyFavoritesChk->SetChecked(setup::IsBrowserGroup2Selected() ||
                               setup::IsBrowserGroup3Selected());
    MyFilesChk->SetChecked(setup::IsFileGroupSelected());
    TGPOApplicationUserConfigSection& user = InstallerAppConfig().GPOEnabledUserConfig();
    if (user.IsPolicyValueDefined("GPOOverrideFolderSettings") && user.GPOOverrideFolderSettings())
        MyFilesChk->SetEnabled(false);
    updating_ = false;
    UpdatePages();
}

void TSetupIndexingSettingsPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    if (FirstPrepare) {
        FirstPrepare = false;
        FetchApplicationObject();
    }
    UpdatePages();
}

void TSetupIndexingSettingsPageFrm::UpdatePages()
{
    // Unchecking the defaults box below clicks it again.
    if (updating_)
        return;
    updating_ = true;
    TInstallerInformation& run = InstallerInformation();
    const TSetupPageLinks& links = SetupPageLinks();
    const bool files = MyFilesChk->Checked();
    const bool mail = MyContactsEmailsChk->Checked();
    if (run.Choices.ExistingUserConfig) {
        SetPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>(), false);
        SetPageEnabled(links.Folders, files);
        SetPageEnabled(links.Emails, mail);
        UseDefaultSettingsChk->SetChecked(false);
        UseDefaultSettingsChk->SetEnabled(false);
    } else {
        const bool defaults = UseDefaultSettingsChk->Checked();
        SetPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>(),
                       (files || mail) && !defaults && !InitialOperationsPassed);
        SetPageEnabled(links.Folders, files && !defaults);
        SetPageEnabled(links.Emails, mail && !defaults);
        UseDefaultSettingsChk->SetEnabled(files || mail);
    }
    run.Choices.IndexFiles = files;
    run.Choices.IndexContactsAndEmails = mail;
    run.Choices.IndexBrowserData = MyFavoritesChk->Checked();
    run.Choices.IndexBrowserGroup3 = MyFavoritesChk->Checked();
    run.Choices.UseDefaultFolderSettings = UseDefaultSettingsChk->Checked();
    updating_ = false;
}

bool TSetupIndexingSettingsPageFrm::CanLeavePage(TSetupManager* Manager)
{
    if (!InstallerInformation().Choices.ExistingUserConfig && Manager != nullptr &&
        Manager->IsPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>()))
        InitialOperationsPassed = true;
    return true;
}

// --- the job pages -----------------------------------------------------------------------------

TSetupJobPageFrm::TSetupJobPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TInstallJobPageFrm(Owner, Manager)
{
    DescriptionLabel->SetCaption("");
}

void TSetupJobPageFrm::OnFailed()
{
    FailTo(SetupPageLinks().ErrorPage);
}

TSetupInitialOperationsPageFrm::TSetupInitialOperationsPageFrm(TComponent* Owner,
                                                               TSetupManager* Manager)
    : TSetupJobPageFrm(Owner, Manager)
{
    // Nothing is saved before these jobs: the pages after them are still to come.
    SaveAllPagesFirst = false;
    setup::BuildInitialSetupOperationsJobList(Jobs);
}

TSetupApplicationSetupFrm::TSetupApplicationSetupFrm(TComponent* Owner, TSetupManager* Manager)
    : TSetupJobPageFrm(Owner, Manager)
{
}

void TSetupApplicationSetupFrm::PreparePage()
{
    TSetupJobPageFrm::PreparePage();
    if (JobsBuilt)
        return;
    JobsBuilt = true;
    if (InstallerInformation().Choices.ExistingUserConfig)
        setup::BuildReconfigurationJobList(Jobs);
    else
        setup::BuildFirstTimeSetupJobList(Jobs);
}

// --- integration settings ----------------------------------------------------------------------

TSetupIntegrationSettingsPageFrm::TSetupIntegrationSettingsPageFrm(TComponent* Owner,
                                                                   TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 435, 312);
    // Top-aligned panels stack in the order they are placed; each takes its content's height.
    ToolbarsPanel = PlacePanel(this, 0, 0, Width(), 44);
    ToolbarsPanel->SetAlign(alTop);
    ToolbarsLbl = PlaceLabel(ToolbarsPanel, 0, 4, "Toolbars", true);
    InstallDeskbarChk = PlaceButton<ui::TCheckBox95>(ToolbarsPanel, 0, 23, 420,
                                                     SetupPageExpand("Install %APPNAME% &deskbar"), true);

    TessaroPanel = PlacePanel(this, 0, 44, Width(), 44);
    TessaroPanel->SetAlign(alTop);
    InstallBrowserToolbarChk = PlaceButton<ui::TCheckBox95>(
        TessaroPanel, 0, 4, 420, SetupPageExpand("Ins&tall %APPNAME% browser toolbar"), true);
    BrowserSearchProviderIntegrationPanel = PlacePanel(TessaroPanel, 18, 23, 400, 17);
    LearnAboutSearchIntegrationsLnk = new ui::THyperLink(BrowserSearchProviderIntegrationPanel);
    LearnAboutSearchIntegrationsLnk->SetParent(BrowserSearchProviderIntegrationPanel);
    LearnAboutSearchIntegrationsLnk->SetLeft(0);
    LearnAboutSearchIntegrationsLnk->SetTop(2);
    LearnAboutSearchIntegrationsLnk->SetAutoSize(true);
    LearnAboutSearchIntegrationsLnk->SetCaption("Learn more about search integration");

    OtherOptionsLbl = PlaceLabel(this, 0, 96, "Other options", true);
    OtherOptionsLbl->SetVisible(false);
    RunServiceAtStartupChk = PlaceButton<ui::TCheckBox95>(
        this, 0, 115, 420, "St&art application when computer starts", true);
    RunServiceAtStartupChk->SetVisible(false);

    InstallDeskbarChk->OnClick = [this](rt::TPersistent*) { UpdatePageSetupClick(); };
    InstallBrowserToolbarChk->OnClick = [this](rt::TPersistent*) {
        InstallBrowserToolbarChkClick();
    };
    RunServiceAtStartupChk->OnClick = [this](rt::TPersistent*) { InstallBrowserToolbarChkClick(); };
    LearnAboutSearchIntegrationsLnk->OnClick = [this](rt::TPersistent*) {
        LearnAboutSearchIntegrationsLnkClick();
    };
}

void TSetupIntegrationSettingsPageFrm::GetDescription(std::string& Text)
{
    Text = "Please select the search integration";
}

bool TSetupIntegrationSettingsPageFrm::TessaroSetByPolicy()
{
    return InstallerAppConfig().GPOEnabledToolbarConfig().IsPolicyValueDefined(
        "BrowserTessaroEnabled");
}

void TSetupIntegrationSettingsPageFrm::LoadSettings()
{
    TMVRSetupBasePageFrm::LoadSettings();
    TAppConfig& config = InstallerAppConfig();
    InstallDeskbarChk->SetChecked(config.DeskbandConfig().DeskbandEnabled());
    const std::unique_ptr<setup::TToolbarSetupOriginalValues> original =
        setup::TVeltraneToolbarBridge::GetOriginalValues();
    InstallBrowserToolbarChk->SetEnabled(original->ToolbarChangeable);
    InstallBrowserToolbarChk->SetChecked(original->ToolbarEnabled);
    RunServiceAtStartupChk->SetChecked(config.GPOEnabledUserConfig().LoadServiceAtStartup());
    const TBrandedInstallerConfig* installer = InstallerBranding().InstallerConfig();
    if (installer != nullptr && installer->DoNotInstallToolbarDuringInstall()) {
        ShowToolbarChoice(false);
        InstallBrowserToolbarChk->SetChecked(false);
    }
    UpdateChoices();
    MarkSettingsLoaded();
}

void TSetupIntegrationSettingsPageFrm::UpdateChoices()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.DeskbandOption = InstallDeskbarChk->Enabled() && InstallDeskbarChk->Checked();
    run.Choices.ToolbarOption = InstallBrowserToolbarChk->Checked() &&
                                (InstallBrowserToolbarChk->Enabled() || TessaroSetByPolicy());
    const TBrandedInstallerConfig* installer = InstallerBranding().InstallerConfig();
    if (installer != nullptr && installer->DoNotInstallToolbarDuringInstall())
        run.Choices.ToolbarOption = false;
}

void TSetupIntegrationSettingsPageFrm::InstallBrowserToolbarChkClick()
{
    if (InstallBrowserToolbarChk->Checked() && !setup::IsIEToolbarAvailable() &&
        !setup::IsFirefoxToolbarAvailable())
        InstallBrowserToolbarChk->SetChecked(false);
    UpdateChoices();
}

void TSetupIntegrationSettingsPageFrm::ShowToolbarChoice(bool Value)
{
    if (!ToolbarsPanel->Visible())
        Value = false;
    for (TControl* control : std::initializer_list<TControl*>{
             TessaroPanel, InstallBrowserToolbarChk, BrowserSearchProviderIntegrationPanel}) {
        control->SetVisible(Value);
        control->SetEnabled(Value);
    }
}

void TSetupIntegrationSettingsPageFrm::SaveSettings()
{
    TMVRSetupBasePageFrm::SaveSettings();
    TAppConfig& config = InstallerAppConfig();
    config.UserConfig().SetOutlookIntegrationEnabled(false);
    config.DeskbandConfig().SetDeskbandEnabled(InstallDeskbarChk->Enabled() &&
                                               InstallDeskbarChk->Checked());
    config.GPOEnabledUserConfig().SetLoadServiceAtStartup(RunServiceAtStartupChk->Checked());
    if (!TessaroSetByPolicy())
        config.GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(
            InstallBrowserToolbarChk->Enabled() && InstallBrowserToolbarChk->Checked());
    try {
        setup::TVeltraneToolbarBridge& bridge = setup::GetToolbarBridge();
        if (bridge.ToolbarConfig().IsValueManaged("BrowserSearchProviderIsDefault"))
            bridge.ToolbarConfig().SetSearchProviderWarnMe(false);
    } catch (const setup::TVeltraneToolbarComponentEngineException&) {
        // Without the toolbar library there is no search provider to keep quiet.
    }
}

void TSetupIntegrationSettingsPageFrm::LearnAboutSearchIntegrationsLnkClick()
{
    ui::GetHelpCtrl()->ShowContext(1);
}

// --- setup finished ----------------------------------------------------------------------------

TSetupFinishedPageFrm::TSetupFinishedPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 413, 205);
    CanNowUseLbl = PlaceLabel(this, 0, 0, SetupPageExpand("You can now use %APPNAME%."), false);
    UninstallNowChk = PlaceButton<ui::TCheckBox95>(this, 0, 55, 413, "&Uninstall %s now", true);
    RunMVRNowChk =
        PlaceButton<ui::TCheckBox95>(this, 0, runTop_, 413, SetupPageExpand("&Open %APPNAME% now"), true);
    MVR1xDeactivatedNoteLbl = PlaceLabel(this, 0, noteTop_, "", true);
    MVR1xDeactivatedNoteLbl->SetAutoSize(false);
    MVR1xDeactivatedNoteLbl->SetBounds(0, noteTop_, 413, 65);
    MVR1xDeactivatedNoteLbl->SetWordWrap(true);
    MVR1xDeactivatedNoteLbl->SetVisible(false);
    UninstallNowChk->OnClick = [this](rt::TPersistent*) { UninstallNowChkClick(); };
    RunMVRNowChk->OnClick = [this](rt::TPersistent*) { RunMVRNowChkClick(); };
}

void TSetupFinishedPageFrm::GetDescription(std::string& Text)
{
    Text = rt::Format("You have completed the %s Setup", {SetupPageShortName()});
}

void TSetupFinishedPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    TInstallerInformation& run = InstallerInformation();
    RunMVRNowChk->SetChecked(true);
    run.Choices.StartApplicationAtEnd = true;
    run.Choices.StartServiceAtEnd = false;
    run.Choices.ReportInstall = true;
    MVR1xDeactivatedNoteLbl->SetVisible(run.Choices.MVR1xDeactivated);
    if (run.Choices.MVR1xDeactivated)
        MVR1xDeactivatedNoteLbl->SetCaption(rt::Format(
            "Note: Setup has deactivated an older version of %0:s for performance purposes. "
            "Nevertheless, this other version is still installed and can be reactivated by "
            "starting it and reactivating integration and other settings.",
            {run.LegacyBrandingInformationCopy().BrandEditionName}));
    const bool mayUninstall =
        (IsWindowsVersionAtLeast(OSVersionWindowsVista) && IsUACEnabled()) || IsUserAdministrator();
    if (mayUninstall && !run.Choices.OtherEditionId.empty() &&
        setup::IsOtherEditionInstalled(run.Choices.OtherEditionId)) {
        UninstallNowChk->SetVisible(true);
        UninstallNowChk->SetChecked(true);
        UninstallNowChk->SetCaption(
            rt::Format("&Uninstall %s now", {run.Choices.OtherEditionName}));
        RunMVRNowChk->SetTop(runTop_);
        MVR1xDeactivatedNoteLbl->SetTop(noteTop_);
    } else {
        UninstallNowChk->SetVisible(false);
        UninstallNowChk->SetChecked(false);
        // The run box takes the uninstall box's place; the note moves up as far.
        const int shift = runTop_ - UninstallNowChk->Top();
        RunMVRNowChk->SetTop(runTop_ - shift);
        MVR1xDeactivatedNoteLbl->SetTop(noteTop_ - shift);
    }
    run.Choices.RemoveOtherEditionAtEnd = UninstallNowChk->Checked();
    if (!backLocked_) {
        backLocked_ = true;
        DisableBack(true);
    }
}

void TSetupFinishedPageFrm::EnterPage()
{
    TMVRSetupBasePageFrm::EnterPage();
    EnableCancel(false);
}

void TSetupFinishedPageFrm::RunMVRNowChkClick()
{
    InstallerInformation().Choices.StartApplicationAtEnd = RunMVRNowChk->Checked();
    InstallerInformation().Choices.StartServiceAtEnd = !RunMVRNowChk->Checked();
}

void TSetupFinishedPageFrm::UninstallNowChkClick()
{
    InstallerInformation().Choices.RemoveOtherEditionAtEnd = UninstallNowChk->Checked();
}
