#include "setup/firstrun/othereditions.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/registrystorage.h"
#include "foundation/system/registry.h"
#include "installer/legacy/brandingdocumenter.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/tools/recordedprograms.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "runtime/files/files.h"
#include "runtime/streams/stream.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"

#include <memory>

namespace setup {

namespace {

// Bounds the other edition's uninstaller.
constexpr DWORD kUninstallTimeLimitMs = 10 * 60 * 1000;

std::string DocumentationKey(const std::string& BrandingID)
{
    return std::string(kBrandingDocumentationKey) + "\\" + BrandingID;
}

struct TCopiedSetting {
    const char* SourcePart;
    const char* SourceKey;
    const char* Value;
    bool Binary;
    std::string (TApplicationCoreConfig::*Target)() const;
};

} // namespace

bool FindOtherEditionToImport(std::string& BrandingID, std::string& EditionName)
{
    const std::string group =
        InstallerBranding().ApplicationCore()->ImportSettingsFromProductGroup();
    if (group.empty())
        return false;
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    for (int i = 0; i < documenter.Count(); ++i) {
        const TMVR2xBrandingInformation& edition = documenter.Items(i);
        if (rt::AnsiSameText(edition.ProductGroup, group) &&
            IsPreviousVersionConfigured(edition.UserConfigRegKey, 0)) {
            BrandingID = edition.BrandingID;
            EditionName = edition.BrandEditionName;
            return true;
        }
    }
    return false;
}

void ImportOtherEditionSettings(const std::string& BrandingID, INexora* Application)
{
    TQPXRegistry documentation(HKEY_LOCAL_MACHINE, KEY_READ);
    if (BrandingID.empty() || !documentation.TryOpenKey(DocumentationKey(BrandingID)))
        return;
    const bool byParts = documentation.ValueExists("LogicKeyPart");
    std::string logicPart, brandingPart;
    if (byParts) {
        logicPart = documentation.ReadStringDef("LogicKeyPart", "");
        brandingPart = documentation.ReadStringDef("BrandingKeyPart", "");
    }
    const TApplicationCoreConfig& core = *InstallerBranding().ApplicationCore();
    static const TCopiedSetting settings[] = {
        {"UserConfigKnownExtensionsRegKeyPart", "UserConfigKnownExtensionsRegKey", "Extensions",
         false, &TApplicationCoreConfig::UserFileExtensionsKeyLocation},
        {"UserConfigMonitoredSourcesRegKeyPart", "UserConfigMonitoredSourcesRegKey", "DataStream",
         true, &TApplicationCoreConfig::UserMonitoredSourcesConfigKeyLocation},
        {"UserConfigSourcesRegKeyPart", "UserConfigSourcesRegKey", "DataStream", true,
         &TApplicationCoreConfig::UserSourcesConfigKeyLocation},
    };
    for (const TCopiedSetting& setting : settings) {
        std::unique_ptr<TRegistryConfigStorage> source;
        if (byParts)
            source = TRegistryConfigStorage::CreateForBranding(
                HKEY_CURRENT_USER, logicPart, brandingPart,
                documentation.ReadStringDef(setting.SourcePart, ""), false, false);
        else
            source = std::make_unique<TRegistryConfigStorage>(
                HKEY_CURRENT_USER, documentation.ReadStringDef(setting.SourceKey, ""), false);
        const std::unique_ptr<TRegistryConfigStorage> target =
            TRegistryConfigStorage::CreateForBranding(
                HKEY_CURRENT_USER, core.HighLevelRegistryKeyPart(), core.BrandingRegistryKeyPart(),
                (core.*setting.Target)(), true, false);
        if (setting.Binary) {
            rt::TMemoryStream data;
            if (source->ReadBinary(setting.Value, data)) {
                data.SetPosition(0);
                target->WriteBinary(setting.Value, &data);
            }
        } else {
            std::string text;
            if (source->ReadString(setting.Value, text))
                target->WriteString(setting.Value, text);
        }
    }
    TNexoraConfiguration::Of(Application).Reload();
}

std::string GetOtherEditionRootFolder(const std::string& BrandingID)
{
    if (BrandingID.empty())
        return {};
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(DocumentationKey(BrandingID)))
            return {};
        const std::string globalKey = registry.ReadStringDef("GlobalConfigRegKey", "");
        registry.CloseKey();
        if (globalKey.empty() || !registry.TryOpenKey(globalKey))
            return {};
        return registry.ReadStringDef("RootFolder", "");
    } catch (const EQPXRegistryException&) {
        return {};
    }
}

bool IsOtherEditionInstalled(const std::string& BrandingID)
{
    return !GetOtherEditionRootFolder(BrandingID).empty();
}

void UninstallOtherEdition(const std::string& BrandingID)
{
    const std::string root = GetOtherEditionRootFolder(BrandingID);
    if (root.empty())
        return;
    const std::string folder = rt::IncludeTrailingBackslash(root);
    const std::string program = folder + "uninst.exe";
    if (!rt::FileExists(program))
        return;
    // Held from the check until it has started: it removes its own folder.
    TAdministratorsOnlyProgram held = HoldRecordedProgram(program);
    if (!held)
        return;
    try {
        ExecuteWithExitCode("\"" + program + "\" /S", folder, SW_SHOWNORMAL, kUninstallTimeLimitMs,
                            [&held] { held.Release(); });
    } catch (const EExecuteWithExitCodeError& error) {
        installer::Log("Uninstalling the other edition failed: " + error.Message());
    }
}

} // namespace setup
