#include "config/brandingconfig.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <string_view>
#include <vector>

namespace {

// --- file and folder helpers, private until the shared file tools provide them ----------------

// The file name of the module that holds this code (the library when it runs inside a DLL).
std::string ThisModuleFileNameLong(bool longForm)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThisModuleFileNameLong), &module))
        module = nullptr;
    // A name with letters the code page lacks comes in its short form (empty when it has none).
    return longForm ? ModuleFileNameLong(module) : AnsiModuleFileName(module);
}

// The folder placeholders of configuration texts, in the order that decides between two entries
// of the same name ("%localappdata%" falls back to the roaming folder).
struct TFolderVariable {
    const wchar_t* name;
    int csidl; // -1: the logon user name
};

constexpr TFolderVariable kFolderVariables[] = {
    {L"%desktop%", CSIDL_DESKTOPDIRECTORY},
    {L"%startmenu%", CSIDL_STARTMENU},
    {L"%programs%", CSIDL_PROGRAMS},
    {L"%startup%", CSIDL_STARTUP},
    {L"%admintools%", CSIDL_ADMINTOOLS},
    {L"%templates%", CSIDL_TEMPLATES},
    {L"%cache%", CSIDL_INTERNET_CACHE},
    {L"%cookies%", CSIDL_COOKIES},
    {L"%favorites%", CSIDL_FAVORITES},
    {L"%history%", CSIDL_HISTORY},
    {L"%mypictures%", CSIDL_MYPICTURES},
    {L"%nethood%", CSIDL_NETHOOD},
    {L"%mydocuments%", CSIDL_PERSONAL},
    {L"%printhood%", CSIDL_PRINTHOOD},
    {L"%recent%", CSIDL_RECENT},
    {L"%sendto%", CSIDL_SENDTO},
    {L"%fonts%", CSIDL_FONTS},
    {L"%localappdata%", CSIDL_LOCAL_APPDATA},
    {L"%localappdata%", CSIDL_APPDATA},
    {L"%alluserslocalappdata%", CSIDL_COMMON_APPDATA},
    {L"%username%", -1},
};

// Replaces the folder placeholders (any letter case) in one pass; a placeholder whose folder
// does not exist stays as written.
std::string ExpandBrandingFolderVariables(const std::string& text)
{
    if (text.find('%') == std::string::npos)
        return text;
    // Only the folders whose placeholder the text holds are looked up: a placeholder matching
    // nowhere cannot change the result, and each lookup costs the shell a round.
    const std::wstring wide = rt::AnsiToWide(text);
    std::vector<std::wstring> names;
    std::vector<std::wstring> paths;
    for (const TFolderVariable& variable : kFolderVariables) {
        if (!HoldsFolderPlaceholder(wide, variable.name))
            continue;
        std::wstring path;
        if (variable.csidl < 0) {
            path = rt::AnsiToWide(GetLogonUserName());
        } else {
            wchar_t buffer[MAX_PATH] = {};
            std::string usable;
            // The text is 8-bit: a folder with letters the code page lacks goes in in its short
            // form; without one the placeholder stays, as for a folder that is not there.
            if (SUCCEEDED(SHGetFolderPathW(nullptr, variable.csidl, nullptr, SHGFP_TYPE_CURRENT,
                                           buffer)) &&
                TryAnsiPath(buffer, usable)) {
                const DWORD attributes = GetFileAttributesW(buffer);
                if (attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    path = rt::AnsiToWide(usable);
            }
        }
        if (path.empty())
            continue;
        names.push_back(variable.name);
        paths.push_back(std::move(path));
    }
    if (names.empty())
        return text;
    return rt::WideToAnsi(WideReplaceMultiple(wide, names, paths, false));
}

std::atomic<TBrandingFolderExpander> folderExpander{nullptr};

// The text with the first occurrence of the pattern (ignoring case) replaced.
std::string ReplaceFirst(const std::string& text, std::string_view pattern,
                         std::string_view replacement)
{
    return rt::StringReplace(text, pattern, replacement, rt::rfIgnoreCase);
}

constexpr std::string_view kBuildNumber = "%BUILDNUMBER%";
constexpr std::string_view kToolbarBuildNumber = "%TOOLBARBUILDNUMBER%";

} // namespace

void SetBrandingFolderExpander(TBrandingFolderExpander expander)
{
    folderExpander.store(expander);
}

TBrandingFolderExpander GetBrandingFolderExpander()
{
    TBrandingFolderExpander expander = folderExpander.load();
    return expander ? expander : &ExpandBrandingFolderVariables;
}

// --- TBaseBrandingConfigSection ------------------------------------------------------------------

RT_PUBLISH(TBaseBrandingConfigSection, TBaseConfigSection)

TBaseBrandingConfigSection::TBaseBrandingConfigSection(
    std::unique_ptr<TBaseConfigStorageEx> storage, std::string buildNumber)
    : TBaseConfigSection(std::move(storage)), buildNumber_(std::move(buildNumber))
{
}

std::string TBaseBrandingConfigSection::GetFileNameValue(int index) const
{
    const std::string stored = GetStringValue(index);
    const std::string numbered =
        ReplaceFirst(ReplaceFirst(stored, kBuildNumber, buildNumber_), kToolbarBuildNumber, "");
    // Libraries and programs ship beside the module, with or without the number in their names.
    const std::string folder = rt::ExtractFilePath(ThisModuleFileNameLong(true));
    if (rt::FileExists(folder + numbered))
        return numbered;
    const std::string plain =
        ReplaceFirst(ReplaceFirst(stored, kBuildNumber, ""), kToolbarBuildNumber, "");
    return rt::FileExists(folder + plain) ? plain : numbered;
}

std::string TBaseBrandingConfigSection::GetFolderValue(int index) const
{
    return GetBrandingFolderExpander()(GetStringValue(index));
}

// --- the sections --------------------------------------------------------------------------------

RT_PUBLISH(TApplicationCoreConfig, TBaseBrandingConfigSection,
           APPLICATION_CORE_PROPS(BRANDING_PROP_ENTRY))

std::string TApplicationCoreConfig::BuildRegistryKeyPath(const std::string& key) const
{
    std::string path = HighLevelRegistryKeyPart() + '\\' + BrandingRegistryKeyPart() + '\\' + key;
    if (path.back() == '\\')
        path.pop_back();
    return path;
}

RT_PUBLISH(TBrandedConfig, TBaseConfigSection, BRANDED_CONFIG_PROPS(BRANDING_PROP_ENTRY))
RT_PUBLISH(TDynamicButtonsConfig, TBaseConfigSection, DYNAMIC_BUTTONS_PROPS(BRANDING_PROP_ENTRY))
RT_PUBLISH(TBrandedInstallerConfig, TBaseConfigSection,
           BRANDED_INSTALLER_PROPS(BRANDING_PROP_ENTRY))
