#include "toolbar/engine/xmlmenus/xmlmenuactions.h"

#include "foundation/core/exceptions.h"
#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/definitioncontext.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <algorithm>
#include <memory>

using rt::ComPtr;
using toolbarlib::IPropertyList;
using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

const wchar_t kConfigValue[] = L"GenericXmlMenuConfigValue";
const wchar_t kServiceName[] = L"ServiceName";
const wchar_t kAttributeName[] = L"AttributeName";
const wchar_t kAttributeValue[] = L"AttributeValue";
const wchar_t kCheckChildServices[] = L"CheckChildServices";

// The parameter's value; false when the list lacks it.
bool Parameter(IPropertyList* parameters, const wchar_t* name, rt::Variant& value)
{
    value.Clear();
    if (parameters == nullptr)
        return false;
    VARIANT raw;
    VariantInit(&raw);
    if (parameters->GetValue(rt::TBStr(std::wstring_view(name)).Get(), &raw) != S_OK) {
        VariantClear(&raw);
        return false;
    }
    value = rt::Variant::Attach(raw);
    return true;
}

std::wstring TypeMessage(const std::wstring& name, const std::wstring& type)
{
    return L"The type expected for the \"" + name + L"\" attribute is \"" + type + L"\"";
}

std::wstring EmptyMessage(const std::wstring& name, const std::wstring& action)
{
    return L"The \"" + name + L"\" was specified but without a value. When specified for the \"" +
           action + L"\" action, this parameter should not be empty.";
}

std::wstring NotSuppliedMessage(const std::wstring& name, const std::wstring& action)
{
    return L"The \"" + name + L"\" parameter for the \"" + action + L"\" action was not supplied.";
}

HRESULT Refuse(const std::wstring& message)
{
    SendTraceMessage(1, message);
    return E_FAIL;
}

// An optional text parameter that must not be empty when given; E_FAIL after tracing.
HRESULT ReadOptionalText(IPropertyList* parameters, const wchar_t* name, const std::wstring& action,
                         bool& present, std::wstring& text)
{
    rt::Variant value;
    present = Parameter(parameters, name, value);
    text.clear();
    if (!present)
        return S_OK;
    if (!toolbarlib::VarIsStringValue(value))
        return Refuse(TypeMessage(name, L"String"));
    text = rt::VarToWideStr(value);
    return text.empty() ? Refuse(EmptyMessage(name, action)) : S_OK;
}

// A required text parameter of the attribute actions.
HRESULT ReadRequiredText(IPropertyList* parameters, const wchar_t* name, const std::wstring& action,
                         std::wstring& text)
{
    rt::Variant value;
    text.clear();
    if (!Parameter(parameters, name, value) || !toolbarlib::VarIsStringValue(value))
        return Refuse(NotSuppliedMessage(name, action));
    text = rt::VarToWideStr(value);
    return text.empty() ? Refuse(EmptyMessage(name, action)) : S_OK;
}

// The attribute's text; false when the list is nil or lacks it.
bool AttributeText(toolbarlib::ITypedPropertyList* attributes, const std::wstring& name,
                   std::wstring& text)
{
    text.clear();
    rt::Variant value;
    if (!Parameter(attributes, name.c_str(), value))
        return false;
    try {
        text = rt::VarToWideStr(value);
    } catch (...) {
        return false; // a value without a text is no attribute text
    }
    return true;
}

// Copies the stream from its start into a temporary file; false when that fails, with the reason.
bool CopyStreamToFile(IStream* stream, const toolbarlib::TTemporaryFile& file, std::wstring& reason)
{
    try {
        toolbarlib::SeekIStream(stream, 0, 0);
        toolbarlib::WriteFileChunks(file.Name(), [stream](std::string& chunk) {
            chunk.resize(64 * 1024);
            const int32_t read =
                toolbarlib::ReadIStream(stream, chunk.data(), static_cast<int32_t>(chunk.size()));
            chunk.resize(static_cast<size_t>(std::max(read, 0)));
            return read > 0;
        });
        return true;
    } catch (...) {
        reason = L"Copying the XML menu to a temporary file failed: " +
                 rt::AnsiToWide(rt::DescribeCurrentException());
        return false;
    }
}

} // namespace

