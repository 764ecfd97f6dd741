// The toolbar library's engine exports as the installer binds them: a live-content engine that
// counts Uninitialize, component engines whose ExecuteAction records the action and its
// parameters on the log (NEXORA_INTEGRATION_LOG) and answers from a script, and a property list.
// NEXORA_ENGINE_SCRIPT holds "Action=Answer" pairs separated by ";": "True"/"False" answer that
// text, "Fail" answers E_FAIL; "GetLiveContentEngine=Fail" hands the engine out with E_FAIL and
// "GetLiveContentEngine=None" hands out nothing. When the library unloads it records the objects
// still alive and the counts of Uninitialize and Finalize calls.
#include "config/toolbarcominterfaces.h"
#include "network/repository/livecontentengineinterface.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

void RecordLine(const std::string& line);

namespace {

std::atomic<LONG> liveObjects{0};
// The unload is recorded only in runs that asked for engines.
std::atomic<bool> enginesAskedFor{false};
std::atomic<LONG> uninitializeCalls{0};
std::atomic<LONG> finalizeCalls{0};

std::string Narrow(const wchar_t* text, UINT length)
{
    std::string result;
    if (!text)
        return result;
    const int size = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    result.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
    return result;
}

std::string Narrow(BSTR text)
{
    return Narrow(text, SysStringLen(text));
}

[[maybe_unused]] std::string NarrowZ(const wchar_t* text)
{
    return text ? Narrow(text, static_cast<UINT>(wcslen(text))) : "(nil)";
}

// The answer scripted for a name; empty when none.
std::string ScriptAnswer(const std::string& name)
{
    char script[4096] = {};
    if (!GetEnvironmentVariableA("NEXORA_ENGINE_SCRIPT", script, sizeof script))
        return {};
    const std::string text = std::string(";") + script + ";";
    const std::string key = ";" + name + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return text.substr(start, text.find(';', start) - start);
}

std::string VariantText(const VARIANT& value)
{
    VARIANT text;
    VariantInit(&text);
    std::string result = "?";
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        result = Narrow(text.bstrVal);
    VariantClear(&text);
    return result;
}

template <typename Interface> class TObject : public Interface {
public:
    TObject() { ++liveObjects; }
    virtual ~TObject() { --liveObjects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != __uuidof(IUnknown) && iid != __uuidof(Interface))
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = --references_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

private:
    std::atomic<LONG> references_{1};
};

class TPropertyList : public TObject<toolbarcom::IPropertyList> {
public:
    ~TPropertyList() override
    {
        for (auto& [name, value] : values_)
            VariantClear(&value);
    }
    HRESULT STDMETHODCALLTYPE Add(BSTR name, VARIANT value) override
    {
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &value);
        values_.emplace_back(Narrow(name), copy);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(BSTR name, VARIANT* value) override
    {
        VariantInit(value);
        for (auto& [key, stored] : values_)
            if (_stricmp(key.c_str(), Narrow(name).c_str()) == 0)
                return VariantCopy(value, &stored);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetBoolean(BSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInteger(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDateTime(BSTR, DATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override
    {
        *count = static_cast<LONG>(values_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(LONG index, BSTR* name) override
    {
        if (index < 0 || static_cast<size_t>(index) >= values_.size())
            return E_INVALIDARG;
        const std::string& text = values_[static_cast<size_t>(index)].first;
        std::wstring wide(text.begin(), text.end());
        *name = SysAllocString(wide.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAt(LONG index, VARIANT* value) override
    {
        VariantInit(value);
        if (index < 0 || static_cast<size_t>(index) >= values_.size())
            return E_INVALIDARG;
        return VariantCopy(value, &values_[static_cast<size_t>(index)].second);
    }

private:
    std::vector<std::pair<std::string, VARIANT>> values_;
};

class TLiveContentEngine : public TObject<ILiveContentEngine> {
public:
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR, IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LONG,
                                         LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Uninitialize() override
    {
        ++uninitializeCalls;
        RecordLine("Uninitialize");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StartUpdate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteRepository() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository**) override { return E_NOTIMPL; }
};

class TComponentEngine : public TObject<IComponentEngine> {
public:
    TComponentEngine(std::string instance, ILiveContentEngine* live)
        : instance_(std::move(instance)), live_(live)
    {
        live_->AddRef();
    }
    ~TComponentEngine() override { live_->Release(); }
    HRESULT STDMETHODCALLTYPE GetControls(IUnknown** controls) override
    {
        *controls = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetPreferencesControls(IUnknown** controls) override
    {
        *controls = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE RegisterActions(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterActions(IUnknown*) override { return E_NOTIMPL; }
    // Records "ExecuteAction|<instance>|<action>|name=value|..." and answers from the script.
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarcom::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        VariantClear(result);
        const std::string action = Narrow(name);
        std::string line = "ExecuteAction|" + instance_ + "|" + action;
        LONG count = 0;
        if (parameters && SUCCEEDED(parameters->GetCount(&count)))
            for (LONG i = 0; i < count; ++i) {
                BSTR itemName = nullptr;
                VARIANT value;
                VariantInit(&value);
                parameters->GetName(i, &itemName);
                parameters->GetValueAt(i, &value);
                line += "|" + Narrow(itemName) + "=" + VariantText(value);
                SysFreeString(itemName);
                VariantClear(&value);
            }
        RecordLine(line);
        const std::string answer = ScriptAnswer(action);
        if (answer == "Fail")
            return E_FAIL;
        if (!answer.empty()) {
            const std::wstring wide(answer.begin(), answer.end());
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(wide.c_str());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(BSTR, BSTR, ILiveContentEngine*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Finalize() override
    {
        ++finalizeCalls;
        RecordLine("Finalize|" + instance_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreatePropertyList(toolbarcom::IPropertyList** list) override
    {
        *list = new TPropertyList();
        return S_OK;
    }

private:
    std::string instance_;
    ILiveContentEngine* live_;
};

} // namespace

extern "C" HRESULT STDMETHODCALLTYPE GetLiveContentEngine(ILiveContentEngine** engine)
{
    const std::string answer = ScriptAnswer("GetLiveContentEngine");
    enginesAskedFor = true;
    RecordLine("GetLiveContentEngine");
    *engine = nullptr;
    if (answer == "None")
        return E_FAIL;
    *engine = new TLiveContentEngine();
    return answer == "Fail" ? E_FAIL : S_OK;
}

#ifndef STANDIN_WITHOUT_COMPONENT_ENGINE
extern "C" HRESULT STDMETHODCALLTYPE GetComponentEngine(const wchar_t* toolbarConfig,
                                                        const wchar_t* preferencesConfig,
                                                        const wchar_t* instance,
                                                        ILiveContentEngine* live,
                                                        IComponentEngine** engine)
{
    enginesAskedFor = true;
    RecordLine("GetComponentEngine|" + NarrowZ(toolbarConfig) + "|" + NarrowZ(preferencesConfig) +
               "|" + NarrowZ(instance) + "|" + (live ? "live" : "(nil)"));
    *engine = nullptr;
#ifdef STANDIN_COMPONENT_ENGINE_FAILS
    return E_FAIL;
#else
    if (!live)
        return E_POINTER;
    *engine = new TComponentEngine(NarrowZ(instance), live);
    return S_OK;
#endif
}
#endif

// The objects of this library still alive and the Uninitialize and Finalize calls so far.
extern "C" void STDMETHODCALLTYPE StandinEngineCounts(LONG* objects, LONG* uninitialized,
                                                      LONG* finalized)
{
    *objects = liveObjects;
    *uninitialized = uninitializeCalls;
    *finalized = finalizeCalls;
}

void RecordUnload()
{
    if (!enginesAskedFor)
        return;
    RecordLine("Unload|objects=" + std::to_string(liveObjects.load()) +
               "|uninitialized=" + std::to_string(uninitializeCalls.load()) +
               "|finalized=" + std::to_string(finalizeCalls.load()));
}
