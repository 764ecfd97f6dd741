#include "foundation/system/xmldocument.h"

namespace {

// The second document interface, for parser properties (its identity is not in the import
// libraries).
constexpr IID DocumentWithProperties = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

} // namespace

HRESULT CreateXmlDocument(rt::ComPtr<IXMLDOMDocument>& document)
{
    document.Reset();
    CLSID classID;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument", &classID)))
        return REGDB_E_CLASSNOTREG;
    return CreateXmlDocument(classID, document);
}

HRESULT CreateXmlDocument(const CLSID& classID, rt::ComPtr<IXMLDOMDocument>& document)
{
    document.Reset();
    rt::ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = object->QueryInterface(IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(document.GetAddressOf()));
    if (FAILED(hr) || !document) {
        document.Reset();
        return E_NOINTERFACE;
    }
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    return S_OK;
}

void RestrictXmlDocument(IXMLDOMDocument* document, long maxElementDepth)
{
    rt::ComPtr<IXMLDOMDocument2> properties;
    if (FAILED(document->QueryInterface(DocumentWithProperties,
                                        reinterpret_cast<void**>(properties.GetAddressOf()))) ||
        !properties)
        return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    properties->setProperty(rt::TBStr(L"ProhibitDTD").Get(), value);
    value.vt = VT_I4;
    value.lVal = maxElementDepth;
    properties->setProperty(rt::TBStr(L"MaxElementDepth").Get(), value);
}
