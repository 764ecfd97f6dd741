// The installer program's start and end: every layer's start and end step in their order, and
// the services each layer declared for the program, handed in once.
#pragma once

#include "runtime/core/unitinit.h"

// Registers the start and end steps with the unit registry, the program's own unless another
// is given.
void RegisterInstallerUnits(rt::TUnitRegistry& Registry = rt::Units());
// Hands every layer's services to the layers that declared them.
void HandInServices();
// What must go before the unit finalisation: the toolbar bridge (before COM ends), the saved
// searches (while the configuration is there) and the setup's application objects.
void ShutdownServices();
