#include "setup/integration/integrationcalls.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/browser.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/versioninfo.h"
#include "installer/installerprogram.h"
#include "installer/run/installerlog.h"
#include "installer/run/ownfiles.h"
#include "network/updater/softwareupdatertools.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <mutex>
#include <utility>

namespace setup {

namespace {

const char explorerBarsKey[] = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars";
// Long enough for a busy shell, short enough that a hung band cannot stall an uninstall.
constexpr UINT deskbandMessageTimeout = 5000;

std::mutex lock; // guards the band registrar
std::shared_ptr<IIEBandRegistrar> bandRegistrar;
rt::TSeam<std::optional<TIntegrationSettings>> settingsOverride;
rt::TSeam<std::optional<TWelcomePageSources>> welcomeOverride;
rt::TSeam<std::function<void(const std::string&)>> urlOpener;

TIntegrationSettings Settings()
{
    if (auto settings = settingsOverride.Get())
        return *settings;
    TIntegrationSettings settings;
    TBrandingManager* branding = GetBrandingManager();
    if (!branding || !branding->Loaded())
        return settings;
    const TApplicationCoreConfig* core = branding->ApplicationCore();
    settings.BrandingLoaded = true;
    settings.TessaroLibDllName = core->TessaroLibDllName();
    settings.CorvaneLibDllName = core->CorvaneLibDllName();
    settings.DeskBandGUID = core->DeskBandGUID();
    settings.UserConfigKey = core->BuildRegistryKeyPath(core->UserNexoraConfigKey());
    settings.NexoraUICOMServerAppID = core->NexoraUICOMServerAppID();
    settings.ApplicationExeName = core->ApplicationExeName();
    if (branding->InstallerConfig())
        settings.DoNotInstallToolbarDuringInstall =
            branding->InstallerConfig()->DoNotInstallToolbarDuringInstall();
    return settings;
}

// The branding's library name below the folder; empty (nothing is loaded) for a name that would
// lead out of it (a sub-folder, "..", a drive, a stream): a file no check of the folder looked at.
std::string LibraryPath(const std::string& folder, const std::string& fileName)
{
    if (!IsBareFileName(fileName)) {
        installer::Log(
            rt::Format("The library the branding names is not loaded: \"%s\" is no plain "
                       "file name.",
                       {fileName}));
        return {};
    }
    return folder.empty() ? fileName : rt::IncludeTrailingPathDelimiter(folder) + fileName;
}

// The desk band's site window, after the band's recorded window proved to be a live window.
HWND DeskbandSite(HWND band)
{
    return band ? GetParent(band) : nullptr;
}

void SendToDeskbandSite(HWND band, LPARAM remove)
{
    const HWND site = DeskbandSite(band);
    if (!site)
        return;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(site, WM_DESKBAND_CLOSE, reinterpret_cast<WPARAM>(band), remove,
                        SMTO_ABORTIFHUNG | SMTO_BLOCK, deskbandMessageTimeout, &result);
}

TWelcomePageSources WelcomeSources()
{
    if (auto sources = welcomeOverride.Get())
        return *sources;
    TWelcomePageSources sources;
    TAppConfig* config = GetAppConfig();
    sources.MVR1xUninstalled = config->GlobalConfig().MVR1xUninstalled();
    sources.LastVersionRun = config->UserConfig().LastVersionRun();
    sources.UpgradePageUrl = config->GPOEnabledUserConfig().UpgradePageUrl();
    sources.WelcomePageUrl = config->GPOEnabledUserConfig().WelcomePageUrl();
    TBrandingManager* branding = GetBrandingManager();
    if (branding && branding->Loaded()) {
        sources.UpgradeFromMVR1xPageUrl =
            branding->GetResourceString("ApplicationUpgradeFromMVR1xPage_URL");
        sources.EditionUpgradePageUrl = branding->GetResourceString("EditionUpgradePage_URL");
        sources.ApplicationUpgradePageUrl =
            branding->GetResourceString("ApplicationUpgradePage_URL");
        sources.ApplicationWelcomePageUrl =
            branding->GetResourceString("ApplicationWelcomePage_URL");
    }
    return sources;
}

} // namespace

std::optional<TIntegrationSettings>
SetIntegrationSettingsOverride(std::optional<TIntegrationSettings> settings)
{
    return settingsOverride.Set(std::move(settings));
}

std::shared_ptr<IIEBandRegistrar> SetIEBandRegistrar(std::shared_ptr<IIEBandRegistrar> registrar)
{
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(bandRegistrar, std::move(registrar));
}

std::optional<TWelcomePageSources>
SetWelcomePageSourcesOverride(std::optional<TWelcomePageSources> sources)
{
    return welcomeOverride.Set(std::move(sources));
}

std::function<void(const std::string& url)>
SetUrlOpenerHook(std::function<void(const std::string& url)> hook)
{
    return urlOpener.Set(std::move(hook));
}

bool CallLibraryExport(const std::string& library, const std::string& exportName)
{
    if (library.empty())
        return false;
    // One beside the program only as the check of the run's own files holds a file there.
    const TOwnFilesRefusal refusal = HoldOwnLibrary(rt::AnsiToWide(library));
    if (refusal.Cause != TOwnFilesCause::None) {
        installer::Log(rt::Format("The library %s is not loaded, since %s.",
                                  {library, OwnFilesCause(refusal)}));
        return false;
    }
    int result = 0;
    return RunDllEntryPoint(library, exportName, result, "");
}

TFirefoxVersion GetInstalledIEVersion()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        std::string text;
        if (registry.TryOpenKey("SOFTWARE\\Microsoft\\Internet Explorer") &&
            registry.TryReadString("Version", text))
            return ParseVersionNumber(text);
    } catch (const EQPXRegistryException&) {
    }
    return {};
}

