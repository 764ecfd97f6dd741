#include "toolbar/lib/browser/ieregistry.h"

#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <cctype>

namespace toolbarlib {

namespace {

const char* const kIEKey = "\\SOFTWARE\\Microsoft\\Internet Explorer";
const char* const kToolbarKey = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
const char* const kExplorerBarsKey = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars";
const char* const kSearchScopesKey = "\\SOFTWARE\\Microsoft\\Internet Explorer\\SearchScopes";
const char* const kMainKey = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Main";
const char* const kDefaultScope = "DefaultScope";
// The shell's HTML band host, which shows a web page as a band.
const char* const kHtmlBandHost = "{4D5C8C2A-D075-11d0-B416-00C04FB90376}";
const char* const kDeskBandCategory = "{00021492-0000-0000-C000-000000000046}";
// Indexed by band kind; the toolbar kind has no category.
const char* const kBandCategories[] = {"{00021493-0000-0000-C000-000000000046}",
                                       "{00021494-0000-0000-C000-000000000046}", kDeskBandCategory};

// Opens the key (created when missing) or raises EIERegKeyOpenFailed naming it.
void OpenOrCreate(TQPXRegistry& registry, const std::string& path)
{
    try {
        registry.OpenKey(path, true);
    } catch (const EQPXRegistryException&) {
        throw EIERegKeyOpenFailed(registry.RootKey(), path);
    }
}

// A scope is one key right below the search scopes key, named by a plain key name. Any other name
// is no scope: none at all, one with a backslash (which reads from the user's root, or reaches the
// search scopes key itself or a key deeper down), or a step of a path ("." or "..").
bool IsScopeName(const std::string& scopeKey)
{
    return !scopeKey.empty() && scopeKey.find('\\') == std::string::npos && scopeKey != "." &&
           scopeKey != "..";
}

// Deletes the key with its sub-keys when it exists.
void DeleteKeyIfPresent(TQPXRegistry& registry, const std::string& path)
{
    try {
        registry.DeleteKey(path);
    } catch (const EQPXRegistryException&) {
        throw EIERegKeyDeleteFailed(registry.RootKey(), path);
    }
}

// The "Version" text; empty when the key or the value is missing.
std::string ReadIEVersionText()
{
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
    if (!registry.TryOpenKey(kIEKey))
        return {};
    return registry.ReadStringDef("Version", "");
}

} // namespace

EIERegKeyError::EIERegKeyError(HKEY rootKey, std::string keyPath)
    : ::EIERegKeyError("Error related to key " + keyPath + " in root key " +
                       RootKeyToName(rootKey) + "."),
      rootKey_(rootKey), keyPath_(std::move(keyPath))
{
}

// ---- version -----------------------------------------------------------------------------------

TIEVersion ParseIEVersion(const std::string& text)
{
    TIEVersion version;
    std::string rest = rt::Trim(text);
    size_t end = 0;
    while (end < rest.size() &&
           (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '.'))
        ++end;
    rest.resize(end);
    if (rest.empty())
        return version;

    int32_t* fields[] = {&version.Major, &version.Minor, &version.Build, &version.Sub};
    for (int32_t* field : fields) {
        size_t dot = rest.find('.');
        *field = rt::StrToInt(rest.substr(0, dot));
        if (dot == std::string::npos)
            break;
        rest.erase(0, dot + 1);
    }
    return version;
}

TIEVersion GetIEVersion()
{
    return ParseIEVersion(ReadIEVersionText());
}

bool IsIEVersionAtLeast(const TIEVersion& required)
{
    TIEVersion installed = GetIEVersion();
    if (installed.Major != required.Major)
        return installed.Major > required.Major;
    if (installed.Minor != required.Minor)
        return installed.Minor > required.Minor;
    if (installed.Build != required.Build)
        return installed.Build > required.Build;
    return installed.Sub >= required.Sub;
}

bool IsIE7OrLater()
{
    std::string text = ReadIEVersionText();
    size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    return rt::StrToIntDef(text.substr(0, dot), 0) > 6;
}

// ---- bands -------------------------------------------------------------------------------------

void RegisterIEBand(TIEBandKind kind, const std::string& classID, const std::string& name,
                    const std::string& path, const std::array<uint8_t, 8>& barSize, bool urlBand)
{
    TQPXRegistry classes(HKEY_CLASSES_ROOT, KEY_READ | KEY_WRITE);
    const std::string classKey = "\\CLSID\\" + classID;

    OpenOrCreate(classes, classKey);
    classes.WriteString("", name);
    if (urlBand || !rt::FileExists(path)) {
        OpenOrCreate(classes, classKey + "\\Instance");
        classes.WriteString("CLSID", kHtmlBandHost);
        OpenOrCreate(classes, classKey + "\\InProcServer32");
        char systemFolder[MAX_PATH] = {};
        UINT length = GetSystemDirectoryA(systemFolder, MAX_PATH);
        std::string folder(systemFolder, length < MAX_PATH ? length : 0);
        classes.WriteString("", rt::IncludeTrailingBackslash(folder) + "SHDOCVW.DLL");
        classes.WriteString("ThreadingModel", "Apartment");
        OpenOrCreate(classes, classKey + "\\Instance\\InitPropertyBag");
        classes.WriteString("Url", path);
    } else {
        OpenOrCreate(classes, classKey + "\\InProcServer32");
        classes.WriteString("", path);
        classes.WriteString("ThreadingModel", "Apartment");
        OpenOrCreate(classes, classKey + "\\LocalServer32");
        classes.WriteString("", path);
    }
    classes.CloseKey();

    switch (kind) {
    case InfoBand:
    case CommBand:
    case DeskBand: {
        const std::string category = kBandCategories[kind];
        classes.CreateKey(classKey + "\\Implemented Categories\\" + category);
        // The shell caches which classes implement a category; drop the caches so the new
        // band shows up.
        if (kind == DeskBand) {
            classes.DeleteKey(std::string("\\Component Categories\\") + kDeskBandCategory +
                              "\\Enum");
        } else {
            classes.DeleteKey("\\Component Categories\\" + category + "\\Enum");
            TQPXRegistry user(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
            user.DeleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Discardable"
                           "\\PostSetup\\Component Categories\\" +
                           category + "\\Enum");
        }
        break;
    }
    case IEToolbar: {
        TQPXRegistry machine(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
        bool opened = true;
        try {
            machine.OpenKey(kToolbarKey, true);
        } catch (const EQPXRegistryException&) {
            opened = false;
        }
        if (opened) {
            const uint8_t zero = 0;
            machine.WriteData(classID, &zero, rtBinary, 1);
        }
        break;
    }
    }

    TQPXRegistry machine(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    OpenOrCreate(machine, std::string(kExplorerBarsKey) + "\\" + classID);
    machine.WriteData("BarSize", barSize.data(), rtBinary, static_cast<DWORD>(barSize.size()));
}

void UnregisterIEBand(const std::string& classID)
{
    if (classID.empty())
        return;
    TQPXRegistry registry(HKEY_CLASSES_ROOT, KEY_READ | KEY_WRITE);
    const std::string classKey = "\\CLSID\\" + classID;
    const std::string categories = classKey + "\\Implemented Categories";
    const std::string keys[] = {
        classKey + "\\Instance\\InitPropertyBag",
        classKey + "\\Instance",
        categories + "\\" + kBandCategories[InfoBand],
        categories + "\\" + kBandCategories[CommBand],
        categories + "\\" + kBandCategories[DeskBand],
        categories,
        classKey + "\\InProcServer32",
        classKey + "\\LocalServer32",
        classKey,
    };
    for (const std::string& key : keys)
        DeleteKeyIfPresent(registry, key);

    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (registry.TryOpenKey(kToolbarKey)) {
        registry.DeleteValue(classID);
        registry.CloseKey();
    }
    DeleteKeyIfPresent(registry, std::string(kExplorerBarsKey) + "\\" + classID);
}

// ---- folders, search scopes, start page --------------------------------------------------------

std::string GetIEServicesFolder()
{
    std::string folder = GetShellFolderPath(sfLocalAppData, false);
    if (folder.empty())
        return {};
    return rt::IncludeTrailingBackslash(folder) + "Microsoft\\Internet Explorer\\Services\\";
}

bool IESearchScopeExists(const std::string& scopeKey)
{
    if (!IsScopeName(scopeKey))
        return false;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (!registry.TryOpenKey(kSearchScopesKey))
        return false;
    return registry.KeyExists(scopeKey);
}

bool IsIEDefaultSearchScope(const std::string& scopeKey)
{
    if (!IsScopeName(scopeKey))
        return false;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE);
    OpenOrCreate(registry, kSearchScopesKey);
    return registry.ReadStringDef(kDefaultScope, "") == scopeKey;
}

void RemoveIESearchScope(const std::string& scopeKey)
{
    if (!IsScopeName(scopeKey))
        return;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE);
    OpenOrCreate(registry, kSearchScopesKey);
    std::string defaultScope;
    if (registry.TryReadString(kDefaultScope, defaultScope) &&
        rt::SameText(defaultScope, scopeKey)) {
        try {
            registry.DeleteValue(kDefaultScope);
        } catch (const EQPXRegistryException&) {
            throw EIERegValueDeleteFailed(HKEY_CURRENT_USER, kSearchScopesKey, kDefaultScope);
        }
    }
    registry.CloseKey();
    // Deleting a tree needs more than the query and set rights the values needed.
    TQPXRegistry tree(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    DeleteKeyIfPresent(tree, std::string(kSearchScopesKey) + "\\" + scopeKey);
}

std::string GetIEStartPage()
{
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    try {
        registry.OpenKey(kMainKey, false);
    } catch (const EQPXRegistryException&) {
        throw EIERegKeyOpenFailed(HKEY_CURRENT_USER, kMainKey);
    }
    return registry.ReadStringDef("Start Page", "");
}

bool IsIEStartPage(const std::string& url)
{
    return GetIEStartPage() == url;
}

} // namespace toolbarlib
