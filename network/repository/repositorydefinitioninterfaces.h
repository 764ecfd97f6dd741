// Interfaces of the repository definition: the objects the definition reader builds from a
// definition document and the parsing context that collects its error messages. The toolbar
// library's definition readers share IDefinitionContext.
#pragma once

#include "runtime/com/com.h"

#include <msxml2.h>

#include <string>

RT_INTERFACE(IDefinitionContext, IUnknown, "B1FBB562-DA7F-4D2F-9135-F03AA0F17F9E")
{
    virtual LONG STDMETHODCALLTYPE GetMessageCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMessage(LONG index, BSTR * text) = 0;
    virtual LONG STDMETHODCALLTYPE GetElementCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement(LONG index, BSTR * name) = 0;
    // The element names joined with "~", first pushed first.
    virtual HRESULT STDMETHODCALLTYPE GetElementPath(BSTR * text) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddMessage(LPCWSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearMessages() = 0;
    virtual HRESULT STDMETHODCALLTYPE PushElement(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearElements() = 0;
    virtual HRESULT STDMETHODCALLTYPE PopElement() = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionBaseObject, IUnknown, "2F14CDF2-E699-4539-A2CA-CC8127035CD7")
{
    virtual BOOL STDMETHODCALLTYPE Load(IXMLDOMNode * node, IDefinitionContext * context) = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionNameDefinition, IFileRepositoryDefinitionBaseObject,
             "0E8DB993-35DE-4414-B6AC-4077CBBD5281")
{
    virtual HRESULT STDMETHODCALLTYPE GetValue(BSTR * value) = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionURLDefinition, IFileRepositoryDefinitionBaseObject,
             "9D89AC21-4D82-42C4-89EF-FA2E0EC1D39C")
{
    virtual HRESULT STDMETHODCALLTYPE GetValue(BSTR * value) = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionVersionDefinition, IFileRepositoryDefinitionBaseObject,
             "FABE3B0E-E824-4F80-B2A2-B17A2EE79E54")
{
    // -1 before a successful load.
    virtual LONG STDMETHODCALLTYPE GetValue() = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionMD5Definition, IFileRepositoryDefinitionBaseObject,
             "2025909B-D81F-44C9-9453-531BCCDDF59D")
{
    // Copies the 16 bytes of the digest.
    virtual HRESULT STDMETHODCALLTYPE GetValue(BYTE * digest) = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionOptionalDefinition, IFileRepositoryDefinitionBaseObject,
             "F293E6EB-B9A1-40A3-ACA5-A975C06EBC03")
{
    virtual BOOL STDMETHODCALLTYPE IsOptional() = 0;
};

// Each getter answers S_OK with the part, or S_FALSE and null when the file has none.
RT_INTERFACE(IFileRepositoryDefinitionFileDefinition, IFileRepositoryDefinitionBaseObject,
             "0B98E133-E183-4F35-93DB-A3E8DBC0A5E3")
{
    virtual HRESULT STDMETHODCALLTYPE GetName(IFileRepositoryDefinitionNameDefinition * *name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetURL(IFileRepositoryDefinitionURLDefinition * *url) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVersion(IFileRepositoryDefinitionVersionDefinition *
                                                 *version) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMD5(IFileRepositoryDefinitionMD5Definition * *md5) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptional(IFileRepositoryDefinitionOptionalDefinition *
                                                  *optional) = 0;
};

RT_INTERFACE(IFileRepositoryDefinitionFilesDefinitions, IUnknown,
             "6CE3F00E-3746-4C12-B7A0-BF6AABA4AEFC")
{
    virtual HRESULT STDMETHODCALLTYPE GetItem(LONG index,
                                              IFileRepositoryDefinitionFileDefinition * *file) = 0;
    // The first file of that name, without regard to case; S_FALSE and null when none.
    virtual HRESULT STDMETHODCALLTYPE FindByName(
        LPCWSTR name, IFileRepositoryDefinitionFileDefinition * *file) = 0;
    virtual LONG STDMETHODCALLTYPE GetCount() = 0;
    virtual LONG STDMETHODCALLTYPE Add(IFileRepositoryDefinitionFileDefinition * file) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

RT_INTERFACE(IFileRepositoryDefinition, IFileRepositoryDefinitionBaseObject,
             "898CC335-941E-4596-92A7-37ED12409B40")
{
    virtual HRESULT STDMETHODCALLTYPE GetVersion(IFileRepositoryDefinitionVersionDefinition *
                                                 *version) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetURL(IFileRepositoryDefinitionURLDefinition * *url) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFiles(IFileRepositoryDefinitionFilesDefinitions *
                                               *files) = 0;
};

// Convenience readers over the interfaces (the reader's callers use them everywhere).
namespace repodef {
// The definition's version number; -1 without a definition or version.
LONG VersionOf(IFileRepositoryDefinition* definition);
std::wstring NameOf(IFileRepositoryDefinitionFileDefinition* file);
std::wstring URLOf(IFileRepositoryDefinitionFileDefinition* file);
// The definition's own URL element; empty when it has none.
std::wstring DefinitionURLOf(IFileRepositoryDefinition* definition);
LONG FileVersionOf(IFileRepositoryDefinitionFileDefinition* file);
bool IsOptionalFile(IFileRepositoryDefinitionFileDefinition* file);
// The file's digest; false when it lists none.
bool MD5Of(IFileRepositoryDefinitionFileDefinition* file, BYTE (&digest)[16]);
rt::ComPtr<IFileRepositoryDefinitionFilesDefinitions>
FilesOf(IFileRepositoryDefinition* definition);
} // namespace repodef
