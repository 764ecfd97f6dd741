// The desktop-search application as the setup's routines reach it. They run on the batch-job
// worker (the first-time setup jobs) as well as on the user-interface thread (the setup pages),
// and the application object the pages cache (config/appcominstances.h) belongs to the
// user-interface thread. So the main thread's object is put into the global interface table and
// every other thread takes its own pointer from there; a thread that finds nothing published
// creates an object of its own. Objects are created from the class texts of the installer's
// branding (installer/run/installerenvironment.h). Failures raise rt::EOleSysError.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"
#include "setup/application/appconfiguration.h"
#include "setup/application/appplugins.h"

namespace setup {

// On the main thread: the cached application object when the pages made one, else one made here;
// either way published for the other threads. Elsewhere: the published object, else a new one.
rt::ComPtr<INexora> SetupApplication();
// The plug-in helper, shared the same way.
rt::ComPtr<IPluginHelper> SetupPluginHelper();

// Shortcuts: the application's configuration and its document-source plug-ins.
TNexoraConfiguration SetupConfiguration();
TDocumentSourcePlugins SetupDocumentSourcePlugins();

// Withdraws both published objects; at the end of the run, on the main thread, before
// ReleaseNexoraObjects (the table holds a reference of its own).
void ReleaseSetupApplication();

} // namespace setup
