#include "installer/legacy/mvr1xbrandings.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <algorithm>

namespace {

std::string ReadText(TQPXRegistry& registry, const char* name)
{
    return registry.ReadStringSafe(name, {}, true);
}

std::string NormalizedFolder(const std::string& folder)
{
    return rt::IncludeTrailingPathDelimiter(ExpandLongPathName(GetFullPath(folder)));
}

bool SameFolder(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && rt::AnsiSameText(NormalizedFolder(a), NormalizedFolder(b));
}

// A folder the installer can reach: on a fixed drive or a network share, and there.
bool IsReachableFolder(const std::string& folder)
{
    return !folder.empty() && (IsPathOnFixedDrive(folder) || IsUncNetworkPath(folder)) &&
           rt::DirectoryExists(folder);
}

// The key's DWORD, 0 when the key or value is missing. A key or value that cannot be read
// raises: read as 0 it would pass for a 1.x build and be offered for removal.
int ReadKeyInteger(const std::string& key, const char* name)
{
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
    return registry.TryOpenKey(key) ? registry.ReadIntegerDef(name, 0) : 0;
}

} // namespace

void TMVR16xBrandingDocumenter::Clear()
{
    items_.clear();
    loaded_ = false;
}

void TMVR16xBrandingDocumenter::LoadBrandings()
{
    Clear();
    rt::TStringList names;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey(kLegacyDocumentationKey) && registry.HasSubKeys())
            registry.GetKeyNames(names);
    } catch (...) {
        // Without a readable documentation key there are no brandings to list.
    }
    for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names.Strings(i);
        if (name.empty())
            continue;
        auto info = std::make_unique<TMVR1xBrandingInformation>();
        try {
            TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
            if (!registry.TryOpenKey(std::string(kLegacyDocumentationKey) + "\\" + name))
                continue;
            info->BrandEditionID = name;
            info->BrandEditionName = ReadText(registry, "BrandEditionName");
            info->ProductGroup = ReadText(registry, "ProductGroup");
            info->InstallID = ReadText(registry, "InstallID");
            info->RegistryKey = ReadText(registry, "RegistryKey");
            info->RootFolder = ReadText(registry, "RootFolder");
            if (!info->RegistryKey.empty()) {
                info->LastVersionInstalled =
                    ReadKeyInteger(info->RegistryKey, "LastVersionInstalled");
                info->BuildNumber = ReadKeyInteger(info->RegistryKey + "\\System", "BuildNumber");
            }
        } catch (...) {
            // An unreadable entry, or its configuration key, is no 1.x branding this run can act
            // on.
            continue;
        }
        const auto at = std::lower_bound(items_.begin(), items_.end(), name,
                                         [](const auto& item, const std::string& key) {
                                             return rt::CompareText(item.first, key) < 0;
                                         });
        if (at != items_.end() && rt::SameText(at->first, name))
            continue;
        items_.emplace(at, name, std::move(info));
    }
    loaded_ = true;
}

TMVR1xBrandingInformation* TMVR16xBrandingDocumenter::FindByFolder(const std::string& Folder) const
{
    for (const auto& item : items_)
        if (SameFolder(item.second->RootFolder, Folder))
            return item.second.get();
    return nullptr;
}

bool FindLegacyInstallation(const std::string& BrandingID, const std::string& ProductGroup,
                            const std::string& LegacyRegistryKey, TMVR1xBrandingInformation& Info)
{
    TMVR16xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    for (int i = 0; i < documenter.Count(); ++i) {
        const TMVR1xBrandingInformation& entry = documenter.Items(i);
        if (rt::SameText(entry.BrandEditionID, BrandingID)) {
            if (IsReachableFolder(entry.RootFolder)) {
                Info.Assign(entry);
                Info.Found = true;
                return true;
            }
        } else if (rt::SameText(entry.ProductGroup, ProductGroup) && !entry.RootFolder.empty()) {
            Info.Assign(entry);
            Info.Found = true;
            return false;
        }
    }

    // The older layout: one global key named by the branding.
    if (LegacyRegistryKey.empty())
        return false;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(LegacyRegistryKey))
            return false;
        const int buildNumber = ReadKeyInteger(LegacyRegistryKey + "\\System", "BuildNumber");
        const std::string rootFolder = ReadText(registry, "RootFolder");
        if (!IsReachableFolder(rootFolder))
            return false;
        std::string id;
        std::string name;
        if (buildNumber == kBrantellBuildNumber) {
            id = "Brantell";
            name = rt::Format("%s Nexora", {std::string("Brantell")});
        } else {
            id = ReadText(registry, "BrandEditionID");
            if (!id.empty()) {
                name = ReadText(registry, "BrandEditionName");
            } else {
                id = ReadText(registry, "EditionName");
                if (id.empty())
                    id = "Veltrane";
                name = rt::Format("%s Nexora", {id});
            }
        }
        Info.BrandEditionID = id;
        Info.RootFolder = rootFolder;
        Info.BuildNumber = buildNumber;
        Info.BrandEditionName = name;
        Info.LastVersionInstalled = registry.ReadIntegerSafe("LastVersionInstalled", 0);
        Info.RegistryKey = LegacyRegistryKey;
        Info.ProductGroup = ProductGroup;
        Info.Found = true;
        return rt::SameText(id, BrandingID);
    } catch (...) {
        // An unreadable 1.x key counts as no 1.x installation of this branding.
        return false;
    }
}

