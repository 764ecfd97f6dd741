// The desktop-search application keeps a cache of custom configuration in a folder below its data
// folder (named by the branding's NexoraCustomConfigCacheFolder); removing the user's data removes
// it too.
#pragma once

#include <windows.h>

// Moves the cache folder aside to "Temp_<name>" and deletes that with everything in it, each
// object opened as itself (DeleteFolderTreeAsItself: a link is deleted, never entered). Files and
// folders that cannot go at once are left for the next restart where the restart rule allows (below
// the user's data folder it does not: they stay); with OnReboot everything is only put off. S_OK when nothing failed or the branding names no cache; E_FAIL when the folder
// is missing, cannot be moved aside, or something could neither be deleted nor scheduled. Asking
// the application for its data folder raises rt::EOleSysError on failure.
HRESULT DeleteCustomConfigCache(bool OnReboot);
