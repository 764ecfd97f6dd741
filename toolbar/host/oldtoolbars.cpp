#include "toolbar/host/oldtoolbars.h"

#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/lists/stringlists.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/files/inifiles.h"
#include "runtime/streams/streams.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "toolbar/host/enginesession.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/lib/browser/domainextractor.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/branding/tracesink.h"

#include <mutex>

namespace toolbarhost {

RT_PUBLISH(TV2ConfigSection, ::TBaseConfigSection, V2_CONFIG_PROPS(RT_PROP_ENTRY))

const std::array<TOldToolbar, kOldToolbarCount> kOldToolbars = {{
    {"\\Software\\halvern_toolbar", "c:\\program files\\halvern_toolbar\\cache\\",
     "c:\\program files\\halvern_toolbar\\", "MarloweToolbarFR",
     "{3A1FD282-2A72-4CC7-9ACA-CA1C03D1471B}"},
    {"\\Software\\marlowe1", "c:\\program files\\marlowe1\\cache\\",
     "c:\\program files\\marlowe1\\", "MarloweToolbarUK", "{48659AF1-5983-45FC-BCA2-4F37038FAC64}"},
    {"\\Software\\marlowe2", "c:\\program files\\marlowe2\\cache\\",
     "c:\\program files\\marlowe2\\", "MarloweToolbarUK", "{6B85C19D-B520-49CE-9428-8FA3E592BC64}"},
    {"\\Software\\marlowe3", "c:\\program files\\marlowe3\\cache\\",
     "c:\\program files\\marlowe3\\", "MarloweToolbarUK", "{099C6980-4111-49BF-8D6C-3B143F5E32DD}"},
    {"\\Software\\marlowe4", "c:\\program files\\marlowe4\\cache\\",
     "c:\\program files\\marlowe4\\", "MarloweToolbarUK", "{86634FEF-5721-469D-A9C7-F38F0E3F74F0}"},
    {"\\Software\\halvern1", "c:\\program files\\halvern1\\cache\\",
     "c:\\program files\\halvern1\\", "MarloweToolbarUK", "{7A9B085A-69A5-46F7-934E-1F5197F6A8FC}"},
    {"\\Software\\zedadazuzavi", "c:\\program files\\zedadazuzavi\\cache\\",
     "c:\\program files\\zedadazuzavi\\", "MarloweToolbarSP",
     "{A3A1F211-502D-4CF9-AE16-7BC412D9BD94}"},
}};

const char kKLBarBandClassID[] = "{3A397F52-5B91-4C73-B245-9E8B331FD439}";

namespace {

std::wstring Wide(const std::string& text)
{
    return rt::AnsiToWide(text);
}

// Persisted, not broadcast: no toolbar runs while the setup imports.
void Set(toolbarengine::IValueManager& values, const wchar_t* name, const rt::Variant& value)
{
    values.SetValue(name, value, toolbarengine::kBroadcastNone, true);
}

int32_t SearchEditSize(const std::string& boxSize)
{
    if (boxSize == "0")
        return 100;
    if (boxSize == "2")
        return 300;
    return 200;
}

void ImportSearchHistory(toolbarengine::IValueManager& values, const std::string& cacheFolder,
                         const std::string& token)
{
    const std::string file = cacheFolder + "COMBOSEARCH.acs";
    if (!rt::FileExists(file))
        return;
    TWideStringList lines;
    rt::TFileStream stream(file, rt::fmOpenRead | rt::fmShareDenyWrite);
    lines.LoadFromStream(stream);
    // The file lists the most recent search first; each added one becomes the most recent.
    for (int32_t i = lines.Count() - 1; i >= 0; --i)
        values.AddValue(Wide(token), rt::Variant(lines.GetString(i)), lines.Count(),
                        toolbarengine::kBroadcastNone, true);
}

void ImportPopupExceptions(toolbarengine::IValueManager& values, const std::string& cacheFolder,
                           const toolbarlib::TApplicationCoreConfig& core)
{
    const std::string file = cacheFolder + "usergoodsites.txt";
    if (!rt::FileExists(file))
        return;
    rt::TStringList lines;
    lines.LoadFromFile(file);
    if (lines.Count() == 0)
        return;
    toolbarlib::TPopupBlocker blocker(core.UserValuePersistenceKeyLocation() + "\\PopupBlocker",
                                      core.BrandingID());
    for (int i = 0; i < lines.Count(); ++i) {
        std::string address = lines.Get(i);
        if (rt::LowerCase(address).rfind("http://", 0) != 0)
            address = "http://" + address;
        try {
            blocker.AddException(toolbarlib::kSiteException, address);
        } catch (const toolbarlib::EInvalidAddress&) {
        }
    }
    Set(values, L"AllowedURLs", rt::Variant(Wide(blocker.Config().Exceptions())));
    Set(values, L"BlockedURLs", rt::Variant(Wide(blocker.BlockedSites().Text())));
}

void ImportOptions(toolbarengine::IValueManager& values, const TV2ConfigSection& options)
{
    const std::pair<const wchar_t*, bool> flags[] = {
        {L"StartSearchAutomatically", options.AutoHistory()},
        {L"HighlightToggleButtonDown", options.HighlightByDefault()},
        {L"OpenSearchResultsNewWindow", options.NewWindow()},
        {L"PopupBlockerEnabled", options.PopupBlockerEnabled()},
        {L"DisplayButtonLabel", options.ShowCaptions()},
        {L"ShowBlockedPopupCount", options.ShowPopupCount()},
        {L"RememberSearchTerms", options.StoreHistory()},
        {L"PointerWhenPopupIsBlocked", options.UsePopupImage()},
        {L"SoundWhenPopupIsBlocked", options.UsePopupSound()}};
    for (const auto& [name, value] : flags)
        Set(values, name, rt::Variant(value));
    Set(values, L"SearchEditSize", rt::Variant(SearchEditSize(options.BoxSize())));
}

void ImportButtons(toolbarengine::IValueManager& values, const std::string& key)
{
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (!registry.TryOpenKey(key + "\\Options\\Buttons"))
        return;
    const int32_t popup = registry.ReadIntegerDef("STOP_POPUP", -1);
    const int32_t highlight = registry.ReadIntegerDef("HIGHLIGHT", -1);
    if (popup != -1)
        Set(values, L"DisplayPopupBlockerBtn", rt::Variant(popup));
    if (highlight != -1)
        Set(values, L"DisplayHighlightBtn", rt::Variant(highlight));
}

void ImportCustomButtons(toolbarengine::IValueManager& values, const std::string& key)
{
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    const std::string buttonsKey = key + "\\CustomButtons";
    if (!registry.TryOpenKey(buttonsKey) || !registry.HasSubKeys())
        return;
    rt::TStringList names;
    registry.GetKeyNames(names);
    rt::TStringList pairs;
    for (int i = 0; i < names.Count(); ++i) {
        if (!registry.TryOpenKey(buttonsKey + "\\" + names.Get(i)))
            continue;
        const std::string caption = registry.ReadStringDef("Caption", "");
        const std::string link = registry.ReadStringDef("Link", "");
        if (!caption.empty() && !link.empty()) {
            pairs.Add(caption);
            pairs.Add(link);
        }
    }
    if (pairs.Count() > 0)
        Set(values, L"CustomButtonsList", rt::Variant(Wide(pairs.Text())));
}

void RunOldUninstaller(const TOldToolbar& toolbar)
{
    const std::string uninstaller = std::string(toolbar.InstallFolder) + "uninstall.exe";
    if (!rt::FileExists(uninstaller))
        return;
    // The setup runs this elevated, and the fixed folder may be one a user made (where Program
    // Files lies elsewhere): its program starts only where administrators alone change it and its
    // folder, both held until it has ended, as the installer starts another product's programs.
    TAdministratorsOnlyProgram held = HoldAdministratorsOnlyProgram(rt::AnsiToWide(uninstaller));
    if (!held) {
        toolbarlib::SendTraceMessage(1, "The old toolbar's uninstaller is not started: users "
                                        "other than administrators can change it or its folder: " +
                                            uninstaller);
        return;
    }
    rt::TIniFile(std::string(toolbar.InstallFolder) + "toolbar.ini")
        .DeleteKey("Main", "UninstalledPage");
    if (!ShellExecuteAndWait(uninstaller, "-uninstall", SW_SHOWNORMAL, {}, 2))
        throw EQPXException("The uninstaller " + uninstaller + " could not be run.");
}

std::string FindKLBarLibrary()
{
    const std::string windows = rt::IncludeTrailingPathDelimiter(GetWindowsFolder());
    for (const char* folder : {"system\\", "system32\\"})
        if (rt::FileExists(windows + folder + "KLBar.dll"))
            return windows + folder + "KLBar.dll";
    return {};
}

} // namespace

TAppConfig::TAppConfig()
{
    for (int row = 0; row < kOldToolbarCount; ++row) {
        std::string key = std::string(kOldToolbars[row].RegistryKey) + "\\Options";
        sections_[row] =
            std::make_unique<TV2ConfigSection>(std::make_unique<TThreadSafeConfigStorage>(
                new TRegistryConfigStorage(HKEY_CURRENT_USER, key.substr(1), true), true));
    }
}

namespace {

std::mutex& ConfigLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<TAppConfig>& ConfigSlot()
{
    static std::unique_ptr<TAppConfig> config;
    return config;
}

} // namespace

TAppConfig& GetOldToolbarsConfig()
{
    std::lock_guard<std::mutex> guard(ConfigLock());
    if (!ConfigSlot())
        ConfigSlot() = std::make_unique<TAppConfig>();
    return *ConfigSlot();
}

void ReleaseOldToolbarsConfig()
{
    std::lock_guard<std::mutex> guard(ConfigLock());
    ConfigSlot().reset();
}

bool ImportOldToolbar(int row)
{
    try {
        const TOldToolbar& toolbar = kOldToolbars.at(row);
        const TCoreBranding branding;
        const auto& core = branding.Core();
        const std::string brandingID = core.BrandingID();
        if ((brandingID != toolbar.EditionID && brandingID != "MarloweToolbar") ||
            !rt::DirectoryExists(toolbar.CacheFolder))
            return false;
        const auto values = rt::MakeComObject<toolbarengine::TValueManager>("", "", "");
        ImportSearchHistory(*values.Get(), toolbar.CacheFolder, core.SearchHistoryConfigToken());
        ImportPopupExceptions(*values.Get(), toolbar.CacheFolder, core);
        ImportOptions(*values.Get(), GetOldToolbarsConfig().Section(row));
        ImportButtons(*values.Get(), toolbar.RegistryKey);
        ImportCustomButtons(*values.Get(), toolbar.RegistryKey);
        return true;
    } catch (...) {
        toolbarlib::SendTraceMessage(1, "Importing an old toolbar's settings failed: " +
                                            rt::DescribeCurrentException());
        return false;
    }
}

void UninstallOldToolbars()
{
    for (const TOldToolbar& toolbar : kOldToolbars) {
        HideIEToolbarBandByCLSID(toolbar.BandClassID);
        RunOldUninstaller(toolbar);
    }
    UninstallKLBarToolbar();
}

void UninstallKLBarToolbar()
{
    HideIEToolbarBandByCLSID(kKLBarBandClassID);
    const std::string library = FindKLBarLibrary();
    if (library.empty() || !RegisterComServerDll(library, false))
        return;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.DeleteKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern");
        registry.DeleteKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mistcourt");
    } catch (const EQPXRegistryException&) {
    }
}

bool ImportOldToolbars()
{
    bool imported = false;
    for (int row = 0; row < kOldToolbarCount && !imported; ++row)
        imported = ImportOldToolbar(row);
    try {
        UninstallOldToolbars();
    } catch (...) {
        toolbarlib::SendTraceMessage(1, "Removing the old toolbars failed: " +
                                            rt::DescribeCurrentException());
        return false;
    }
    return imported;
}

} // namespace toolbarhost
