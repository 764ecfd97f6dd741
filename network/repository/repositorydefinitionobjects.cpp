#include "network/repository/repositorydefinitionobjects.h"

#include "foundation/encoders/base64.h"
#include "network/repository/repositorydefinitioncontext.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

using rt::ComPtr;

namespace {

bool SameName(const std::wstring& a, const wchar_t* b)
{
    return _wcsicmp(a.c_str(), b) == 0;
}

void AddError(IDefinitionContext* context, const std::wstring& text)
{
    if (context != nullptr)
        context->AddMessage((L"Error: " + text).c_str());
}

void AddInvalidValue(IDefinitionContext* context, const std::wstring& element)
{
    AddError(context, L"Invalid file repository definition \"" + element +
                          L"\" within xml structure \"" + ContextElementPath(context) +
                          L"\". The value is invalid.");
}

void AddDuplicate(IDefinitionContext* context, const std::wstring& element)
{
    AddError(context, L"Duplicate file repository definition \"" + element +
                          L"\" within xml structure \"" + ContextElementPath(context) + L"\".");
}

void AddMissing(IDefinitionContext* context, const std::wstring& element)
{
    AddError(context, L"Invalid file repository definition \"" + element +
                          L"\" within xml structure \"" + ContextElementPath(context) +
                          L"\". One or more elements are missing (NAME/URL/VERSION).");
}

void AddUnknown(IDefinitionContext* context, const std::wstring& element)
{
    AddError(context, L"Unknown xml element \"" + element + L"\" within xml structure \"" +
                          ContextElementPath(context) + L"\".");
}

void Push(IDefinitionContext* context, const std::wstring& name)
{
    if (context != nullptr)
        context->PushElement(name.c_str());
}

void Pop(IDefinitionContext* context)
{
    if (context != nullptr)
        context->PopElement();
}

template <typename I> HRESULT HandOut(const ComPtr<I>& value, I** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = value.Get();
    if (*out == nullptr)
        return S_FALSE;
    (*out)->AddRef();
    return S_OK;
}

HRESULT HandOutText(const std::wstring& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

// The common base of every definition object: one Load per element kind.
template <typename I>
class TFileRepositoryDefinitionBaseObject
    : public rt::TInterfacedObject<rt::ComChain<I, IFileRepositoryDefinitionBaseObject>> {
};

// Name and URL: texts that are not blank. A name must also stay inside the version folder.
template <typename I, bool IsFileName>
class TTextDefinition : public TFileRepositoryDefinitionBaseObject<I> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        value_ = XmlNodeText(node);
        bool valid = !rt::Trim(value_).empty() && (!IsFileName || IsSafeRepositoryFileName(value_));
        if (!valid)
            AddInvalidValue(context, XmlNodeName(node));
        return valid;
    }
    HRESULT STDMETHODCALLTYPE GetValue(BSTR* value) override { return HandOutText(value_, value); }

private:
    std::wstring value_;
};

using TFileRepositoryDefinitionNameDefinition =
    TTextDefinition<IFileRepositoryDefinitionNameDefinition, true>;
using TFileRepositoryDefinitionURLDefinition =
    TTextDefinition<IFileRepositoryDefinitionURLDefinition, false>;

class TFileRepositoryDefinitionVersionDefinition
    : public TFileRepositoryDefinitionBaseObject<IFileRepositoryDefinitionVersionDefinition> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        int32_t number = -1;
        if (!rt::TryStrToInt(rt::WideToAnsi(XmlNodeText(node)), number) || number < 0) {
            AddInvalidValue(context, XmlNodeName(node));
            return FALSE;
        }
        value_ = number;
        return TRUE;
    }
    LONG STDMETHODCALLTYPE GetValue() override { return value_; }

private:
    LONG value_ = -1;
};

