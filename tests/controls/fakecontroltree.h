// A stand-in for the engine's runtime controls: a tree of controls with a TYPE, a full id,
// PARAMs (found ignoring case) and children, that records what the toolbar's controls ask of it
// (values set, events fired, action providers registered) in one log shared by the tree.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TFakeControlTree final
    : public rt::TInterfacedObject<
          rt::ComChain<toolbarengine::IKVOControlInternal, toolbarengine::IKVOControl>,
          toolbarengine::IKVOControlPath> {
public:
    using TLog = std::vector<std::string>;

    TFakeControlTree(std::wstring type, std::wstring id,
                    std::shared_ptr<TLog> log = std::make_shared<TLog>())
        : type_(std::move(type)), id_(std::move(id)), log_(std::move(log))
    {
    }

    // A nested control sharing the log; its id is this one's, "." and its own.
    TFakeControlTree* AddChild(const std::wstring& type, const std::wstring& id)
    {
        auto child = rt::MakeComObject<TFakeControlTree>(type, id_ + L"." + id, log_);
        children_.push_back(child);
        return child.Get();
    }
    TFakeControlTree& Param(const std::wstring& name, const rt::Variant& value)
    {
        params_[Key(name)] = value;
        return *this;
    }
    // What FireEvent answers for an event (S_OK unless set).
    TFakeControlTree& EventAnswer(const std::wstring& event, HRESULT answer)
    {
        eventAnswers_[Key(event)] = answer;
        return *this;
    }
    TLog& Log() const { return *log_; }
    const std::shared_ptr<TLog>& SharedLog() const { return log_; }
    const std::wstring& Id() const { return id_; }
    toolbarengine::IActions* Registered() const
    {
        return registered_.empty() ? nullptr : registered_.back().Get();
    }
    // Runs a registered provider's action by its short name ("Refresh").
    HRESULT Run(const std::wstring& name)
    {
        if (registered_.empty())
            return E_FAIL;
        rt::TBStr text(name);
        VARIANT result;
        VariantInit(&result);
        const HRESULT answer = registered_.back()->ExecuteAction(text.Get(), nullptr, &result);
        VariantClear(&result);
        return answer;
    }

    // IKVOControlPath
    HRESULT GetFullId(std::wstring& id) override
    {
        id = id_;
        return S_OK;
    }

    // IKVOControl
    HRESULT GetControlType(std::wstring& type) override
    {
        type = type_;
        return S_OK;
    }
    HRESULT FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList*) override
    {
        Record("FireEvent " + rt::WideToAnsi(eventType));
        const auto found = eventAnswers_.find(Key(eventType));
        return found != eventAnswers_.end() ? found->second : S_OK;
    }
    HRESULT ExecuteAction(const std::wstring&, toolbarlib::IPropertyList*, rt::Variant&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetParam(const std::wstring& name, rt::Variant& value) override
    {
        const auto found = params_.find(Key(name));
        if (found == params_.end()) {
            value = rt::Variant();
            return S_FALSE;
        }
        value = found->second;
        return S_OK;
    }
    HRESULT GetStreamFileName(const std::wstring&, const std::wstring&, std::wstring&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetStream(const std::wstring&, rt::ComPtr<IUnknown>& stream) override
    {
        stream.Reset();
        return E_FAIL;
    }
    HRESULT RegisterControlActions(toolbarengine::IActions* actions) override
    {
        BSTR names = nullptr;
        actions->GetActionNames(&names);
        Record("Register " + rt::WideToAnsi(names ? names : L""));
        SysFreeString(names);
        registered_.emplace_back(actions);
        return S_OK;
    }
    HRESULT UnregisterControlActions() override
    {
        Record("Unregister");
        registered_.clear();
        return S_OK;
    }
    HRESULT Finalize() override { return S_OK; }
    HRESULT SetControlValue(const rt::Variant& value) override
    {
        std::string text;
        try {
            text = rt::VarToStr(value);
        } catch (...) {
            text = "?";
        }
        Record("SetControlValue " + text + ":" + rt::VarTypeAsText(rt::VarType(value)));
        return S_OK;
    }
    HRESULT GetChildCount(int& count) override
    {
        count = static_cast<int>(children_.size());
        return S_OK;
    }
    HRESULT GetChild(int index, rt::ComPtr<toolbarengine::IKVOControl>& child) override
    {
        if (index < 0 || index >= static_cast<int>(children_.size())) {
            child.Reset();
            return E_INVALIDARG;
        }
        child = rt::ComPtr<toolbarengine::IKVOControl>(
            static_cast<toolbarengine::IKVOControl*>(children_[index].Get()));
        return S_OK;
    }
    HRESULT SetControlWidth(const rt::Variant&) override { return E_NOTIMPL; }
    HRESULT SetValue(const std::wstring&, const rt::Variant&, bool, int) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetValue(const std::wstring&, rt::Variant&) override { return E_NOTIMPL; }
    HRESULT GetParamListCount(const std::wstring&, int&) override { return E_NOTIMPL; }
    HRESULT GetParamListItem(const std::wstring&, int, std::wstring&) override { return E_NOTIMPL; }
    HRESULT GetParamBoolean(const std::wstring& name, bool& value) override
    {
        rt::Variant v;
        const HRESULT answer = GetParam(name, v);
        if (answer != S_OK)
            return answer;
        value = v.AsBoolean();
        return S_OK;
    }
    HRESULT GetParamInteger(const std::wstring& name, int32_t& value) override
    {
        rt::Variant v;
        const HRESULT answer = GetParam(name, v);
        if (answer != S_OK)
            return answer;
        value = v.AsInteger();
        return S_OK;
    }
    HRESULT GetParamString(const std::wstring& name, std::wstring& value) override
    {
        rt::Variant v;
        const HRESULT answer = GetParam(name, v);
        if (answer != S_OK)
            return answer;
        value = rt::AnsiToWide(rt::VarToStr(v));
        return S_OK;
    }
    HRESULT GetParamFloat(const std::wstring&, double&) override { return E_NOTIMPL; }
    HRESULT GetParamDateTime(const std::wstring&, double&) override { return E_NOTIMPL; }
    HRESULT CreatePropertyList(rt::ComPtr<toolbarlib::IPropertyList>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetControlValueByName(const rt::Variant&, const rt::Variant&) override
    {
        return E_NOTIMPL;
    }
    HRESULT IsValueManaged(const std::wstring&, rt::Variant&) override { return E_NOTIMPL; }

    // IKVOControlInternal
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
    double GetParamFloatDef(const std::wstring&, double defaultValue) override
    {
        return defaultValue;
    }
    double GetParamDateTimeDef(const std::wstring&, double defaultValue) override
    {
        return defaultValue;
    }

private:
    static std::wstring Key(const std::wstring& name)
    {
        std::wstring key = name;
        for (wchar_t& c : key)
            c = static_cast<wchar_t>(towlower(c));
        return key;
    }
    void Record(const std::string& what) { log_->push_back(rt::WideToAnsi(id_) + ": " + what); }

    std::wstring type_;
    std::wstring id_;
    std::shared_ptr<TLog> log_;
    std::map<std::wstring, rt::Variant> params_;
    std::map<std::wstring, HRESULT> eventAnswers_;
    std::vector<rt::ComPtr<TFakeControlTree>> children_;
    std::vector<rt::ComPtr<toolbarengine::IActions>> registered_;
};

// A top-level list of fake controls, as the engine's preferences controls.
inline rt::ComPtr<toolbarengine::TKVOControls>
FakeControlList(const std::vector<TFakeControlTree*>& controls)
{
    auto list = rt::MakeComObject<toolbarengine::TKVOControls>();
    for (TFakeControlTree* control : controls)
        list->Add(static_cast<toolbarengine::IKVOControl*>(control));
    return list;
}
