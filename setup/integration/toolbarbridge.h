// The process-wide bridge to the toolbar library. The installer does not link the library: it
// loads it at run time (branding file name TessaroLibDllName, from the install root), takes one
// live-content engine and one component engine per browser from its exports, and drives the
// engines by action name only. The engines belong to the thread that bound them, which must have
// initialised COM and must release them before it uninitialises COM.
#pragma once

#include "config/toolbarcominterfaces.h"
#include "foundation/core/exceptions.h"
#include "runtime/com/com.h"
#include "runtime/variants/variant.h"

#include <memory>
#include <string>

namespace setup {

// The library or one of its exports failed to give what the installer needs.
class TVeltraneToolbarComponentEngineException : public EQPXException {
public:
    using EQPXException::EQPXException;
    const char* ClassName() const override { return "TVeltraneToolbarComponentEngineException"; }
};

// ---- binding ------------------------------------------------------------------------------------

// The library's full path: below the global RootFolder, else beside this program, else in the
// system folder. The current folder and PATH are never searched. Empty when the branding's name is
// no plain file name (a sub-folder, "..", a drive, a stream): no library is loaded then, nor one
// beside the program that the check of the run's own files refuses (HoldOwnLibrary).
std::string ToolbarLibraryPath();

// The engine of each browser, bound on first use (loading the library and the shared live-content
// engine when needed). Raises TVeltraneToolbarComponentEngineException when an export is missing
// or hands back no engine; the library is then not kept loaded for this binding.
rt::ComPtr<IComponentEngine> GetIEComponentEngine();
rt::ComPtr<IComponentEngine> GetFirefoxComponentEngine();
// Shuts the engine down and drops it; the live-content engine goes with the last browser's engine
// and the library when no engine is left. Nothing happens when the engine is not bound.
void ReleaseIEComponentEngine();
void ReleaseFirefoxComponentEngine();

// Runs the action "SetValue" with Name = Value, "Persist" ("True"/"False") and "BroadcastLevel" =
// Scope. Raises TVeltraneToolbarComponentEngineException when the engine gives no property list.
void SetEngineValue(IComponentEngine* engine, const std::string& name, const rt::Variant& value,
                    const std::string& scope, bool persist);
void SetEngineBoolValue(IComponentEngine* engine, const std::string& name, bool value,
                        const std::string& scope, bool persist);

// ---- the bridge ---------------------------------------------------------------------------------

// Toolbar values asked of and set through both engines.
class TToolbarConfig {
public:
    TToolbarConfig(rt::ComPtr<IComponentEngine> ieEngine,
                   rt::ComPtr<IComponentEngine> firefoxEngine);
    // Whether policy or the toolbar's own management fixes the value; false when the action fails.
    bool IsValueManaged(const std::string& valueName);
    void SetSearchProviderWarnMe(bool value);

private:
    rt::ComPtr<IComponentEngine> ieEngine_;
    rt::ComPtr<IComponentEngine> firefoxEngine_;
};

// The toolbar option's state when the integration page first shows it.
struct TToolbarSetupOriginalValues {
    bool ToolbarEnabled = false;
    bool ToolbarChangeable = false;
};

class TVeltraneToolbarBridge {
public:
    // Binds both engines and asks each whether its browser's search integration is supported.
    TVeltraneToolbarBridge();
    ~TVeltraneToolbarBridge();
    TVeltraneToolbarBridge(const TVeltraneToolbarBridge&) = delete;
    TVeltraneToolbarBridge& operator=(const TVeltraneToolbarBridge&) = delete;

    // Records the choice, pushes the branding values and switches the browser's toolbar through
    // the library's rundll export; enabling also registers the search integration.
    void ApplyIEToolbar(bool enable, const std::string& installFolder);
    void ApplyFirefoxToolbar(bool enable, const std::string& installFolder);
    // Language, edition, campaign, build numbers and display version, in that order.
    void PushBrandingValues(IComponentEngine* engine);

    // A browser toolbar can be offered and the user's toolbar value is on.
    static bool IsToolbarOptionOn();
    // A browser toolbar can be offered and policy does not set the user's toolbar value.
    static bool IsToolbarOptionChangeable();
    // The caller owns the result.
    static std::unique_ptr<TToolbarSetupOriginalValues> GetOriginalValues();

    IComponentEngine* IEEngine() const { return ieEngine_.Get(); }
    IComponentEngine* FirefoxEngine() const { return firefoxEngine_.Get(); }
    TToolbarConfig& ToolbarConfig() { return *toolbarConfig_; }
    bool IESearchEngineSupported() const { return ieSearchEngineSupported_; }
    bool FirefoxSearchEngineSupported() const { return firefoxSearchEngineSupported_; }

private:
    // Lets go of the configuration and both engines, in that order.
    void Unbind();

    rt::ComPtr<IComponentEngine> ieEngine_;
    rt::ComPtr<IComponentEngine> firefoxEngine_;
    std::unique_ptr<TToolbarConfig> toolbarConfig_;
    bool ieSearchEngineSupported_ = false;
    bool firefoxSearchEngineSupported_ = false;
};

// The process-wide bridge, made on first use by the calling thread.
TVeltraneToolbarBridge& GetToolbarBridge();

} // namespace setup

// Releases the process-wide toolbar bridge and the engines it holds, in the calling thread.
// Batch-job runs call it before they start (so that jobs needing the bridge make it in the
// worker) and again in the worker when they end (so that its COM objects go in the apartment
// that made them). The program calls it once more before it uninitialises COM at its end.
void FreeToolbarBridge();
