// The Firefox toolbar switch: the container installed into and removed from the Firefox
// profiles, and whether Firefox can take the toolbar's search engine.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace toolbarengine {

// The Firefox operations, implemented beside the library's exports; the library's start-up sets
// the one in use with SetFirefoxIntegration.
class IFirefoxIntegration {
public:
    virtual ~IFirefoxIntegration() = default;
    virtual HRESULT InstallFirefoxContainer() = 0;
    virtual HRESULT UninstallFirefoxContainer() = 0;
    virtual bool IsFirefoxInstalled() = 0;
    // Major, minor, release and build of the version under the machine key; all zero when none.
    virtual std::array<int32_t, 4> GetFirefoxVersionFromMachineKey() = 0;
};

// Sets the operations for the whole process (nil: none); answers the previous ones.
std::shared_ptr<IFirefoxIntegration>
SetFirefoxIntegration(std::shared_ptr<IFirefoxIntegration> integration);

// "ShowFirefoxToolbar", "HideFirefoxToolbar", "IsFirefoxSearchEngineSupported". Without the
// operations set, Show and Hide are traced and fail, and the search engine is not supported.
class TFirefoxActions final : public TKVOBaseActions {
public:
    TFirefoxActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

} // namespace toolbarengine
