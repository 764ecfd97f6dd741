// The desktop-search application's objects kept for the whole run of the installer: the
// application object and its plug-in helper, created from the branding's class texts on first use
// and released at the end (ReleaseNexoraObjects, also at process end). They are meant for the
// installer's main thread and carry no lock.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"

#include <string>

// The cached application object, created when there is none. A cached object is first asked for
// its configuration: one whose server is gone is dropped (and, here, replaced). Creation failures
// raise rt::EOleSysError.
bool GetNexoraApplicationObject(rt::ComPtr<INexora>& Object);
// The same; without Create no object is made and false answers that none is cached.
bool GetNexoraApplicationObjectEx(rt::ComPtr<INexora>& Object, bool Create);
// The cached plug-in helper, created on first use (never probed).
rt::ComPtr<IPluginHelper> GetPluginHelperObject();
// Lets go of both cached objects.
void ReleaseNexoraObjects();

// Whether group policy hides the search category: its name (any letter case) is one of the
// comma-separated names of GPOHiddenSearchCategories.
bool IsSearchCategoryHiddenByPolicy(const std::string& CategoryName);
