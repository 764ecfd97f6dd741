// The install and uninstall pages.
#include "setup/wizard/installpages.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "config/tempfilesclerk.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/sysinfo.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/installchecks.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/tools/installertools.h"
#include "installer/jobs/installjobs.h"
#include "installer/jobs/uninstalltasks.h"
#include "installer/wizard/batchjobrunner.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "setup/wizard/installfolderpage.h"
#include "setup/integration/integrationcalls.h"
#include "setup/wizard/setupwizardform.h"

#include <algorithm>
#include <memory>

using namespace forms;

RT_PUBLISH(TInstallWelcomePageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TInstallLicensePageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TInstallFinishedPageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TInstallErrorPageFrm, TMVRSetupBasePageFrm)
RT_PUBLISH(TUninstallMVR1ErrorPageFrm, TInstallErrorPageFrm)
RT_PUBLISH(TInstallJobPageFrm, TSetupBatchJobExecutionFrm)
RT_PUBLISH(TInstallProgressPageFrm, TInstallJobPageFrm)
RT_PUBLISH(TInstallFileRegistrationFrm, TInstallJobPageFrm)
RT_PUBLISH(TUninstallProgressPageFrm, TInstallJobPageFrm)

namespace {

constexpr int kLastBetaBuild = 2377;
constexpr TAnchors kAllSides = Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom);

std::string InstallPageShortName()
{
    return InstallerBranding().GetResourceString("SShortApplicationName");
}

std::string WithShortName(const char* Text)
{
    return rt::Format(Text, {InstallPageShortName()});
}

std::string InstallPageExpand(const std::string& Text)
{
    return GetComponentVars().ExpandVars(Text);
}

ui::THyperLink* PlaceLink(TWinControl* Parent, int Left, int Top, const std::string& Caption)
{
    auto* link = new ui::THyperLink(Parent);
    link->SetParent(Parent);
    link->SetLeft(Left);
    link->SetTop(Top);
    link->SetCaption(Caption);
    link->SetAutoSize(true);
    return link;
}

} // namespace

// --- welcome ---------------------------------------------------------------------------------

TInstallWelcomePageFrm::TInstallWelcomePageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 436, 140);
    MessageLbl = new ui::TQPXLabel(this);
    MessageLbl->SetParent(this);
    MessageLbl->SetBounds(0, 0, 436, 140);
    MessageLbl->SetAlign(alTop);
    MessageLbl->Font().SetStyle(FontStyle(fsBold));
    MessageLbl->SetTransparent(true);
    MessageLbl->SetEllipsis(ui::elNone);
    MessageLbl->SetCaption("[PLACEHOLDER]");
}

void TInstallWelcomePageFrm::GetDescription(std::string& Text)
{
    Text = rt::Format("Welcome to %0:s.", {InstallPageShortName()});
}

void TInstallWelcomePageFrm::LoadSettings()
{
    const TInstallerInformation& run = InstallerInformation();
    const bool beta = run.Installed.InstalledBuildNumber > 0 &&
                      run.Installed.InstalledBuildNumber <= kLastBetaBuild;
    const bool old = run.LegacyInstallationFound();
    if (old)
        MessageLbl->SetCaption(rt::Format(
            "%0:s needs to remove a previous version of the program to continue. This operation "
            "will also delete your index and reindex your files. \r\n\r\n%0:s includes these new "
            "innovative features and improvements:\r\n\r\n\t- Redesigned interface\r\n\t- Search "
            "\"All\" in one click\r\n\t- Query correction && completion\r\n\t- Instant deskbar "
            "results\r\n\t- And more...",
            {InstallPageShortName()}));
    else if (beta)
        MessageLbl->SetCaption(rt::Format(
            "Please note that installing this version of %0:s will reset the Beta version index. "
            "Your documents will be re-indexed to benefit from the new and optimized indexing "
            "technology.",
            {InstallPageShortName()}));
    SetPageEnabled(SetupPageClass<TInstallWelcomePageFrm>(), beta || old);
}

// --- licence ---------------------------------------------------------------------------------

