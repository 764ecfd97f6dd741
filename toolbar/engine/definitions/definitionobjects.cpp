#include "toolbar/engine/definitions/definitionobjects.h"

#include "foundation/core/stringtools.h"
#include "network/repository/xmldom.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <functional>
#include <initializer_list>
#include <optional>

namespace toolbarengine {

using toolbarlib::IDefinitionContext;

void AddLoadFailureMessage(IDefinitionContext* context) noexcept
{
    if (context == nullptr)
        return;
    try {
        context->AddMessage(rt::TBStr(rt::AnsiToWide(rt::DescribeCurrentException())).Get());
    } catch (...) {
        // Out of memory while describing a failure: the failure itself is still answered.
    }
}

std::wstring CopyText(const std::wstring& text) noexcept
{
    try {
        return text;
    } catch (...) {
        return {}; // only a failed copy gets here, and this must not raise
    }
}

HRESULT AssignText(std::wstring& target, const std::wstring& value) noexcept
{
    try {
        target = value;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY; // only the copy can fail, for want of memory
    }
}

bool SameAsciiText(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x = static_cast<wchar_t>(x - L'a' + L'A');
        if (y >= L'a' && y <= L'z')
            y = static_cast<wchar_t>(y - L'a' + L'A');
        if (x != y)
            return false;
    }
    return true;
}

std::optional<std::wstring> Attribute(IXMLDOMNode* element, const wchar_t* name)
{
    rt::ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(element->get_attributes(attributes.GetAddressOf())) || !attributes)
        return std::nullopt;
    rt::ComPtr<IXMLDOMNode> attribute;
    rt::TBStr key{std::wstring_view(name)};
    if (attributes->getNamedItem(key.Get(), attribute.GetAddressOf()) != S_OK || !attribute)
        return std::nullopt;
    VARIANT value;
    VariantInit(&value);
    if (FAILED(attribute->get_nodeValue(&value)))
        return std::wstring();
    std::wstring text;
    if (value.vt == VT_BSTR && value.bstrVal != nullptr)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

namespace {

template <typename... Lists> void ClearLists(Lists&... lists)
{
    (lists->Clear(), ...);
}

// ---- reading the DOM ---------------------------------------------------------------------------

std::wstring AttributeText(IXMLDOMNode* element, const wchar_t* name)
{
    return Attribute(element, name).value_or(std::wstring());
}

std::wstring ElementPath(IDefinitionContext* context)
{
    rt::TBStr path;
    path.Attach(context->GetElementPath());
    return path.ToWString();
}

void AddError(IDefinitionContext* context, const std::wstring& text)
{
    if (context != nullptr)
        context->AddMessage(rt::TBStr(L"Error: " + text).Get());
}

// Adds the element's message and answers false.
bool Invalid(IXMLDOMNode* element, IDefinitionContext* context, const wchar_t* reason)
{
    if (context != nullptr)
        AddError(context, L"Invalid control definition \"" + XmlNodeName(element) +
                              L"\" within xml structure \"" + ElementPath(context) + L"\". " +
                              reason);
    return false;
}

constexpr const wchar_t* kTypeMissing = L"Type is missing.";
constexpr const wchar_t* kCommandMissing = L"Command is missing.";
constexpr const wchar_t* kNameMissing = L"Name or Value is missing.";

using TLoadChild = std::function<bool(IXMLDOMNode* child, IDefinitionContext* context)>;

struct TChildRule {
    const wchar_t* name;
    TLoadChild loadChild;
};

// Loads the children in document order. The element's own name is pushed on the context's path
// while a child loads; after a failure the path is left as it stands.
bool LoadChildren(IXMLDOMNode* element, IDefinitionContext* context,
                  std::initializer_list<TChildRule> rules)
{
    const std::wstring elementName = XmlNodeName(element);
    for (const rt::ComPtr<IXMLDOMNode>& child : XmlChildNodes(element)) {
        if (context != nullptr)
            context->PushElement(rt::TBStr(elementName).Get());
        const std::wstring childName = XmlNodeName(child.Get());
        if (childName != L"#comment") {
            const TChildRule* rule = nullptr;
            for (const TChildRule& candidate : rules)
                if (SameAsciiText(childName, candidate.name)) {
                    rule = &candidate;
                    break;
                }
            if (rule == nullptr) {
                if (context != nullptr)
                    AddError(context, L"Unknown xml element \"" + childName +
                                          L"\" within xml structure \"" + ElementPath(context) +
                                          L"\".");
                return false;
            }
            if (!rule->loadChild(child.Get(), context))
                return false;
        }
        if (context != nullptr)
            context->PopElement();
    }
    return true;
}

// A rule that loads a child into a new definition object and adds it to the list.
template <typename T, typename List> TLoadChild Into(const rt::ComPtr<List>& list)
{
    return [list](IXMLDOMNode* child, IDefinitionContext* context) {
        const rt::ComPtr<T> item = rt::MakeComObject<T>();
        return item->Load(child, context) && SUCCEEDED(list->Add(item.Get()));
    };
}

// A Boolean attribute; a text that is no Boolean leaves the flag False and adds the message.
bool BooleanAttribute(IXMLDOMNode* element, IDefinitionContext* context, const wchar_t* name,
                      const wchar_t* refused)
{
    const std::optional<std::wstring> text = Attribute(element, name);
    bool value = false;
    if (text && !TryStrToBool(rt::WideToAnsi(*text), value)) {
        Invalid(element, context, refused);
        value = false;
    }
    return value;
}

} // namespace

