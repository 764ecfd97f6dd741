// The process-wide configuration and the "%approotfolder%" expansion that needs it.
#include "config/appconfig.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"

#include <atomic>

namespace {

struct TAppConfigState {
    rt::TCriticalSection lock;
    std::atomic<TAppConfig*> instance{nullptr};
};

TAppConfigState& State()
{
    static TAppConfigState state;
    return state;
}

} // namespace

TAppConfig::TAppConfig() : TAppConfig(GetBrandingManager()->ApplicationCore())
{
}

TAppConfig* GetAppConfig()
{
    TAppConfigState& state = State();
    if (TAppConfig* config = state.instance.load(std::memory_order_acquire))
        return config;
    // The branding manager comes first and outside this lock: its own lock is held while it
    // calls back here (placeholders), so the two locks are always taken in that order.
    TBrandingManager* branding = GetBrandingManager();
    rt::TLockGuard guard(state.lock);
    TAppConfig* config = state.instance.load(std::memory_order_relaxed);
    if (config == nullptr) {
        config = new TAppConfig(branding->ApplicationCore());
        state.instance.store(config, std::memory_order_release);
    }
    return config;
}

void FreeAppConfig()
{
    TAppConfigState& state = State();
    rt::TLockGuard guard(state.lock);
    delete state.instance.exchange(nullptr);
}

void InitAppConfigLock()
{
    State();
    // Branding folder values may name the application's root folder from now on.
    SetBrandingFolderExpander(&ExpandAppRootFolder);
}

void DoneAppConfig()
{
    FreeAppConfig();
}

std::string ExpandAppRootFolder(const std::string& text)
{
    const std::string expanded = ExpandFolderVariables(text);
    // Only a text that names the root folder needs the configuration.
    if (rt::UpperCase(expanded).find("%APPROOTFOLDER%") == std::string::npos)
        return expanded;
    const std::string rootFolder =
        rt::ExcludeTrailingBackslash(GetAppConfig()->GlobalConfig().RootFolder());
    return rt::StringReplace(expanded, "%approotfolder%", rootFolder,
                             rt::rfReplaceAll | rt::rfIgnoreCase);
}
