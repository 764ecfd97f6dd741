// What the platform's XML parser itself makes of a text, for tests that show a refusal is the
// system's own and not the parser's.
#pragma once

#include "network/repository/xmldom.h"

#include <optional>
#include <string>

// The root element's text when the parser loads the text while asked to refuse a document type
// ("ProhibitDTD"), with the definition settings; nothing when it does not load.
inline std::optional<std::wstring> ParsedDespiteProhibitDTD(const std::wstring& text)
{
    const rt::ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    SetXmlDocumentProperty(document.Get(), L"ProhibitDTD", on);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(rt::TBStr(text).Get(), &loaded);
    rt::ComPtr<IXMLDOMElement> root;
    if (loaded != VARIANT_TRUE || FAILED(document->get_documentElement(root.GetAddressOf())) ||
        !root)
        return std::nullopt;
    return XmlNodeText(root.Get());
}
