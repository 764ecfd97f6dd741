// The document-source plug-ins and their document sources. A source reports the scripted folders
// of its plug-in through the caller's enumeration callback, with property lists the caller makes.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/comobject.h"
#include "standins/nexoraapp/objects.h"
#include "standins/nexoraapp/state.h"

namespace nexoraapp {

namespace {

class TDocumentSource final : public TStandInObject<IDocumentSource> {
public:
    explicit TDocumentSource(TPluginEntry plugin) : plugin_(std::move(plugin)) {}

    HRESULT STDMETHODCALLTYPE IsAvailable(VARIANT_BOOL* Available) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSource.IsAvailable(" + plugin_.SourceID + L")"))
            return fault;
        if (!Available)
            return E_POINTER;
        *Available = plugin_.Available ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumerateChildren(BSTR Path,
                                                IDocumentSourceEnumeratorCallback* Callback,
                                                VARIANT_BOOL Synchronous) override
    {
        const std::wstring path = Text(Path);
        if (const HRESULT fault =
                EnterCall(L"IDocumentSource.EnumerateChildren(" + plugin_.SourceID + L", " + path +
                          L", " + BoolText(Synchronous != VARIANT_FALSE) + L")"))
            return fault;
        if (!Callback)
            return E_POINTER;
        std::vector<TFolderEntry> children;
        WithState([&](TState& s) { children = ChildFolders(s, plugin_.SourceID, path); });
        // The callback is the caller's: its results decide how far the walk goes, nothing else.
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        if (SUCCEEDED(Callback->IsCancelled(&cancelled)) && cancelled != VARIANT_FALSE)
            return S_OK;
        Callback->EnumerationStarted();
        VARIANT_BOOL contentWanted = VARIANT_FALSE;
        Callback->ContentWanted(&contentWanted);
        LONG level = 0;
        Callback->DetailLevel(&level);
        for (const TFolderEntry& child : children) {
            rt::ComPtr<nexoracom::IPropertyList> properties;
            HRESULT result = Callback->CreatePropertyList(properties.GetAddressOf());
            if (SUCCEEDED(result) && !properties)
                result = E_POINTER;
            if (SUCCEEDED(result))
                result = Describe(child, properties.Get());
            BSTR name = SysAllocStringLen(child.Name.data(), static_cast<UINT>(child.Name.size()));
            if (SUCCEEDED(result))
                result = name ? Callback->AddItem(name, properties.Get()) : E_OUTOFMEMORY;
            SysFreeString(name);
            if (FAILED(result))
                return result;
        }
        return S_OK;
    }

private:
    static HRESULT AddProperty(nexoracom::IPropertyList* list, const wchar_t* name, VARIANT& value)
    {
        BSTR text = SysAllocString(name);
        const HRESULT result = text ? list->Add(text, value) : E_OUTOFMEMORY;
        SysFreeString(text);
        VariantClear(&value);
        return result;
    }

    static HRESULT AddNumber(nexoracom::IPropertyList* list, const wchar_t* name, LONG number)
    {
        if (number < 0)
            return S_OK;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = number;
        return AddProperty(list, name, value);
    }

    static HRESULT Describe(const TFolderEntry& folder, nexoracom::IPropertyList* list)
    {
        HRESULT result = S_OK;
        if (folder.HasDisplayName) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocStringLen(folder.DisplayName.data(),
                                              static_cast<UINT>(folder.DisplayName.size()));
            result = value.bstrVal ? AddProperty(list, L"displayname", value) : E_OUTOFMEMORY;
        }
        if (SUCCEEDED(result))
            result = AddNumber(list, L"internal_emailfoldertype", folder.FolderType);
        if (SUCCEEDED(result))
            result = AddNumber(list, L"internal_isdefaultstore", folder.DefaultStore);
        if (SUCCEEDED(result))
            result = AddNumber(list, L"internal_ispublicstore", folder.PublicStore);
        if (SUCCEEDED(result))
            result = AddNumber(list, L"internal_isprotected", folder.Protected);
        return result;
    }

