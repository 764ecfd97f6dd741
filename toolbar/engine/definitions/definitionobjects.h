// The definition objects and lists of a CONFIG document (interfaces in definitions.h). Each
// element loads itself from its DOM node: its attributes by their exact upper-case names, its
// children by name ignoring the case of ASCII letters, stopping at the first invalid element
// with a message in the parsing context.
#pragma once

#include "toolbar/engine/definitions/definitions.h"

#include <optional>
#include <vector>

namespace toolbarengine {

// Adds the exception being handled to a loader's context (nil: nothing); never raises.
void AddLoadFailureMessage(toolbarlib::IDefinitionContext* context) noexcept;

// A copy of the text, or the empty text when even that cannot be had: getters never raise.
std::wstring CopyText(const std::wstring& text) noexcept;
// S_OK, or E_OUTOFMEMORY with target unchanged.
HRESULT AssignText(std::wstring& target, const std::wstring& value) noexcept;
bool SameAsciiText(std::wstring_view a, std::wstring_view b);
// The attribute of exactly that name, or nothing when the element has none.
std::optional<std::wstring> Attribute(IXMLDOMNode* element, const wchar_t* name);

// ---- lists -------------------------------------------------------------------------------------

template <typename I, typename Item>
class TKVODefinitionBaseObjects
    : public rt::TInterfacedObject<rt::ComChain<I, IKVODefinitionBaseObjects>> {
public:
    int GetCount() override { return static_cast<int>(items_.size()); }
    rt::ComPtr<Item> GetItem(int index) override
    {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return nullptr;
        return items_[static_cast<size_t>(index)];
    }
    HRESULT Add(Item* item) override
    {
        try {
            items_.emplace_back(item);
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY; // only the list's growth can fail, for want of memory
        }
    }
    void Clear() override { items_.clear(); }

protected:
    std::vector<rt::ComPtr<Item>> items_;
};

template <typename I, typename Item>
class TKVONamedDefinitions : public TKVODefinitionBaseObjects<I, Item> {
public:
    rt::ComPtr<Item> FindByName(const std::wstring& name) override
    {
        for (const rt::ComPtr<Item>& item : this->items_)
            if (SameAsciiText(item->GetName(), name))
                return item;
        return nullptr;
    }
};

class TKVOParamsDefinitions final
    : public TKVONamedDefinitions<IKVOParamsDefinitions, IKVOParamDefinition> {};
class TKVOStreamsDefinitions final
    : public TKVONamedDefinitions<IKVOStreamsDefinitions, IKVOStreamDefinition> {};
class TKVOConditionsDefinitions final
    : public TKVODefinitionBaseObjects<IKVOConditionsDefinitions, IKVOConditionDefinition> {};
class TKVOActionDefinitions final
    : public TKVODefinitionBaseObjects<IKVOActionsDefinitions, IKVOActionDefinition> {};
class TKVOEventsDefinitions final
    : public TKVODefinitionBaseObjects<IKVOEventsDefinitions, IKVOEventDefinition> {};
class TKVOGlobalEventsDefinitions final
    : public TKVODefinitionBaseObjects<IKVOGlobalEventsDefinitions, IKVOGlobalEventDefinition> {};
class TKVOControlsDefinitions final
    : public TKVODefinitionBaseObjects<IKVOControlsDefinitions, IKVOControlDefinition> {};
class TKVOSystemControlsDefinitions final
    : public TKVODefinitionBaseObjects<IKVOSystemControlsDefinitions, IKVOSystemControlDefinition> {
};
class TKVOValuesDefinitions final
    : public TKVODefinitionBaseObjects<IKVOValuesDefinitions, IKVOValueDefinition> {};

// ---- definition objects ------------------------------------------------------------------------

template <typename I>
class TKVODefinitionBaseObject
    : public rt::TInterfacedObject<rt::ComChain<I, IKVODefinitionBaseObject>> {
public:
    bool Load(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) final
    {
        try {
            return element != nullptr && LoadElement(element, context);
        } catch (...) {
            // An element that raises did not load; the loader's context says why.
            AddLoadFailureMessage(context);
            return false;
        }
    }

protected:
    virtual bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) = 0;
};

// PARAM and VALUE: a name, a value text and a data type.
template <typename I> class TKVONamedValueDefinition : public TKVODefinitionBaseObject<I> {
public:
    std::wstring GetName() override { return CopyText(name_); }
    std::wstring GetValue() override { return CopyText(value_); }
    std::wstring GetDataType() override { return CopyText(dataType_); }
    HRESULT SetName(const std::wstring& name) override { return AssignText(name_, name); }
    HRESULT SetValue(const std::wstring& value) override { return AssignText(value_, value); }
    HRESULT SetDataType(const std::wstring& dataType) override
    {
        return AssignText(dataType_, dataType);
    }

protected:
    std::wstring name_;
    std::wstring value_;
    std::wstring dataType_;
};

class TKVOParamDefinition final : public TKVONamedValueDefinition<IKVOParamDefinition> {
protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;
};

class TKVOActionDefinition;

class TKVOStreamDefinition final : public TKVODefinitionBaseObject<IKVOStreamDefinition> {
public:
    HRESULT GetStream(rt::ComPtr<IStream>& stream) override;
    std::wstring GetName() override { return CopyText(name_); }
    std::wstring GetResourceName() override { return CopyText(resourceName_); }
    std::wstring GetResourceFile() override { return CopyText(resourceFile_); }
    std::wstring GetResourceType() override { return CopyText(resourceType_); }
    std::wstring GetReserved1() override { return CopyText(reserved1_); }
    std::wstring GetReserved2() override { return CopyText(reserved2_); }
    rt::ComPtr<IKVOActionDefinition> GetAction() override { return action_; }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    // The text of a RESOURCEFILE or RESOURCENAME child into target; false when it or the
    // stream's name is empty.
    bool LoadResourceText(IXMLDOMNode* child, std::wstring& target);

