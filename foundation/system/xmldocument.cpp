#include "foundation/system/xmldocument.h"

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
