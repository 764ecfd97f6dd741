// TFileRepositoryDefinitionContext: collects the messages of a definition reader and the path of
// elements it is reading.
#pragma once

#include "network/repository/repositorydefinitioninterfaces.h"

#include <string>
#include <vector>

class TFileRepositoryDefinitionContext : public rt::TInterfacedObject<IDefinitionContext> {
public:
    TFileRepositoryDefinitionContext() = default;

    LONG STDMETHODCALLTYPE GetMessageCount() override;
    HRESULT STDMETHODCALLTYPE GetMessage(LONG index, BSTR* text) override;
    LONG STDMETHODCALLTYPE GetElementCount() override;
    HRESULT STDMETHODCALLTYPE GetElement(LONG index, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetElementPath(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE AddMessage(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE ClearMessages() override;
    HRESULT STDMETHODCALLTYPE PushElement(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE ClearElements() override;
    HRESULT STDMETHODCALLTYPE PopElement() override;

    const std::vector<std::wstring>& Messages() const { return messages_; }

private:
    std::vector<std::wstring> messages_;
    std::vector<std::wstring> elements_;
};

// Text helpers for callers of the interface.
std::wstring ContextElementPath(IDefinitionContext* context);
std::wstring ContextMessage(IDefinitionContext* context, LONG index);
