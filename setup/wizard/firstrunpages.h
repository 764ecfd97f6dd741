// The page classes of the first-run setup, as the install, register-files and setup flows
// register them and as the install and setup pages switch them: the eight setup pages in wizard
// order, the folders and mail-folders pages among them, and the error page a failed setup job
// shows. The record holds the product's classes; tests may put scripted pages in their place. A
// class that is not registered in a wizard's manager is not switched.
#pragma once

#include "installer/wizard/setupmanager.h"

#include <array>

struct TFirstRunPageClasses {
    TSetupPageClass InstallType = nullptr;
    TSetupPageClass Indexing = nullptr;
    TSetupPageClass InitialOperations = nullptr;
    TSetupPageClass Folders = nullptr;
    TSetupPageClass Emails = nullptr;
    TSetupPageClass Integration = nullptr;
    TSetupPageClass ApplicationSetup = nullptr;
    TSetupPageClass SetupFinished = nullptr;
    TSetupPageClass ErrorPage = nullptr;

    // The eight setup pages in wizard order (the error page is not one of them).
    std::array<TSetupPageClass, 8> SetupPages() const
    {
        return {InstallType, Indexing,    InitialOperations, Folders,
                Emails,      Integration, ApplicationSetup,  SetupFinished};
    }
};

// The process-wide record, holding the product's page classes.
TFirstRunPageClasses& FirstRunPageClasses();
// The same record under the name the setup pages know it by.
using TSetupPageLinks = TFirstRunPageClasses;
TSetupPageLinks& SetupPageLinks();