class TFileRepositoryDefinitionMD5Definition
    : public TFileRepositoryDefinitionBaseObject<IFileRepositoryDefinitionMD5Definition> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* node, IDefinitionContext*) override
    {
        rt::TStringStream decoded;
        if (!Base64Encoder::TBase64Encoder::DecodeString(rt::WideToAnsi(XmlNodeText(node)),
                                                         decoded))
            throw EFileRepositoryDefinitionError("The MD5 digest is not Base64 text");
        const std::string& hex = decoded.DataString();
        if (hex.size() != 32)
            throw EFileRepositoryDefinitionError("The MD5 digest is not 32 hexadecimal digits");
        for (int i = 0; i < 16; ++i) {
            int high = rt::HexDigitValue(hex[2 * i]), low = rt::HexDigitValue(hex[2 * i + 1]);
            if (high < 0 || low < 0)
                throw EFileRepositoryDefinitionError("The MD5 digest is not 32 hexadecimal digits");
            digest_[i] = static_cast<BYTE>(high * 16 + low);
        }
        return TRUE;
    }
    HRESULT STDMETHODCALLTYPE GetValue(BYTE* digest) override
    {
        if (digest == nullptr)
            return E_POINTER;
        std::memcpy(digest, digest_, sizeof digest_);
        return S_OK;
    }

private:
    BYTE digest_[16] = {};
};

class TFileRepositoryDefinitionOptionalDefinition
    : public TFileRepositoryDefinitionBaseObject<IFileRepositoryDefinitionOptionalDefinition> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode*, IDefinitionContext*) override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsOptional() override { return TRUE; }
};

// A new value object of each kind.
template <typename I> ComPtr<I> NewValue();
template <> ComPtr<IFileRepositoryDefinitionNameDefinition> NewValue()
{
    return rt::MakeComObject<TFileRepositoryDefinitionNameDefinition>();
}
template <> ComPtr<IFileRepositoryDefinitionURLDefinition> NewValue()
{
    return rt::MakeComObject<TFileRepositoryDefinitionURLDefinition>();
}
template <> ComPtr<IFileRepositoryDefinitionVersionDefinition> NewValue()
{
    return rt::MakeComObject<TFileRepositoryDefinitionVersionDefinition>();
}
template <> ComPtr<IFileRepositoryDefinitionMD5Definition> NewValue()
{
    return rt::MakeComObject<TFileRepositoryDefinitionMD5Definition>();
}
template <> ComPtr<IFileRepositoryDefinitionOptionalDefinition> NewValue()
{
    return rt::MakeComObject<TFileRepositoryDefinitionOptionalDefinition>();
}

// Loads a value into an empty slot; false when it does not load.
template <typename I> bool LoadInto(ComPtr<I>& slot, IXMLDOMNode* node, IDefinitionContext* context)
{
    ComPtr<I> value = NewValue<I>();
    if (!value->Load(node, context))
        return false;
    slot = value;
    return true;
}

class TFileRepositoryDefinitionFileDefinition
    : public TFileRepositoryDefinitionBaseObject<IFileRepositoryDefinitionFileDefinition> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        const std::wstring ownName = XmlNodeName(node);
        std::vector<ComPtr<IXMLDOMNode>> children = XmlChildNodes(node);
        for (const ComPtr<IXMLDOMNode>& child : children) {
            Push(context, ownName);
            const std::wstring name = XmlNodeName(child.Get());
            bool ok = true;
            if (SameName(name, L"Name"))
                ok = LoadFirst(name_, name, child.Get(), context);
            else if (SameName(name, L"URL"))
                ok = LoadFirst(url_, name, child.Get(), context);
            else if (SameName(name, L"Version"))
                ok = LoadFirst(version_, name, child.Get(), context);
            else if (SameName(name, L"MD5"))
                ok = LoadInto(md5_, child.Get(), context);
            else if (SameName(name, L"Optional"))
                ok = LoadInto(optional_, child.Get(), context);
            else if (!IsXmlComment(child.Get())) {
                AddUnknown(context, name);
                ok = false;
            }
            if (!ok)
                return FALSE;
            Pop(context);
        }
        if (!name_ || !url_ || !version_) {
            Push(context, ownName);
            AddMissing(context,
                       children.empty() ? std::wstring() : XmlNodeName(children.back().Get()));
            Pop(context);
            return FALSE;
        }
        return TRUE;
    }

    HRESULT STDMETHODCALLTYPE GetName(IFileRepositoryDefinitionNameDefinition** name) override
    {
        return HandOut(name_, name);
    }
    HRESULT STDMETHODCALLTYPE GetURL(IFileRepositoryDefinitionURLDefinition** url) override
    {
        return HandOut(url_, url);
    }
    HRESULT STDMETHODCALLTYPE
    GetVersion(IFileRepositoryDefinitionVersionDefinition** version) override
    {
        return HandOut(version_, version);
    }
    HRESULT STDMETHODCALLTYPE GetMD5(IFileRepositoryDefinitionMD5Definition** md5) override
    {
        return HandOut(md5_, md5);
    }
    HRESULT STDMETHODCALLTYPE
    GetOptional(IFileRepositoryDefinitionOptionalDefinition** optional) override
    {
        return HandOut(optional_, optional);
    }

