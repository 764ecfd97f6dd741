// The server's objects. Each records every call it receives (IUnknown's aside) and keeps no state
// of its own, so any thread may call any of them.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/standin.h"

#include <windows.h>

namespace nexoraapp {

namespace {

template <typename... Entries> class TStandInObject : public rt::TInterfacedObject<Entries...> {
protected:
    TStandInObject() { ObjectCreated(); }
    ~TStandInObject() override { ObjectDestroyed(); }
};

// No type information: callers use the method table.
#define STANDIN_DISPATCH(Interface)                                                                \
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override                               \
    {                                                                                              \
        RecordCall(L"" #Interface ".GetTypeInfoCount");                                            \
        if (!count)                                                                                \
            return E_POINTER;                                                                      \
        *count = 0;                                                                                \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override                   \
    {                                                                                              \
        RecordCall(L"" #Interface ".GetTypeInfo");                                                 \
        if (info)                                                                                  \
            *info = nullptr;                                                                       \
        return E_NOTIMPL;                                                                          \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override       \
    {                                                                                              \
        RecordCall(L"" #Interface ".GetIDsOfNames");                                               \
        return DISP_E_UNKNOWNNAME;                                                                 \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,            \
                                     EXCEPINFO*, UINT*) override                                   \
    {                                                                                              \
        RecordCall(L"" #Interface ".Invoke");                                                      \
        return DISP_E_MEMBERNOTFOUND;                                                              \
    }

// A position whose method belongs to the real application and is not played here.
#define STANDIN_RESERVED(Interface, Name)                                                          \
    HRESULT STDMETHODCALLTYPE Name() override                                                      \
    {                                                                                              \
        RecordCall(L"" #Interface "." #Name);                                                      \
        return E_NOTIMPL;                                                                          \
    }

class TConfiguration final
    : public TStandInObject<rt::ComChain<INexoraConfiguration, IDispatch>, IConfigurationPrivate> {
public:
    STANDIN_DISPATCH(INexoraConfiguration)
    STANDIN_RESERVED(INexoraConfiguration, Reserved7)
    STANDIN_RESERVED(INexoraConfiguration, Reserved8)
    STANDIN_RESERVED(INexoraConfiguration, Reserved9)
    STANDIN_RESERVED(INexoraConfiguration, Reserved10)
    STANDIN_RESERVED(INexoraConfiguration, Reserved11)
    STANDIN_RESERVED(INexoraConfiguration, Reserved12)

    HRESULT STDMETHODCALLTYPE GetDataFolder(BSTR* Folder) override
    {
        RecordCall(L"INexoraConfiguration.GetDataFolder");
        if (!Folder)
            return E_POINTER;
        *Folder = nullptr;
        const std::wstring folder = DataFolderSetting();
        if (folder.empty())
            return E_FAIL;
        *Folder = SysAllocStringLen(folder.data(), static_cast<UINT>(folder.size()));
        return *Folder ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE Reload() override
    {
        RecordCall(L"IConfigurationPrivate.Reload");
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ApplyPolicies() override
    {
        RecordCall(L"IConfigurationPrivate.ApplyPolicies");
        return S_OK;
    }
};

class TApplication final : public TStandInObject<rt::ComChain<INexora, IDispatch>> {
public:
    STANDIN_DISPATCH(INexora)
    STANDIN_RESERVED(INexora, Reserved7)
    STANDIN_RESERVED(INexora, Reserved8)
    STANDIN_RESERVED(INexora, Reserved9)
    STANDIN_RESERVED(INexora, Reserved10)
    STANDIN_RESERVED(INexora, Reserved11)
    STANDIN_RESERVED(INexora, Reserved12)

    HRESULT STDMETHODCALLTYPE GetConfiguration(INexoraConfiguration** Configuration) override
    {
        RecordCall(L"INexora.GetConfiguration");
        if (!Configuration)
            return E_POINTER;
        *Configuration = rt::MakeComObject<TConfiguration>().Detach();
        return S_OK;
    }
};

class TPluginHelper final : public TStandInObject<rt::ComChain<IPluginHelper, IDispatch>> {
public:
    STANDIN_DISPATCH(IPluginHelper)
};

class TService final : public TStandInObject<rt::ComChain<INexoraService, IDispatch>> {
public:
    STANDIN_DISPATCH(INexoraService)
    STANDIN_RESERVED(INexoraService, Reserved7)
    STANDIN_RESERVED(INexoraService, Reserved8)
    STANDIN_RESERVED(INexoraService, Reserved9)
    STANDIN_RESERVED(INexoraService, Reserved10)
    STANDIN_RESERVED(INexoraService, Reserved11)
    STANDIN_RESERVED(INexoraService, Reserved12)
    STANDIN_RESERVED(INexoraService, Reserved13)
    STANDIN_RESERVED(INexoraService, Reserved14)
    STANDIN_RESERVED(INexoraService, Reserved15)
    STANDIN_RESERVED(INexoraService, Reserved16)
    STANDIN_RESERVED(INexoraService, Reserved17)
    STANDIN_RESERVED(INexoraService, Reserved18)

    // The request reaches the running program through its close event; with no program running
    // there is nothing to close.
    HRESULT STDMETHODCALLTYPE CloseNexoraService() override
    {
        RecordCall(L"INexoraService.CloseNexoraService");
        const std::wstring running = RunningEventSetting();
        if (running.empty())
            return S_OK;
        const HANDLE close =
            OpenEventW(EVENT_MODIFY_STATE, FALSE, (running + kCloseEventSuffix).c_str());
        if (close) {
            SetEvent(close);
            CloseHandle(close);
        }
        return S_OK;
    }
};

} // namespace

IUnknown* NewApplication()
{
    return rt::MakeComObject<TApplication>().Detach()->GetUnknown();
}

IUnknown* NewPluginHelper()
{
    return rt::MakeComObject<TPluginHelper>().Detach()->GetUnknown();
}

IUnknown* NewService()
{
    return rt::MakeComObject<TService>().Detach()->GetUnknown();
}

} // namespace nexoraapp
