// The installation-folder page.
#include "setup/wizard/installfolderpage.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "forms/standardcontrols/shelltreeview.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/base/folderchecks.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/installchecks.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/folders/folderselection.h"
#include "setup/wizard/installpages.h"
#include "setup/wizard/setupwizardform.h"

#include <cmath>
#include <memory>

using namespace forms;

RT_PUBLISH(TInstallFolderPageFrm, TMVRSetupBasePageFrm)

namespace {

constexpr const char* kAccessMessage =
    "You are not authorized to install %s in the selected folder. Please change your access "
    "rights to this folder and try again.";

std::string ShortName()
{
    return InstallerBranding().GetResourceString("SShortApplicationName");
}

TLabel* PlaceLabel(TWinControl* Parent, int Left, int Top, int Width, const std::string& Caption)
{
    auto* label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetBounds(Left, Top, Width, 13);
    label->SetTransparent(true);
    label->Font().SetColor(clBlack);
    label->SetCaption(Caption);
    return label;
}

} // namespace

TInstallFolderPageFrm::TInstallFolderPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager),
      DiskSpaceMessage("There is insufficient disk space to install %s. Please choose another "
                       "drive or free up some space.")
{
    SetBounds(0, 0, 460, 120);
    InstallFolderEdt = new TEdit(this);
    InstallFolderEdt->SetParent(this);
    InstallFolderEdt->SetBounds(0, 0, 390, 21);
    InstallFolderEdt->OnChange = [this](rt::TPersistent*) { InstallFolderEdtChange(); };

    BrowseFolderLnk = new ui::THyperLink(this);
    BrowseFolderLnk->SetParent(this);
    BrowseFolderLnk->SetLeft(400);
    BrowseFolderLnk->SetTop(3);
    BrowseFolderLnk->SetCaption("Browse");
    BrowseFolderLnk->SetAutoSize(true);
    BrowseFolderLnk->OnClick = [this](rt::TPersistent*) { BrowseFolderLnkClick(); };

    RequiredLbl = PlaceLabel(this, 0, 40, 100, "Required space:");
    RequiredSpaceLbl = PlaceLabel(this, 110, 40, 150, "");
    AvailableLbl = PlaceLabel(this, 0, 60, 100, "Available space:");
    AvailableSpaceLbl = PlaceLabel(this, 110, 60, 150, "");

    closeTimer_ = new TTimer(this);
    closeTimer_->SetEnabled(false);
    closeTimer_->SetInterval(1);
    closeTimer_->SetOnTimer([this](rt::TPersistent*) {
        closeTimer_->SetEnabled(false);
        if (TSetupWizardFrm* wizard = PageWizard(*this)) {
            bool canClose = true;
            wizard->FormCloseQuery(canClose);
        }
    });
}

void TInstallFolderPageFrm::GetDescription(std::string& Text)
{
    Text = "Please select the installation folder";
}

void TInstallFolderPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    if (!FirstPrepare)
        return;
    FirstPrepare = false;
    RequiredSpaceLbl->SetCaption("");
    AvailableSpaceLbl->SetCaption("");
    const TInstallerInformation& run = InstallerInformation();
    if (!run.UpgradeFromOlderVersion()) {
        const std::string folder = GetDefaultInstallFolder();
        InstallFolderEdt->SetText(folder.empty() ? folder : rt::IncludeTrailingBackslash(folder));
    } else if (run.Choices.NotEnoughSpace || !run.Choices.HasWriteAccess) {
        // The installed folder cannot take the upgrade: it is shown, not changed.
        InstallFolderEdt->SetText(run.InstallFolder());
        InstallFolderEdt->SetEnabled(false);
        BrowseFolderLnk->SetEnabled(false);
        DiskSpaceMessage =
            "There is insufficient disk space to install %s. Please free up some space.";
        if (!run.Choices.HasWriteAccess)
            AccessWarningPending = true;
        else
            SpaceWarningPending = true;
    }
    RequiredSpaceLbl->SetCaption(FormatByteSize(run.RequiredSpace() * 1024));
    // The edit reports changes from its window only; the first folder is measured here.
    InstallFolderEdtChange();
}