private:
    // A second Name, URL or Version is reported and the first one kept.
    template <typename I>
    static bool LoadFirst(ComPtr<I>& slot, const std::wstring& name, IXMLDOMNode* node,
                          IDefinitionContext* context)
    {
        if (slot) {
            AddDuplicate(context, name);
            return true;
        }
        return LoadInto(slot, node, context);
    }

    ComPtr<IFileRepositoryDefinitionNameDefinition> name_;
    ComPtr<IFileRepositoryDefinitionURLDefinition> url_;
    ComPtr<IFileRepositoryDefinitionVersionDefinition> version_;
    ComPtr<IFileRepositoryDefinitionMD5Definition> md5_;
    ComPtr<IFileRepositoryDefinitionOptionalDefinition> optional_;
};

class TFileRepositoryDefinitionFilesDefinitions
    : public rt::TInterfacedObject<IFileRepositoryDefinitionFilesDefinitions> {
public:
    HRESULT STDMETHODCALLTYPE GetItem(LONG index,
                                      IFileRepositoryDefinitionFileDefinition** file) override
    {
        if (file == nullptr)
            return E_POINTER;
        *file = nullptr;
        if (index < 0 || index >= GetCount())
            return E_INVALIDARG;
        return HandOut(items_[static_cast<size_t>(index)], file);
    }
    HRESULT STDMETHODCALLTYPE FindByName(LPCWSTR name,
                                         IFileRepositoryDefinitionFileDefinition** file) override
    {
        if (file == nullptr)
            return E_POINTER;
        *file = nullptr;
        if (byName_.size() != items_.size())
            IndexNames();
        const std::wstring key = name ? name : L"";
        // The first of equal names: the index is sorted stably by name.
        const auto it =
            std::lower_bound(byName_.begin(), byName_.end(), key,
                             [](const TNamed& named, const std::wstring& wanted) {
                                 return _wcsicmp(named.Name.c_str(), wanted.c_str()) < 0;
                             });
        if (it == byName_.end() || _wcsicmp(it->Name.c_str(), key.c_str()) != 0)
            return S_FALSE;
        return HandOut(items_[it->Index], file);
    }
    LONG STDMETHODCALLTYPE GetCount() override { return static_cast<LONG>(items_.size()); }
    LONG STDMETHODCALLTYPE Add(IFileRepositoryDefinitionFileDefinition* file) override
    {
        items_.emplace_back(file);
        byName_.clear();
        return GetCount() - 1;
    }
    HRESULT STDMETHODCALLTYPE Clear() override
    {
        items_.clear();
        byName_.clear();
        return S_OK;
    }

private:
    struct TNamed {
        std::wstring Name;
        size_t Index;
    };

    // Every name is asked of its file once, after the list last changed.
    void IndexNames()
    {
        byName_.clear();
        byName_.reserve(items_.size());
        for (size_t i = 0; i < items_.size(); ++i)
            byName_.push_back({repodef::NameOf(items_[i].Get()), i});
        std::stable_sort(byName_.begin(), byName_.end(), [](const TNamed& a, const TNamed& b) {
            return _wcsicmp(a.Name.c_str(), b.Name.c_str()) < 0;
        });
    }

    std::vector<ComPtr<IFileRepositoryDefinitionFileDefinition>> items_;
    std::vector<TNamed> byName_;
};