// ---- TXmlMenuItems ----------------------------------------------------------------------------

void TXmlMenuItems::Append(const TXmlMenuItems& other)
{
    Lines.insert(Lines.end(), other.Lines.begin(), other.Lines.end());
    Count += other.Count;
}

std::wstring TXmlMenuItems::Text() const
{
    std::wstring text;
    for (const std::wstring& line : Lines)
        text += line + L"\r\n";
    return text;
}

// ---- loading ----------------------------------------------------------------------------------

ComPtr<IGenericXmlMenuConfig> LoadGenericXmlMenu(const rt::Variant& value)
{
    const ComPtr<IStream> stream = VariantStream(value);
    std::wstring text;
    if (!stream) {
        if (!rt::VarIsStr(value))
            return nullptr;
        text = rt::VarToWideStr(value);
        if (text.empty())
            return nullptr;
    }
    const auto context = rt::MakeComObject<toolbarlib::TContextDefinition>();
    ComPtr<IGenericXmlMenuConfig> config;
    try {
        // A menu can come from outside (a value an HTTP request control's data fills): the
        // definition settings, and the loader refuses a document type.
        const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
        bool loaded = false;
        TXmlLoadError loadError;
        if (stream) {
            std::unique_ptr<toolbarlib::TTemporaryFile> file;
            std::wstring reason;
            try {
                file =
                    std::make_unique<toolbarlib::TTemporaryFile>("GenericXmlMenuConfigXML", ".xml");
            } catch (const EGetTempFileError& error) {
                reason = rt::AnsiToWide(error.Message());
            }
            if (!file || !CopyStreamToFile(stream.Get(), *file, reason)) {
                SendTraceMessage(1, L"Failed to create a temp file for GenericXmlMenu XML.");
                if (!reason.empty())
                    SendTraceMessage(1, reason);
                return nullptr;
            }
            loaded = LoadXmlFile(document.Get(), rt::AnsiToWide(file->Name()), &loadError);
        } else {
            loaded = LoadXmlText(document.Get(), text, &loadError);
        }
        if (!loaded) {
            context->AddMessage(rt::TBStr(L"Error at line " + std::to_wstring(loadError.Line) +
                                          L", char " + std::to_wstring(loadError.Column) + L": " +
                                          loadError.Reason)
                                    .Get());
        } else {
            ComPtr<IXMLDOMNode> node;
            document->QueryInterface(IID_IXMLDOMNode,
                                     reinterpret_cast<void**>(node.GetAddressOf()));
            config = NewGenericXmlMenuConfig();
            if (!config->Parse(node.Get(), context.Get()))
                config.Reset();
        }
    } catch (...) {
        context->AddMessage(
            rt::TBStr(L"Error: " + rt::AnsiToWide(rt::DescribeCurrentException())).Get());
        config.Reset();
    }
    for (const std::wstring& message : context->Messages())
        SendTraceMessage(1, message);
    return config;
}

// ---- TGenericXmlMenuActions -------------------------------------------------------------------

struct TGenericXmlMenuActions::TListing {
    bool hasServiceName = false;
    std::wstring serviceName;
    bool hasAttributeName = false;
    std::wstring attributeName;
    bool hasAttributeValue = false;
    rt::Variant attributeValue;
    bool checkChildServices = false;

    bool Passes(IXmlMenuItem* item) const
    {
        if (!hasAttributeName)
            return true;
        const ComPtr<toolbarlib::ITypedPropertyList> attributes = item->GetAttributes();
        if (!attributes)
            return false;
        if (hasAttributeValue && !toolbarlib::VarIsStringValue(attributeValue)) {
            SendTraceMessage(0, TypeMessage(kAttributeValue, L"String"));
            return false;
        }
        std::wstring text;
        if (!AttributeText(attributes.Get(), attributeName, text))
            return false;
        return !hasAttributeValue || rt::WideSameText(text, rt::VarToWideStr(attributeValue));
    }