void TInstallFolderPageFrm::InstallFolderEdtChange()
{
    const std::string drive = rt::ExtractFileDrive(InstallFolderEdt->Text());
    int64_t freeBytes = 0;
    if (!drive.empty() && IsPathOnFixedDrive(rt::IncludeTrailingBackslash(drive)))
        freeBytes = static_cast<int64_t>(std::llround(GetDriveFreeSpace(drive)));
    AvailableSpaceLbl->SetCaption(FormatByteSize(freeBytes));
}

void TInstallFolderPageFrm::ShowError(const std::string& Message)
{
    MessageDlg(rt::Format(Message, {ShortName()}), mtError, MsgDlgBtn(mbOK));
}

void TInstallFolderPageFrm::EnterPage()
{
    TMVRSetupBasePageFrm::EnterPage();
    if (Refused || !InstallerInformation().UpgradeFromOlderVersion())
        return;
    if (AccessWarningPending) {
        AccessWarningPending = false;
        ShowError(kAccessMessage);
    } else if (SpaceWarningPending) {
        SpaceWarningPending = false;
        ShowError(DiskSpaceMessage);
    }
}

void TInstallFolderPageFrm::BrowseFolderLnkClick()
{
    auto dialog = std::make_unique<TQPXFolderSelectionFrm>(this);
    dialog->SetOptions(dialog->Options() | 1);
    const std::string current = InstallFolderEdt->Text();
    if (!current.empty() && rt::DirectoryExists(current)) {
        try {
            dialog->SetPath(current);
        } catch (const EInvalidPath&) {
            // The tree cannot show the folder: the dialog starts at its root.
        }
    }
    if (ShowFolderDialog(*dialog) != mrOk)
        return;
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    InstallFolderEdt->SetText(rt::IncludeTrailingBackslash(dialog->GetPath()) +
                              (core != nullptr ? core->InstallationSubFolder() : std::string()));
}

void TInstallFolderPageFrm::RefuseFolder(const std::string& Reason)
{
    installer::Log(Reason);
    MessageDlg(Reason + "\r\n\r\nPlease specify a different location.", mtError, MsgDlgBtn(mbOK));
}

void TInstallFolderPageFrm::Refuse()
{
    SetInstallerErrorLevel(1);
    Refused = true;
    if (TSetupManager* manager = GetManager())
        manager->EnableAllPages(false);
    UpdateNextCaption();
    EnableCancel(false);
    // The wizard is inside its Next step, which asked this page: it closes once that step is
    // over (closing from within the step would move it on under its own feet).
    closeTimer_->SetEnabled(true);
}

bool TInstallFolderPageFrm::CanLeavePage(TSetupManager*)
{
    if (Refused)
        return true;
    const std::string folder = rt::IncludeTrailingBackslash(InstallFolderEdt->Text());
    // Before the probes below write there. What it finds is what the copy holds to.
    TFolderFound found;
    const std::string refusal = InstallationFolderRefusal(folder, &found);
    if (!refusal.empty()) {
        RefuseFolder(refusal);
        return false;
    }
    if (IsPathOnFixedDrive(folder) && rt::DirectoryExists(folder) && !CanWriteToFolder(folder)) {
        ShowError(kAccessMessage);
        return false;
    }
    TInstallerInformation& run = InstallerInformation();
    const bool upgrade = run.UpgradeFromOlderVersion();
    if (upgrade && !CheckInstalledVersion()) {
        Refuse();
        return false;
    }
    std::string trialRefusal;
    if (!CanCreateFolder(folder, found, &trialRefusal)) {
        if (!trialRefusal.empty())
            RefuseFolder(trialRefusal);
        else
            ShowError("Invalid installation folder. Please specify a different location.");
        return false;
    }
    if (!upgrade &&
        !(CheckFolderFreeOfLegacyProduct(folder) && CheckFolderFreeOfOtherBranding(folder)))
        return false;
    if (!HasEnoughDiskSpace(rt::ExtractFileDrive(folder))) {
        ShowError(DiskSpaceMessage);
        return false;
    }
    run.SetInstallFolder(folder, found);
    return true;
}