TInstallLicensePageFrm::TInstallLicensePageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 390, 252);
    LicenseMemo = new TMemo(this);
    LicenseMemo->SetParent(this);
    // The memo grows with the page; the links and the check box stay below it.
    LicenseMemo->SetBounds(0, 0, 390, 205);
    LicenseMemo->SetReadOnly(true);
    LicenseMemo->SetScrollBars(ssVertical);
    LicenseMemo->SetAnchors(kAllSides);

    AcceptChk = new ui::TCheckBox95(this);
    AcceptChk->SetParent(this);
    AcceptChk->SetBounds(0, 235, 390, 17);
    AcceptChk->SetAnchors(Anchor(akLeft) | Anchor(akRight) | Anchor(akBottom));
    AcceptChk->Font().SetStyle(FontStyle(fsBold));
    AcceptChk->SetCaption("I &accept the License Terms");
    AcceptChk->OnClick = [this](rt::TPersistent*) { AcceptChkClick(); };

    PrivacyStatementLnk = PlaceLink(this, 0, 205, "View software privacy policy on our Web site");
    // Kept under the memo when the wizard makes the page taller, as the print link is.
    PrivacyStatementLnk->SetAnchors(Anchor(akLeft) | Anchor(akBottom));
    PrivacyStatementLnk->OnClick = [this](rt::TPersistent*) { PrivacyStatementLnkClick(); };
    PrintLicenseLnk = PlaceLink(this, 330, 205, "Print license");
    // Right-aligned on its own width, which the font decides.
    PrintLicenseLnk->SetLeft(std::max(0, Width() - PrintLicenseLnk->Width()));
    PrintLicenseLnk->SetAnchors(Anchor(akRight) | Anchor(akBottom));
    PrintLicenseLnk->OnClick = [this](rt::TPersistent*) { PrintLicenseLnkClick(); };
}

void TInstallLicensePageFrm::GetDescription(std::string& Text)
{
    Text = "Please read and accept the License Terms";
}

void TInstallLicensePageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    PrivacyStatementLnk->SetVisible(
        !InstallerBranding().GetResourceString("ApplicationPrivacyStatement_URL").empty());
    if (FirstPrepare) {
        FirstPrepare = false;
        rt::TMemoryStream text;
        if (LoadLicenseText(text)) {
            text.SetPosition(0);
            LicenseMemo->Lines().LoadFromStream(text);
        }
        if (!AcceptLock) {
            AcceptLock = true;
            DisableNext(true);
        }
    } else if (!AcceptLock && !AcceptChk->Checked()) {
        AcceptLock = true;
        DisableNext(true);
    }
}

void TInstallLicensePageFrm::AcceptChkClick()
{
    const bool lock = !AcceptChk->Checked();
    if (lock == AcceptLock)
        return;
    AcceptLock = lock;
    DisableNext(lock);
}

void TInstallLicensePageFrm::ExitPage()
{
    TMVRSetupBasePageFrm::ExitPage();
    if (AcceptLock) {
        AcceptLock = false;
        DisableNext(false);
    }
}

void TInstallLicensePageFrm::BeforeNext(bool& Stay)
{
    Stay = AskCloseBlockingPrograms();
}

bool TInstallLicensePageFrm::CanLeavePage(TSetupManager* Manager)
{
    TSetupManager* manager = Manager != nullptr ? Manager : GetManager();
    if (InstallerInformation().UpgradeFromOlderVersion() && manager != nullptr) {
        // The folder page is only needed when the installed folder cannot take the upgrade.
        manager->SetPageEnabled(SetupPageClass<TInstallFolderPageFrm>(),
                                !CheckInstallFolderSpaceAndAccess());
        manager->SetPageEnabled(SetupPageClass<TInstallLicensePageFrm>(), false);
    }
    return true;
}

void TInstallLicensePageFrm::PrivacyStatementLnkClick()
{
    setup::OpenSetupUrl(InstallerBranding().GetResourceString("ApplicationPrivacyStatement_URL"));
}

void TInstallLicensePageFrm::PrintLicenseLnkClick()
{
    std::string name;
    try {
        name = GetTempFilesClerk().CreateTempFile("License", ".txt");
        if (!name.empty())
            LicenseMemo->Lines().SaveToFile(name);
    } catch (const rt::Exception&) {
        // Printing is a convenience: without a temporary copy there is nothing to print.
        return;
    }
    if (!name.empty())
        PrintFile(name);
}

// --- install finished ------------------------------------------------------------------------

