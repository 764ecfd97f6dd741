#include "toolbar/engine/configloader.h"

#include "network/repository/xmldom.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/definitions/definitionobjects.h"

namespace toolbarengine {

using rt::ComPtr;
using toolbarlib::IDefinitionContext;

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

HRESULT LoadDocument(const std::wstring& fileName, IDefinitionContext* context, bool loaderMessages,
                     ComPtr<IKVOConfigDefinition>& definition)
{
    if (!FileExists(fileName)) {
        if (loaderMessages)
            AddLoaderMessage(context, 0, 0, L"The XML file is not found. Filename = " + fileName);
        return E_FAIL;
    }
    // A definition of the repository comes from the network: the loader refuses a document type.
    const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
    TXmlLoadError error;
    if (!LoadXmlFile(document.Get(), fileName, &error)) {
        AddLoaderMessage(context, error.Line, error.Column, error.Reason);
        return E_FAIL;
    }
    long line = 0, column = 0;
    XmlParseErrorPosition(document.Get(), line, column, nullptr);

    HRESULT answer = E_FAIL;
    for (const ComPtr<IXMLDOMNode>& node : XmlChildNodes(document.Get())) {
        const std::wstring name = XmlNodeName(node.Get());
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
    ComPtr<IDefinitionContext> used(context);
    if (!used)
        used = rt::MakeComObject<TKVODefinitionConfigContext>();
    return LoadDocument(fileName, used.Get(), context != nullptr, definition);
}

} // namespace toolbarengine
