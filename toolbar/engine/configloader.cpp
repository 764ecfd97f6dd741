#include "toolbar/engine/configloader.h"

#include "runtime/sysutils.h"
#include "toolbar/engine/actions.h"
#include "toolbar/engine/definitionobjects.h"

using rt::ComPtr;
using toolbarlib::IDefinitionContext;

namespace toolbarengine {

HRESULT TKVODefinitionConfigContext::QueryOtherInterface(REFIID iid, void** object)
{
    if (iid != __uuidof(IKVODefinitionConfigContext))
        return E_NOINTERFACE;
    // The interface adds no operations: the context's own table serves it.
    *object = static_cast<IDefinitionContext*>(this);
    AddRef();
    return S_OK;
}

namespace {

// The MSXML 3 document class.
constexpr CLSID kDOMDocument30 = rt::detail::ParseGuid("F5078F32-C551-11D3-89B9-0000F81FE221");
constexpr IID kIXMLDOMDocument2 = rt::detail::ParseGuid("2933BF95-7B36-11D2-B20E-00C04F983E60");
constexpr LONG kMaxElementDepth = 256;

void AddLoaderMessage(IDefinitionContext* context, long line, long column, const std::wstring& text)
{
    if (context != nullptr)
        context->AddMessage(rt::TBStr(L"Error at line " + std::to_wstring(line) + L", char " +
                                      std::to_wstring(column) + L": " + text)
                                .Get());
}

bool FileExists(const std::wstring& fileName)
{
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ComPtr<IXMLDOMDocument> NewDocument()
{
    ComPtr<IXMLDOMDocument> document;
    const HRESULT result =
        CoCreateInstance(kDOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         reinterpret_cast<void**>(document.GetAddressOf()));
    if (FAILED(result) || !document)
        throw rt::EOleSysError("MSXML 3 is not available", FAILED(result) ? result : E_FAIL);
    document->put_async(VARIANT_FALSE);
    // Text made only of whitespace between elements does not become nodes.
    document->put_preserveWhiteSpace(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    // A definition never makes the parser fetch or open anything else.
    document->put_resolveExternals(VARIANT_FALSE);
    // Elements load recursively: a document nested deeper than this is a parse error rather
    // than a stack overflow (MSXML 3 sets no limit of its own).
    ComPtr<IXMLDOMDocument2> settings;
    if (SUCCEEDED(document->QueryInterface(kIXMLDOMDocument2,
                                           reinterpret_cast<void**>(settings.GetAddressOf())))) {
        VARIANT depth;
        VariantInit(&depth);
        depth.vt = VT_I4;
        depth.lVal = kMaxElementDepth;
        settings->setProperty(rt::TBStr(std::wstring_view(L"MaxElementDepth")).Get(), depth);
    }
    return document;
}

// The parser's error position (0, 0 after a successful parse) and reason.
void ParseErrorOf(IXMLDOMDocument* document, long& line, long& column, std::wstring& reason)
{
    line = column = 0;
    ComPtr<IXMLDOMParseError> error;
    if (FAILED(document->get_parseError(error.GetAddressOf())) || !error)
        return;
    error->get_line(&line);
    error->get_linepos(&column);
    rt::TBStr text;
    if (SUCCEEDED(error->get_reason(text.Out())))
        reason = rt::Trim(text.ToWString());
}

HRESULT LoadDocument(const std::wstring& fileName, IDefinitionContext* context, bool loaderMessages,
                     ComPtr<IKVOConfigDefinition>& definition)
{
    if (!FileExists(fileName)) {
        if (loaderMessages)
            AddLoaderMessage(context, 0, 0, L"The XML file is not found. Filename = " + fileName);
        return E_FAIL;
    }
    const ComPtr<IXMLDOMDocument> document = NewDocument();
    VARIANT source;
    VariantInit(&source);
    rt::TBStr path(fileName);
    source.vt = VT_BSTR;
    source.bstrVal = path.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(source, &loaded);

    long line = 0, column = 0;
    std::wstring reason;
    ComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.GetAddressOf())) || !root) {
        ParseErrorOf(document.Get(), line, column, reason);
        AddLoaderMessage(context, line, column, reason);
        return E_FAIL;
    }
    ParseErrorOf(document.Get(), line, column, reason);

    HRESULT answer = E_FAIL;
    ComPtr<IXMLDOMNodeList> nodes;
    if (FAILED(document->get_childNodes(nodes.GetAddressOf())) || !nodes)
        return E_FAIL;
    long count = 0;
    nodes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> node;
        if (FAILED(nodes->get_item(i, node.GetAddressOf())) || !node)
            continue;
        rt::TBStr nameText;
        node->get_nodeName(nameText.Out());
        const std::wstring name = nameText.ToWString();
        if (SameAsciiText(name, L"CONFIG")) {
            const ComPtr<IKVOConfigDefinition> config = rt::MakeComObject<TKVOConfigDefinition>();
            definition = config;
            if (config->Load(node.Get(), context))
                answer = S_OK;
        } else if (name != L"xml" && name != L"#comment") {
            if (loaderMessages)
                AddLoaderMessage(context, line, column,
                                 L"The XML top element \"" + name + L"\" is invalid.");
        }
    }
    return answer;
}

} // namespace

HRESULT LoadConfigDefinition(const std::wstring& fileName, IDefinitionContext* context,
                             ComPtr<IKVOConfigDefinition>& definition)
{
    definition.Reset();
    try {
        ComPtr<IDefinitionContext> used(context);
        if (!used)
            used = rt::MakeComObject<TKVODefinitionConfigContext>();
        return LoadDocument(fileName, used.Get(), context != nullptr, definition);
    } catch (...) {
        if (context != nullptr) {
            try {
                AddLoaderMessage(context, 0, 0, CurrentExceptionText());
            } catch (...) {
            }
        }
        return E_FAIL;
    }
}

} // namespace toolbarengine
