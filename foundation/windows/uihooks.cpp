#include "foundation/uihooks.h"

#include "foundation/dialogowner.h"
#include "foundation/edithooks.h"
#include "foundation/linkcolors.h"
#include "foundation/popuplist.h"
#include "foundation/threadcreator.h"
#include "foundation/threadhints.h"

void InstallFormsHooks()
{
    InstallLinkColorHook();
    InstallPopupListHooks();
    InstallEditHooks();
    InstallDialogOwnerHook();
    InstallThreadCreatorHooks();
    InstallThreadHintHooks();
}
