// The process-wide bridge to the toolbar library.
#include "setup/integration/toolbarbridge.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/cmdline.h"
#include "foundation/system/dllproc.h"
#include "foundation/system/productversion.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "installer/installerprogram.h"
#include "installer/run/ownfiles.h"
#include "network/updater/softwareupdatertools.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "setup/integration/integrationcalls.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

namespace setup {

namespace {

// ---- binding state: guarded by bindingLock ------------------------------------------------------

std::recursive_mutex bindingLock;
void* volatile libraryModule = nullptr;
void* volatile liveContentProc = nullptr;
void* volatile componentEngineProc = nullptr;
rt::ComPtr<ILiveContentEngine> liveContentEngine;
rt::ComPtr<IComponentEngine> ieComponentEngine;
rt::ComPtr<IComponentEngine> firefoxComponentEngine;

void FreeLibraryModule()
{
    liveContentProc = nullptr;
    componentEngineProc = nullptr;
    if (void* module = libraryModule) {
        libraryModule = nullptr;
        FreeLibrary(static_cast<HMODULE>(module));
    }
}

// Loads nothing from beside the program that the check of the run's own files would refuse.
void CheckLibrary(const std::string& path)
{
    if (path.empty())
        throw TVeltraneToolbarComponentEngineException(
            "The toolbar integration DLL is not loaded: the branding's TessaroLibDllName is no "
            "plain file name.");
    if (libraryModule)
        return;
    const TOwnFilesRefusal refusal = HoldOwnLibrary(rt::AnsiToWide(path));
    if (refusal.Cause != TOwnFilesCause::None)
        throw TVeltraneToolbarComponentEngineException(
            "The toolbar integration DLL at the following location is not loaded, since " +
            OwnFilesCause(refusal) + " : " + path);
}

void* BindExport(const std::string& path, const char* exportName, void* volatile& proc)
{
    if (!LoadDllProcOnce(path.c_str(), libraryModule, exportName, proc))
        throw TVeltraneToolbarComponentEngineException(
            std::string("Could not load the ") + exportName +
            " method from the toolbar integration DLL at the following location : " + path);
    return proc;
}

[[noreturn]] void RaiseNoEngine(const char* exportName, const std::string& path, HRESULT result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    throw TVeltraneToolbarComponentEngineException(
        std::string("The ") + exportName +
        " method of the toolbar integration DLL at the following location gave no engine (" + code +
        ") : " + path);
}

// Binds one component engine; the caller holds bindingLock. On failure nothing taken here is
// kept, and the library is freed unless an engine bound before still needs it.
rt::ComPtr<IComponentEngine> BindComponentEngine(const wchar_t* toolbarConfigName,
                                                 const wchar_t* preferencesConfigName,
                                                 const wchar_t* browserName)
{
    const std::string path = ToolbarLibraryPath();
    CheckLibrary(path);
    bool tookLiveContentEngine = false;
    auto undoOnFailure = rt::ScopeExit([&tookLiveContentEngine] {
        if (tookLiveContentEngine)
            liveContentEngine.Reset();
        if (!ieComponentEngine && !firefoxComponentEngine) {
            liveContentEngine.Reset();
            FreeLibraryModule();
        }
    });
    if (!liveContentEngine) {
        auto getLive = reinterpret_cast<TGetLiveContentEngineProc>(
            BindExport(path, "GetLiveContentEngine", liveContentProc));
        ILiveContentEngine* engine = nullptr;
        // A failure code comes with an engine whose start-up failed: the engine is kept.
        const HRESULT result = getLive(&engine);
        if (!engine)
            RaiseNoEngine("GetLiveContentEngine", path, result);
        liveContentEngine.Attach(engine);
        tookLiveContentEngine = true;
    }
    auto getEngine = reinterpret_cast<TGetComponentEngineProc>(
        BindExport(path, "GetComponentEngine", componentEngineProc));
    IComponentEngine* engine = nullptr;
    const HRESULT result = getEngine(toolbarConfigName, preferencesConfigName, browserName,
                                     liveContentEngine.Get(), &engine);
    if (!engine)
        RaiseNoEngine("GetComponentEngine", path, result);
    rt::ComPtr<IComponentEngine> bound;
    bound.Attach(engine);
    undoOnFailure.Release();
    return bound;
}

void ReleaseComponentEngine(rt::ComPtr<IComponentEngine>& engine,
                            const rt::ComPtr<IComponentEngine>& other)
{
    std::lock_guard<std::recursive_mutex> guard(bindingLock);
    if (!engine)
        return;
    if (liveContentEngine && !other) {
        liveContentEngine->Uninitialize();
        liveContentEngine.Reset();
    }
    engine->Finalize();
    engine.Reset();
    if (!ieComponentEngine && !firefoxComponentEngine)
        FreeLibraryModule();
}

rt::ComPtr<toolbarcom::IPropertyList> NewPropertyList(IComponentEngine* engine)
{
    rt::ComPtr<toolbarcom::IPropertyList> list;
    if (FAILED(engine->CreatePropertyList(list.GetAddressOf())) || !list)
        throw TVeltraneToolbarComponentEngineException(
            "The toolbar engine could not create a property list.");
    return list;
}

void AddValue(toolbarcom::IPropertyList* list, const std::string& name, const rt::Variant& value)
{
    const rt::TBStr bstrName(name);
    VARIANT raw = value.ToRaw();
    list->Add(bstrName.Get(), raw);
    VariantClear(&raw);
}

// Runs the action; the result is S_OK or the action's failure code, the variant its answer.
HRESULT Execute(IComponentEngine* engine, const char* action, toolbarcom::IPropertyList* list,
                rt::Variant* answer = nullptr)
{
    const rt::TBStr name{std::string_view(action)};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = engine->ExecuteAction(name.Get(), list, &result);
    rt::Variant value = rt::Variant::Attach(result);
    if (answer)
        *answer = value;
    return hr;
}

bool AskEngine(IComponentEngine* engine, const char* action)
{
    rt::Variant answer;
    Execute(engine, action, NewPropertyList(engine).Get(), &answer);
    return answer.AsBoolean();
}

// The command-line switch CAMPAIGN, else the stored one of this run's configuration.
std::string Campaign()
{
    std::string campaign;
    if (FindCommandLineSwitch("CAMPAIGN", campaign) > 0)
        return campaign;
    return InstallerAppConfig().GlobalConfig().Campaign();
}

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

// ---- the bridge singleton -----------------------------------------------------------------------

std::mutex bridgeLock;
std::atomic<TVeltraneToolbarBridge*> bridge = nullptr;

struct TFinalization {
    ~TFinalization()
    {
        FreeToolbarBridge();
        ReleaseIEComponentEngine();
        ReleaseFirefoxComponentEngine();
    }
} finalization;

} // namespace

std::string ToolbarLibraryPath()
{
    const std::string name = InstallerBranding().ApplicationCore()->TessaroLibDllName();
    // A name that leads out of the folder it is joined to (a sub-folder, "..", a drive, a stream)
    // would load a file the run's check of its folder never looked at.
    if (!IsBareFileName(name))
        return {};
    const std::string root = InstallerAppConfig().GlobalConfig().RootFolder();
    if (!root.empty())
        return rt::IncludeTrailingPathDelimiter(root) + name;
    // Never the current folder or PATH: the installer may run elevated.
    const std::string program = GetProgramFileNameLong(false);
    const std::string beside = rt::ExtractFilePath(program) + name;
    if (!program.empty() && rt::FileExists(beside))
        return beside;
    return GetSystemFolder() + name;
}

rt::ComPtr<IComponentEngine> GetIEComponentEngine()
{
    std::lock_guard<std::recursive_mutex> guard(bindingLock);
    if (!ieComponentEngine)
        ieComponentEngine = BindComponentEngine(L"Config\\ToolbarConfig.xml",
                                                L"Config\\PreferencesConfig.xml", L"");
    return ieComponentEngine;
}

rt::ComPtr<IComponentEngine> GetFirefoxComponentEngine()
{
    std::lock_guard<std::recursive_mutex> guard(bindingLock);
    if (!firefoxComponentEngine)
        firefoxComponentEngine = BindComponentEngine(
            L"Config\\ToolbarConfig_ff.xml", L"Config\\PreferencesConfig_ff.xml", L"Firefox");
    return firefoxComponentEngine;
}

void ReleaseIEComponentEngine()
{
    ReleaseComponentEngine(ieComponentEngine, firefoxComponentEngine);
}

void ReleaseFirefoxComponentEngine()
{
    ReleaseComponentEngine(firefoxComponentEngine, ieComponentEngine);
}

void SetEngineValue(IComponentEngine* engine, const std::string& name, const rt::Variant& value,
                    const std::string& scope, bool persist)
{
    const rt::ComPtr<toolbarcom::IPropertyList> list = NewPropertyList(engine);
    AddValue(list.Get(), name, value);
    AddValue(list.Get(), "Persist", rt::Variant(BoolText(persist)));
    AddValue(list.Get(), "BroadcastLevel", rt::Variant(scope));
    Execute(engine, "SetValue", list.Get());
}

void SetEngineBoolValue(IComponentEngine* engine, const std::string& name, bool value,
                        const std::string& scope, bool persist)
{
    SetEngineValue(engine, name, rt::Variant(BoolText(value)), scope, persist);
}

// ---- TToolbarConfig -----------------------------------------------------------------------------

TToolbarConfig::TToolbarConfig(rt::ComPtr<IComponentEngine> ieEngine,
                               rt::ComPtr<IComponentEngine> firefoxEngine)
    : ieEngine_(std::move(ieEngine)), firefoxEngine_(std::move(firefoxEngine))
{
}

bool TToolbarConfig::IsValueManaged(const std::string& valueName)
{
    const rt::ComPtr<toolbarcom::IPropertyList> list = NewPropertyList(ieEngine_.Get());
    AddValue(list.Get(), "ValueName", rt::Variant(valueName));
    rt::Variant answer;
    if (FAILED(Execute(ieEngine_.Get(), "IsValueManaged", list.Get(), &answer)))
        return false;
    return answer.AsBoolean();
}

void TToolbarConfig::SetSearchProviderWarnMe(bool value)
{
    SetEngineBoolValue(ieEngine_.Get(), "BrowserSearchProviderWarnMeEnabled", value, "All", true);
    SetEngineBoolValue(firefoxEngine_.Get(), "BrowserSearchProviderWarnMeEnabled", value, "All",
                       true);
}

// ---- TVeltraneToolbarBridge ---------------------------------------------------------------------

TVeltraneToolbarBridge::TVeltraneToolbarBridge()
{
    // The destructor does not run for a half-made bridge: what was bound goes here.
    auto unbindOnFailure = rt::ScopeExit([this] { Unbind(); });
    ieEngine_ = GetIEComponentEngine();
    firefoxEngine_ = GetFirefoxComponentEngine();
    toolbarConfig_ = std::make_unique<TToolbarConfig>(ieEngine_, firefoxEngine_);
    ieSearchEngineSupported_ = AskEngine(ieEngine_.Get(), "IsIESearchEngineSupported");
    firefoxSearchEngineSupported_ =
        AskEngine(firefoxEngine_.Get(), "IsFirefoxSearchEngineSupported");
    unbindOnFailure.Release();
}

TVeltraneToolbarBridge::~TVeltraneToolbarBridge()
{
    Unbind();
}

void TVeltraneToolbarBridge::Unbind()
{
    toolbarConfig_.reset();
    ieEngine_.Reset();
    firefoxEngine_.Reset();
    ReleaseIEComponentEngine();
    ReleaseFirefoxComponentEngine();
}

void TVeltraneToolbarBridge::PushBrandingValues(IComponentEngine* engine)
{
    TBrandingManager& branding = InstallerBranding();
    std::optional<TVeltraneVersionInfo> ownRecord;
    const TVeltraneVersionInfo* version = VeltraneVersionInfo();
    if (!version)
        version = &ownRecord.emplace();
    const std::pair<const char*, std::string> values[] = {
        {"MVRLanguage", branding.Language()},
        {"MVREdition", branding.ApplicationCore()->Edition()},
        {"MVRCampaign", Campaign()},
        {"MVRBuildNumber", branding.BuildNumber()},
        {"MVRShortBuildNumber", version->DisplayBuild},
        {"MVRDisplayVersion", version->VersionText},
    };
    for (const auto& [name, value] : values)
        SetEngineValue(engine, name, rt::Variant(value), "All", true);
}

void TVeltraneToolbarBridge::ApplyFirefoxToolbar(bool enable, const std::string& installFolder)
{
    InstallerAppConfig().GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(enable);
    PushBrandingValues(firefoxEngine_.Get());
    RunFirefoxToolbarExport(enable, rt::IncludeTrailingPathDelimiter(installFolder));
    if (enable)
        Execute(firefoxEngine_.Get(), "RegisterSearchIntegrationFromAction.Execute",
                NewPropertyList(firefoxEngine_.Get()).Get());
}

void TVeltraneToolbarBridge::ApplyIEToolbar(bool enable, const std::string& installFolder)
{
    if (IsWindowsVersionAtLeast(OSVersionWindowsVista))
        WriteIEElevationPolicy();
    InstallerAppConfig().GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(enable);
    PushBrandingValues(ieEngine_.Get());
    RunIEToolbarExport(enable, installFolder);
    if (enable)
        Execute(ieEngine_.Get(), "RegisterSearchIntegrationFromAction.Execute",
                NewPropertyList(ieEngine_.Get()).Get());
}

bool TVeltraneToolbarBridge::IsToolbarOptionOn()
{
    return (IsIEToolbarAvailable() || IsFirefoxToolbarAvailable()) &&
           InstallerAppConfig().GPOEnabledToolbarConfig().BrowserTessaroEnabled();
}

bool TVeltraneToolbarBridge::IsToolbarOptionChangeable()
{
    return (IsIEToolbarAvailable() || IsFirefoxToolbarAvailable()) &&
           !InstallerAppConfig().GPOEnabledToolbarConfig().IsPolicyValueDefined(
               "BrowserTessaroEnabled");
}

std::unique_ptr<TToolbarSetupOriginalValues> TVeltraneToolbarBridge::GetOriginalValues()
{
    auto values = std::make_unique<TToolbarSetupOriginalValues>();
    values->ToolbarEnabled = IsToolbarOptionOn();
    values->ToolbarChangeable = IsToolbarOptionChangeable();
    return values;
}

TVeltraneToolbarBridge& GetToolbarBridge()
{
    if (TVeltraneToolbarBridge* existing = bridge.load())
        return *existing;
    std::lock_guard<std::mutex> guard(bridgeLock);
    if (!bridge.load())
        bridge.store(new TVeltraneToolbarBridge());
    return *bridge.load();
}

} // namespace setup

void FreeToolbarBridge()
{
    setup::TVeltraneToolbarBridge* old;
    {
        std::lock_guard<std::mutex> guard(setup::bridgeLock);
        old = setup::bridge.exchange(nullptr);
    }
    delete old;
}
