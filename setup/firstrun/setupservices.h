// The services the installer engine asks of this layer, handed in once at start-up.
#pragma once

namespace setup {

// Hands the engine the integration operations (deskband shutdown, the Windows Search protocol
// handler), the application stopper's probes (a running Firefox, a class's server file) and the
// Firefox connector's installation and removal for the file registration; and the first-run
// integrations job the connector's registration. The program calls it at start-up, before any
// task runs; calling it again changes nothing.
void InstallSetupServices();

} // namespace setup
