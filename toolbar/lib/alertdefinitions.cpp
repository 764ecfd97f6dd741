#include "toolbar/lib/alertdefinitions.h"

#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "network/repository/xmldom.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

using rt::ComPtr;

namespace toolbarlib {

namespace {

constexpr int kDefaultStopDownloadMinutes = 5;

bool SameName(const std::wstring& a, const wchar_t* b)
{
    return rt::WideSameText(a, b);
}

// The attribute named so ignoring case, or nothing.
bool FindAttribute(IXMLDOMNode* element, const wchar_t* name, std::wstring& value)
{
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(element->get_attributes(attributes.GetAddressOf())) || !attributes)
        return false;
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        if (attributes->get_item(i, attribute.GetAddressOf()) != S_OK || !attribute)
            continue;
        if (SameName(XmlNodeName(attribute.Get()), name)) {
            value = XmlNodeText(attribute.Get());
            return true;
        }
    }
    return false;
}

std::wstring ElementPath(IDefinitionContext* context)
{
    rt::TBStr path;
    path.Attach(context->GetElementPath());
    return path.ToWString();
}

void AddMessage(IDefinitionContext* context, const std::wstring& text)
{
    if (context != nullptr)
        context->AddMessage(rt::TBStr(text).Get());
}

// Adds the invalid-element message and answers false. Services and items share the one text.
bool Invalid(IXMLDOMNode* element, IDefinitionContext* context)
{
    if (context != nullptr)
        AddMessage(context, L"Error: Invalid alert element definition \"" + XmlNodeName(element) +
                                L"\" within xml structure \"" + ElementPath(context) +
                                L"\". ServiceName or Status or UnreadItems are missing.");
    return false;
}

// Calls visit for each child element (comments and other nodes too: visit decides) with the
// element's name on the context's path meanwhile. Stops at the first child visit refuses; the
// path is left as it stands then.
bool ForEachChild(IXMLDOMNode* element, IDefinitionContext* context,
                  const std::function<bool(IXMLDOMNode* child, const std::wstring& name)>& visit)
{
    const std::wstring elementName = XmlNodeName(element);
    for (const ComPtr<IXMLDOMNode>& child : XmlChildNodes(element)) {
        if (context != nullptr)
            context->PushElement(rt::TBStr(elementName).Get());
        if (!visit(child.Get(), XmlNodeName(child.Get())))
            return false;
        if (context != nullptr)
            context->PopElement();
    }
    return true;
}

// ---- lists -------------------------------------------------------------------------------------

template <typename Interface, typename Item>
class TAlertList
    : public rt::TInterfacedObject<rt::ComChain<Interface, IAlertDefinitionBaseObjects>> {
public:
    ComPtr<Item> GetItem(int index) override
    {
        return index >= 0 && index < int(items_.size()) ? items_[size_t(index)] : nullptr;
    }
    int GetCount() override { return int(items_.size()); }
    HRESULT Add(Item* item) override
    {
        if (item == nullptr)
            return E_POINTER;
        try {
            items_.emplace_back(item);
        } catch (...) {
            return E_OUTOFMEMORY; // only the list's growth can fail, for want of memory
        }
        return S_OK;
    }
    void Clear() override { items_.clear(); }

protected:
    std::vector<ComPtr<Item>> items_;
};

class TAlertEmailElementsDefinitions final
    : public TAlertList<IAlertEmailElementsDefinitions, IAlertEmailElementDefinition> {};
class TAlertXMSElementsDefinitions final
    : public TAlertList<IAlertXMSElementsDefinitions, IAlertXMSElementDefinition> {};

class TAlertElementsDefinitions final
    : public TAlertList<IAlertElementsDefinitions, IAlertElementDefinition> {
public:
    ComPtr<IAlertElementDefinition> FindByServiceName(const std::wstring& name) override
    {
        for (const ComPtr<IAlertElementDefinition>& item : items_)
            if (rt::WideSameText(item->GetServiceName(), name))
                return item;
        return nullptr;
    }
};

// ---- items -------------------------------------------------------------------------------------

