#include "network/repository/repositorydefinitioncontext.h"

namespace {

HRESULT HandOut(const std::wstring& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace

LONG STDMETHODCALLTYPE TFileRepositoryDefinitionContext::GetMessageCount()
{
    return static_cast<LONG>(messages_.size());
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::GetMessage(LONG index, BSTR* text)
{
    if (index < 0 || index >= GetMessageCount())
        return E_INVALIDARG;
    return HandOut(messages_[static_cast<size_t>(index)], text);
}

LONG STDMETHODCALLTYPE TFileRepositoryDefinitionContext::GetElementCount()
{
    return static_cast<LONG>(elements_.size());
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::GetElement(LONG index, BSTR* name)
{
    if (index < 0 || index >= GetElementCount())
        return E_INVALIDARG;
    return HandOut(elements_[static_cast<size_t>(index)], name);
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::GetElementPath(BSTR* text)
{
    std::wstring path;
    for (const std::wstring& element : elements_) {
        if (!path.empty())
            path += L'~';
        path += element;
    }
    return HandOut(path, text);
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::AddMessage(LPCWSTR text)
{
    messages_.emplace_back(text ? text : L"");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::ClearMessages()
{
    messages_.clear();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::PushElement(LPCWSTR name)
{
    elements_.emplace_back(name ? name : L"");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::ClearElements()
{
    elements_.clear();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryDefinitionContext::PopElement()
{
    if (!elements_.empty())
        elements_.pop_back();
    return S_OK;
}

std::wstring ContextElementPath(IDefinitionContext* context)
{
    rt::TBStr path;
    if (context == nullptr || FAILED(context->GetElementPath(path.Out())))
        return {};
    return path.ToWString();
}

std::wstring ContextMessage(IDefinitionContext* context, LONG index)
{
    rt::TBStr text;
    if (context == nullptr || FAILED(context->GetMessage(index, text.Out())))
        return {};
    return text.ToWString();
}