bool IsIEVersionAtLeast(const TFirefoxVersion& required)
{
    return CompareVersionNumbers(GetInstalledIEVersion(), required) >= 0;
}

bool RunIEToolbarExport(bool enable, const std::string& folder)
{
    const TIntegrationSettings settings = Settings();
    const bool show = enable && IsIEVersionAtLeast(MakeVersionNumber(6, 0, 2900, 2180));
    return CallLibraryExport(LibraryPath(folder, settings.TessaroLibDllName),
                             show ? "ShowIEToolbar" : "HideIEToolbar");
}

bool RunFirefoxToolbarExport(bool enable, const std::string& folder)
{
    const TIntegrationSettings settings = Settings();
    if (!IsFirefoxInstalled() || settings.DoNotInstallToolbarDuringInstall)
        return false;
    const bool install = enable && IsFirefoxVersionAtLeast(MakeVersionNumber(2, 0, 0, 0));
    return CallLibraryExport(LibraryPath(folder, settings.TessaroLibDllName),
                             install ? "InstallFirefoxToolbar" : "UninstallFirefoxToolbar");
}

void ActivateDeskbar(bool enable, const std::string& folder, bool silent)
{
    const TIntegrationSettings settings = Settings();
    const HWND band = GetLoadedDeskbandWindow();
    if (!enable) {
        SendToDeskbandSite(band, 0);
        return;
    }
    if (band)
        return;
    CallLibraryExport(LibraryPath(folder, settings.CorvaneLibDllName),
                      silent ? "ActivateDeskbarSilent" : "ActivateDeskbar");
}

void ShutdownDeskband(bool remove)
{
    try {
        if (!IsDeskbandRegistered())
            return;
        SendToDeskbandSite(GetLoadedDeskbandWindow(), remove ? 1 : 0);
        if (CanWriteIEBandKeys()) {
            std::shared_ptr<IIEBandRegistrar> registrar;
            {
                std::lock_guard<std::mutex> guard(lock);
                registrar = bandRegistrar;
            }
            if (registrar)
                registrar->UnregisterIEBand(Settings().DeskBandGUID);
        }
    } catch (...) {
        // An uninstall goes on whatever the band does.
    }
}

HWND GetLoadedDeskbandWindow()
{
    const TIntegrationSettings settings = Settings();
    if (!settings.BrandingLoaded)
        return nullptr;
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        int32_t value = 0;
        if (!registry.TryOpenKey(settings.UserConfigKey) ||
            !registry.TryReadInteger("UserLoadedDeskband", value) || value == 0)
            return nullptr;
        // Window handles are 32-bit values sign-extended to the pointer width.
        const HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(value));
        // A stale value may name a closed window or, by reuse, another program's window.
        if (!IsWindow(window) || !GetParent(window))
            return nullptr;
        return window;
    } catch (const EQPXRegistryException&) {
        return nullptr;
    }
}

bool IsExplorerBarRegistered(const std::string& classID)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        return registry.KeyExists(std::string(explorerBarsKey) + "\\" + classID);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsDeskbandRegistered()
{
    const TIntegrationSettings settings = Settings();
    return settings.BrandingLoaded && !settings.DeskBandGUID.empty() &&
           IsExplorerBarRegistered(settings.DeskBandGUID);
}

bool CanWriteIEBandKeys()
{
    const REGSAM access =
        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | DELETE;
    try {
        return CheckRegistryKeyAccess(HKEY_CLASSES_ROOT, "\\CLSID", access, true) &&
               CheckRegistryKeyAccess(HKEY_LOCAL_MACHINE, explorerBarsKey, access, true);
    } catch (const rt::Exception&) {
        return false;
    }
}

