// The installer program's start and end: every layer's start and end step in their order, and
// the services each layer declared for the program, handed in once.
#pragma once

#include "runtime/core/unitinit.h"

#include <string>

// Registers the start and end steps with the unit registry, the program's own unless another
// is given. The first step turns on the platform's redirection guard when the command line names
// a mode that may run elevated (install, removal, file registration, repair, each with the
// clean-ups it runs), before any step opens a file.
void RegisterInstallerUnits(const std::string& CommandLine,
                            rt::TUnitRegistry& Registry = rt::Units());
// Logs once whether the first step's redirection guard is in force, as the system reads it back;
// nothing when the run did not ask for it. The run's log keeps the line until it is written.
void LogRedirectionGuard();
// Hands every layer's services to the layers that declared them.
void HandInServices();
// What must go before the unit finalisation: the toolbar bridge (before COM ends), the saved
// searches (while the configuration is there) and the setup's application objects.
void ShutdownServices();
