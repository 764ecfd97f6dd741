// The parsing context that readers of the toolbar's XML definition formats share: the error
// messages they collect and the path of the elements being read, so a message can say where in
// the document it arose.
#pragma once

#include "runtime/com/com.h"

#include <string>
#include <vector>

namespace toolbarlib {

struct IDefinitionContext : public IUnknown {
    virtual LONG STDMETHODCALLTYPE GetMessageCount() = 0;
    // Raises EQPXListIndexOutOfBounds for an index out of range.
    virtual BSTR STDMETHODCALLTYPE GetMessage(LONG index) = 0;
    virtual LONG STDMETHODCALLTYPE GetElementCount() = 0;
    // Outermost first; raises EQPXListIndexOutOfBounds for an index out of range.
    virtual BSTR STDMETHODCALLTYPE GetElement(LONG index) = 0;
    // The names from outermost to innermost joined with "~"; empty for an empty path.
    virtual BSTR STDMETHODCALLTYPE GetElementPath() = 0;
    virtual void STDMETHODCALLTYPE AddMessage(BSTR text) = 0;
    virtual void STDMETHODCALLTYPE ClearMessages() = 0;
    virtual void STDMETHODCALLTYPE PushElement(BSTR name) = 0;
    virtual void STDMETHODCALLTYPE ClearElements() = 0;
    // Nothing for an empty path.
    virtual void STDMETHODCALLTYPE PopElement() = 0;
};

} // namespace toolbarlib

RT_DECLARE_UUID(toolbarlib::IDefinitionContext, "B1FBB562-DA7F-4D2F-9135-F03AA0F17F9E")

namespace toolbarlib {

// The context; format readers derive their own with the state they add. Used inside the
// library only (its methods may raise, the callers are our own readers).
class TContextDefinition : public rt::TInterfacedObject<IDefinitionContext> {
public:
    TContextDefinition() = default;

    LONG STDMETHODCALLTYPE GetMessageCount() override;
    BSTR STDMETHODCALLTYPE GetMessage(LONG index) override;
    LONG STDMETHODCALLTYPE GetElementCount() override;
    BSTR STDMETHODCALLTYPE GetElement(LONG index) override;
    BSTR STDMETHODCALLTYPE GetElementPath() override;
    void STDMETHODCALLTYPE AddMessage(BSTR text) override;
    void STDMETHODCALLTYPE ClearMessages() override;
    void STDMETHODCALLTYPE PushElement(BSTR name) override;
    void STDMETHODCALLTYPE ClearElements() override;
    void STDMETHODCALLTYPE PopElement() override;

    // The same for C++ callers.
    const std::vector<std::wstring>& Messages() const { return messages_; }
    std::wstring ElementPath() const;

private:
    std::vector<std::wstring> messages_;
    std::vector<std::wstring> elements_;
};

} // namespace toolbarlib
