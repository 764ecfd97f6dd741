#include "installer/installerenvironment.h"

#include "config/appconfig.h"
#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "runtime/sysutils.h"

#include <atomic>

namespace {

std::atomic<TBrandingManager*> brandingOverride{nullptr};
std::atomic<TAppConfig*> configOverride{nullptr};

} // namespace

TBrandingManager& InstallerBranding()
{
    if (TBrandingManager* branding = brandingOverride.load())
        return *branding;
    return *GetBrandingManager();
}

TAppConfig& InstallerAppConfig()
{
    if (TAppConfig* config = configOverride.load())
        return *config;
    return *GetAppConfig();
}

void SetInstallerBrandingOverride(TBrandingManager* branding, TAppConfig* config)
{
    brandingOverride = branding;
    configOverride = config;
}

std::string GetApplicationUserDataFolder()
{
    try {
        TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
        if (!core || core->NexoraKernelClassID().empty())
            return {};
        const rt::ComPtr<INexora> application =
            CreateNexoraObject<INexora>(core->NexoraKernelClassID());
        return rt::WideToAnsi(GetNexoraDataFolder(application.Get()));
    } catch (...) {
        return {};
    }
}