    TPluginEntry plugin_;
};

// Plug-ins without a document source do not answer IDocumentSourcePlugin at all.
class TPlugin final : public TStandInObject<IDocumentSourcePluginInfo, IDocumentSourcePlugin> {
public:
    explicit TPlugin(TPluginEntry entry) : entry_(std::move(entry)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == __uuidof(IDocumentSourcePlugin) && !entry_.HasDocumentSource) {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return TStandInObject::QueryInterface(iid, object);
    }

    HRESULT STDMETHODCALLTYPE GetSourceID(BSTR* SourceID) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSourcePluginInfo.GetSourceID(" + entry_.SourceID + L")"))
            return fault;
        return SetText(SourceID, entry_.SourceID);
    }
    HRESULT STDMETHODCALLTYPE GetDisplayName(BSTR* DisplayName) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSourcePluginInfo.GetDisplayName(" + entry_.SourceID + L")"))
            return fault;
        return SetText(DisplayName, entry_.DisplayName);
    }
    HRESULT STDMETHODCALLTYPE GetGroup(LONG* Group) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSourcePluginInfo.GetGroup(" + entry_.SourceID + L")"))
            return fault;
        if (!Group)
            return E_POINTER;
        *Group = entry_.Group;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateDocumentSource(IDocumentSource** Source) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSourcePlugin.CreateDocumentSource(" + entry_.SourceID + L")"))
            return fault;
        if (!Source)
            return E_POINTER;
        *Source = nullptr;
        return HandOut(rt::MakeComObject<TDocumentSource>(entry_), Source);
    }

private:
    TPluginEntry entry_;
};

class TDocumentSourcePlugins final : public TStandInObject<IDocumentSourcePlugins> {
public:
    HRESULT STDMETHODCALLTYPE Count(LONG* Count) override
    {
        if (const HRESULT fault = EnterCall(L"IDocumentSourcePlugins.Count"))
            return fault;
        if (!Count)
            return E_POINTER;
        WithState([&](TState& s) { *Count = static_cast<LONG>(s.Plugins.size()); });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Item(LONG Index, IDocumentSourcePluginInfo** Plugin) override
    {
        if (const HRESULT fault =
                EnterCall(L"IDocumentSourcePlugins.Item(" + std::to_wstring(Index) + L")"))
            return fault;
        if (!Plugin)
            return E_POINTER;
        *Plugin = nullptr;
        TPluginEntry entry;
        bool found = false;
        WithState([&](TState& s) {
            if (Index >= 0 && static_cast<size_t>(Index) < s.Plugins.size()) {
                entry = s.Plugins[static_cast<size_t>(Index)];
                found = true;
            }
        });
        if (!found)
            return E_INVALIDARG;
        return HandOut(rt::MakeComObject<TPlugin>(std::move(entry)), Plugin);
    }

    HRESULT STDMETHODCALLTYPE FindPlugin(BSTR SourceID, IDocumentSourcePluginInfo** Plugin) override
    {
        const std::wstring id = Text(SourceID);
        if (const HRESULT fault = EnterCall(L"IDocumentSourcePlugins.FindPlugin(" + id + L")"))
            return fault;
        if (!Plugin)
            return E_POINTER;
        *Plugin = nullptr;
        TPluginEntry entry;
        bool found = false;
        WithState([&](TState& s) {
            for (const TPluginEntry& e : s.Plugins)
                if (!found && SameText(e.SourceID, id)) {
                    entry = e;
                    found = true;
                }
        });
        if (!found)
            return S_FALSE;
        return HandOut(rt::MakeComObject<TPlugin>(std::move(entry)), Plugin);
    }
};

} // namespace

IDocumentSourcePlugins* NewDocumentSourcePlugins()
{
    return rt::MakeComObject<TDocumentSourcePlugins>().Detach();
}

} // namespace nexoraapp
