// A fake engine link (the runtime control a control object talks to) for the controls' tests:
// it records the events fired with a copy of their properties, the actions registered, the
// values set (and how: persisted, broadcast level), and answers PARAMs, children and resources
// (streams by name) from tables the test fills.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/lib/properties/propertylist.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TFakeEngineLink final
    : public rt::TInterfacedObject<
          rt::ComChain<toolbarengine::IKVOControlInternal, toolbarengine::IKVOControl>> {
public:
    struct TFiredEvent {
        std::wstring type;
        // The event's properties in the list's order (names as the list gives them).
        std::vector<std::pair<std::wstring, rt::Variant>> properties;

        // The property's value as text; empty when absent.
        std::wstring Text(const std::wstring& name) const
        {
            for (const auto& [n, v] : properties)
                if (n == name)
                    return rt::VarToWideStr(v);
            return {};
        }
    };

    std::wstring controlType = L"Control";
    std::map<std::wstring, rt::Variant> params; // PARAM values by exact name
    std::vector<TFiredEvent> events;
    HRESULT fireEventResult = S_OK;
    rt::ComPtr<toolbarengine::IActions> registeredActions;
    int unregisterCalls = 0;
    std::map<std::wstring, rt::Variant> values; // SetValue, SetControlValue ("Value"), ...
    struct TSetValueCall {
        std::wstring name;
        rt::Variant value;
        bool persist;
        int broadcastLevel;
    };
    std::vector<TSetValueCall> setValueCalls; // every SetValue in order
    std::vector<rt::ComPtr<TFakeEngineLink>> children;
    std::map<std::wstring, std::string> streams; // resources by exact name, served as IStreams

    // A child control of that TYPE, for the test to fill.
    TFakeEngineLink* AddChild(const std::wstring& type)
    {
        auto child = rt::MakeComObject<TFakeEngineLink>();
        child->controlType = type;
        children.push_back(child);
        return child.Get();
    }

    // Runs one of the registered control actions by name, as the engine does; E_FAIL when none
    // are registered.
    HRESULT RunAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                      rt::Variant& result)
    {
        result = rt::Variant();
        if (!registeredActions)
            return E_FAIL;
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer =
            registeredActions->ExecuteAction(rt::TBStr(name).Get(), parameters, &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    }

    HRESULT GetControlType(std::wstring& type) override
    {
        type = controlType;
        return S_OK;
    }
    HRESULT FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList* list) override
    {
        TFiredEvent event{eventType, {}};
        LONG count = 0;
        if (list != nullptr && SUCCEEDED(list->GetCount(&count))) {
            for (LONG i = 0; i < count; ++i) {
                rt::TBStr name;
                VARIANT raw;
                VariantInit(&raw);
                list->GetName(i, name.Out());
                list->GetValueAt(i, &raw);
                event.properties.emplace_back(name.ToWString(), rt::Variant::Attach(raw));
            }
        }
        events.push_back(std::move(event));
        return fireEventResult;
    }
    HRESULT ExecuteAction(const std::wstring&, toolbarlib::IPropertyList*,
                          rt::Variant& result) override
    {
        result = rt::Variant();
        return E_NOTIMPL;
    }
    HRESULT GetParam(const std::wstring& name, rt::Variant& value) override
    {
        const auto found = params.find(name);
        if (found == params.end()) {
            value = rt::Variant();
            return S_FALSE;
        }
        value = found->second;
        return S_OK;
    }
    HRESULT GetStreamFileName(const std::wstring&, const std::wstring&,
                              std::wstring& fileName) override
    {
        fileName.clear();
        return E_FAIL;
    }
    HRESULT GetStream(const std::wstring& name, rt::ComPtr<IUnknown>& stream) override
    {
        stream.Reset();
        const auto found = streams.find(name);
        if (found == streams.end())
            return E_FAIL;
        IStream* memory = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &memory);
        ULONG written = 0;
        memory->Write(found->second.data(), static_cast<ULONG>(found->second.size()), &written);
        stream.Attach(memory);
        return S_OK;
    }
    HRESULT RegisterControlActions(toolbarengine::IActions* actions) override
    {
        registeredActions = actions;
        return S_OK;
    }
    HRESULT UnregisterControlActions() override
    {
        ++unregisterCalls;
        registeredActions.Reset();
        return S_OK;
    }
    HRESULT Finalize() override { return S_OK; }
    HRESULT SetControlValue(const rt::Variant& value) override
    {
        values[L"Value"] = value;
        return S_OK;
    }
    HRESULT GetChildCount(int& count) override
    {
        count = static_cast<int>(children.size());
        return S_OK;
    }
    HRESULT GetChild(int index, rt::ComPtr<toolbarengine::IKVOControl>& child) override
    {
        child.Reset();
        if (index < 0 || index >= static_cast<int>(children.size()))
            return E_INVALIDARG;
        child = rt::ComPtr<toolbarengine::IKVOControl>(
            static_cast<toolbarengine::IKVOControl*>(children[static_cast<size_t>(index)].Get()));
        return S_OK;
    }
    HRESULT SetControlWidth(const rt::Variant& value) override
    {
        values[L"Width"] = value;
        return S_OK;
    }
    HRESULT SetValue(const std::wstring& name, const rt::Variant& value, bool persist,
                     int broadcastLevel) override
    {
        values[name] = value;
        setValueCalls.push_back({name, value, persist, broadcastLevel});
        return S_OK;
    }
    HRESULT GetValue(const std::wstring& name, rt::Variant& value) override
    {
        const auto found = values.find(name);
        value = found == values.end() ? rt::Variant() : found->second;
        return found == values.end() ? S_FALSE : S_OK;
    }
    HRESULT GetParamListCount(const std::wstring&, int& count) override
    {
        count = 0;
        return S_FALSE;
    }
    HRESULT GetParamListItem(const std::wstring&, int, std::wstring& item) override
    {
        item.clear();
        return S_FALSE;
    }
    HRESULT GetParamBoolean(const std::wstring& name, bool& value) override
    {
        value = false;
        const auto found = params.find(name);
        if (found == params.end())
            return S_FALSE;
        value = found->second.AsBoolean();
        return S_OK;
    }
    HRESULT GetParamInteger(const std::wstring& name, int32_t& value) override
    {
        value = 0;
        const auto found = params.find(name);
        if (found == params.end())
            return S_FALSE;
        value = found->second.AsInteger();
        return S_OK;
    }
    HRESULT GetParamString(const std::wstring& name, std::wstring& value) override
    {
        value.clear();
        const auto found = params.find(name);
        if (found == params.end())
            return S_FALSE;
        value = rt::VarToWideStr(found->second);
        return S_OK;
    }
    HRESULT GetParamFloat(const std::wstring& name, double& value) override
    {
        value = 0;
        const auto found = params.find(name);
        if (found == params.end())
            return S_FALSE;
        value = found->second.AsDouble();
        return S_OK;
    }
    HRESULT GetParamDateTime(const std::wstring& name, double& value) override
    {
        return GetParamFloat(name, value);
    }
    HRESULT CreatePropertyList(rt::ComPtr<toolbarlib::IPropertyList>& list) override
    {
        list = toolbarlib::NewPropertyList();
        return S_OK;
    }
    HRESULT SetControlValueByName(const rt::Variant& name, const rt::Variant& value) override
    {
        values[rt::VarToWideStr(name)] = value;
        return S_OK;
    }
    HRESULT IsValueManaged(const std::wstring&, rt::Variant& value) override
    {
        value = rt::Variant();
        return S_FALSE;
    }

    bool GetParamBooleanDef(const std::wstring& name, bool defaultValue) override
    {
        bool value = false;
        return GetParamBoolean(name, value) == S_OK ? value : defaultValue;
    }
    int32_t GetParamIntegerDef(const std::wstring& name, int32_t defaultValue) override
    {
        int32_t value = 0;
        return GetParamInteger(name, value) == S_OK ? value : defaultValue;
    }
    std::wstring GetParamStringDef(const std::wstring& name,
                                   const std::wstring& defaultValue) override
    {
        std::wstring value;
        return GetParamString(name, value) == S_OK ? value : defaultValue;
    }
    double GetParamFloatDef(const std::wstring& name, double defaultValue) override
    {
        double value = 0;
        return GetParamFloat(name, value) == S_OK ? value : defaultValue;
    }
    double GetParamDateTimeDef(const std::wstring& name, double defaultValue) override
    {
        return GetParamFloatDef(name, defaultValue);
    }
};
