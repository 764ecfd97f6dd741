// The product's page base.
#include "setup/wizard/mvrsetupbasepage.h"

#include "ui/skinning/skincontroller.h"

RT_PUBLISH(TMVRSetupBasePageFrm, TSetupBasePageFrm)

void TMVRSetupBasePageFrm::PreparePage()
{
    TSetupBasePageFrm::PreparePage();
    ui::InheritParentFontColor(this);
}
