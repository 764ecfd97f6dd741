// The server's main objects. Each records every call it receives (IUnknown's aside) and keeps
// its configuration in the server's state (state.h), so any thread may call any of them.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/comobject.h"
#include "standins/nexoraapp/objects.h"
#include "standins/nexoraapp/standin.h"
#include "standins/nexoraapp/state.h"

#include <windows.h>

#include <algorithm>

namespace nexoraapp {

namespace {

// No type information: callers use the method table. These are recorded but never fail.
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
        if (const HRESULT fault = EnterCall(L"" #Interface "." #Name))                             \
            return fault;                                                                          \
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
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.GetDataFolder"))
            return fault;
        if (!Folder)
            return E_POINTER;
        *Folder = nullptr;
        const std::wstring folder = DataFolderSetting();
        if (folder.empty())
            return E_FAIL;
        return SetText(Folder, folder);
    }

    HRESULT STDMETHODCALLTYPE GetSources(ISourcesConfig** Sources) override
    {
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.GetSources"))
            return fault;
        return Give(NewSourcesConfig(slSources), Sources);
    }

    HRESULT STDMETHODCALLTYPE GetMonitoredSources(ISourcesConfig** Sources) override
    {
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.GetMonitoredSources"))
            return fault;
        return Give(NewSourcesConfig(slMonitored), Sources);
    }

    HRESULT STDMETHODCALLTYPE GetRefreshSchedules(IRefreshSchedules** Schedules) override
    {
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.GetRefreshSchedules"))
            return fault;
        return Give(NewRefreshSchedules(), Schedules);
    }

    HRESULT STDMETHODCALLTYPE GetFileExtensions(IFileExtensionsConfig** Extensions) override
    {
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.GetFileExtensions"))
            return fault;
        return Give(NewFileExtensionsConfig(), Extensions);
    }

    HRESULT STDMETHODCALLTYPE Save() override
    {
        if (const HRESULT fault = EnterCall(L"INexoraConfiguration.Save"))
            return fault;
        WithState([](TState& s) { s.Saved = s.Working; });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reload() override
    {
        if (const HRESULT fault = EnterCall(L"IConfigurationPrivate.Reload"))
            return fault;
        WithState([](TState& s) { s.Working = s.Saved; });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ApplyPolicies() override
    {
        return EnterCall(L"IConfigurationPrivate.ApplyPolicies");
    }

    HRESULT STDMETHODCALLTYPE IsSourceTypeLocked(BSTR SourceID, VARIANT_BOOL* Locked) override
    {
        const std::wstring id = Text(SourceID);
        if (const HRESULT fault =
                EnterCall(L"IConfigurationPrivate.IsSourceTypeLocked(" + id + L")"))
            return fault;
        if (!Locked)
            return E_POINTER;
        bool locked = false;
        WithState([&](TState& s) {
            locked = std::any_of(s.LockedSourceTypes.begin(), s.LockedSourceTypes.end(),
                                 [&](const std::wstring& type) { return SameText(type, id); });
        });
        *Locked = locked ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Hands out a reference the caller already owns.
    template <typename I> static HRESULT Give(I* object, I** target)
    {
        if (!target) {
            object->Release();
            return E_POINTER;
        }
        *target = object;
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
        if (const HRESULT fault = EnterCall(L"INexora.GetConfiguration"))
            return fault;
        if (!Configuration)
            return E_POINTER;
        *Configuration = rt::MakeComObject<TConfiguration>().Detach();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetIndexedCategories(BSTR Categories) override
    {
        return EnterCall(L"INexora.SetIndexedCategories(" + Text(Categories) + L")");
    }

    HRESULT STDMETHODCALLTYPE ApplyConfiguration() override
    {
        return EnterCall(L"INexora.ApplyConfiguration");
    }
};

class TPluginHelper final : public TStandInObject<rt::ComChain<IPluginHelper, IDispatch>> {
public:
    STANDIN_DISPATCH(IPluginHelper)

    HRESULT STDMETHODCALLTYPE GetDocumentSourcePlugins(IDocumentSourcePlugins** Plugins) override
    {
        if (const HRESULT fault = EnterCall(L"IPluginHelper.GetDocumentSourcePlugins"))
            return fault;
        if (!Plugins)
            return E_POINTER;
        *Plugins = NewDocumentSourcePlugins();
        return S_OK;
    }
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
        if (const HRESULT fault = EnterCall(L"INexoraService.CloseNexoraService"))
            return fault;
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
