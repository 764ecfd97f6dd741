// The folders page of the first-run setup: the folders-to-index frame filling the page. It loads
// the application's folders the first time it is entered and writes them back only when the
// wizard finishes (SaveSettings); going back and forth keeps what the user changed.
#pragma once

#include "setup/folders/folderfileframe.h"
#include "setup/wizard/mvrsetupbasepage.h"

#include <string>

class TSetupFoldersSettingsPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupFoldersSettingsPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    TFolderFileFrm* FolderFileFrm;
    bool Loaded = false;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 1; }
    // Lays the list out above the buttons.
    void PreparePage() override;
    // Loads the folders once, with Next and Back locked meanwhile.
    void EnterPage() override;
    void SaveSettings() override;
};
