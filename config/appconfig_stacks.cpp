// Building the configuration: one storage stack per section, on the registry keys named by the
// branding values. Plain sections sit on a thread-safe storage; policy twins on a policy storage
// (which has its own lock) unless the branding turns policy off, in which case each twin gets a
// plain stack of its own on its plain section's key.
#include "config/appconfig.h"

#include "config/brandingconfig.h"
#include "config/storages/gpostorage.h"
#include "config/storages/overridestorage.h"
#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/system/writeablehkcu.h"

#include <utility>

namespace {

constexpr const char* kOverrideResource = "CONFIGOVERRIDE";

// The branding values that place the sections. Read once: the configuration does not follow
// later changes of the branding.
struct TKeyLocations {
    std::string HighLevelPart;
    std::string BrandingPart;
    std::string GlobalConfig;
    std::string GPOGlobalConfig;
    std::string UserConfig;
    std::string GPOUserConfig;
    std::string UserOldToolbarConfig;
    std::string GPOUserOldToolbarConfig;
    std::string UserToolbarConfig;
    std::string GPOUserToolbarConfig;
    std::string UserSearchHistory;
    std::string UserWebCategories;
    std::string GlobalSystemConfig;
    bool GPODisable = true;
};

TKeyLocations ReadKeyLocations(const TApplicationCoreConfig* branding)
{
    TKeyLocations keys;
    if (branding == nullptr)
        return keys;
    keys.HighLevelPart = branding->HighLevelRegistryKeyPart();
    keys.BrandingPart = branding->BrandingRegistryKeyPart();
    keys.GlobalConfig = branding->GlobalNexoraConfigKeyLocation();
    keys.GPOGlobalConfig = branding->GPOGlobalNexoraConfigKeyLocation();
    keys.UserConfig = branding->UserNexoraConfigKey();
    keys.GPOUserConfig = branding->GPOUserNexoraConfigKeyLocation();
    keys.UserOldToolbarConfig = branding->UserOldToolbarConfigKeyLocation();
    keys.GPOUserOldToolbarConfig = branding->GPOUserNexoraOldToolbarConfigKeyLocation();
    keys.UserToolbarConfig = branding->UserToolbarConfigKeyLocation();
    keys.GPOUserToolbarConfig = branding->GPOUserNexoraToolbarConfigKeyLocation();
    keys.UserSearchHistory = branding->UserSearchHistoryLocation();
    keys.UserWebCategories = branding->UserWebCategoriesConfigLocation();
    keys.GlobalSystemConfig = branding->GlobalNexoraSystemConfigKeyLocation();
    keys.GPODisable = branding->GPODisable();
    return keys;
}

// Where a section's values live: a root and a key, either below the branding's key parts (with
// large binaries as files) or taken as it is.
struct TPlace {
    HKEY Root;
    std::string Key;
    bool BelowKeyParts = true;
};

class TStackBuilder {
public:
    explicit TStackBuilder(const TKeyLocations& keys) : keys_(keys) {}

    std::unique_ptr<TRegistryConfigStorage> Registry(const TPlace& place) const
    {
        if (!place.BelowKeyParts)
            return std::make_unique<TRegistryConfigStorage>(place.Root, place.Key, true);
        return TRegistryConfigStorage::CreateForBranding(place.Root, keys_.HighLevelPart,
                                                         keys_.BrandingPart, place.Key, true, true);
    }

    // The resource override in front of the registry.
    std::unique_ptr<TBaseConfigStorageEx> Overridden(const TPlace& place) const
    {
        return std::make_unique<TRessourceOverridenRegistryConfigStorage>(Registry(place),
                                                                          kOverrideResource);
    }

    std::unique_ptr<TBaseConfigStorageEx> Inner(const TPlace& place, bool overridden) const
    {
        if (overridden)
            return Overridden(place);
        return Registry(place);
    }

    // safe, [override,] registry
    std::unique_ptr<TBaseConfigStorageEx> Safe(const TPlace& place, bool overridden) const
    {
        auto inner = Inner(place, overridden);
        auto storage = std::make_unique<TThreadSafeConfigStorage>(inner.get(), true);
        inner.release(); // owned by storage now
        return storage;
    }

