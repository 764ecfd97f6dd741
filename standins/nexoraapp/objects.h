// The configuration's parts, each a new object with its first reference handed to the caller.
#pragma once

#include "config/appcominterfaces.h"
#include "standins/nexoraapp/state.h"

namespace nexoraapp {

ISourcesConfig* NewSourcesConfig(TSourceList list);
IRefreshSchedules* NewRefreshSchedules();
IFileExtensionsConfig* NewFileExtensionsConfig();
IDocumentSourcePlugins* NewDocumentSourcePlugins();

} // namespace nexoraapp