TInstallFinishedPageFrm::TInstallFinishedPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 424, 120);
    AdditionalSetupInfoLbl = new TLabel(this);
    AdditionalSetupInfoLbl->SetParent(this);
    AdditionalSetupInfoLbl->SetBounds(0, 0, 424, 26);
    AdditionalSetupInfoLbl->SetWordWrap(true);
    AdditionalSetupInfoLbl->SetTransparent(true);
    AdditionalSetupInfoLbl->SetCaption(
        InstallPageExpand("Please restart your computer to complete the installation of %APPNAME%."));

    RebootNowRB = new ui::TRadioButton95(this);
    RebootNowRB->SetParent(this);
    RebootNowRB->SetBounds(0, 40, 300, 17);
    RebootNowRB->SetCaption("&Restart now");
    RebootNowRB->SetChecked(true);
    RebootLaterRB = new ui::TRadioButton95(this);
    RebootLaterRB->SetParent(this);
    RebootLaterRB->SetBounds(0, 64, 300, 17);
    RebootLaterRB->SetCaption("I want to restart &manually");
}

void TInstallFinishedPageFrm::GetDescription(std::string& Text)
{
    Text = WithShortName("Completing the %s installation");
}

void TInstallFinishedPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    if (!backLocked_) {
        backLocked_ = true;
        DisableBack(true);
    }
}

void TInstallFinishedPageFrm::EnterPage()
{
    TMVRSetupBasePageFrm::EnterPage();
    EnableCancel(false);
}

bool TInstallFinishedPageFrm::CanLeavePage(TSetupManager*)
{
    InstallerInformation().Choices.RestartRequested = RebootNowRB->Checked();
    return true;
}

// --- error pages -----------------------------------------------------------------------------

std::string InstallErrorDescription(int Mode)
{
    switch (Mode) {
    case isInstall:
    case isRegister:
        return WithShortName("%s installation failed...");
    case isUninstall:
        return WithShortName("%s removal failed...");
    case isSetup:
        return WithShortName("%s setup failed...");
    default:
        return InstallPageShortName();
    }
}

std::string InstallErrorMessage(int Mode, int ErrorCode)
{
    std::string text;
    switch (Mode) {
    case isInstall:
        text = WithShortName("An error occurred while installing %s. Please try to install the "
                             "application again. If the problem persists, contact our technical "
                             "support.");
        break;
    case isUninstall:
        text = WithShortName(
            "An error occurred while removing %s. Please contact our technical support.");
        break;
    case isRegister:
        text = WithShortName("An error occurred while completing the %s installation. Please try "
                             "to install the application again. If the problem persists, "
                             "contact our technical support.");
        break;
    case isSetup:
        text = WithShortName("An error occurred during %s setup. Please try to install the "
                             "application again. If the problem persists, contact our technical "
                             "support.");
        break;
    default:
        break;
    }
    if (ErrorCode != 0)
        text += rt::Format(" (Error code: 0x%.4x)", {ErrorCode});
    return text;
}

std::string LegacyRemovalErrorText(int Code, const std::string& Name, bool& ShowSupport)
{
    ShowSupport = Code != 2 && Code != 3;
    switch (Code) {
    case 1:
        return rt::Format("Cannot remove %s. Please try to uninstall it manually before "
                          "upgrading. If the problem persists, contact our technical support "
                          "team. (Error code: 0x%.4x)",
                          {Name, Code});
    case 2:
        return rt::Format("%s is already running. Please close the program and try again.", {Name});
    case 3:
        return rt::Format("%s setup is already running. Please close the program and try again.",
                          {Name});
    default:
        return rt::Format("An error occurred while uninstalling the previous version of %s. "
                          "Please try to uninstall the program manually before upgrading. If the "
                          "problem persists, contact our technical support team. (Error code: "
                          "0x%.4x)",
                          {Name, Code});
    }
}

