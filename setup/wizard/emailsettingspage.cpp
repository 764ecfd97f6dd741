// The mail-folders page.
#include "setup/wizard/emailsettingspage.h"

using namespace forms;

RT_PUBLISH(TSetupEmailsSettingsPageFrm, TMVRSetupBasePageFrm)

TSetupEmailsSettingsPageFrm::TSetupEmailsSettingsPageFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 412, 218);
    EmailFrm = new TEmailFrm(this);
    EmailFrm->SetParent(this);
    EmailFrm->SetAlign(alClient);
    EmailFrm->LoadEmailFoldersTimer->SetOnTimer(
        [this](rt::TPersistent*) { EmailFrmLoadEmailFoldersTimerTimer(); });
}

void TSetupEmailsSettingsPageFrm::GetDescription(std::string& Text)
{
    Text = "Please choose the folders to index";
}

void TSetupEmailsSettingsPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    if (Loaded)
        return;
    DisableNext(true);
    DisableBack(true);
    locked_ = true;
    EmailFrm->StartLoading();
    Loaded = true;
}

void TSetupEmailsSettingsPageFrm::EmailFrmLoadEmailFoldersTimerTimer()
{
    // Whatever the step does, the wizard must not be left with Cancel alone.
    struct TUnlock {
        TSetupEmailsSettingsPageFrm& page;
        ~TUnlock()
        {
            if (!page.locked_)
                return;
            page.locked_ = false;
            page.DisableNext(false);
            page.DisableBack(false);
        }
    } unlock{*this};
    EmailFrm->LoadEmailFoldersTimerTimer();
}

void TSetupEmailsSettingsPageFrm::ExitPage()
{
    TMVRSetupBasePageFrm::ExitPage();
    EmailFrm->SaveEmailFolders();
}