// Four texts read from the children of those names; the required ones must not be empty.
template <typename Interface>
class TAlertItemDefinition
    : public rt::TInterfacedObject<rt::ComChain<Interface, IAlertDefinitionBaseObject>> {
public:
    bool Load(IXMLDOMNode* element, IDefinitionContext* context) override
    {
        for (std::wstring& text : texts_)
            text.clear();
        ForEachChild(element, context, [this](IXMLDOMNode* child, const std::wstring& name) {
            for (size_t i = 0; i < 4; ++i)
                if (SameName(name, Names()[i]))
                    texts_[i] = XmlNodeText(child);
            return true;
        });
        for (size_t i = 0; i < 4; ++i)
            if (Required()[i] && texts_[i].empty())
                return Invalid(element, context);
        return true;
    }

protected:
    virtual const wchar_t* const* Names() const = 0;
    virtual const bool* Required() const = 0;
    std::wstring texts_[4];
};

class TAlertEmailElementDefinition final
    : public TAlertItemDefinition<IAlertEmailElementDefinition> {
public:
    std::wstring GetFrom() override { return texts_[0]; }
    void SetFrom(const std::wstring& value) override { texts_[0] = value; }
    std::wstring GetDate() override { return texts_[1]; }
    void SetDate(const std::wstring& value) override { texts_[1] = value; }
    std::wstring GetSubject() override { return texts_[2]; }
    void SetSubject(const std::wstring& value) override { texts_[2] = value; }
    std::wstring GetAccessUrl() override { return texts_[3]; }
    void SetAccessUrl(const std::wstring& value) override { texts_[3] = value; }

private:
    const wchar_t* const* Names() const override
    {
        static const wchar_t* const names[] = {L"MAIL_FROM", L"MAIL_DATE", L"MAIL_SUBJECT",
                                               L"MAIL_URL_ACCESS"};
        return names;
    }
    const bool* Required() const override
    {
        static const bool required[] = {true, true, false, true};
        return required;
    }
};

class TAlertXMSElementDefinition final : public TAlertItemDefinition<IAlertXMSElementDefinition> {
public:
    std::wstring GetDate() override { return texts_[0]; }
    void SetDate(const std::wstring& value) override { texts_[0] = value; }
    std::wstring GetTime() override { return texts_[1]; }
    void SetTime(const std::wstring& value) override { texts_[1] = value; }
    std::wstring GetNumber() override { return texts_[2]; }
    void SetNumber(const std::wstring& value) override { texts_[2] = value; }
    std::wstring GetMessageType() override { return texts_[3]; }
    void SetMessageType(const std::wstring& value) override { texts_[3] = value; }

private:
    const wchar_t* const* Names() const override
    {
        static const wchar_t* const names[] = {L"DATE", L"TIME", L"MSISDN", L"TYPEMSG"};
        return names;
    }
    const bool* Required() const override
    {
        static const bool required[] = {true, false, true, true};
        return required;
    }
};

// ---- a service ---------------------------------------------------------------------------------