TInstallErrorPageFrm::TInstallErrorPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 460, 285);
    MessageLbl = new TLabel(this);
    MessageLbl->SetParent(this);
    MessageLbl->SetBounds(0, 0, 459, 26);
    MessageLbl->SetWordWrap(true);
    MessageLbl->SetAutoSize(true);
    MessageLbl->SetTransparent(true);
    MessageLbl->SetCaption(
        InstallPageExpand("An error occurred while installing %APPNAME%. Please try to reinstall the "
               "application again. If the problem persists, contact our technical support."));
    OnlineSupportHL = PlaceLink(this, 0, 40, "Click here to contact online support");
    OnlineSupportHL->OnClick = [this](rt::TPersistent*) { OnlineSupportHLClick(); };
    OnResize = [this](rt::TPersistent*) { FrameResize(); };
}

void TInstallErrorPageFrm::GetDescription(std::string& Text)
{
    Text = InstallErrorDescription(InstallerInformation().InstallerState());
}

void TInstallErrorPageFrm::LockBackOnce()
{
    if (!backLocked_) {
        backLocked_ = true;
        DisableBack(true);
    }
}

void TInstallErrorPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    LockBackOnce();
    const TInstallerInformation& run = InstallerInformation();
    MessageLbl->SetCaption(InstallErrorMessage(run.InstallerState(), run.ErrorCode()));
    FrameResize();
}

void TInstallErrorPageFrm::EnterPage()
{
    TMVRSetupBasePageFrm::EnterPage();
    EnableCancel(false);
}

bool TInstallErrorPageFrm::CanLeavePage(TSetupManager*)
{
    RemoveStartupEntries();
    return true;
}

void TInstallErrorPageFrm::OnlineSupportHLClick()
{
    setup::OpenSetupUrl(InstallerBranding().GetResourceString("ApplicationOnlineSupport_URL"));
}

void TInstallErrorPageFrm::FrameResize()
{
    OnlineSupportHL->SetTop(MessageLbl->Top() + MessageLbl->Height() + 20);
}

TUninstallMVR1ErrorPageFrm::TUninstallMVR1ErrorPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TInstallErrorPageFrm(Owner, Manager)
{
    MessageLbl->SetAlign(alTop);
    MessageLbl->SetCaption("[PLACEHOLDER]");
    OnlineSupportHL->SetVisible(false);
}

void TUninstallMVR1ErrorPageFrm::GetDescription(std::string& Text)
{
    Text = WithShortName("%s removal failed...");
}

void TUninstallMVR1ErrorPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    LockBackOnce();
    const TInstallerInformation& run = InstallerInformation();
    bool support = false;
    MessageLbl->SetCaption(
        LegacyRemovalErrorText(run.LegacyUninstallerErrorCode(),
                               run.LegacyBrandingInformationCopy().BrandEditionName, support));
    OnlineSupportHL->SetVisible(support);
    FrameResize();
}

// --- progress pages --------------------------------------------------------------------------

TInstallJobPageFrm::TInstallJobPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TSetupBatchJobExecutionFrm(Owner, Manager)
{
    SetBounds(0, 0, 460, 285);
    JobList = &Jobs;
    StopAtFatalError = true;
}

TInstallJobPageFrm::~TInstallJobPageFrm()
{
    EndJobs();
}

void TInstallJobPageFrm::EnterPage()
{
    TSetupBatchJobExecutionFrm::EnterPage();
    EnableCancel(false);
    if (TSetupWizardFrm* wizard = PageWizard(*this))
        wizard->CancelBlocked = true;
}

void TInstallJobPageFrm::ExitPage()
{
    TSetupBatchJobExecutionFrm::ExitPage();
    if (TSetupWizardFrm* wizard = PageWizard(*this))
        wizard->CancelBlocked = false;
}

void TInstallJobPageFrm::JobsFailed()
{
    InstallerInformation().SetErrorCode(kErrorBatchJobsFailed);
    OnFailed();
    if (GetManager() != nullptr)
        LogBatchJobErrors(*GetManager());
}

void TInstallJobPageFrm::FailTo(TSetupPageClass ErrorPage)
{
    TSetupBatchJobExecutionFrm::Cancel();
    if (TSetupManager* manager = GetManager()) {
        manager->EnableAllPages(false);
        manager->SetPageEnabled(ErrorPage, true);
    }
    SetInstallerErrorLevel(1);
}

