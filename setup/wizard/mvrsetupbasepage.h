// The base frame of every page of the product's wizards: a setup page that is the UI toolkit's
// skinned frame, on which the skinned panel behind it shows, and whose controls take that
// panel's font colour.
#pragma once

#include "installer/wizard/setupbasepage.h"
#include "ui/skinning/skinnedpageframe.h"

class TMVRSetupBasePageFrm : public TSetupBasePageFrm {
    RT_PUBLISHED
public:
    TMVRSetupBasePageFrm(forms::TComponent* Owner, TSetupManager* Manager)
        : TSetupBasePageFrm(Owner, Manager, ui::NewSkinnedPageFrame())
    {
    }

    void PreparePage() override;
};
