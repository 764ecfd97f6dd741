#include "foundation/windows/uihooks.h"

#include "foundation/streams/componentreader.h"
#include "foundation/windows/dialogowner.h"
#include "foundation/windows/edithooks.h"
#include "foundation/windows/linkcolors.h"
#include "foundation/windows/popuplist.h"
#include "foundation/system/threadcreator.h"
#include "foundation/windows/threadhints.h"

void InstallFormsHooks()
{
    InstallLinkColorHook();
    InstallPopupListHooks();
    InstallEditHooks();
    InstallDialogOwnerHook();
    InstallThreadCreatorHooks();
    InstallThreadHintHooks();
    InstallComponentReaderHook();
}
