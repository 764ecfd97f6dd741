// What the installer operations of the host share: the toolbar's branding section, and a short
// session with a component engine (live-content engine and engine from the library's exports) for
// reading named values and running actions by name.
#pragma once

#include "config/toolbarcominterfaces.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/com/com.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <memory>
#include <string>

namespace toolbarhost {

// The branding manager and its core section; raises EQPXException when the package is missing.
class TCoreBranding {
public:
    TCoreBranding();
    toolbarlib::TApplicationCoreConfig& Core() const { return *manager_->Section(); }
    std::string Text(const std::string& name) const { return manager_->GetResourceString(name); }

private:
    std::shared_ptr<toolbarlib::TBrandingManager> manager_;
};

// Opens the live-content engine and a component engine for the two definition files; Active()
// is false when either failed (nothing then runs). The engine is finalised and the live-content
// engine uninitialised at the end. The thread must have COM and dispatch messages.
class TEngineSession {
public:
    TEngineSession(const std::string& toolbarDefinition, const std::string& preferencesDefinition,
                   const std::wstring& instanceName);
    ~TEngineSession();
    TEngineSession(const TEngineSession&) = delete;
    TEngineSession& operator=(const TEngineSession&) = delete;

    bool Active() const { return engine_.Get() != nullptr; }
    // Runs the action with the parameters given as name/value pairs; its result as text, empty
    // for none and when the action fails (a definition without it, say).
    std::wstring Run(const std::wstring& action,
                     std::initializer_list<std::pair<const wchar_t*, std::wstring>> parameters);
    // The named value through the engine's "GetValue" action.
    std::wstring Value(const std::wstring& name);

private:
    rt::ComPtr<ILiveContentEngine> live_;
    rt::ComPtr<IComponentEngine> engine_;
};

} // namespace toolbarhost