// ---- the objects -------------------------------------------------------------------------------

bool TKVOParamDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    const std::optional<std::wstring> name = Attribute(element, L"NAME");
    const std::optional<std::wstring> value = Attribute(element, L"VALUE");
    name_ = name.value_or(std::wstring());
    value_ = value.value_or(std::wstring());
    dataType_ = AttributeText(element, L"DATATYPE");
    // Either text may be empty; the children are not read.
    if (!name || !value)
        return Invalid(element, context, kNameMissing);
    return true;
}

HRESULT TKVOStreamDefinition::GetStream(rt::ComPtr<IStream>& stream)
{
    stream.Reset();
    return E_NOTIMPL;
}

bool TKVOStreamDefinition::LoadResourceText(IXMLDOMNode* child, std::wstring& target)
{
    target = XmlNodeText(child);
    return !name_.empty() && !target.empty();
}

bool TKVOStreamDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    name_ = AttributeText(element, L"NAME");
    if (name_.empty())
        return Invalid(element, context, kNameMissing);
    return LoadChildren(element, context,
                        {{L"RESOURCEFILE",
                          [this](IXMLDOMNode* child, IDefinitionContext*) {
                              return LoadResourceText(child, resourceFile_);
                          }},
                         {L"RESOURCENAME",
                          [this](IXMLDOMNode* child, IDefinitionContext*) {
                              return LoadResourceText(child, resourceName_);
                          }},
                         {L"ACTION", [this](IXMLDOMNode* child, IDefinitionContext* context) {
                              const auto action = rt::MakeComObject<TKVOActionDefinition>();
                              if (!action->Load(child, context))
                                  return false;
                              action_ = action;
                              return true;
                          }}});
}

TKVOConditionDefinition::TKVOConditionDefinition()
    : params_(rt::MakeComObject<TKVOParamsDefinitions>())
{
}

TKVOConditionDefinition::~TKVOConditionDefinition()
{
    ClearLists(params_);
}

bool TKVOConditionDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    command_ = AttributeText(element, L"COMMAND");
    negate_ = SameAsciiText(AttributeText(element, L"RESULT"), L"False");
    if (command_.empty())
        return Invalid(element, context, kCommandMissing);
    return LoadChildren(element, context, {{L"PARAM", Into<TKVOParamDefinition>(params_)}});
}

TKVOActionDefinition::TKVOActionDefinition()
    : params_(rt::MakeComObject<TKVOParamsDefinitions>()),
      conditions_(rt::MakeComObject<TKVOConditionsDefinitions>())
{
}

TKVOActionDefinition::~TKVOActionDefinition()
{
    ClearLists(params_, conditions_);
}

bool TKVOActionDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    command_ = AttributeText(element, L"COMMAND");
    asynchronous_ = BooleanAttribute(element, context, L"ASYNCHRONOUS",
                                     L"Asynchronous must be True or False only.");
    setResultValue_ = AttributeText(element, L"SETRESULTVALUE");
    persistResultValue_ = BooleanAttribute(element, context, L"PERSISTRESULTVALUE",
                                           L"PersistResultValue must be True or False only.");
    if (command_.empty())
        return Invalid(element, context, kCommandMissing);
    return LoadChildren(element, context,
                        {{L"PARAM", Into<TKVOParamDefinition>(params_)},
                         {L"CONDITION", Into<TKVOConditionDefinition>(conditions_)}});
}

template <typename I>
TKVOEventDefinitionBase<I>::TKVOEventDefinitionBase()
    : params_(rt::MakeComObject<TKVOParamsDefinitions>()),
      actions_(rt::MakeComObject<TKVOActionDefinitions>())
{
}

