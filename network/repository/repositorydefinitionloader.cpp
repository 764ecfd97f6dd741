#include "network/repository/repositorydefinitionloader.h"

#include "network/repository/qpxcryptomanager.h"
#include "network/repository/repositorydefinitioncontext.h"
#include "network/repository/repositorydefinitionobjects.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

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
    ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    long line = 0, column = 0;
    if (!LoadXmlFile(document.Get(), fileName)) {
        std::wstring reason;
        XmlParseErrorPosition(document.Get(), line, column, &reason);
        AddParserMessage(context, line, column, reason);
        return E_FAIL;
    }
    XmlParseErrorPosition(document.Get(), line, column, nullptr);

    HRESULT answer = E_FAIL;
    for (const ComPtr<IXMLDOMNode>& node : XmlChildNodes(document.Get())) {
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
        // The compression layer lies outside: what it inflates to is the content, signed or not.
        {
            rt::TFileStream file(rt::WideToAnsi(fileName), rt::fmOpenRead | rt::fmShareDenyNone);
            if (HasCompressionHeader(file)) {
                file.SetPosition(0);
                rt::TMemoryStream inflated;
                DecompressStream(file, inflated, kMaxInflatedDefinitionSize);
                if (inflated.Size() > kMaxInflatedDefinitionSize)
                    return E_FAIL;
                CopyStreamToTempFile(inflated, L".xml", temp.name);
            } else {
                CopyStreamToTempFile(file, L".xml", temp.name);
            }
        }
        if (verify) {
            // The check leaves the signed payload in a file of its own in place of the content.
            rt::TStringStream key(publicKey);
            if (!VerifySignedFile(temp.name, key))
                return E_FAIL;
        }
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
        // A definition that cannot be read is none; the caller goes on without one.
        definition.Reset();
    }
}

void LoadDefinitionFileUnchecked(const std::wstring& fileName,
                                 ComPtr<IFileRepositoryDefinition>& definition)
{
    definition.Reset();
    if (!FileExistsW(fileName))
        return;
    try {
        TTempFileGuard payload;
        {
            rt::TFileStream file(rt::WideToAnsi(fileName), rt::fmOpenRead | rt::fmShareDenyNone);
            CopyStreamToTempFile(file, L".xml", payload.name);
        }
        // No key: the check fails, and the payload is all that is wanted of it.
        rt::TStringStream noKey;
        VerifySignedFile(payload.name, noKey);
        LoadDefinitionFile(payload.name, false, {}, definition);
    } catch (const rt::Exception&) {
        // Too short for the signed layout.
    }
    if (!definition)
        LoadDefinitionFile(fileName, false, {}, definition);
}
