#include "config/appcomobjects.h"

#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

CLSID NexoraClassIDFromText(const std::string& ClassText)
{
    if (!ClassText.empty() && ClassText.front() == '{') {
        CLSID classID{};
        rt::OleCheck(CLSIDFromString(rt::AnsiToWide(ClassText).c_str(), &classID));
        return classID;
    }
    return rt::ProgIDToClassID(ClassText);
}

rt::ComPtr<IUnknown> CreateNexoraObject(const std::string& ClassText, REFIID Interface)
{
    const rt::ComPtr<IUnknown> object = rt::CreateComObject(NexoraClassIDFromText(ClassText));
    rt::ComPtr<IUnknown> result;
    rt::OleCheck(object->QueryInterface(Interface, reinterpret_cast<void**>(result.GetAddressOf())));
    return result;
}

rt::ComPtr<INexoraConfiguration> GetNexoraConfiguration(INexora* Application)
{
    if (!Application)
        rt::OleCheck(E_POINTER);
    rt::ComPtr<INexoraConfiguration> configuration;
    rt::OleCheck(Application->GetConfiguration(configuration.GetAddressOf()));
    // A server that answers success without an object must not take the caller down.
    if (!configuration)
        rt::OleCheck(E_POINTER);
    return configuration;
}

std::wstring GetNexoraDataFolder(INexora* Application)
{
    const rt::ComPtr<INexoraConfiguration> configuration = GetNexoraConfiguration(Application);
    rt::TBStr folder;
    rt::OleCheck(configuration->GetDataFolder(folder.Out()));
    return folder.ToWString();
}

void RequestNexoraServiceClose(INexoraService* Service)
{
    if (!Service)
        rt::OleCheck(E_POINTER);
    rt::OleCheck(Service->CloseNexoraService());
}