std::string GetLegacyInstallID(const std::string& BrandingID)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey(std::string(kLegacyDocumentationKey) + "\\" + BrandingID))
            return registry.ReadStringSafe("InstallID", {}, false);
    } catch (...) {
        // An unreadable key reads as missing.
    }
    return {};
}

bool IsPreviousVersionConfigured(const std::string& UserKey, int LastInstalledVersion)
{
    if (UserKey.empty())
        return false;
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey(UserKey))
            return false;
        if (registry.ReadIntegerSafe("AppConfigured", 0) == 0)
            return false;
        return LastInstalledVersion > 0 || registry.ReadIntegerSafe("LastVersionRun", 0) > 0;
    } catch (...) {
        // Settings that cannot be read cannot be imported either.
        return false;
    }
}

std::string FormatLegacyRemovalError(const TMVR1xBrandingInformation& Info, int Code)
{
    const char* text;
    switch (Code) {
    case 1:
        text = "An error occurred while removing %s. Branding ID not found. Error code: 0x%.4x";
        break;
    case 2:
        text = "%s could not be closed. Error code: 0x%.4x";
        break;
    case 3:
        text = "%s setup is already running. Error code: 0x%.4x";
        break;
    default:
        text = "An unknown error occurred while removing %s. Error code: 0x%.4x";
        break;
    }
    return rt::Format(text, {Info.BrandEditionName, static_cast<int64_t>(Code)});
}

std::string LegacyRemovalErrorMessage(const TMVR1xBrandingInformation& Info, int Code)
{
    switch (Code) {
    case 1:
        return rt::Format("Cannot remove %s.\r\nPlease try to uninstall the program manually.\r\n"
                          "If the problem persists, contact our technical support.",
                          {Info.BrandEditionName});
    case 2:
        return rt::Format("%s is already running. Please close the program and try again.",
                          {Info.BrandEditionName});
    case 3:
        return rt::Format("%s setup is already running. Please close the program and try again.",
                          {Info.BrandEditionName});
    default:
        return rt::Format(
            "An error occurred while removing %s.\r\nPlease try to uninstall the program "
            "manually.\r\nIf the problem persists, contact our technical support. (Error code: "
            "0x%.4x)",
            {Info.BrandEditionName, static_cast<int64_t>(Code)});
    }
}

bool IsFolderFreeOfLegacyGlobalKey(const std::string& Folder, std::string& ProductName)
{
    ProductName.clear();
    const std::string key =
        InstallerBranding().ApplicationCore()->LegacyConfigRegistryKeyLocation();
    if (key.empty())
        return true;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(key))
            return true;
        const std::string rootFolder = ReadText(registry, "RootFolder");
        if (rootFolder.empty() || !SameFolder(rootFolder, Folder))
            return true;
        ProductName = ReadText(registry, "BrandEditionName");
        if (ProductName.empty()) {
            const std::string edition = ReadText(registry, "EditionName");
            if (!edition.empty())
                ProductName = rt::Format("%s Nexora", {edition});
        }
        return false;
    } catch (...) {
        // An unreadable 1.x record claims no folder, so the folder stays free.
        return true;
    }
}

bool CheckFolderFreeOfLegacyProduct(const std::string& Folder)
{
    if (!rt::DirectoryExists(Folder))
        return true;
    std::string name;
    bool free = true;
    TMVR16xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    if (const TMVR1xBrandingInformation* entry = documenter.FindByFolder(Folder)) {
        name = entry->BrandEditionName;
        free = false;
    } else {
        free = IsFolderFreeOfLegacyGlobalKey(Folder, name);
        if (!free && name.empty())
            name = "Veltrane Nexora";
    }
    if (free)
        return true;
    if (InstallerInformation().Silent())
        InstallerInformation().Log(
            rt::Format("Cannot install in specified installation folder: another application (%s) "
                       "is already installed there.",
                       {name}));
    else
        forms::MessageDlg(
            rt::Format("%s is already installed in this folder. Please specify a different "
                       "location.",
                       {name}),
            forms::mtError, forms::MsgDlgBtn(forms::mbOK));
    return false;
}
