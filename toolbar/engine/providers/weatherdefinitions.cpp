#include "toolbar/engine/providers/weatherdefinitions.h"

#include "foundation/core/exceptions.h"
#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <vector>

namespace toolbarengine {

using rt::ComPtr;
using toolbarlib::IDefinitionContext;

namespace {

const wchar_t* const kElementNames[] = {L"CITYNAME", L"DESC",    L"PICTO", L"URL",
                                        L"TEMPMAX",  L"TEMPMIN", L"UNIT"};

bool IsWeatherElementName(const std::wstring& name)
{
    for (const wchar_t* known : kElementNames)
        if (rt::WideSameText(name, known))
            return true;
    return false;
}

void AddMessage(IDefinitionContext* context, const std::wstring& text)
{
    if (context != nullptr)
        context->AddMessage(rt::TBStr(text).Get());
}

std::wstring WeatherElementPath(IDefinitionContext* context)
{
    if (context == nullptr)
        return {};
    rt::TBStr path;
    path.Attach(context->GetElementPath());
    return path.ToWString();
}

void AddPositionMessage(IDefinitionContext* context, long line, long column,
                        const std::wstring& text)
{
    AddMessage(context, L"Error at line " + std::to_wstring(line) + L", char " +
                            std::to_wstring(column) + L": " + text);
}

// ---- the objects -------------------------------------------------------------------------------

class TWeatherElementDefinition final
    : public rt::TInterfacedObject<
          rt::ComChain<IWeatherElementDefinition, IWeatherDefinitionBaseObject>> {
public:
    bool Parse(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        value_ = XmlNodeText(node);
        name_ = XmlNodeName(node);
        if (value_.empty() || name_.empty()) {
            AddMessage(context, L"Invalid weather element definition \"" + name_ +
                                    L"\" within xml structure \"" + WeatherElementPath(context) +
                                    L"\". Value is missing.");
            return false;
        }
        return true;
    }
    std::wstring GetValue() override { return value_; }
    void SetValue(const std::wstring& value) override { value_ = value; }
    std::wstring GetName() override { return name_; }
    void SetName(const std::wstring& name) override { name_ = name; }

private:
    std::wstring name_, value_;
};

class TWeatherElementsDefinitions final
    : public rt::TInterfacedObject<
          rt::ComChain<IWeatherElementsDefinitions, IWeatherDefinitionBaseObjects>> {
public:
    ComPtr<IWeatherElementDefinition> GetElement(int index) override
    {
        return index >= 0 && index < GetCount() ? items_[size_t(index)] : nullptr;
    }
    int GetCount() override { return int(items_.size()); }
    ComPtr<IWeatherElementDefinition> FindElement(const std::wstring& name) override
    {
        // Names are compared as the system's 8-bit texts.
        const std::string wanted = rt::WideToAnsi(name);
        for (const ComPtr<IWeatherElementDefinition>& item : items_)
            if (rt::AnsiSameText(rt::WideToAnsi(item->GetName()), wanted))
                return item;
        return nullptr;
    }
    HRESULT Add(IWeatherElementDefinition* element) override
    {
        if (element == nullptr)
            return E_POINTER;
        try {
            items_.emplace_back(element);
        } catch (...) {
            return E_OUTOFMEMORY; // only the list's growth can fail, for want of memory
        }
        return S_OK;
    }
    void Clear() override { items_.clear(); }

private:
    std::vector<ComPtr<IWeatherElementDefinition>> items_;
};

class TWeatherConfigDefinition final
    : public rt::TInterfacedObject<
          rt::ComChain<IWeatherConfigDefinition, IWeatherDefinitionBaseObject>> {
public:
    TWeatherConfigDefinition() : elements_(NewWeatherElementsDefinitions()) {}
    ~TWeatherConfigDefinition() override { elements_->Clear(); }

    // Fails at the first child that is neither one of the elements nor a comment, and at the
    // first element without a text; an element without children fails silently.
    bool Parse(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        const std::vector<ComPtr<IXMLDOMNode>> children = XmlChildNodes(node);
        if (children.empty())
            return false;
        if (context != nullptr)
            context->PushElement(rt::TBStr(XmlNodeName(node)).Get());
        bool parsed = true;
        for (const ComPtr<IXMLDOMNode>& child : children) {
            if (IsXmlComment(child.Get()))
                continue;
            const std::wstring name = XmlNodeName(child.Get());
            if (!IsWeatherElementName(name)) {
                AddMessage(context, L"Unknown xml element \"" + name +
                                        L"\" within xml structure \"" + WeatherElementPath(context) +
                                        L"\".");
                parsed = false;
                break;
            }
            const ComPtr<IWeatherElementDefinition> element = NewWeatherElementDefinition();
            if (!element->Parse(child.Get(), context)) {
                parsed = false;
                break;
            }
            elements_->Add(element.Get());
        }
        if (context != nullptr)
            context->PopElement();
        return parsed;
    }
    ComPtr<IWeatherElementsDefinitions> GetElements() override { return elements_; }

private:
    ComPtr<IWeatherElementsDefinitions> elements_;
};

// The definition of a loaded document: its "CONTENT" element parsed; every other top-level node
// (the XML declaration included) listed as invalid.
ComPtr<IWeatherConfigDefinition> ParseDocument(IXMLDOMDocument* document,
                                               IDefinitionContext* context)
{
    long line = 0, column = 0;
    XmlParseErrorPosition(document, line, column, nullptr);
    ComPtr<IWeatherConfigDefinition> result;
    for (const ComPtr<IXMLDOMNode>& node : XmlChildNodes(document)) {
        const std::wstring name = XmlNodeName(node.Get());
        if (rt::WideSameText(name, L"CONTENT")) {
            const ComPtr<IWeatherConfigDefinition> definition = NewWeatherConfigDefinition();
            result = definition->Parse(node.Get(), context) ? definition : nullptr;
        } else {
            AddPositionMessage(context, line, column,
                               L"The XML top element \"" + name + L"\" is invalid.");
        }
    }
    return result;
}

} // namespace

ComPtr<IWeatherElementDefinition> NewWeatherElementDefinition()
{
    return rt::MakeComObject<TWeatherElementDefinition>();
}

ComPtr<IWeatherElementsDefinitions> NewWeatherElementsDefinitions()
{
    return rt::MakeComObject<TWeatherElementsDefinitions>();
}

ComPtr<IWeatherConfigDefinition> NewWeatherConfigDefinition()
{
    return rt::MakeComObject<TWeatherConfigDefinition>();
}

bool FindWeatherElementText(IWeatherConfigDefinition* definition, const std::wstring& name,
                            std::wstring& text)
{
    text.clear();
    const ComPtr<IWeatherElementsDefinitions> elements =
        definition != nullptr ? definition->GetElements() : nullptr;
    const ComPtr<IWeatherElementDefinition> element =
        elements ? elements->FindElement(name) : nullptr;
    if (!element)
        return false;
    text = element->GetValue();
    return true;
}

ComPtr<IWeatherConfigDefinition> LoadWeatherDefinition(const std::string& xml, bool fromFile,
                                                       bool quiet)
{
    ComPtr<IWeatherConfigDefinition> result;
    const auto context = rt::MakeComObject<TWeatherDefinitionConfigContext>();
    try {
        // Outside input, from the service: the definition settings, and the loader refuses a
        // document type.
        const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
        const toolbarlib::TTemporaryFile file("WeatherXSLTemp", ".xml");
        bool loaded = false;
        TXmlLoadError error;
        if (fromFile) {
            bool written = false;
            toolbarlib::WriteFileChunks(file.Name(), [&](std::string& chunk) {
                if (written)
                    return false;
                chunk = xml;
                written = true;
                return true;
            });
            loaded = LoadXmlFile(document.Get(), rt::AnsiToWide(file.Name()), &error);
        } else {
            loaded = LoadXmlText(document.Get(), rt::AnsiToWide(xml), &error);
        }
        if (!loaded) {
            AddPositionMessage(context.Get(), error.Line, error.Column, error.Reason);
        } else {
            result = ParseDocument(document.Get(), context.Get());
        }
    } catch (const EGetTempFileError&) {
        toolbarlib::SendTraceMessage(1, L"Failed to create a temp file for Weather XML.");
        result.Reset();
    } catch (const std::exception& error) {
        AddMessage(context.Get(), rt::AnsiToWide(error.what()));
        result.Reset();
    } catch (...) {
        AddMessage(context.Get(), rt::AnsiToWide(rt::DescribeCurrentException()));
        result.Reset();
    }
    if (!quiet)
        for (const std::wstring& message : context->Messages())
            toolbarlib::SendTraceMessage(1, message);
    return result;
}

} // namespace toolbarengine
