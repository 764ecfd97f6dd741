// The first-run page classes.
#include "setup/wizard/firstrunpages.h"

#include "setup/wizard/emailsettingspage.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/wizard/installpages.h"
#include "setup/wizard/setuppages.h"

TFirstRunPageClasses& FirstRunPageClasses()
{
    static TFirstRunPageClasses classes{
        .InstallType = SetupPageClass<TSetupInstallTypePageFrm>(),
        .Indexing = SetupPageClass<TSetupIndexingSettingsPageFrm>(),
        .InitialOperations = SetupPageClass<TSetupInitialOperationsPageFrm>(),
        .Folders = SetupPageClass<TSetupFoldersSettingsPageFrm>(),
        .Emails = SetupPageClass<TSetupEmailsSettingsPageFrm>(),
        .Integration = SetupPageClass<TSetupIntegrationSettingsPageFrm>(),
        .ApplicationSetup = SetupPageClass<TSetupApplicationSetupFrm>(),
        .SetupFinished = SetupPageClass<TSetupFinishedPageFrm>(),
        .ErrorPage = SetupPageClass<TInstallErrorPageFrm>(),
    };
    return classes;
}

TSetupPageLinks& SetupPageLinks()
{
    return FirstRunPageClasses();
}