class TAlertElementDefinition final
    : public rt::TInterfacedObject<
          rt::ComChain<IAlertElementDefinition, IAlertDefinitionBaseObject>> {
public:
    TAlertElementDefinition()
        : emails_(rt::MakeComObject<TAlertEmailElementsDefinitions>()),
          xmss_(rt::MakeComObject<TAlertXMSElementsDefinitions>())
    {
    }
    ~TAlertElementDefinition() override
    {
        emails_->Clear();
        xmss_->Clear();
    }

    bool Load(IXMLDOMNode* element, IDefinitionContext* context) override
    {
        service_.clear();
        FindAttribute(element, L"service", service_);
        ForEachChild(element, context, [&](IXMLDOMNode* child, const std::wstring& name) {
            if (SameName(name, L"STATUS"))
                status_ = XmlNodeText(child);
            else if (SameName(name, L"UNREAD"))
                unread_ = XmlNodeText(child);
            else if (SameName(name, L"LIST"))
                LoadList(child, context);
            return true;
        });
        if (service_.empty() || status_.empty() || unread_.empty())
            return Invalid(element, context);
        return true;
    }

    std::wstring GetStatus() override { return status_; }
    void SetStatus(const std::wstring& value) override { status_ = value; }
    std::wstring GetServiceName() override { return service_; }
    void SetServiceName(const std::wstring& value) override { service_ = value; }
    std::wstring GetUnread() override { return unread_; }
    void SetUnread(const std::wstring& value) override { unread_ = value; }
    ComPtr<IAlertEmailElementsDefinitions> GetEmails() override { return emails_; }
    ComPtr<IAlertXMSElementsDefinitions> GetXMSs() override { return xmss_; }

private:
    // Items that do not load are left out; the service stays valid.
    void LoadList(IXMLDOMNode* list, IDefinitionContext* context)
    {
        ForEachChild(list, context, [&](IXMLDOMNode* child, const std::wstring& name) {
            if (SameName(name, L"MAIL")) {
                const auto item = rt::MakeComObject<TAlertEmailElementDefinition>();
                if (item->Load(child, context))
                    emails_->Add(item.Get());
            } else if (SameName(name, L"XMS")) {
                const auto item = rt::MakeComObject<TAlertXMSElementDefinition>();
                if (item->Load(child, context))
                    xmss_->Add(item.Get());
            }
            return true;
        });
    }

    std::wstring service_, status_, unread_;
    ComPtr<IAlertEmailElementsDefinitions> emails_;
    ComPtr<IAlertXMSElementsDefinitions> xmss_;
};

// ---- the document's element --------------------------------------------------------------------

class TAlertConfigDefinition final
    : public rt::TInterfacedObject<
          rt::ComChain<IAlertConfigDefinition, IAlertDefinitionBaseObject>> {
public:
    TAlertConfigDefinition() : services_(rt::MakeComObject<TAlertElementsDefinitions>()) {}
    ~TAlertConfigDefinition() override { services_->Clear(); }

    bool Load(IXMLDOMNode* element, IDefinitionContext* context) override
    {
        std::wstring minutes;
        hasStopDownload_ = FindAttribute(element, L"stopdownload", minutes);
        stopDownloadDelay_ = 0;
        if (hasStopDownload_) {
            int value = kDefaultStopDownloadMinutes;
            if (!rt::TryStrToInt(rt::WideToAnsi(minutes), value))
                value = kDefaultStopDownloadMinutes;
            stopDownloadDelay_ = int(std::clamp<int64_t>(int64_t(value) * 60, INT_MIN, INT_MAX));
        }
        bool result = false;
        const bool allValid =
            ForEachChild(element, context, [&](IXMLDOMNode* child, const std::wstring& name) {
                if (IsXmlComment(child))
                    return true;
                if (!SameName(name, L"ALERTS")) {
                    if (context != nullptr)
                        AddMessage(context, L"Error: Unknown xml element \"" + name +
                                                L"\" within xml structure \"" +
                                                ElementPath(context) + L"\".");
                    return false;
                }
                const auto service = rt::MakeComObject<TAlertElementDefinition>();
                result = service->Load(child, context);
                if (!result)
                    return false;
                services_->Add(service.Get());
                return true;
            });
        return allValid && result;
    }

    ComPtr<IAlertElementsDefinitions> GetServices() override { return services_; }
    int GetStopDownloadDelay() override { return stopDownloadDelay_; }
    bool HasStopDownload() override { return hasStopDownload_; }

private:
    ComPtr<IAlertElementsDefinitions> services_;
    int stopDownloadDelay_ = 0;
    bool hasStopDownload_ = false;
};

// ---- loading -----------------------------------------------------------------------------------

void AddPositionMessage(IDefinitionContext* context, long line, long column,
                        const std::wstring& text)
{
    AddMessage(context, L"Error at line " + std::to_wstring(line) + L", char " +
                            std::to_wstring(column) + L": " + text);
}

// After a failed load: the position and reason in the context.
HRESULT LoadFailed(const TXmlLoadError& error, IDefinitionContext* context)
{
    AddPositionMessage(context, error.Line, error.Column, error.Reason);
    return E_FAIL;
}

