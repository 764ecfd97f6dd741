// The first-run page classes.
#include "setup/firstrunpages.h"

#include "setup/emailsettingspage.h"
#include "setup/foldersettingspage.h"
#include "setup/installpages.h"
#include "setup/setuppages.h"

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