    std::wstring name_;
    std::wstring resourceName_;
    std::wstring resourceFile_;
    std::wstring resourceType_ = L"RC_DATA";
    std::wstring reserved1_;
    std::wstring reserved2_;
    rt::ComPtr<IKVOActionDefinition> action_;
};

class TKVOConditionDefinition final : public TKVODefinitionBaseObject<IKVOConditionDefinition> {
public:
    TKVOConditionDefinition();
    ~TKVOConditionDefinition() override;
    std::wstring GetCommand() override { return CopyText(command_); }
    rt::ComPtr<IKVOParamsDefinitions> GetParams() override { return params_; }
    bool GetNegate() override { return negate_; }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    std::wstring command_;
    bool negate_ = false;
    rt::ComPtr<IKVOParamsDefinitions> params_;
};

class TKVOActionDefinition final : public TKVODefinitionBaseObject<IKVOActionDefinition> {
public:
    TKVOActionDefinition();
    ~TKVOActionDefinition() override;
    std::wstring GetCommand() override { return CopyText(command_); }
    rt::ComPtr<IKVOParamsDefinitions> GetParams() override { return params_; }
    rt::ComPtr<IKVOConditionsDefinitions> GetConditions() override { return conditions_; }
    bool GetAsynchronous() override { return asynchronous_; }
    std::wstring GetSetResultValue() override { return CopyText(setResultValue_); }
    bool GetPersistResultValue() override { return persistResultValue_; }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    std::wstring command_;
    rt::ComPtr<IKVOParamsDefinitions> params_;
    rt::ComPtr<IKVOConditionsDefinitions> conditions_;
    bool asynchronous_ = false;
    std::wstring setResultValue_;
    bool persistResultValue_ = false;
};

// EVENT and GLOBALEVENT: a TYPE with parameters and actions.
template <typename I> class TKVOEventDefinitionBase : public TKVODefinitionBaseObject<I> {
public:
    std::wstring GetType() override { return CopyText(type_); }
    rt::ComPtr<IKVOParamsDefinitions> GetParams() override { return params_; }
    rt::ComPtr<IKVOActionsDefinitions> GetActions() override { return actions_; }

protected:
    TKVOEventDefinitionBase();
    ~TKVOEventDefinitionBase() override;
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    std::wstring type_;
    rt::ComPtr<IKVOParamsDefinitions> params_;
    rt::ComPtr<IKVOActionsDefinitions> actions_;
};

class TKVOEventDefinition final : public TKVOEventDefinitionBase<IKVOEventDefinition> {};
class TKVOGlobalEventDefinition final : public TKVOEventDefinitionBase<IKVOGlobalEventDefinition> {
};

// CONTROL and SYSTEMCONTROL: a TYPE and an ID with parameters and events.
template <typename I> class TKVOControlDefinitionBase : public TKVODefinitionBaseObject<I> {
public:
    std::wstring GetId() override { return CopyText(id_); }
    std::wstring GetType() override { return CopyText(type_); }
    rt::ComPtr<IKVOParamsDefinitions> GetParams() override { return params_; }
    rt::ComPtr<IKVOEventsDefinitions> GetEvents() override { return events_; }

protected:
    TKVOControlDefinitionBase();
    ~TKVOControlDefinitionBase() override;
    // Reads TYPE and ID; false, with the element's message, when either is missing or empty.
    bool LoadIdentity(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context);

    std::wstring id_;
    std::wstring type_;
    rt::ComPtr<IKVOParamsDefinitions> params_;
    rt::ComPtr<IKVOEventsDefinitions> events_;
};

class TKVOControlDefinition final : public TKVOControlDefinitionBase<IKVOControlDefinition> {
public:
    TKVOControlDefinition();
    ~TKVOControlDefinition() override;
    rt::ComPtr<IKVOStreamsDefinitions> GetStreams() override { return streams_; }
    rt::ComPtr<IKVOControlsDefinitions> GetControls() override { return controls_; }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    rt::ComPtr<IKVOStreamsDefinitions> streams_;
    rt::ComPtr<IKVOControlsDefinitions> controls_;
};

class TKVOSystemControlDefinition final
    : public TKVOControlDefinitionBase<IKVOSystemControlDefinition> {
protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;
};

class TKVOValueDefinition final : public TKVONamedValueDefinition<IKVOValueDefinition> {
public:
    std::wstring GetDefaultValue() override { return CopyText(defaultValue_); }
    HRESULT SetDefaultValue(const std::wstring& value) override
    {
        return AssignText(defaultValue_, value);
    }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    std::wstring defaultValue_;
};

class TKVOConfigDefinition final : public TKVODefinitionBaseObject<IKVOConfigDefinition> {
public:
    TKVOConfigDefinition();
    ~TKVOConfigDefinition() override;
    rt::ComPtr<IKVOControlsDefinitions> GetControls() override { return controls_; }
    rt::ComPtr<IKVOSystemControlsDefinitions> GetSystemControls() override
    {
        return systemControls_;
    }
    rt::ComPtr<IKVOGlobalEventsDefinitions> GetGlobalEvents() override { return globalEvents_; }
    rt::ComPtr<IKVOValuesDefinitions> GetValues() override { return values_; }

protected:
    bool LoadElement(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

private:
    rt::ComPtr<IKVOControlsDefinitions> controls_;
    rt::ComPtr<IKVOSystemControlsDefinitions> systemControls_;
    rt::ComPtr<IKVOGlobalEventsDefinitions> globalEvents_;
    rt::ComPtr<IKVOValuesDefinitions> values_;
};

} // namespace toolbarengine
