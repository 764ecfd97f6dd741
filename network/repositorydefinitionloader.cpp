#include "network/repositorydefinitionloader.h"

#include "network/qpxcryptomanager.h"
#include "network/repositorydefinitioncontext.h"
#include "network/repositorydefinitionobjects.h"
#include "network/repositoryfiles.h"
#include "runtime/streams.h"
#include "runtime/sysutils.h"

#include <memory>

using rt::ComPtr;

namespace {

void AddParserMessage(IDefinitionContext* context, long line, long column,
                      const std::wstring& reason)
{
    if (context == nullptr)
        return;
    std::wstring text = L"Error at line " + std::to_wstring(line) + L", char " +
                        std::to_wstring(column) + L": " + reason;
    context->AddMessage(text.c_str());
}

ComPtr<IXMLDOMDocument> NewDocument()
{
    CLSID classID;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument", &classID)))
        throw rt::EOleSysError("MSXML is not available", REGDB_E_CLASSNOTREG);
    ComPtr<IXMLDOMDocument> document;
    HRESULT hr = CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  reinterpret_cast<void**>(document.GetAddressOf()));
    if (FAILED(hr))
        throw rt::EOleSysError("MSXML is not available", hr);
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    // Downloaded documents must not make the parser fetch or open anything else.
    document->put_resolveExternals(VARIANT_FALSE);
    return document;
}

void ParserPosition(IXMLDOMDocument* document, long& line, long& column, std::wstring* reason)
{
    line = column = 0;
    ComPtr<IXMLDOMParseError> error;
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

// Deletes the named file when it goes out of scope (the name may change meanwhile).
struct TTempFileGuard {
    std::wstring name;
    ~TTempFileGuard()
    {
        if (!name.empty())
            DeleteFileW(name.c_str());
    }
};

HRESULT LoadDocument(const std::wstring& fileName, IDefinitionContext* context,
                     ComPtr<IFileRepositoryDefinition>& definition)
{
    ComPtr<IXMLDOMDocument> document = NewDocument();
    rt::TBStr path(fileName);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = path.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(source, &loaded);
    ComPtr<IXMLDOMElement> root;
    long line = 0, column = 0;
    if (FAILED(document->get_documentElement(root.GetAddressOf())) || !root) {
        std::wstring reason;
        ParserPosition(document.Get(), line, column, &reason);
        AddParserMessage(context, line, column, reason);
        return E_FAIL;
    }
    ParserPosition(document.Get(), line, column, nullptr);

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
        const std::wstring name = XmlNodeName(node.Get());
        if (_wcsicmp(name.c_str(), L"FileRepositoryDefinition") == 0) {
            if (definition)
                continue; // only the first one counts
            definition = NewFileRepositoryDefinition();
            if (definition->Load(node.Get(), context))
                answer = S_OK;
        } else if (_wcsicmp(name.c_str(), L"xml") != 0 && name != L"#comment") {
            AddParserMessage(context, line, column,
                             L"The XML top element \"" + name + L"\" is invalid.");
        }
    }
    return answer;
}

} // namespace

HRESULT LoadFileRepositoryDefinition(const std::wstring& fileName, IDefinitionContext* context,
                                     bool verify, ComPtr<IFileRepositoryDefinition>& definition,
                                     const std::string& publicKey)
{
    definition.Reset();
    if (!FileExistsW(fileName)) {
        AddParserMessage(context, 0, 0, L"The XML file is not found. Filename = " + fileName);
        return E_FAIL;
    }
    TTempFileGuard temp;
    try {
        std::wstring content = fileName;
        if (verify) {
            // The signature covers the bytes as they came, so it is checked before anything is
            // inflated; the check leaves the signed payload in a file of its own.
            {
                rt::TFileStream file(rt::WideToAnsi(fileName),
                                     rt::fmOpenRead | rt::fmShareDenyNone);
                CopyStreamToTempFile(file, L".xml", temp.name);
            }
            rt::TStringStream key(publicKey);
            if (!VerifySignedFile(temp.name, key))
                return E_FAIL;
            content = temp.name;
        }
        TTempFileGuard inflatedCopy;
        {
            rt::TFileStream file(rt::WideToAnsi(content), rt::fmOpenRead | rt::fmShareDenyNone);
            if (HasCompressionHeader(file)) {
                file.SetPosition(0);
                rt::TMemoryStream inflated;
                DecompressStream(file, inflated, kMaxInflatedDefinitionSize);
                if (inflated.Size() > kMaxInflatedDefinitionSize)
                    return E_FAIL;
                CopyStreamToTempFile(inflated, L".xml", inflatedCopy.name);
            } else if (!verify) {
                CopyStreamToTempFile(file, L".xml", inflatedCopy.name);
            }
        }
        if (!inflatedCopy.name.empty())
            std::swap(temp.name, inflatedCopy.name);
        ComPtr<IFileRepositoryDefinition> loaded;
        HRESULT answer = LoadDocument(temp.name, context, loaded);
        if (answer == S_OK)
            definition = loaded;
        return answer;
    } catch (const rt::Exception&) {
        definition.Reset();
        return E_FAIL;
    }
}

void LoadDefinitionFile(const std::wstring& fileName, bool verify, const std::string& publicKey,
                        ComPtr<IFileRepositoryDefinition>& definition)
{
    definition.Reset();
    if (!FileExistsW(fileName))
        return;
    try {
        ComPtr<TFileRepositoryDefinitionContext> context =
            rt::MakeComObject<TFileRepositoryDefinitionContext>();
        ComPtr<IFileRepositoryDefinition> loaded;
        if (LoadFileRepositoryDefinition(fileName, context.Get(), verify, loaded, publicKey) ==
            S_OK)
            definition = loaded;
    } catch (...) {
        definition.Reset();
    }
}
