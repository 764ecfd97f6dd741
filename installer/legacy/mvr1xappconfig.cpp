#include "installer/legacy/mvr1xappconfig.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/system/registry.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/text/sysutils.h"

#include <mutex>

RT_PUBLISH(TMVR1xAppGlobalConfigSection, TBaseConfigSection,
           MVR1X_APP_GLOBAL_CONFIG_PROPS(RT_PROP_ENTRY))
RT_PUBLISH(TMVR1xAppGlobalSystemConfigSection, TBaseConfigSection,
           MVR1X_APP_GLOBAL_SYSTEM_CONFIG_PROPS(RT_PROP_ENTRY))
RT_PUBLISH(TMVR1xAppBrandingConfigSection, TBaseConfigSection,
           MVR1X_APP_BRANDING_CONFIG_PROPS(RT_PROP_ENTRY))

namespace {

std::unique_ptr<TBaseConfigStorageEx> MachineStorage(const std::string& key)
{
    return std::make_unique<TThreadSafeConfigStorage>(
        new TRegistryConfigStorage(HKEY_LOCAL_MACHINE, key, true), true);
}

std::mutex instanceLock;
std::unique_ptr<TMVR1xAppConfig> instance;
const TBrandingManager* instanceBranding = nullptr;

std::string BrandingKey()
{
    return rt::Format("SOFTWARE\\Nexora\\%s",
                      {InstallerBranding().ApplicationCore()->BrandingID()});
}

bool IsEmptyKey(const std::string& key)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        return registry.TryOpenKey(key) && !registry.HasSubKeys() && !registry.HasValues();
    } catch (...) {
        // A key that cannot be read is not known to be empty, so it is kept.
        return false;
    }
}

// Deletes the key when it holds nothing any more, then each parent left empty, up to "SOFTWARE".
// A parent that still holds values (another program's) stays.
void DeleteKeyWhenEmpty(const std::string& key)
{
    for (std::string path = key; IsEmptyKey(path);) {
        const size_t slash = path.rfind('\\');
        if (slash == std::string::npos || rt::SameText(path, "SOFTWARE"))
            return;
        if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS)
            return;
        path.resize(slash);
        if (rt::SameText(path, "SOFTWARE"))
            return;
    }
}

} // namespace

TMVR1xAppConfig::TMVR1xAppConfig()
{
    const std::string legacyKey =
        InstallerBranding().ApplicationCore()->LegacyConfigRegistryKeyLocation();
    if (!legacyKey.empty()) {
        global_ = std::make_unique<TMVR1xAppGlobalConfigSection>(MachineStorage(legacyKey));
        globalSystem_ = std::make_unique<TMVR1xAppGlobalSystemConfigSection>(
            MachineStorage(legacyKey + "\\System"));
    }
    branding_ = std::make_unique<TMVR1xAppBrandingConfigSection>(MachineStorage(BrandingKey()));
}

TMVR1xAppConfig& GetMVR1xAppConfig()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (!instance || instanceBranding != &InstallerBranding()) {
        instance.reset();
        instance = std::make_unique<TMVR1xAppConfig>();
        instanceBranding = &InstallerBranding();
    }
    return *instance;
}

void FreeMVR1xAppConfig()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    instance.reset();
    instanceBranding = nullptr;
}

void WriteLegacyRegistryKeys(const std::string& Folder)
{
    TMVR1xAppConfig& legacy = GetMVR1xAppConfig();
    TBrandingManager& branding = InstallerBranding();
    TApplicationCoreConfig* core = branding.ApplicationCore();
    const std::string name = branding.GetResourceString("SShortApplicationName");

    TMVR1xAppBrandingConfigSection& own = legacy.BrandingConfig();
    own.SetRootFolder(Folder);
    own.SetBrandEditionName(name);
    own.SetProductGroup(core->BrandingProductGroup());
    own.SetRegistryKey(core->BuildRegistryKeyPath(core->GlobalNexoraConfigKeyLocation()) +
                       "\\Legacy");
    InstallerAppConfig().LegacySystemConfig().SetBuildNumber(kCurrentGenerationBuildNumber);

    if (TMVR1xAppGlobalConfigSection* global = legacy.GlobalConfig()) {
        global->SetRootFolder(Folder);
        global->SetEditionName(core->BrandingID());
        global->SetBrandEditionID(core->BrandingID());
        global->SetBrandEditionName(name);
        global->SetLastVersionInstalled(kCurrentGenerationBuildNumber);
        legacy.GlobalSystemConfig()->SetBuildNumber(kCurrentGenerationBuildNumber);
    }
}

void DeleteLegacyRegistryKeys()
{
    TMVR1xAppConfig& legacy = GetMVR1xAppConfig();
    TMVR1xAppBrandingConfigSection& own = legacy.BrandingConfig();
    for (const char* name : {"RootFolder", "BrandEditionName", "ProductGroup", "RegistryKey"})
        own.DeleteValue(name);
    InstallerAppConfig().LegacySystemConfig().DeleteValue("BuildNumber");
    DeleteKeyWhenEmpty(BrandingKey());

    if (TMVR1xAppGlobalConfigSection* global = legacy.GlobalConfig()) {
        for (const char* name : {"RootFolder", "EditionName", "BrandEditionID", "BrandEditionName",
                                 "LastVersionInstalled"})
            global->DeleteValue(name);
        legacy.GlobalSystemConfig()->DeleteValue("BuildNumber");
        DeleteKeyWhenEmpty(
            InstallerBranding().ApplicationCore()->LegacyConfigRegistryKeyLocation() + "\\System");
    }
}

void StoreLegacyKeyInfo()
{
    TInstallerInformation& run = InstallerInformation();
    if (!run.LegacyInstallationFound())
        return;
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    const TMVR1xBrandingInformation legacy = run.LegacyBrandingInformationCopy();
    global.SetLegacyRegistryKey(legacy.RegistryKey);
    global.SetLegacyLastVersionInstalled(legacy.LastVersionInstalled);
}

void DeleteLegacyKeyInfo()
{
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    global.DeleteValue("LegacyRegistryKey");
    global.DeleteValue("LegacyLastVersionInstalled");
}

void RemoveLegacyExplorerBar()
{
    const std::string id = InstallerBranding().ApplicationCore()->LegacyDeskbandClassID();
    if (id.empty() || id == "{}")
        return;
    CLSID clsid{};
    if (FAILED(CLSIDFromString(rt::StringToWide(id, CP_ACP).c_str(), &clsid)))
        return;
    try {
        TQPXRegistry classes(HKEY_CLASSES_ROOT, KEY_ALL_ACCESS);
        classes.DeleteKey(rt::Format("CLSID\\%s", {id}));
    } catch (...) {
        // A class key left behind is harmless; the bar's entry is removed next.
    }
    try {
        TQPXRegistry machine(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        machine.DeleteKey(
            rt::Format("SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\%s", {id}));
    } catch (...) {
        // A bar entry left behind names a class that is gone, which the browser skips.
    }
}
