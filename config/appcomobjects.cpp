#include "config/appcomobjects.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

CLSID NexoraClassIDFromText(const std::string& ClassText)
{
    if (!ClassText.empty() && ClassText.front() == '{') {
        CLSID classID{};
        rt::OleCheck(CLSIDFromString(rt::AnsiToWide(ClassText).c_str(), &classID),
                     "CLSIDFromString(" + ClassText + ")");
        return classID;
    }
    return rt::ProgIDToClassID(ClassText);
}

rt::ComPtr<IUnknown> CreateNexoraObject(const std::string& ClassText, REFIID Interface)
{
    const rt::ComPtr<IUnknown> object = rt::CreateComObject(NexoraClassIDFromText(ClassText));
    rt::ComPtr<IUnknown> result;
    rt::OleCheck(object->QueryInterface(Interface, reinterpret_cast<void**>(result.GetAddressOf())),
                 "Querying the interface of " + ClassText);
    return result;
}

namespace {

// The class text of a value of the application core; empty without branding, which the creation
// reports as an invalid class string.
std::string BrandingClassText(std::string (TApplicationCoreConfig::*value)() const)
{
    const TBrandingManager* branding = GetBrandingManager();
    const TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr;
    return core ? (core->*value)() : std::string();
}

} // namespace

rt::ComPtr<INexora> CreateNexoraApplicationObject()
{
    return CreateNexoraObject<INexora>(
        BrandingClassText(&TApplicationCoreConfig::NexoraKernelClassID));
}

rt::ComPtr<IPluginHelper> CreatePluginHelperObject()
{
    return CreateNexoraObject<IPluginHelper>(
        BrandingClassText(&TApplicationCoreConfig::PluginHelperClassID));
}

rt::ComPtr<INexoraConfiguration> GetNexoraConfiguration(INexora* Application)
{
    if (!Application)
        rt::OleCheck(E_POINTER, "Reading the application's configuration");
    rt::ComPtr<INexoraConfiguration> configuration;
    rt::OleCheck(Application->GetConfiguration(configuration.GetAddressOf()),
                 "Reading the application's configuration");
    // A server that answers success without an object must not take the caller down.
    if (!configuration)
        rt::OleCheck(E_POINTER, "Reading the application's configuration");
    return configuration;
}

std::wstring GetNexoraDataFolder(INexora* Application)
{
    const rt::ComPtr<INexoraConfiguration> configuration = GetNexoraConfiguration(Application);
    rt::TBStr folder;
    rt::OleCheck(configuration->GetDataFolder(folder.Out()),
                 "Reading the application's data folder");
    return folder.ToWString();
}

void RequestNexoraServiceClose(INexoraService* Service)
{
    if (!Service)
        rt::OleCheck(E_POINTER, "Asking the application's service to close");
    rt::OleCheck(Service->CloseNexoraService(), "Asking the application's service to close");
}
