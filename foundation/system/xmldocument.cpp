#include "foundation/system/xmldocument.h"

#include "foundation/system/xslsheetcheck.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

void SetBooleanProperty(IXMLDOMDocument* document, const wchar_t* name, bool value)
{
    VARIANT flag;
    VariantInit(&flag);
    flag.vt = VT_BOOL;
    flag.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    SetXmlDocumentProperty(document, name, flag);
}

// The processor asked to run no script and to read no other document; where it does not keep to
// that (Wine's answers S_OK and reads, fetches and writes all the same), the sheet check refuses
// what would reach out.
void ForbidReachingOut(IXMLDOMDocument* document)
{
    SetBooleanProperty(document, L"AllowDocumentFunction", false);
    SetBooleanProperty(document, L"AllowXsltScript", false);
}

// Before a load: the parser asked to refuse a document type, where it keeps to that.
void ProhibitDocumentType(IXMLDOMDocument* document)
{
    SetBooleanProperty(document, L"ProhibitDTD", true);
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

bool Refused(std::wstring reason, TXmlLoadError* error)
{
    if (error != nullptr) {
        *error = TXmlLoadError();
        error->Reason = std::move(reason);
    }
    return false;
}

// The scheme a name starts with, as a URL's ("http", "file", ...); empty when it has none. A
// single letter before the colon is a drive.
std::wstring_view SchemeOf(std::wstring_view name)
{
    const auto letter = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    };
    if (name.empty() || !letter(name[0]))
        return {};
    size_t i = 1;
    while (i < name.size() && (letter(name[i]) || (name[i] >= L'0' && name[i] <= L'9') ||
                               name[i] == L'+' || name[i] == L'-' || name[i] == L'.'))
        ++i;
    if (i < 2 || i >= name.size() || name[i] != L':')
        return {};
    return name.substr(0, i);
}

bool LoadSource(IXMLDOMDocument* document, const VARIANT& source, TXmlLoadError* error)
{
    ProhibitDocumentType(document);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(source, &loaded);
    return Loaded(document, loaded, error);
}

// Loads the bytes written by fill into memory of that size, as a stream: MSXML takes the encoding
// of a stream from its bytes, as it does a file's.
template <class Fill>
bool LoadMemory(IXMLDOMDocument* document, size_t size, Fill fill, TXmlLoadError* error)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size > 0 ? size : 1);
    if (memory == nullptr)
        return Loaded(document, VARIANT_FALSE, error);
    if (size > 0) {
        void* target = GlobalLock(memory);
        const bool filled = target != nullptr && fill(target);
        if (target != nullptr)
            GlobalUnlock(memory);
        if (!filled) {
            GlobalFree(memory);
            return target == nullptr ? Loaded(document, VARIANT_FALSE, error) : false;
        }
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
    SetBooleanProperty(document.Get(), L"ResolveExternals", false);
    ForbidReachingOut(document.Get());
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
    // The name is read as a file and nothing else: the parser itself would take a URL and fetch
    // it outside the download door. Read from memory, the document has no address of its own for
    // a name in it to resolve against.
    const std::wstring_view scheme = SchemeOf(fileName);
    if (!scheme.empty())
        return Refused(L"Only a file is loaded: the name \"" + fileName + L"\" has the scheme \"" +
                           std::wstring(scheme) + L":\".",
                       error);
    const rt::TKernelHandle file(CreateFileW(
        fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return Refused(L"The file \"" + fileName + L"\" cannot be opened: " +
                           rt::Trim(rt::AnsiToWide(rt::SysErrorMessage(GetLastError()))),
                       error);
    LARGE_INTEGER size;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.Get(), &size))
        return Refused(L"\"" + fileName + L"\" is not a file.", error);
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX)
        return Refused(L"The file \"" + fileName + L"\" does not fit into memory.", error);
    const size_t length = static_cast<size_t>(size.QuadPart);
    std::wstring readFailure;
    const bool loaded = LoadMemory(
        document, length,
        [&](void* target) {
            for (size_t done = 0; done < length;) {
                const DWORD part = static_cast<DWORD>(std::min<size_t>(length - done, 1 << 20));
                DWORD read = 0;
                if (!ReadFile(file.Get(), static_cast<char*>(target) + done, part, &read,
                              nullptr)) {
                    readFailure = L"The file \"" + fileName + L"\" cannot be read: " +
                                  rt::Trim(rt::AnsiToWide(rt::SysErrorMessage(GetLastError())));
                    return false;
                }
                if (read == 0) {
                    readFailure = L"The file \"" + fileName + L"\" ended while it was read.";
                    return false;
                }
                done += read;
            }
            return true;
        },
        error);
    if (!loaded && !readFailure.empty())
        return Refused(std::move(readFailure), error);
    return loaded;
}

bool LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, TXmlLoadError* error)
{
    return LoadMemory(
        document, size,
        [&](void* target) {
            std::memcpy(target, data, size);
            return true;
        },
        error);
}

bool LoadXmlText(IXMLDOMDocument* document, const std::wstring& text, TXmlLoadError* error)
{
    ProhibitDocumentType(document);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(rt::TBStr(text).Get(), &loaded);
    return Loaded(document, loaded, error);
}

HRESULT TransformXmlDocument(IXMLDOMDocument* document, IXMLDOMDocument* sheet, rt::TBStr& output,
                             std::wstring* refusal)
{
    std::wstring reason;
    if (XmlDocumentHasDocumentType(document) || XmlDocumentHasDocumentType(sheet))
        reason = XmlDocumentTypeRefusal;
    else
        reason = XslSheetRefusal(sheet);
    if (refusal != nullptr)
        *refusal = reason;
    if (!reason.empty())
        return E_ACCESSDENIED;
    ForbidReachingOut(sheet);
    ForbidReachingOut(document);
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