    // policy on policyKey, [override,] registry; or, with policy off, the plain stack.
    std::unique_ptr<TBaseConfigStorageEx> Policy(const TPlace& place, bool overridden,
                                                 const std::string& policyKey,
                                                 TQPXCachedGPOConfigStorage*& policy) const
    {
        if (keys_.GPODisable) {
            policy = nullptr;
            return Safe(place, overridden);
        }
        auto base = Inner(place, overridden);
        auto storage = std::make_unique<TQPXCachedGPOConfigStorage>(base.get(), policyKey, true);
        base.release(); // owned by storage now
        policy = storage.get();
        return storage;
    }

private:
    const TKeyLocations& keys_;
};

} // namespace

TAppConfig::TToolbarRoot::TToolbarRoot()
{
    if (HKEY key = GetIEWriteableHKCU())
        owned_.Reset(key);
}

TAppConfig::TAppConfig(const TApplicationCoreConfig* branding)
{
    Build(branding);
}

TAppConfig::~TAppConfig() = default;

void TAppConfig::Build(const TApplicationCoreConfig* branding)
{
    const TKeyLocations keys = ReadKeyLocations(branding);
    const TStackBuilder stacks(keys);

    const TPlace global{HKEY_LOCAL_MACHINE, keys.GlobalConfig};
    const TPlace display{HKEY_CURRENT_USER, keys.UserConfig + "\\Display"};
    const TPlace deskband{HKEY_CURRENT_USER, keys.UserConfig + "\\Deskband"};
    const TPlace oldToolbar{toolbarRoot_.Key(), keys.UserOldToolbarConfig, false};
    // The toolbar owns this key and names it as a path of its own below the user's root.
    const TPlace toolbar{toolbarRoot_.Key(), keys.UserToolbarConfig, false};
    const TPlace user{HKEY_CURRENT_USER, keys.UserConfig};
    const TPlace searchHistory{HKEY_CURRENT_USER, keys.UserSearchHistory};
    const TPlace webCategories{HKEY_CURRENT_USER, keys.UserWebCategories};
    const TPlace system{HKEY_LOCAL_MACHINE, keys.GlobalSystemConfig};
    const TPlace legacySystem{HKEY_LOCAL_MACHINE, keys.GlobalConfig + "\\Legacy\\System"};

    globalConfig_ = std::make_unique<TAppConfigGlobalConfigSection>(stacks.Safe(global, true));
    gpoEnabledGlobalConfig_ = std::make_unique<TGPOApplicationGlobalConfigSection>(
        stacks.Policy(global, true, keys.GPOGlobalConfig, globalPolicy_));
    display_ = std::make_unique<TAppConfigDisplaySection>(stacks.Safe(display, true));
    gpoEnabledDisplay_ = std::make_unique<TGPOApplicationDisplayConfigSection>(
        stacks.Policy(display, true, keys.GPOUserConfig + "\\Display", displayPolicy_));
    deskbandConfig_ =
        std::make_unique<TAppConfigDeskbandConfigSection>(stacks.Safe(deskband, true));
    gpoEnabledDeskbandConfig_ = std::make_unique<TGPOAppConfigDeskbandConfigSection>(
        stacks.Policy(deskband, true, keys.GPOUserConfig + "\\Deskband", deskbandPolicy_));
    oldToolbarConfig_ =
        std::make_unique<TAppConfigOldToolbarConfigSection>(stacks.Safe(oldToolbar, true));
    gpoEnabledOldToolbarConfig_ = std::make_unique<TGPOAppConfigOldToolbarConfigSection>(
        stacks.Policy(oldToolbar, true, keys.GPOUserOldToolbarConfig, oldToolbarPolicy_));
    gpoEnabledToolbarConfig_ = std::make_unique<TGPOAppConfigToolbarConfigSection>(
        stacks.Policy(toolbar, true, keys.GPOUserToolbarConfig, toolbarPolicy_));
    userConfig_ = std::make_unique<TAppUserConfigSection>(stacks.Safe(user, false));
    gpoEnabledUserConfig_ = std::make_unique<TGPOApplicationUserConfigSection>(
        stacks.Policy(user, false, keys.GPOUserConfig, userPolicy_));
    searchHistoryConfig_ =
        std::make_unique<TSearchHistoryConfigSection>(stacks.Safe(searchHistory, false));
    webCategoriesConfig_ =
        std::make_unique<TWebCategoriesConfigSection>(stacks.Safe(webCategories, false));
    systemConfig_ = std::make_unique<TAppConfigSystemConfigSection>(stacks.Safe(system, true));
    legacySystemConfig_ =
        std::make_unique<TAppConfigLegacySystemConfigSection>(stacks.Safe(legacySystem, false));
}
