// The shell's special folders as the registry names them, and the folder placeholders of
// configuration texts.
#include "foundation/files/filetools.h"

#include "foundation/system/registry.h"
#include "foundation/core/stringtools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <shlobj.h>

#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr const char* ShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                        "Shell Folders";
constexpr const char* GlobalFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// Value names of each kind for the user and for all users; an empty name reads the key's default
// value, which is normally absent.
struct TShellFolderNames {
    const char* currentUser;
    const char* allUsers;
};

constexpr TShellFolderNames ShellFolderNames[] = {
    {"Desktop", "Common Desktop"},
    {"Start Menu", "Common Start Menu"},
    {"Programs", "Common Programs"},
    {"Startup", "Common Startup"},
    {"", "Common Documents"},
    {"AppData", "Common AppData"},
    {"Administrative Tools", "Common Administrative Tools"},
    {"Templates", "Common Templates"},
    {"Cache", ""},
    {"Cookies", ""},
    {"Favorites", ""},
    {"History", ""},
    {"Local Settings", ""},
    {"Local AppData", ""},
    {"My Pictures", ""},
    {"NetHood", ""},
    {"Personal", "Personal"},
    {"PrintHood", ""},
    {"Recent", ""},
    {"SendTo", ""},
    {"Fonts", ""},
    {"My Music", ""},
    {"My Video", ""},
};

constexpr const char* GlobalFolderNames[] = {"CommonFilesDir", "ProgramFilesDir", "WallPaperDir"};

// In this order: where two have the same placeholder, the first whose folder exists wins.
struct TFolderPlaceholder {
    const wchar_t* placeholder;
    TShellFolderKind kind;
    bool allUsers;
};

constexpr TFolderPlaceholder FolderPlaceholders[] = {
    {L"%desktop%", sfDesktop, false},       {L"%startmenu%", sfStartMenu, false},
    {L"%programs%", sfPrograms, false},     {L"%startup%", sfStartup, false},
    {L"%documents%", sfDocuments, false},   {L"%admintools%", sfAdminTools, false},
    {L"%templates%", sfTemplates, false},   {L"%cache%", sfCache, false},
    {L"%cookies%", sfCookies, false},       {L"%favorites%", sfFavorites, false},
    {L"%history%", sfHistory, false},       {L"%localsettings%", sfLocalSettings, false},
    {L"%mypictures%", sfMyPictures, false}, {L"%nethood%", sfNetHood, false},
    {L"%mydocuments%", sfPersonal, false},  {L"%printhood%", sfPrintHood, false},
    {L"%recent%", sfRecent, false},         {L"%sendto%", sfSendTo, false},
    {L"%fonts%", sfFonts, false},           {L"%localappdata%", sfLocalAppData, false},
    {L"%localappdata%", sfAppData, false},  {L"%alluserslocalappdata%", sfAppData, true},
};

std::wstring ReadWideFolderValue(HKEY root, const char* key, const char* valueName, bool& keyOpened)
{
    HKEY opened = nullptr;
    keyOpened =
        RegOpenKeyExW(root, rt::AnsiToWide(key).c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS;
    if (!keyOpened)
        return {};
    const std::wstring name = rt::AnsiToWide(valueName);
    std::wstring value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        value.resize(size / sizeof(wchar_t) + 1);
        DWORD read = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegQueryValueExW(opened, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value.data()), &read) == ERROR_SUCCESS)
            value.resize(wcsnlen(value.c_str(), read / sizeof(wchar_t)));
        else
            value.clear();
    }
    RegCloseKey(opened);
    return value;
}

// Read wide: a folder named with letters the code page lacks is given in its short form, or
// not at all (empty), never with "?" in their place.
std::string ReadFolderValue(HKEY root, const char* key, const char* valueName, bool& keyOpened)
{
    std::string path;
    return TryAnsiPath(ReadWideFolderValue(root, key, valueName, keyOpened), path) ? path
                                                                                   : std::string();
}

const TShellFolderNames& NamesOf(TShellFolderKind Kind)
{
    if (Kind < 0 || Kind >= static_cast<int>(std::size(ShellFolderNames)))
        throw EGetShellFolderPathError::CreateError(ERROR_INVALID_PARAMETER);
    return ShellFolderNames[Kind];
}

} // namespace

bool HoldsFolderPlaceholder(std::wstring_view text, std::wstring_view placeholder)
{
    for (size_t at = text.find(placeholder[0]); at != std::wstring_view::npos;
         at = text.find(placeholder[0], at + 1))
        if (rt::WideCompareText(text.substr(at, placeholder.size()), placeholder) == 0)
            return true;
    return false;
}

std::string GetShellFolderPath(TShellFolderKind Kind, bool AllUsers)
{
    const TShellFolderNames& names = NamesOf(Kind);
    bool opened = false;
    std::string path =
        ReadFolderValue(AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, ShellFoldersKey,
                        AllUsers ? names.allUsers : names.currentUser, opened);
    if (!opened)
        throw EGetShellFolderPathError::CreateError(ERROR_ACCESS_DENIED);
    return path;
}

std::wstring WideShellFolderPath(TShellFolderKind Kind, bool AllUsers)
{
    const TShellFolderNames& names = NamesOf(Kind);
    bool opened = false;
    std::wstring path =
        ReadWideFolderValue(AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, ShellFoldersKey,
                            AllUsers ? names.allUsers : names.currentUser, opened);
    if (!opened)
        throw EGetShellFolderPathError::CreateError(ERROR_ACCESS_DENIED);
    return path;
}

std::string GetGlobalFolderPath(TGlobalFolderKind Kind)
{
    if (Kind < 0 || Kind >= static_cast<int>(std::size(GlobalFolderNames)))
        throw EGetGlobalFolderPathError::CreateError(ERROR_INVALID_PARAMETER);
    bool opened = false;
    std::string path =
        ReadFolderValue(HKEY_LOCAL_MACHINE, GlobalFoldersKey, GlobalFolderNames[Kind], opened);
    if (!opened)
        throw EGetGlobalFolderPathError::CreateError(ERROR_ACCESS_DENIED);
    return path;
}

bool ResetShellIconCache()
{
    try {
        DeleteFileWhereNamed(GetWindowsFolderForFileTools() + "ShellIconCache");
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ExpandFolderVariables(const std::string& Text)
{
    // Only the folders whose placeholder the text holds are looked up: each lookup reads the
    // registry and the disk, and a placeholder matching nowhere cannot change the result.
    const std::wstring text = rt::AnsiToWide(Text);
    std::vector<std::wstring> placeholders;
    std::vector<std::wstring> paths;
    for (const TFolderPlaceholder& entry : FolderPlaceholders) {
        if (!HoldsFolderPlaceholder(text, entry.placeholder))
            continue;
        std::string path;
        try {
            path = GetShellFolderPath(entry.kind, entry.allUsers);
        } catch (const EGetShellFolderPathError&) {
            // Without the key no folder is known, and the placeholder stays as written.
        }
        if (path.empty() || !rt::DirectoryExists(path))
            continue;
        placeholders.emplace_back(entry.placeholder);
        paths.push_back(rt::AnsiToWide(path));
    }
    const std::string userName =
        HoldsFolderPlaceholder(text, L"%username%") ? GetLogonUserName() : std::string();
    if (!userName.empty()) {
        placeholders.emplace_back(L"%username%");
        paths.push_back(rt::AnsiToWide(userName));
    }
    if (placeholders.empty())
        return rt::WideToAnsi(text);
    return rt::WideToAnsi(WideReplaceMultiple(text, placeholders, paths, false));
}
