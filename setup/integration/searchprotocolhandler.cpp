#include "setup/integration/searchprotocolhandler.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace setup {

namespace {

const char classesKey[] = "SOFTWARE\\Classes\\";
const char registeredApplicationsKey[] = "SOFTWARE\\RegisteredApplications";
const char userChoiceKey[] =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\search\\UserChoice";
const char defaultSearchHandler[] = "Explorer.AssocProtocol.search-ms";
const char protocolName[] = "Windows Search Protocol";

rt::TSeam<std::optional<TSearchProtocolSettings>> searchProtocolSettingsOverride;
rt::TSeam<std::function<void(const std::string&)>> writeHook;

TSearchProtocolSettings SettingsFromBranding()
{
    TSearchProtocolSettings settings;
    TBrandingManager* branding = &InstallerBranding();
    if (!branding->Loaded())
        return settings;
    TApplicationCoreConfig* core = branding->ApplicationCore();
    settings.Handler = core->NexoraIntegrationHandlerID();
    if (!core->NexoraIntegrationConfigKeyLocation().empty())
        settings.Capabilities =
            core->BuildRegistryKeyPath(core->NexoraIntegrationConfigKeyLocation());
    TAppConfig* config = &InstallerAppConfig();
    settings.ProgramPath = rt::IncludeTrailingPathDelimiter(config->GlobalConfig().RootFolder()) +
                           core->ApplicationExeName();
    settings.LongApplicationName = branding->GetResourceString("SLongApplicationName");
    settings.IntegrationName = branding->GetResourceString("SWindowsSearchIntegrationName");
    settings.IntegrationDescription = branding->GetResourceString("SWindowsSearchIntegrationDesc");
    settings.ReadPreviousHandler = [config] {
        return config->UserConfig().PreviousWindowsSearchIntegrationHandlerID();
    };
    settings.DeletePreviousHandler = [config] {
        config->UserConfig().DeleteValue("PreviousWindowsSearchIntegrationHandlerID");
    };
    return settings;
}

TSearchProtocolSettings CurrentSettings()
{
    if (auto settings = searchProtocolSettingsOverride.Get())
        return *settings;
    return SettingsFromBranding();
}

// Opens (creating) the key below HKLM for writing; the key closes with the returned object.
std::unique_ptr<TQPXRegistry> OpenForWrite(const std::string& key)
{
    const std::function<void(const std::string&)> hook = writeHook.Get();
    if (hook)
        hook(key);
    auto registry = std::make_unique<TQPXRegistry>(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    registry->OpenKey(key, true);
    return registry;
}

template <class Step> void Swallowing(Step step)
{
    try {
        step();
    } catch (const EQPXRegistryException&) {
    }
}

void RestoreUserChoice(const TSearchProtocolSettings& settings)
{
    Swallowing([&] {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
        std::string current;
        if (registry.TryOpenKey(userChoiceKey) && registry.TryReadString("progid", current) &&
            !settings.Handler.empty() && rt::SameText(current, settings.Handler)) {
            const std::string previous =
                settings.ReadPreviousHandler ? settings.ReadPreviousHandler() : std::string();
            registry.WriteString("progid", IsProtocolClassRegistered(previous)
                                               ? previous
                                               : std::string(defaultSearchHandler));
        }
    });
    try {
        if (settings.DeletePreviousHandler)
            settings.DeletePreviousHandler();
    } catch (const rt::Exception&) {
        // The stale entry only costs a fallback to the system's handler on the next removal.
    }
}

} // namespace

std::optional<TSearchProtocolSettings>
SetSearchProtocolSettingsOverride(std::optional<TSearchProtocolSettings> settings)
{
    return searchProtocolSettingsOverride.Set(std::move(settings));
}

std::function<void(const std::string& key)>
SetSearchProtocolWriteHook(std::function<void(const std::string& key)> hook)
{
    return writeHook.Set(std::move(hook));
}

bool IsProtocolClassRegistered(const std::string& className)
{
    if (className.empty())
        return false;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        return registry.KeyExists(classesKey + className);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

void TWindowsSearchProtocolHandler::Register()
{
    const TSearchProtocolSettings settings = CurrentSettings();
    if (settings.Handler.empty() || settings.Capabilities.empty())
        return;
    try {
        const std::string classKey = classesKey + settings.Handler;
        {
            auto key = OpenForWrite(classKey);
            key->WriteString("URL Protocol", "");
            key->WriteString("", protocolName);
            key->WriteString("FriendlyTypeName", protocolName);
        }
        OpenForWrite(classKey + "\\DefaultIcon")->WriteString("", settings.ProgramPath + ",0");
        // The application takes the query as the argument after "/searchcommand".
        OpenForWrite(classKey + "\\shell\\open\\command")
            ->WriteString("", "\"" + settings.ProgramPath + "\" /searchcommand %1");
        OpenForWrite(registeredApplicationsKey)
            ->WriteString(settings.LongApplicationName, settings.Capabilities);
        {
            auto key = OpenForWrite(settings.Capabilities);
            key->WriteString("ApplicationName", settings.IntegrationName);
            key->WriteString("ApplicationDescription", settings.IntegrationDescription);
        }
        std::string associations = settings.Capabilities;
        if (associations.back() != '\\')
            associations += '\\';
        OpenForWrite(associations + "UrlAssociations")->WriteString("search", settings.Handler);
    } catch (const EQPXRegistryException& error) {
        Unregister();
        throw EWindowsSearchProtocolHandlerException(error.Message());
    }
}

void TWindowsSearchProtocolHandler::Unregister()
{
    const TSearchProtocolSettings settings = CurrentSettings();
    RestoreUserChoice(settings);
    if (settings.Handler.empty() || settings.Capabilities.empty())
        return;
    Swallowing([&] {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.DeleteKey(classesKey + settings.Handler);
    });
    Swallowing([&] {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        if (registry.TryOpenKey(registeredApplicationsKey))
            registry.DeleteValue(settings.LongApplicationName);
    });
    Swallowing([&] {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.DeleteKey(settings.Capabilities);
    });
}

} // namespace setup
