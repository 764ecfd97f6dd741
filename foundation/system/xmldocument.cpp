#include "foundation/system/xmldocument.h"

#include "runtime/text/sysutils.h"

#include <cstring>
#include <string_view>

namespace {

// Before a load: the parser asked to refuse a document type, where it keeps to that.
void ProhibitDocumentType(IXMLDOMDocument* document)
{
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    SetXmlDocumentProperty(document, L"ProhibitDTD", on);
}

// After a load: true for a load the parser says succeeded that gave a root element and no document
// type; otherwise false, with why. (A document whose load fails may keep what it held before.)
bool Loaded(IXMLDOMDocument* document, VARIANT_BOOL loaded, TXmlLoadError* error)
{
    rt::ComPtr<IXMLDOMElement> root;
    const bool rooted = loaded == VARIANT_TRUE &&
                        SUCCEEDED(document->get_documentElement(root.GetAddressOf())) && root;
    // A parser that loads the type all the same (Wine's does) reports no error of its own.
    const bool typed = rooted && XmlDocumentHasDocumentType(document);
    if (rooted && !typed)
        return true;
    if (error != nullptr) {
        *error = TXmlLoadError();
        XmlParseErrorPosition(document, error->Line, error->Column, &error->Reason);
        if (typed) {
            error->Reason = XmlDocumentTypeRefusal;
        } else {
            rt::ComPtr<IXMLDOMParseError> parseError;
            rt::TBStr source;
            if (SUCCEEDED(document->get_parseError(parseError.GetAddressOf())) && parseError &&
                SUCCEEDED(parseError->get_srcText(source.Out())))
                error->Source = source.ToWString();
        }
    }
    return false;
}

bool LoadSource(IXMLDOMDocument* document, const VARIANT& source, TXmlLoadError* error)
{
    ProhibitDocumentType(document);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(source, &loaded);
    return Loaded(document, loaded, error);
}

} // namespace

const CLSID XmlDomDocumentClass = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

const wchar_t* const XmlDocumentTypeRefusal = L"A document type declaration is not allowed.";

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
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = maxElementDepth;
    SetXmlDocumentProperty(document, L"MaxElementDepth", value);
}

bool LoadXmlFile(IXMLDOMDocument* document, const std::wstring& fileName, TXmlLoadError* error)
{
    rt::TBStr path(fileName);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = path.Get();
    return LoadSource(document, source, error);
}

bool LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, TXmlLoadError* error)
{
    // A stream: MSXML takes the encoding of a stream from its bytes, as it does a file's.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size > 0 ? size : 1);
    if (memory == nullptr)
        return Loaded(document, VARIANT_FALSE, error);
    if (size > 0) {
        void* target = GlobalLock(memory);
        if (target == nullptr) {
            GlobalFree(memory);
            return Loaded(document, VARIANT_FALSE, error);
        }
        std::memcpy(target, data, size);
        GlobalUnlock(memory);
    }
    rt::ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.GetAddressOf()))) {
        GlobalFree(memory);
        return Loaded(document, VARIANT_FALSE, error);
    }
    ULARGE_INTEGER length;
    length.QuadPart = size;
    stream->SetSize(length);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream.Get();
    return LoadSource(document, source, error);
}

bool LoadXmlText(IXMLDOMDocument* document, const std::wstring& text, TXmlLoadError* error)
{
    ProhibitDocumentType(document);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(rt::TBStr(text).Get(), &loaded);
    return Loaded(document, loaded, error);
}

HRESULT TransformXmlDocument(IXMLDOMDocument* document, IXMLDOMDocument* sheet, rt::TBStr& output)
{
    if (XmlDocumentHasDocumentType(document) || XmlDocumentHasDocumentType(sheet))
        return E_ACCESSDENIED;
    return document->transformNode(sheet, output.Out());
}

bool SetXmlDocumentProperty(IXMLDOMDocument* document, const wchar_t* name, const VARIANT& value)
{
    // The second document interface, for parser properties (its identity is not in the import
    // libraries).
    static constexpr IID kDocumentWithProperties = {
        0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    rt::ComPtr<IXMLDOMDocument2> properties;
    if (FAILED(document->QueryInterface(kDocumentWithProperties,
                                        reinterpret_cast<void**>(properties.GetAddressOf()))) ||
        !properties)
        return false;
    return SUCCEEDED(properties->setProperty(rt::TBStr(std::wstring_view(name)).Get(), value));
}

bool XmlDocumentHasDocumentType(IXMLDOMDocument* document)
{
    rt::ComPtr<IXMLDOMDocumentType> type;
    return SUCCEEDED(document->get_doctype(type.GetAddressOf())) && type;
}

void XmlParseErrorPosition(IXMLDOMDocument* document, long& line, long& column,
                           std::wstring* reason)
{
    line = column = 0;
    rt::ComPtr<IXMLDOMParseError> error;
    if (FAILED(document->get_parseError(error.GetAddressOf())) || !error)
        return;
    error->get_line(&line);
    error->get_linepos(&column);
    if (reason != nullptr) {
        rt::TBStr text;
        if (SUCCEEDED(error->get_reason(text.Out())))
            *reason = rt::Trim(text.ToWString());
    }
}