class TFileRepositoryDefinition
    : public TFileRepositoryDefinitionBaseObject<IFileRepositoryDefinition> {
public:
    TFileRepositoryDefinition()
        : files_(rt::MakeComObject<TFileRepositoryDefinitionFilesDefinitions>())
    {
    }

    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* node, IDefinitionContext* context) override
    {
        const std::wstring ownName = XmlNodeName(node);
        std::vector<ComPtr<IXMLDOMNode>> children = XmlChildNodes(node);
        for (const ComPtr<IXMLDOMNode>& child : children) {
            Push(context, ownName);
            const std::wstring name = XmlNodeName(child.Get());
            bool ok = true;
            if (SameName(name, L"File")) {
                ComPtr<IFileRepositoryDefinitionFileDefinition> file =
                    rt::MakeComObject<TFileRepositoryDefinitionFileDefinition>();
                ok = file->Load(child.Get(), context) != FALSE;
                if (ok)
                    files_->Add(file.Get());
            } else if (SameName(name, L"Version")) {
                ok = !version_ && LoadInto(version_, child.Get(), context);
            } else if (SameName(name, L"URL")) {
                ok = !url_ && LoadInto(url_, child.Get(), context);
            } else if (!IsXmlComment(child.Get())) {
                AddUnknown(context, name);
                ok = false;
            }
            if (!ok)
                return FALSE;
            Pop(context);
        }
        return !children.empty() && version_;
    }

    HRESULT STDMETHODCALLTYPE
    GetVersion(IFileRepositoryDefinitionVersionDefinition** version) override
    {
        return HandOut(version_, version);
    }
    HRESULT STDMETHODCALLTYPE GetURL(IFileRepositoryDefinitionURLDefinition** url) override
    {
        return HandOut(url_, url);
    }
    HRESULT STDMETHODCALLTYPE GetFiles(IFileRepositoryDefinitionFilesDefinitions** files) override
    {
        return HandOut(files_, files);
    }

private:
    ComPtr<IFileRepositoryDefinitionVersionDefinition> version_;
    ComPtr<IFileRepositoryDefinitionURLDefinition> url_;
    ComPtr<IFileRepositoryDefinitionFilesDefinitions> files_;
};

} // namespace

rt::ComPtr<IFileRepositoryDefinition> NewFileRepositoryDefinition()
{
    return rt::MakeComObject<TFileRepositoryDefinition>();
}

namespace repodef {

namespace {

template <typename I> std::wstring TextOf(I* value)
{
    rt::TBStr text;
    if (value == nullptr || FAILED(value->GetValue(text.Out())))
        return {};
    return text.ToWString();
}

} // namespace

LONG VersionOf(IFileRepositoryDefinition* definition)
{
    ComPtr<IFileRepositoryDefinitionVersionDefinition> version;
    if (definition == nullptr || definition->GetVersion(version.GetAddressOf()) != S_OK)
        return -1;
    return version->GetValue();
}

std::wstring NameOf(IFileRepositoryDefinitionFileDefinition* file)
{
    ComPtr<IFileRepositoryDefinitionNameDefinition> name;
    if (file == nullptr || file->GetName(name.GetAddressOf()) != S_OK)
        return {};
    return TextOf(name.Get());
}

std::wstring URLOf(IFileRepositoryDefinitionFileDefinition* file)
{
    ComPtr<IFileRepositoryDefinitionURLDefinition> url;
    if (file == nullptr || file->GetURL(url.GetAddressOf()) != S_OK)
        return {};
    return TextOf(url.Get());
}

std::wstring DefinitionURLOf(IFileRepositoryDefinition* definition)
{
    ComPtr<IFileRepositoryDefinitionURLDefinition> url;
    if (definition == nullptr || definition->GetURL(url.GetAddressOf()) != S_OK)
        return {};
    return TextOf(url.Get());
}

LONG FileVersionOf(IFileRepositoryDefinitionFileDefinition* file)
{
    ComPtr<IFileRepositoryDefinitionVersionDefinition> version;
    if (file == nullptr || file->GetVersion(version.GetAddressOf()) != S_OK)
        return -1;
    return version->GetValue();
}

bool IsOptionalFile(IFileRepositoryDefinitionFileDefinition* file)
{
    ComPtr<IFileRepositoryDefinitionOptionalDefinition> optional;
    return file != nullptr && file->GetOptional(optional.GetAddressOf()) == S_OK &&
           optional->IsOptional();
}

bool MD5Of(IFileRepositoryDefinitionFileDefinition* file, BYTE (&digest)[16])
{
    ComPtr<IFileRepositoryDefinitionMD5Definition> md5;
    if (file == nullptr || file->GetMD5(md5.GetAddressOf()) != S_OK)
        return false;
    return SUCCEEDED(md5->GetValue(digest));
}

rt::ComPtr<IFileRepositoryDefinitionFilesDefinitions> FilesOf(IFileRepositoryDefinition* definition)
{
    ComPtr<IFileRepositoryDefinitionFilesDefinitions> files;
    if (definition != nullptr)
        definition->GetFiles(files.GetAddressOf());
    return files;
}

} // namespace repodef
