#include "network/repository/repositorydefinitionloader.h"

#include "network/repository/qpxcryptomanager.h"
#include "network/repository/repositorydefinitioncontext.h"
#include "network/repository/repositorydefinitionobjects.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <memory>
#include <vector>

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

// A definition has no document type: one that declares it could define entities that expand far
// past the definition's size bound, or name other files. What is checked is what is parsed: the
// bytes in memory, never a copy that could be changed in between, in an encoding the check reads.
bool RefuseDocumentType(const void* data, size_t size, IDefinitionContext* context)
{
    if (!XmlBytesHaveUnicodeEncoding(data, size)) {
        AddParserMessage(context, 0, 0, L"Only UTF-8 and UTF-16 documents are allowed.");
        return true;
    }
    if (!XmlBytesMayDeclareDocumentType(data, size))
        return false;
    AddParserMessage(context, 0, 0, L"A document type declaration is not allowed.");
    return true;
}

HRESULT LoadDocument(const void* data, size_t size, IDefinitionContext* context,
                     ComPtr<IFileRepositoryDefinition>& definition)
{
    if (size > size_t(kMaxDefinitionSize) || RefuseDocumentType(data, size, context))
        return E_FAIL;
    ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
    TXmlLoadError error;
    if (!LoadXmlBytes(document.Get(), data, size, &error)) {
        AddParserMessage(context, error.Line, error.Column, error.Reason);
        return E_FAIL;
    }
    long line = 0, column = 0;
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

// Parses the document that the content holds from offset on; S_OK with the definition.
HRESULT ParseContent(rt::TMemoryStream& content, int64_t offset, IDefinitionContext* context,
                     ComPtr<IFileRepositoryDefinition>& definition)
{
    if (offset > content.Size())
        return E_FAIL;
    return LoadDocument(static_cast<const char*>(content.Memory()) + offset,
                        static_cast<size_t>(content.Size() - offset), context, definition);
}

// The document of the signed layout, [length][signature][document], read without the key: S_OK
// with the definition. Quiet: content that is not of that layout is read as a whole next.
HRESULT ParseSignedLayout(rt::TMemoryStream& content, ComPtr<IFileRepositoryDefinition>& definition)
{
    uint32_t length = 0;
    if (content.Size() < 4)
        return E_FAIL;
    content.SetPosition(0);
    content.ReadBuffer(&length, 4);
    if (length > content.Size() - 4)
        return E_FAIL;
    return ParseContent(content, 4 + int64_t(length), nullptr, definition);
}

} // namespace

bool ReadDefinitionContent(rt::TStream& file, rt::TMemoryStream& content)
{
    try {
        content.Clear();
        file.SetPosition(0);
        if (file.Size() > kMaxDefinitionSize)
            return false;
        // The compression layer lies outside: what it inflates to is the content, signed or not.
        if (HasCompressionHeader(file)) {
            file.SetPosition(0);
            return DecompressStream(file, content, kMaxDefinitionSize) &&
                   content.Size() <= kMaxDefinitionSize;
        }
        // Up to the end, not up to the size seen: a file that grows meanwhile meets the bound too.
        std::vector<char> buffer(65536);
        for (;;) {
            const int32_t read = file.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
            if (read <= 0)
                break;
            if (content.Size() + read > kMaxDefinitionSize)
                return false;
            content.WriteBuffer(buffer.data(), read);
        }
        return true;
    } catch (...) {
        // Unreadable, or no memory for it: no content.
        return false;
    }
}

HRESULT LoadFileRepositoryDefinition(const std::wstring& fileName, IDefinitionContext* context,
                                     bool verify, ComPtr<IFileRepositoryDefinition>& definition,
                                     const std::string& publicKey)
{
    definition.Reset();
    if (!FileExistsW(fileName)) {
        AddParserMessage(context, 0, 0, L"The XML file is not found. Filename = " + fileName);
        return E_FAIL;
    }
    try {
        rt::TMemoryStream content;
        {
            TWideFileStream file(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 OPEN_EXISTING);
            if (!ReadDefinitionContent(file, content))
                return E_FAIL;
        }
        rt::TMemoryStream payload;
        if (verify) {
            rt::TStringStream key(publicKey);
            if (!VerifySignedContent(content, payload, key))
                return E_FAIL;
        }
        ComPtr<IFileRepositoryDefinition> loaded;
        // Unchecked, a signed definition is still read: its document lies past the signature.
        if (!verify && ParseSignedLayout(content, loaded) == S_OK) {
            definition = loaded;
            return S_OK;
        }
        loaded.Reset();
        const HRESULT answer = ParseContent(verify ? payload : content, 0, context, loaded);
        if (answer == S_OK)
            definition = loaded;
        return answer;
    } catch (...) {
        // Unreadable, or no memory for it: no definition.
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

void ReadDefinitionUnchecked(rt::TStream& file, ComPtr<IFileRepositoryDefinition>& definition)
{
    definition.Reset();
    try {
        rt::TMemoryStream content;
        if (!ReadDefinitionContent(file, content))
            return;
        if (ParseSignedLayout(content, definition) == S_OK)
            return;
        definition.Reset();
        if (ParseContent(content, 0, nullptr, definition) != S_OK)
            definition.Reset();
    } catch (...) {
        definition.Reset();
    }
}