bool IsIEBrowserExtensionsEnabled()
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        std::string value = "yes";
        if (registry.TryOpenKey("Software\\Microsoft\\Internet Explorer\\Main") &&
            !registry.TryReadString("Enable Browser Extensions", value))
            value = "yes";
        return !rt::SameText(value, "no");
    } catch (const EQPXRegistryException&) {
        return true;
    }
}

namespace {

// By its full path, as mshtml.dll below: a name alone is looked for along the search path, where
// another file of that name may come first, and is loaded to be read.
uint32_t ShdocvwFileVersion()
{
    return GetFileMajorMinorVersion(GetSystemFolder() + "SHDOCVW.DLL");
}

} // namespace

bool IsShdocvwVersion5OrLater()
{
    return ShdocvwFileVersion() > 0x4FFFF;
}

bool IsShdocvwVersion6OrLater()
{
    return ShdocvwFileVersion() > 0x5FFFF;
}

namespace {

rt::TSeam<std::optional<TToolbarAvailability>> availabilityOverride;

std::optional<TToolbarAvailability> AvailabilityOverride()
{
    return availabilityOverride.Get();
}

// By its full path: a name alone is loaded to be read, which a disabled engine refuses.
uint32_t MshtmlFileVersion()
{
    return GetFileMajorMinorVersion(GetSystemFolder() + "mshtml.dll");
}

} // namespace

std::optional<TToolbarAvailability>
SetToolbarAvailabilityOverride(std::optional<TToolbarAvailability> answers)
{
    return availabilityOverride.Set(std::move(answers));
}

uint32_t GetMshtmlVersion()
{
    if (const auto answers = AvailabilityOverride())
        return answers->MshtmlVersion;
    return MshtmlFileVersion();
}

bool IsIEToolbarAvailable()
{
    if (const auto answers = AvailabilityOverride())
        return answers->IEToolbar;
    return IsShdocvwVersion6OrLater() && MshtmlFileVersion() >= 0x50000 &&
           IsIEVersionAtLeast(MakeVersionNumber(6, 0, 2900, 2180)) &&
           IsIEBrowserExtensionsEnabled();
}

bool IsFirefoxToolbarAvailable()
{
    if (const auto answers = AvailabilityOverride())
        return answers->FirefoxToolbar;
    return IsFirefoxInstalled() && IsFirefoxVersionAtLeast(MakeVersionNumber(2, 0, 0, 0));
}

void WriteIEElevationPolicy()
{
    const TIntegrationSettings settings = Settings();
    // Without an AppID the values would land on the policy list's own key.
    if (settings.NexoraUICOMServerAppID.find_first_not_of(" \\") == std::string::npos)
        return;
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE |
                                                     KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS);
        registry.OpenKey("Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\" +
                             settings.NexoraUICOMServerAppID,
                         true);
        const std::string module = GetProgramFileNameLong(false);
        registry.WriteString("AppPath", rt::ExtractFilePath(module));
        registry.WriteString("AppName", settings.ApplicationExeName);
        registry.WriteInteger("Policy", 3);
    } catch (const EQPXRegistryException&) {
    }
}

std::string ChooseWelcomePage(const TWelcomePageSources& sources, bool editionUpgrade)
{
    if (sources.MVR1xUninstalled && !sources.UpgradeFromMVR1xPageUrl.empty())
        return sources.UpgradeFromMVR1xPageUrl;
    if (editionUpgrade && !sources.EditionUpgradePageUrl.empty())
        return sources.EditionUpgradePageUrl;
    if (sources.LastVersionRun > 0) {
        const std::string& url = sources.UpgradePageUrl.empty() ? sources.ApplicationUpgradePageUrl
                                                                : sources.UpgradePageUrl;
        if (!url.empty())
            return url;
    }
    return sources.WelcomePageUrl.empty() ? sources.ApplicationWelcomePageUrl
                                          : sources.WelcomePageUrl;
}

void OpenWelcomePage(bool editionUpgrade)
{
    const std::string url = ChooseWelcomePage(WelcomeSources(), editionUpgrade);
    if (!url.empty())
        OpenSetupUrl(url);
}

void OpenSetupUrl(const std::string& url)
{
    const std::function<void(const std::string&)> opener = urlOpener.Get();
    if (opener)
        opener(url);
    else
        OpenUrl(rt::Variant(url), false, false);
}

bool NamedEventExists(const std::string& name)
{
    rt::TKernelHandle event(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
    return event.Valid();
}

} // namespace setup