void TInstallJobPageFrm::EnableSetupPages()
{
    TSetupManager* manager = GetManager();
    if (manager == nullptr)
        return;
    if (IsWindowsVersionAtLeast(OSVersionWindowsVista)) {
        SetInstallerErrorLevel(2);
        return;
    }
    const TFirstRunPageClasses& pages = FirstRunPageClasses();
    TInstallerInformation& run = InstallerInformation();
    if (!InstallerAppConfig().UserConfig().AppConfigured()) {
        DetectExistingUserConfig();
        manager->SetPageEnabled(pages.InstallType, !run.Choices.ExistingUserConfig);
        manager->SetPageEnabled(pages.InitialOperations, !run.Choices.ExistingUserConfig);
        for (TSetupPageClass page : {pages.Indexing, pages.Folders, pages.Emails, pages.Integration,
                                     pages.ApplicationSetup})
            manager->SetPageEnabled(page, true);
    }
    if (run.ShowFinishPage)
        manager->SetPageEnabled(pages.SetupFinished, true);
}

TInstallProgressPageFrm::TInstallProgressPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TInstallJobPageFrm(Owner, Manager)
{
    DescriptionLabel->SetCaption("");
}

void TInstallProgressPageFrm::GetDescription(std::string& Text)
{
    Text = WithShortName("Installing %s on your computer");
}

void TInstallProgressPageFrm::PreparePage()
{
    TInstallJobPageFrm::PreparePage();
    if (JobsBuilt)
        return;
    JobsBuilt = true;
    BuildInstallJobs(
        Jobs, MakeInstallPlan(InstallerInformation()), [this] { OnMVR1xRemovalFailed(); },
        [this] { OnInstallFailed(); }, [this] { OnInstalled(); }, [this] { OnRestartNeeded(); });
}

void TInstallProgressPageFrm::OnRestartNeeded()
{
    SetInstallerErrorLevel(3);
    TSetupManager* manager = GetManager();
    if (manager == nullptr)
        return;
    manager->SetPageEnabled(SetupPageClass<TInstallFinishedPageFrm>(), true);
    for (TSetupPageClass page : FirstRunPageClasses().SetupPages())
        manager->SetPageEnabled(page, false);
}

void TInstallProgressPageFrm::OnInstalled()
{
    if (GetManager() != nullptr)
        GetManager()->SetPageEnabled(SetupPageClass<TInstallFinishedPageFrm>(), false);
    EnableSetupPages();
}

void TInstallProgressPageFrm::OnInstallFailed()
{
    FailTo(SetupPageClass<TInstallErrorPageFrm>());
}

void TInstallProgressPageFrm::OnMVR1xRemovalFailed()
{
    FailTo(SetupPageClass<TUninstallMVR1ErrorPageFrm>());
}

TInstallFileRegistrationFrm::TInstallFileRegistrationFrm(TComponent* Owner, TSetupManager* Manager)
    : TInstallJobPageFrm(Owner, Manager)
{
    auto job =
        std::make_unique<TInstallRegisterFilesTasks>(MakeInstallPlan(InstallerInformation()));
    job->OnFailed = [this] { OnRegistrationFailed(); };
    job->OnCompleted = [this] { OnFilesRegistered(); };
    Jobs.Add(std::move(job), 0, 100);
}

void TInstallFileRegistrationFrm::GetDescription(std::string& Text)
{
    Text = "Registering application files...";
}

void TInstallFileRegistrationFrm::OnFilesRegistered()
{
    EnableSetupPages();
}

void TInstallFileRegistrationFrm::OnRegistrationFailed()
{
    FailTo(SetupPageClass<TInstallErrorPageFrm>());
}

TUninstallProgressPageFrm::TUninstallProgressPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TInstallJobPageFrm(Owner, Manager)
{
    DescriptionLabel->SetCaption("");
    if (Manager != nullptr)
        Manager->Direction = kDirectionForward;
    BuildUninstallJobs(
        Jobs, MakeInstallPlan(InstallerInformation()), [this] { OnUninstallFailed(); },
        [this] { OnUninstallCompleted(); });
}

void TUninstallProgressPageFrm::GetDescription(std::string& Text)
{
    Text = WithShortName("Please wait while %s is removed.");
}

void TUninstallProgressPageFrm::OnUninstallCompleted()
{
    InstallerInformation().SetUninstallCompleted(true);
}

void TUninstallProgressPageFrm::OnUninstallFailed()
{
    FailTo(SetupPageClass<TInstallErrorPageFrm>());
}
