// The folders page.
#include "setup/wizard/foldersettingspage.h"

#include "forms/standardcontrols/listview.h"

using namespace forms;

RT_PUBLISH(TSetupFoldersSettingsPageFrm, TMVRSetupBasePageFrm)

namespace {

// The buttons end at the bottom of the page's design height (285), not a pixel below.
constexpr int kButtonsTop = 260;

} // namespace

TSetupFoldersSettingsPageFrm::TSetupFoldersSettingsPageFrm(TComponent* Owner,
                                                           TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 460, 285);
    FolderFileFrm = new TFolderFileFrm(this);
    FolderFileFrm->SetParent(this);
    FolderFileFrm->SetAlign(alClient);
    // The buttons reach the page's bottom edge: the frame fills the page and never scrolls.
    FolderFileFrm->SetAutoScroll(false);
    FolderFileFrm->FolderIdxLbl->SetCaption("&Folders to index");
    FolderFileFrm->FolderIdxLbl->SetFocusControl(FolderFileFrm->FolderListView);
    for (TButton* button :
         {FolderFileFrm->AddBtn, FolderFileFrm->RemoveBtn, FolderFileFrm->ModifyBtn})
        button->SetTop(kButtonsTop);
}

void TSetupFoldersSettingsPageFrm::GetDescription(std::string& Text)
{
    Text = "Please specify the folders to index";
}

void TSetupFoldersSettingsPageFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    TListView& list = *FolderFileFrm->FolderListView;
    list.SetBounds(0, list.Top(), FolderFileFrm->ClientWidth() - 5,
                   FolderFileFrm->AddBtn->Top() - list.Top() - 5);
}

void TSetupFoldersSettingsPageFrm::EnterPage()
{
    TMVRSetupBasePageFrm::EnterPage();
    if (Loaded)
        return;
    DisableNext(true);
    DisableBack(true);
    {
        TListItems& items = FolderFileFrm->FolderListView->Items();
        items.BeginUpdate();
        // The locks are given back however loading ends.
        struct TUnlock {
            TSetupFoldersSettingsPageFrm& page;
            TListItems& items;
            ~TUnlock()
            {
                items.EndUpdate();
                page.DisableNext(false);
                page.DisableBack(false);
            }
        } unlock{*this, items};
        FolderFileFrm->LoadFolders();
    }
    Loaded = true;
    MarkSettingsLoaded();
}

void TSetupFoldersSettingsPageFrm::SaveSettings()
{
    TMVRSetupBasePageFrm::SaveSettings();
    FolderFileFrm->SaveToConfiguration();
}
