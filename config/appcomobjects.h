// Reaching the desktop-search application's COM server: objects are created from the class texts
// that branding values hold (a ProgID or a braced class id), in process or in a local server, and
// every call's result is checked. Failures raise rt::EOleSysError with the failing HRESULT: an
// unregistered ProgID or class, a server that cannot start, a missing interface, a failed call.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"

#include <string>

// The class id of a ProgID or of a braced class-id text.
CLSID NexoraClassIDFromText(const std::string& ClassText);

// Creates an instance of the class and asks it for the interface.
rt::ComPtr<IUnknown> CreateNexoraObject(const std::string& ClassText, REFIID Interface);
template <typename I> rt::ComPtr<I> CreateNexoraObject(const std::string& ClassText)
{
    rt::ComPtr<I> result;
    result.Attach(static_cast<I*>(CreateNexoraObject(ClassText, __uuidof(I)).Detach()));
    return result;
}

// New objects of the classes the branding names: the application object (NexoraKernelClassID)
// and the plug-in helper object (PluginHelperClassID).
rt::ComPtr<INexora> CreateNexoraApplicationObject();
rt::ComPtr<IPluginHelper> CreatePluginHelperObject();

// Calls on the objects; a nil object raises E_POINTER.
// The application's configuration object.
rt::ComPtr<INexoraConfiguration> GetNexoraConfiguration(INexora* Application);
// The application's data folder, as the application gives it.
std::wstring GetNexoraDataFolder(INexora* Application);
// Asks the running application to close.
void RequestNexoraServiceClose(INexoraService* Service);
