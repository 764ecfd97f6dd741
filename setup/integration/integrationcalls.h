// The calls that switch the browser toolbars and the desktop band on and off (exports of the
// toolbar library and of the deskband integration library, called in the rundll style), the tests
// that decide whether a toolbar can be offered, the closing of a running desk band before an
// uninstall, the low-rights elevation entry, the welcome page and a few small system probes.
#pragma once

#include "foundation/system/comserver.h"
#include "setup/integration/mozilladetect.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace setup {

// What the calls take from the branding and the configurations.
struct TIntegrationSettings {
    bool BrandingLoaded = false;
    std::string TessaroLibDllName;
    std::string CorvaneLibDllName;
    std::string DeskBandGUID;
    // The user configuration key below HKCU, where the desk band records its window.
    std::string UserConfigKey;
    std::string NexoraUICOMServerAppID;
    std::string ApplicationExeName;
    bool DoNotInstallToolbarDuringInstall = false;
};
// Read from the branding unless a test set them.
std::optional<TIntegrationSettings>
SetIntegrationSettingsOverride(std::optional<TIntegrationSettings> settings);

// The band registrations belong to the toolbar library, which this program does not link: the
// one removal needed here is asked of the registrar set at start-up. Without one the band's
// registration stays.
class IIEBandRegistrar {
public:
    virtual ~IIEBandRegistrar() = default;
    virtual void UnregisterIEBand(const std::string& classID) = 0;
};
// Returns the registrar it replaced.
std::shared_ptr<IIEBandRegistrar> SetIEBandRegistrar(std::shared_ptr<IIEBandRegistrar> registrar);

// The message the desk band's site window takes to close the band (wParam: the band's window,
// lParam: 1 to remove it for good).
constexpr UINT WM_DESKBAND_CLOSE = 0x8064;

// Loads the library, calls the export in the rundll style and frees the library; false when the
// library or the export is missing, or the library lies in or below the program's folder and the
// check of the run's own files refuses it (HoldOwnLibrary; a line says why). The RunXExport calls
// and ActivateDeskbar load nothing when the branding's name is no plain file name.
bool CallLibraryExport(const std::string& library, const std::string& exportName);
bool RunIEToolbarExport(bool enable, const std::string& folder);
bool RunFirefoxToolbarExport(bool enable, const std::string& folder);
void ActivateDeskbar(bool enable, const std::string& folder, bool silent);
// Never raises.
void ShutdownDeskband(bool remove);
// The band's window as it recorded it; nil when missing, unreadable or no longer a window.
HWND GetLoadedDeskbandWindow();
bool IsDeskbandRegistered();
bool IsExplorerBarRegistered(const std::string& classID);
bool CanWriteIEBandKeys();
bool IsIEToolbarAvailable();
bool IsFirefoxToolbarAvailable();
// The file version of "mshtml.dll": major in the high word, minor in the low word; 0 for none.
uint32_t GetMshtmlVersion();
// The browsers of the test platform cannot be made older or newer: the record answers the two
// availability tests and the version above. Empty asks the machine again.
struct TToolbarAvailability {
    bool IEToolbar = false;
    bool FirefoxToolbar = false;
    uint32_t MshtmlVersion = 0;
};
std::optional<TToolbarAvailability>
SetToolbarAvailabilityOverride(std::optional<TToolbarAvailability> answers);
bool IsIEBrowserExtensionsEnabled();
bool IsShdocvwVersion5OrLater();
bool IsShdocvwVersion6OrLater();
// The entry of the branding's NexoraUICOMServerAppID below the browser's elevation-policy list;
// nothing when that AppID is empty or only blanks and backslashes.
void WriteIEElevationPolicy();
bool NamedEventExists(const std::string& name);
using ::ComServerFileExists; // foundation/system/comserver.h

// HKLM "SOFTWARE\Microsoft\Internet Explorer" "Version", all zero when missing.
TFirefoxVersion GetInstalledIEVersion();
bool IsIEVersionAtLeast(const TFirefoxVersion& required);

// Where the welcome page may come from.
struct TWelcomePageSources {
    bool MVR1xUninstalled = false;
    int32_t LastVersionRun = 0;
    std::string UpgradeFromMVR1xPageUrl; // branding texts
    std::string EditionUpgradePageUrl;
    std::string ApplicationUpgradePageUrl;
    std::string ApplicationWelcomePageUrl;
    std::string UpgradePageUrl; // user values, policy first
    std::string WelcomePageUrl;
};
// The first URL that is not empty, in the order of priority; empty for none.
std::string ChooseWelcomePage(const TWelcomePageSources& sources, bool editionUpgrade);
void OpenWelcomePage(bool editionUpgrade);
std::optional<TWelcomePageSources>
SetWelcomePageSourcesOverride(std::optional<TWelcomePageSources> sources);
// Opens a URL of the setup (welcome page, privacy statement, support) in the user's browser.
void OpenSetupUrl(const std::string& url);
// Opening a URL starts the user's browser: a test catches the URL instead. Empty restores it.
std::function<void(const std::string& url)>
SetUrlOpenerHook(std::function<void(const std::string& url)> hook);

} // namespace setup