// The loaders' frame: the context, the messages to the trace sink, no exception out.
HRESULT LoadWithContext(const std::function<HRESULT(IXMLDOMDocument*, IDefinitionContext*)>& load,
                        ComPtr<IAlertConfigDefinition>& config)
{
    config.Reset();
    HRESULT result = E_FAIL;
    const auto context = rt::MakeComObject<TAlertingDefinitionConfigContext>();
    try {
        // The alerts come from the network: the loader refuses a document type.
        const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
        result = load(document.Get(), context.Get());
        if (SUCCEEDED(result))
            result = ParseAlertDocument(document.Get(), context.Get(), config);
    } catch (const EGetTempFileError&) {
        SendTraceMessage(1, L"Failed to create a temp file for Alerting XML.");
        result = E_FAIL;
    } catch (const std::exception& error) {
        AddMessage(context.Get(), L"Error: " + rt::AnsiToWide(error.what()));
        result = E_FAIL;
    } catch (...) {
        result = rt::ResultFromCaughtException(E_FAIL);
    }
    for (const std::wstring& message : context->Messages())
        SendTraceMessage(1, message);
    if (result != S_OK)
        config.Reset();
    return result;
}

HRESULT LoadThroughFile(const std::function<bool(std::string& chunk)>& next,
                        ComPtr<IAlertConfigDefinition>& config)
{
    return LoadWithContext(
        [&](IXMLDOMDocument* document, IDefinitionContext* context) {
            const TTemporaryFile file("AlertConfigXML", ".xml");
            WriteFileChunks(file.Name(), next);
            TXmlLoadError error;
            if (!LoadXmlFile(document, rt::AnsiToWide(file.Name()), &error))
                return LoadFailed(error, context);
            return S_OK;
        },
        config);
}

} // namespace

HRESULT ParseAlertDocument(IXMLDOMDocument* document, IDefinitionContext* context,
                           ComPtr<IAlertConfigDefinition>& config)
{
    config.Reset();
    long line = 0, column = 0;
    XmlParseErrorPosition(document, line, column, nullptr);
    HRESULT result = E_FAIL;
    for (const ComPtr<IXMLDOMNode>& node : XmlChildNodes(document)) {
        const std::wstring name = XmlNodeName(node.Get());
        if (SameName(name, L"CONTENT")) {
            const auto loaded = rt::MakeComObject<TAlertConfigDefinition>();
            config = loaded;
            result = loaded->Load(node.Get(), context) ? S_OK : E_FAIL;
        } else if (!SameName(name, L"XML") && name != L"#comment") {
            AddPositionMessage(context, line, column,
                               L"The XML top element \"" + name + L"\" is invalid.");
        }
    }
    if (result != S_OK)
        config.Reset();
    return result;
}

HRESULT LoadAlertConfig(const std::string& document, ComPtr<IAlertConfigDefinition>& config)
{
    bool given = false;
    return LoadThroughFile(
        [&](std::string& chunk) {
            if (given)
                return false;
            chunk = document;
            given = true;
            return true;
        },
        config);
}

HRESULT LoadAlertConfigFromStream(IStream* stream, ComPtr<IAlertConfigDefinition>& config)
{
    if (stream == nullptr) {
        config.Reset();
        return E_FAIL;
    }
    return LoadThroughFile(
        [stream](std::string& chunk) {
            chunk.resize(64 * 1024);
            const int32_t read = ReadIStream(stream, chunk.data(), int32_t(chunk.size()));
            chunk.resize(size_t(std::max(read, 0)));
            return read > 0;
        },
        config);
}

HRESULT LoadAlertConfigFromText(const std::wstring& text, ComPtr<IAlertConfigDefinition>& config)
{
    return LoadWithContext(
        [&](IXMLDOMDocument* document, IDefinitionContext* context) {
            TXmlLoadError error;
            if (!LoadXmlText(document, text, &error))
                return LoadFailed(error, context);
            return S_OK;
        },
        config);
}

} // namespace toolbarlib