template <typename I> TKVOEventDefinitionBase<I>::~TKVOEventDefinitionBase()
{
    ClearLists(params_, actions_);
}

template <typename I>
bool TKVOEventDefinitionBase<I>::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    type_ = AttributeText(element, L"TYPE");
    if (type_.empty())
        return Invalid(element, context, kTypeMissing);
    return LoadChildren(element, context,
                        {{L"ACTION", Into<TKVOActionDefinition>(actions_)},
                         {L"PARAM", Into<TKVOParamDefinition>(params_)}});
}

template class TKVOEventDefinitionBase<IKVOEventDefinition>;
template class TKVOEventDefinitionBase<IKVOGlobalEventDefinition>;

template <typename I>
TKVOControlDefinitionBase<I>::TKVOControlDefinitionBase()
    : params_(rt::MakeComObject<TKVOParamsDefinitions>()),
      events_(rt::MakeComObject<TKVOEventsDefinitions>())
{
}

template <typename I> TKVOControlDefinitionBase<I>::~TKVOControlDefinitionBase()
{
    ClearLists(params_, events_);
}

template <typename I>
bool TKVOControlDefinitionBase<I>::LoadIdentity(IXMLDOMNode* element, IDefinitionContext* context)
{
    type_ = AttributeText(element, L"TYPE");
    id_ = AttributeText(element, L"ID");
    if (type_.empty() || id_.empty())
        return Invalid(element, context, L"Type and/or ID are missing.");
    return true;
}

template class TKVOControlDefinitionBase<IKVOControlDefinition>;
template class TKVOControlDefinitionBase<IKVOSystemControlDefinition>;

TKVOControlDefinition::TKVOControlDefinition()
    : streams_(rt::MakeComObject<TKVOStreamsDefinitions>()),
      controls_(rt::MakeComObject<TKVOControlsDefinitions>())
{
}

TKVOControlDefinition::~TKVOControlDefinition()
{
    ClearLists(streams_, controls_);
}

bool TKVOControlDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    return LoadIdentity(element, context) &&
           LoadChildren(element, context,
                        {{L"PARAM", Into<TKVOParamDefinition>(params_)},
                         {L"STREAM", Into<TKVOStreamDefinition>(streams_)},
                         {L"EVENT", Into<TKVOEventDefinition>(events_)},
                         {L"CONTROL", Into<TKVOControlDefinition>(controls_)}});
}

bool TKVOSystemControlDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    return LoadIdentity(element, context) &&
           LoadChildren(element, context,
                        {{L"PARAM", Into<TKVOParamDefinition>(params_)},
                         {L"EVENT", Into<TKVOEventDefinition>(events_)}});
}

bool TKVOValueDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    name_ = AttributeText(element, L"NAME");
    value_ = AttributeText(element, L"VALUE");
    defaultValue_ = AttributeText(element, L"DEFAULTVALUE");
    dataType_ = AttributeText(element, L"DATATYPE");
    // The children are not read.
    if (name_.empty())
        return Invalid(element, context, kNameMissing);
    return true;
}

TKVOConfigDefinition::TKVOConfigDefinition()
    : controls_(rt::MakeComObject<TKVOControlsDefinitions>()),
      systemControls_(rt::MakeComObject<TKVOSystemControlsDefinitions>()),
      globalEvents_(rt::MakeComObject<TKVOGlobalEventsDefinitions>()),
      values_(rt::MakeComObject<TKVOValuesDefinitions>())
{
}

TKVOConfigDefinition::~TKVOConfigDefinition()
{
    ClearLists(controls_, systemControls_, globalEvents_, values_);
}

bool TKVOConfigDefinition::LoadElement(IXMLDOMNode* element, IDefinitionContext* context)
{
    // A CONFIG without any child node is no definition (and says nothing); one holding only
    // comments is an empty one.
    VARIANT_BOOL hasChildren = VARIANT_FALSE;
    if (FAILED(element->hasChildNodes(&hasChildren)) || hasChildren == VARIANT_FALSE)
        return false;
    return LoadChildren(element, context,
                        {{L"CONTROL", Into<TKVOControlDefinition>(controls_)},
                         {L"SYSTEMCONTROL", Into<TKVOSystemControlDefinition>(systemControls_)},
                         {L"GLOBALEVENT", Into<TKVOGlobalEventDefinition>(globalEvents_)},
                         {L"VALUE", Into<TKVOValueDefinition>(values_)}});
}

} // namespace toolbarengine
