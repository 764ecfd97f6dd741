#include "toolbar/controls/options/weatherlocations.h"

#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <windows.h>

namespace toolbarcontrols {

namespace {

bool NamedLike(IXMLDOMNode* node, const wchar_t* name)
{
    DOMNodeType type = NODE_INVALID;
    return node->get_nodeType(&type) == S_OK && type == NODE_ELEMENT &&
           lstrcmpiW(XmlNodeName(node).c_str(), name) == 0;
}

std::wstring Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    for (const auto& [attribute, text] : XmlAttributes(node))
        if (lstrcmpiW(attribute.c_str(), name) == 0)
            return text;
    return {};
}

void ReadCountry(IXMLDOMNode* node, TWeatherLocations& locations)
{
    auto country = std::make_unique<TWeatherCountry>();
    country->Name = Attribute(node, L"NAME");
    for (const auto& child : XmlChildNodes(node))
        if (NamedLike(child.Get(), L"CITY"))
            country->Cities.push_back(std::make_unique<TWeatherCity>(
                TWeatherCity{Attribute(child.Get(), L"NAME"), Attribute(child.Get(), L"ZIP")}));
    locations.Countries.push_back(std::move(country));
}

} // namespace

std::unique_ptr<TWeatherLocations> ParseWeatherLocations(const std::string& document)
{
    auto locations = std::make_unique<TWeatherLocations>();
    const toolbarlib::TTemporaryFile file("WeatherLocations", ".xml");
    bool written = false;
    toolbarlib::WriteFileChunks(file.Name(), [&](std::string& chunk) {
        if (written)
            return false;
        chunk = document;
        written = true;
        return true;
    });
    // The locations come with the repository, from the network: the definition settings, and the
    // loader refuses a document type.
    const rt::ComPtr<IXMLDOMDocument> xml = NewDefinitionXmlDocument();
    TXmlLoadError error;
    if (!LoadXmlFile(xml.Get(), rt::AnsiToWide(file.Name()), &error)) {
        if (XmlDocumentHasDocumentType(xml.Get()))
            toolbarlib::SendTraceMessage(1, error.Reason);
        else
            toolbarlib::SendTraceMessage(
                1, rt::Format("Error at line %d, char %d: %s",
                              {static_cast<int>(error.Line), static_cast<int>(error.Column),
                               rt::WideToAnsi(error.Reason).c_str()}));
        return locations;
    }
    for (const auto& top : XmlChildNodes(xml.Get())) {
        if (!NamedLike(top.Get(), L"WEATHERLOCATIONS"))
            continue;
        for (const auto& child : XmlChildNodes(top.Get()))
            if (NamedLike(child.Get(), L"COUNTRY"))
                ReadCountry(child.Get(), *locations);
    }
    return locations;
}

} // namespace toolbarcontrols
