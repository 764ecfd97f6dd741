// What the stand-in's server and program share: settings, the call record, the live objects.
#pragma once

#include "standins/nexoraapp/contract.h"

#include <unknwn.h>

#include <string>

namespace nexoraapp {

// The environment variable, else the registry value; empty when neither is set.
std::wstring Setting(const wchar_t* variable, const wchar_t* valueName);
std::wstring DataFolderSetting();
std::wstring CallLogSetting();
std::wstring RunningEventSetting();

// Appends one line to the call record, when one is set.
void RecordCall(const std::wstring& call);

// Objects alive in this module, for DllCanUnloadNow.
void ObjectCreated();
void ObjectDestroyed();
long LiveObjects();

// New objects, each with its first reference handed to the caller.
IUnknown* NewApplication();
IUnknown* NewPluginHelper();
IUnknown* NewService();
IUnknown* NewSearch1x();
IUnknown* NewSearch2x();
IUnknown* NewKernelMenu();

} // namespace nexoraapp