    void AddService(IService* service, TXmlMenuItems& items) const
    {
        const std::wstring caption = service->GetCaption();
        if (!caption.empty())
            items.Lines.insert(items.Lines.end(), {L"<service>", service->GetImg(), caption});
        const ComPtr<IItemCollection> entries = service->GetItems();
        const int count = entries ? entries->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            const ComPtr<IItemCollectionElement> element = entries->GetElement(i);
            ComPtr<IXmlMenuItem> item;
            ComPtr<IService> nested;
            if (rt::Supports(element.Get(), item)) {
                if (Passes(item.Get())) {
                    items.Lines.insert(items.Lines.end(), {item->GetImg(), item->GetCaption(),
                                                           rt::AnsiToWide(item->GetValue())});
                    ++items.Count;
                }
            } else if (rt::Supports(element.Get(), nested)) {
                if (!hasServiceName || checkChildServices)
                    AddService(nested.Get(), items);
            } else if (rt::Supports(element.Get(), __uuidof(IXmlMenuSeparator))) {
                AddSeparator(items);
            }
        }
        if (!caption.empty())
            items.Lines.insert(items.Lines.end(), {L"</service>", L"", L""});
    }

    static void AddSeparator(TXmlMenuItems& items)
    {
        items.Lines.insert(items.Lines.end(), {L"<separator>", L"", L""});
    }
};

namespace {

enum class TGenericXmlMenuAction {
    GetXMLMenuItems,
    GetXMLItemsCount,
    HasServiceItems,
    GetGlobalAttributeValue,
    GetServiceAttributeValue,
    Unknown
};

const TActionTable<TGenericXmlMenuAction> kGenericXmlMenuActions = {
    {L"GetXMLMenuItems", TGenericXmlMenuAction::GetXMLMenuItems},
    {L"GetXMLItemsCount", TGenericXmlMenuAction::GetXMLItemsCount},
    {L"HasServiceItems", TGenericXmlMenuAction::HasServiceItems},
    {L"GetGlobalAttributeValue", TGenericXmlMenuAction::GetGlobalAttributeValue},
    {L"GetServiceAttributeValue", TGenericXmlMenuAction::GetServiceAttributeValue},
};

} // namespace

HRESULT TGenericXmlMenuActions::DoGetActionNames(std::wstring& names)
{
    kGenericXmlMenuActions.AppendNames(names);
    return S_OK;
}

