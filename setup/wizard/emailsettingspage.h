// The mail-folders page of the first-run setup: the mail source tree filling the page. The tree
// starts loading the first time the page is prepared; Next and Back stay locked until the
// frame's loading step has run, and the page writes the mail folders back each time it is left.
#pragma once

#include "setup/folders/emailframe.h"
#include "setup/wizard/mvrsetupbasepage.h"

#include <string>

class TSetupEmailsSettingsPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupEmailsSettingsPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    TEmailFrm* EmailFrm;
    bool Loaded = false;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 1; }
    // Starts loading the first time, with Next and Back locked until the step has run.
    void PreparePage() override;
    // Saves the mail folders, forward or back.
    void ExitPage() override;

    // The frame's timer: its loading step, then Next and Back given back, also when the step
    // raised.
    void EmailFrmLoadEmailFoldersTimerTimer();

private:
    bool locked_ = false;
};
