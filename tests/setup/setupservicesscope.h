// The setup layer's services as the program hands them in at start-up, for one scope of a test:
// what the engine held before comes back when the scope ends, also when the test fails early, so
// a later test in the same program starts without them.
#pragma once

#include "installer/jobs/applicationstopper.h"
#include "installer/run/installerintegration.h"
#include "installer/tools/installercommontools.h"
#include "runtime/core/seam.h"
#include "setup/firstrun/firsttimesetupjobs.h"
#include "setup/firstrun/setupservices.h"

class TSetupServicesScope {
public:
    TSetupServicesScope() { setup::InstallSetupServices(); }
    TSetupServicesScope(const TSetupServicesScope&) = delete;
    TSetupServicesScope& operator=(const TSetupServicesScope&) = delete;

private:
    const rt::TScopedSeam<IInstallerIntegration*> integration_{SetInstallerIntegration, nullptr};
    const rt::TScopedSeam<IApplicationStopperProbes*> probes_{SetApplicationStopperProbes, nullptr};
    const rt::TScopedSeam<IFirefoxConnectorInstaller*> connector_{SetFirefoxConnectorInstaller,
                                                                  nullptr};
    const rt::TScopedSeam<setup::IFirefoxConnectorRegistrar*> registrar_{
        setup::SetFirefoxConnectorRegistrar, nullptr};
};
