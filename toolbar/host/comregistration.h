// The library as an in-process COM server: its classes are the factories of the process's
// factory table (rt::ComServer()), registered at the library's start-up. These are the bodies of
// DllGetClassObject, CreatePlugin, DllRegisterServer and DllUnregisterServer.
#pragma once

#include <unknwn.h>

namespace toolbarhost {

// The registered factory of the class asked for the interface: CLASS_E_CLASSNOTAVAILABLE when no
// factory is registered for it, the factory's answer otherwise.
HRESULT GetClassObject(REFCLSID classID, REFIID iid, void** object);
// The class's factory as IClassFactory (the output cleared first): S_OK, E_NOINTERFACE or
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT CreatePluginFactory(const CLSID& classID, IClassFactory** factory);

// Every class clients may create: HKEY_CLASSES_ROOT\CLSID\{class} with the description,
// InprocServer32 = this module's path and its ThreadingModel. The first failure's HRESULT (every
// class is tried); SELFREG_E_CLASS (traced) when there is no class at all, as without a readable
// branding.
HRESULT RegisterServer();
// Removes exactly what RegisterServer writes; a key that holds more is kept without our values.
HRESULT UnregisterServer();

} // namespace toolbarhost