HRESULT TGenericXmlMenuActions::DoExecuteAction(const std::wstring& name, IPropertyList* parameters,
                                                rt::Variant& result)
{
    result.Clear();
    using Action = TGenericXmlMenuAction;
    const Action which = kGenericXmlMenuActions.Find(name, Action::Unknown);
    switch (which) {
    case Action::GetXMLMenuItems: {
        TXmlMenuItems items;
        const HRESULT answer = ListItems(kGenericXmlMenuActions.NameOf(which), parameters, items);
        result = rt::Variant(answer == S_OK ? items.Text() : std::wstring());
        return answer == S_OK ? S_OK : E_FAIL;
    }
    case Action::GetXMLItemsCount:
    case Action::HasServiceItems: {
        const bool count = which == Action::GetXMLItemsCount;
        TXmlMenuItems items;
        const HRESULT answer = ListItems(kGenericXmlMenuActions.NameOf(which), parameters, items);
        if (answer != S_OK)
            items.Count = 0;
        result = count ? rt::Variant(items.Count) : rt::Variant(items.Count > 0);
        // Definitions test these without an error: only a parameter error fails them.
        return answer == E_INVALIDARG ? E_FAIL : S_OK;
    }
    case Action::GetGlobalAttributeValue:
        return GetGlobalAttributeValue(parameters, result);
    case Action::GetServiceAttributeValue:
        return GetServiceAttributeValue(parameters, result);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown GenericXmlMenu action name: " + name);
    return E_FAIL;
}

ComPtr<IGenericXmlMenuConfig> TGenericXmlMenuActions::LoadMenu(IPropertyList* parameters)
{
    if (parameters == nullptr) {
        SendTraceMessage(1, std::wstring(L"The \"") + kConfigValue +
                                L"\" parameter was not specified and is mandatory to get the "
                                L"XmlGenericMenu config.");
        return nullptr;
    }
    rt::Variant valueName;
    if (!Parameter(parameters, kConfigValue, valueName) || !toolbarlib::VarIsStringValue(valueName))
        return nullptr;
    return LoadGenericXmlMenu(GetNamedValue(rt::VarToWideStr(valueName)));
}

// S_OK with the lines; E_INVALIDARG for a parameter error (traced); E_FAIL without a menu.
HRESULT TGenericXmlMenuActions::ListItems(const std::wstring& action, IPropertyList* parameters,
                                          TXmlMenuItems& items)
{
    TListing listing;
    if (FAILED(ReadOptionalText(parameters, kServiceName, action, listing.hasServiceName,
                                listing.serviceName)) ||
        FAILED(ReadOptionalText(parameters, kAttributeName, action, listing.hasAttributeName,
                                listing.attributeName)))
        return E_INVALIDARG;
    rt::Variant check;
    if (Parameter(parameters, kCheckChildServices, check)) {
        if (!toolbarlib::VarIsBooleanValue(check)) {
            SendTraceMessage(1, TypeMessage(kCheckChildServices, L"Boolean"));
            return E_INVALIDARG;
        }
        listing.checkChildServices = check.AsBoolean();
    }
    listing.hasAttributeValue = Parameter(parameters, kAttributeValue, listing.attributeValue);

    const ComPtr<IGenericXmlMenuConfig> menu = LoadMenu(parameters);
    const ComPtr<IServiceCollection> services = menu ? menu->GetServices() : nullptr;
    if (!services)
        return E_FAIL;
    if (listing.hasServiceName) {
        ComPtr<IService> service;
        services->FindService(rt::WideToAnsi(listing.serviceName), service);
        if (service)
            listing.AddService(service.Get(), items);
        return S_OK;
    }
    const int count = services->GetCount();
    for (int i = 0; i < count; ++i) {
        const ComPtr<IServiceCollectionElement> element = services->GetElement(i);
        ComPtr<IService> service;
        if (rt::Supports(element.Get(), service))
            listing.AddService(service.Get(), items);
        else if (rt::Supports(element.Get(), __uuidof(IXmlMenuSeparator)))
            TListing::AddSeparator(items);
    }
    return S_OK;
}

HRESULT TGenericXmlMenuActions::GetGlobalAttributeValue(IPropertyList* parameters,
                                                        rt::Variant& result)
{
    result = rt::Variant(std::wstring());
    const ComPtr<IGenericXmlMenuConfig> menu = LoadMenu(parameters);
    if (!menu)
        return E_FAIL;
    std::wstring attribute;
    if (FAILED(ReadRequiredText(parameters, kAttributeName, L"GetGlobalAttributeValue", attribute)))
        return E_FAIL;
    const ComPtr<IServiceCollection> services = menu->GetServices();
    const ComPtr<toolbarlib::ITypedPropertyList> attributes =
        services ? services->GetAttributes() : nullptr;
    std::wstring text;
    if (AttributeText(attributes.Get(), attribute, text))
        result = rt::Variant(text);
    return S_OK;
}

HRESULT TGenericXmlMenuActions::GetServiceAttributeValue(IPropertyList* parameters,
                                                         rt::Variant& result)
{
    result = rt::Variant(std::wstring());
    const ComPtr<IGenericXmlMenuConfig> menu = LoadMenu(parameters);
    if (!menu)
        return E_FAIL;
    const wchar_t* action = L"GetServiceAttributeValue";
    std::wstring serviceName, attribute;
    if (FAILED(ReadRequiredText(parameters, kServiceName, action, serviceName)) ||
        FAILED(ReadRequiredText(parameters, kAttributeName, action, attribute)))
        return E_FAIL;
    ComPtr<IService> service;
    if (const ComPtr<IServiceCollection> services = menu->GetServices())
        services->FindService(rt::WideToAnsi(serviceName), service);
    if (!service)
        return Refuse(L"No service was found with the name \"" + serviceName + L"\".");
    const ComPtr<toolbarlib::ITypedPropertyList> attributes = service->GetAttributes();
    if (!attributes)
        return E_FAIL;
    std::wstring text;
    if (!AttributeText(attributes.Get(), attribute, text))
        return Refuse(L"No attribute with the name \"" + attribute +
                      L"\" service was found for the service with the name \"" + serviceName +
                      L"\".");
    result = rt::Variant(text);
    return S_OK;
}

} // namespace toolbarengine
