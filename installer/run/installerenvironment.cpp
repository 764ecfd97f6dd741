#include "installer/run/installerenvironment.h"

#include "config/appconfig.h"
#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

namespace {

rt::TSeam<TInstallerBrandingOverride> brandingOverride;

// A drive path (C:\...) or a share (\\server\...).
bool IsAbsoluteFolder(const std::string& folder)
{
    if (folder.size() >= 3 && folder[1] == ':' && folder[2] == '\\')
        return true;
    return folder.rfind("\\\\", 0) == 0;
}

} // namespace

TBrandingManager& InstallerBranding()
{
    if (TBrandingManager* branding = brandingOverride.Get().Branding)
        return *branding;
    return *GetBrandingManager();
}

TAppConfig& InstallerAppConfig()
{
    if (TAppConfig* config = brandingOverride.Get().Config)
        return *config;
    return *GetAppConfig();
}

TApplicationCoreConfig& installer::Core()
{
    return *InstallerBranding().ApplicationCore();
}

std::string installer::Text(const char* Name)
{
    return InstallerBranding().GetResourceString(Name);
}

TInstallerBrandingOverride SetInstallerBrandingOverride(TInstallerBrandingOverride packageAndConfig)
{
    return brandingOverride.Set(packageAndConfig);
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
        // The application may not be installed or registered: no data folder is known then.
        return {};
    }
}

std::string RepositoryFolder(const std::string& Value, const std::string& Parent)
{
    if (Value.empty())
        return {};
    std::string folder = ExpandFolderVariables(Value);
    // As for the other folder macros, a root folder that does not exist leaves its macro.
    if (rt::UpperCase(folder).find("%ROOTFOLDER%") != std::string::npos) {
        const std::string root =
            rt::ExcludeTrailingPathDelimiter(InstallerAppConfig().GlobalConfig().RootFolder());
        if (!root.empty() && rt::DirectoryExists(root))
            folder = rt::StringReplace(folder, "%rootfolder%", root,
                                       rt::rfReplaceAll | rt::rfIgnoreCase);
    }
    if (IsAbsoluteFolder(folder))
        return rt::ExcludeTrailingPathDelimiter(folder);
    if (Parent.empty())
        return {};
    return rt::ExcludeTrailingPathDelimiter(rt::IncludeTrailingPathDelimiter(Parent) + folder);
}
