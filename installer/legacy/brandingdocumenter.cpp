#include "installer/legacy/brandingdocumenter.h"

#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <algorithm>

namespace {

std::string ReadText(TQPXRegistry& registry, const char* name)
{
    return registry.ReadStringSafe(name, {}, true);
}

void ReadDocumentation(TQPXRegistry& registry, TMVR2xBrandingInformation& info)
{
    info.GlobalConfigRegKey = ReadText(registry, "GlobalConfigRegKey");
    info.InstallID = ReadText(registry, "InstallID");
    info.GlobalConfigSystemRegKey = ReadText(registry, "GlobalConfigSystemRegKey");
    info.GlobalConfigPluginsRegKey = ReadText(registry, "GlobalConfigPluginsRegKey");
    info.GlobalConfigSoftwareUpdaterRegKey =
        ReadText(registry, "GlobalConfigSoftwareUpdaterRegKey");
    info.UserConfigRegKey = ReadText(registry, "UserConfigRegKey");
    info.UserConfigServiceRegKey = ReadText(registry, "UserConfigServiceRegKey");
    info.UserConfigSourcesRegKey = ReadText(registry, "UserConfigSourcesRegKey");
    info.UserConfigMonitoredSourcesRegKey = ReadText(registry, "UserConfigMonitoredSourcesRegKey");
    info.UserConfigKnownExtensionsRegKey = ReadText(registry, "UserConfigKnownExtensionsRegKey");
    info.UserConfigPersistentSearchFieldRegKey =
        ReadText(registry, "UserConfigPersistentSearchFieldRegKey");
    info.UserTempFilesRegKey = ReadText(registry, "UserTempFilesRegKey");
    info.UserConfigSearchHistoryRegKey = ReadText(registry, "UserConfigSearchHistoryRegKey");
    info.UserDisplayRegKey = ReadText(registry, "UserDisplayRegKey");
}

void ReadGlobal(TQPXRegistry& registry, TMVR2xBrandingInformation& info)
{
    info.BrandEditionName = ReadText(registry, "BrandEditionName");
    info.ProductGroup = ReadText(registry, "ProductGroup");
    info.RootFolder = ReadText(registry, "RootFolder");
    info.ServicePath = ReadText(registry, "ServicePath");
    info.ServiceClassID = ReadText(registry, "ServiceClassID");
    info.ServiceEventName = ReadText(registry, "ServiceEventName");
    info.LegacyRegistryKey = ReadText(registry, "LegacyRegistryKey");
    info.LegacyLastVersionInstalled = registry.ReadIntegerSafe("LegacyLastVersionInstalled", 0);
}

void ReadSystem(TQPXRegistry& registry, TMVR2xBrandingInformation& info)
{
    info.BuildNumber = registry.ReadIntegerSafe("BuildNumber", 0);
    info.Language = registry.ReadStringSafe("Language", "ENG", true);
}

std::string NormalizedFolder(const std::string& folder)
{
    return rt::IncludeTrailingPathDelimiter(ExpandLongPathName(GetFullPath(folder)));
}

bool SameFolder(const std::string& a, const std::string& b)
{
    return rt::AnsiSameText(a, b);
}

} // namespace

void TMVR2xBrandingInformation::Assign(const TMVR2xBrandingInformation& Other)
{
    const bool marked = Marked;
    *this = Other;
    Marked = marked;
}

void TMVR2xBrandingDocumenter::Clear()
{
    items_.clear();
    loaded_ = false;
}

void TMVR2xBrandingDocumenter::LoadBrandings()
{
    Clear();
    rt::TStringList names;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey(kBrandingDocumentationKey) && registry.HasSubKeys())
            registry.GetKeyNames(names);
    } catch (...) {
        // Without a readable documentation key there are no brandings to list.
    }
    for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names.Strings(i);
        if (name.empty() || rt::SameText(name, "Integrations") || FindByBrandingID(name))
            continue;
        auto info = std::make_unique<TMVR2xBrandingInformation>();
        info->BrandingID = name;
        info->Language = "ENG";
        try {
            TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
            if (registry.TryOpenKey(std::string(kBrandingDocumentationKey) + "\\" + name))
                ReadDocumentation(registry, *info);
            registry.CloseKey();
            if (!info->GlobalConfigRegKey.empty() && registry.TryOpenKey(info->GlobalConfigRegKey))
                ReadGlobal(registry, *info);
            registry.CloseKey();
            if (!info->GlobalConfigSystemRegKey.empty() &&
                registry.TryOpenKey(info->GlobalConfigSystemRegKey))
                ReadSystem(registry, *info);
        } catch (...) {
            // An entry that cannot be read is listed with what was read of it.
        }
        const auto at = std::lower_bound(items_.begin(), items_.end(), name,
                                         [](const auto& item, const std::string& key) {
                                             return rt::CompareText(item.first, key) < 0;
                                         });
        items_.emplace(at, name, std::move(info));
    }
    loaded_ = true;
}

TMVR2xBrandingInformation* TMVR2xBrandingDocumenter::FindByBrandingID(const std::string& ID) const
{
    for (const auto& [name, info] : items_)
        if (rt::SameText(name, ID))
            return info.get();
    return nullptr;
}

TMVR2xBrandingInformation* TMVR2xBrandingDocumenter::FindByFolder(const std::string& Folder) const
{
    if (Folder.empty())
        return nullptr;
    const std::string wanted = NormalizedFolder(Folder);
    for (const auto& item : items_)
        if (!item.second->RootFolder.empty() &&
            SameFolder(NormalizedFolder(item.second->RootFolder), wanted))
            return item.second.get();
    return nullptr;
}
