// "HttpRequest": a non-visual control that fetches one address at a time through its request
// manager and fires "OnDone" when the answer is in; the answer is read with "GetData" (as a
// stream, optionally stored as a named value) and "GetStatusCode".
#pragma once

#include "toolbar/engine/controls/controlobjects.h"

#include <cstdint>

namespace toolbarengine {

class THTTPRequestControl : public TBaseNonVisualObject {
public:
    using TBaseNonVisualObject::TBaseNonVisualObject;
    const char* ClassName() const override { return "THTTPRequestControl"; }

    bool Requesting() const { return requesting_; }
    // The current request's id in the request manager, 0 for none.
    int32_t RequestId() const { return requestId_; }

protected:
    // Fires "OnExecute", then starts a request for the action's "Url" text or else the PARAM
    // "Url" (nothing for an empty address). A request it replaces is removed unread.
    void DoExecute(toolbarlib::IPropertyList* parameters, rt::Variant& result) override;
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;

private:
    void RequestDone(int32_t requestId);
    // Not requesting and a request held.
    bool HasAnswer() const { return !requesting_ && requestId_ != 0; }
    void GetData(toolbarlib::IPropertyList* parameters, rt::Variant& result);

    bool requesting_ = false;
    int32_t requestId_ = 0;
};

} // namespace toolbarengine
