#include "setup/integration/mozilladetect.h"

#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace setup {

namespace {

bool ContainsNoCase(const std::string& text, const char* part)
{
    return rt::LowerCase(text).find(part) != std::string::npos;
}

bool StartsNoCase(const std::string& text, const char* prefix)
{
    return rt::LowerCase(text).rfind(prefix, 0) == 0;
}

// The text value of root\key, empty when anything is missing or the registry fails.
std::string ReadRegText(HKEY root, const std::string& key, const std::string& name)
{
    try {
        TQPXRegistry registry(root, KEY_READ);
        std::string value;
        if (registry.TryOpenKey(key) && registry.TryReadString(name, value))
            return value;
    } catch (const EQPXRegistryException&) {
    }
    return {};
}

// Walks the subkeys of root "SOFTWARE\Mozilla" from the last listed to the first; true at the
// first whose name the filter takes and whose "bin" names an existing program.
template <class Filter> bool FindMozillaProgram(HKEY root, Filter filter)
{
    try {
        TQPXRegistry registry(root, KEY_READ);
        if (!registry.TryOpenKey("SOFTWARE\\Mozilla"))
            return false;
        rt::TStringList names;
        registry.GetKeyNames(names);
        for (int i = names.GetCount() - 1; i >= 0; --i) {
            const std::string name = names.Get(i);
            if (!StartsNoCase(name, "mozilla") || !filter(name))
                continue;
            const std::string exe =
                ReadRegText(root, "SOFTWARE\\Mozilla\\" + name + "\\bin", "PathToExe");
            if (!exe.empty() && rt::FileExists(exe))
                return true;
        }
    } catch (const EQPXRegistryException&) {
    }
    return false;
}

bool IsFirefoxKeyName(const std::string& name)
{
    return ContainsNoCase(name, "firefox");
}

bool FirefoxProfilesExist()
{
    std::string appData;
    return GetAppDataFolder(appData) && rt::FileExists(rt::IncludeTrailingPathDelimiter(appData) +
                                                       "mozilla\\firefox\\profiles.ini");
}

// Netscape 6 and 7: CurrentVersion V, then V\Main "Install Directory" holding the program.
bool NetscapeProgramProbe(const char* exeName)
{
    const std::string key = "SOFTWARE\\Netscape\\Netscape 6";
    const std::string version = ReadRegText(HKEY_LOCAL_MACHINE, key, "CurrentVersion");
    if (version.empty())
        return false;
    const std::string folder =
        ReadRegText(HKEY_LOCAL_MACHINE, key + "\\" + version + "\\Main", "Install Directory");
    return !folder.empty() && rt::DirectoryExists(folder) &&
           rt::FileExists(rt::IncludeTrailingPathDelimiter(folder) + exeName);
}

bool NetscapeFolderProbe(const char* key, const char* versionPrefix)
{
    const std::string version = ReadRegText(HKEY_LOCAL_MACHINE, key, "CurrentVersion");
    if (version.rfind(versionPrefix, 0) != 0)
        return false;
    std::string appData;
    return GetAppDataFolder(appData) &&
           rt::DirectoryExists(rt::IncludeTrailingPathDelimiter(appData) + "Netscape");
}

} // namespace

TFirefoxVersion MakeVersionNumber(int32_t major, int32_t minor, int32_t release, int32_t build)
{
    return {major, minor, release, build};
}

TFirefoxVersion ParseVersionNumber(const std::string& text)
{
    std::string rest = rt::Trim(text);
    size_t end = 0;
    while (end < rest.size() && (rest[end] == '.' || (rest[end] >= '0' && rest[end] <= '9')))
        ++end;
    rest.resize(end);
    TFirefoxVersion version;
    int32_t* parts[] = {&version.Major, &version.Minor, &version.Release, &version.Build};
    size_t start = 0;
    for (int32_t* part : parts) {
        const size_t dot = rest.find('.', start);
        *part = rt::StrToIntDef(
            rest.substr(start, dot == std::string::npos ? rest.npos : dot - start), 0);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return version;
}

std::string VersionToText(const TFirefoxVersion& version)
{
    std::string text = std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                       std::to_string(version.Release);
    if (version.Build > 0)
        text += "." + std::to_string(version.Build);
    return text;
}

int CompareVersionNumbers(const TFirefoxVersion& a, const TFirefoxVersion& b)
{
    const int32_t left[] = {a.Major, a.Minor, a.Release, a.Build};
    const int32_t right[] = {b.Major, b.Minor, b.Release, b.Build};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    return 0;
}

bool GetFirefoxVersion(TFirefoxVersion& version)
{
    version = {};
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        try {
            TQPXRegistry registry(root, KEY_READ);
            std::string text;
            if (!registry.TryOpenKey("software\\mozilla\\Mozilla Firefox") ||
                !registry.TryReadString("CurrentVersion", text))
                continue;
            if (text.empty())
                return false;
            version = ParseVersionNumber(text);
            return true;
        } catch (const EQPXRegistryException&) {
        }
    }
    return false;
}

bool IsFirefoxVersionAtLeast(const TFirefoxVersion& required)
{
    TFirefoxVersion installed;
    GetFirefoxVersion(installed);
    return CompareVersionNumbers(installed, required) >= 0;
}

bool GetAppDataFolder(std::string& folder)
{
    folder.clear();
    for (bool allUsers : {false, true}) {
        try {
            folder = GetShellFolderPath(sfAppData, allUsers);
        } catch (const rt::Exception&) {
            folder.clear();
        }
        if (!folder.empty())
            return true;
    }
    return false;
}

bool IsFirefoxRegistered(HKEY root)
{
    return FindMozillaProgram(root, IsFirefoxKeyName);
}

bool IsFirefoxExeRegistered(HKEY root)
{
    // A key that names no program, or one that is gone, may be the leftover of a removed version:
    // the other keys are still believed.
    if (IsFirefoxRegistered(root))
        return true;
    const std::string key = "SOFTWARE\\Mozilla\\Mozilla Firefox";
    const std::string version = ReadRegText(root, key, "CurrentVersion");
    if (version.empty())
        return false;
    const std::string exe = ReadRegText(root, key + "\\" + version + "\\Main", "PathToExe");
    return !exe.empty() && rt::FileExists(exe);
}

bool IsFirefoxInstalled()
{
    return FirefoxProfilesExist() &&
           (IsFirefoxRegistered(HKEY_LOCAL_MACHINE) || IsFirefoxRegistered(HKEY_CURRENT_USER));
}

bool IsFirefoxExeInstalled()
{
    return FirefoxProfilesExist() && (IsFirefoxExeRegistered(HKEY_LOCAL_MACHINE) ||
                                      IsFirefoxExeRegistered(HKEY_CURRENT_USER));
}

bool IsFirefoxRunning()
{
    return IsFirefoxExeInstalled() && IsProcessRunning("firefox.exe");
}

bool IsMozillaSuiteInstalled()
{
    return FindMozillaProgram(HKEY_LOCAL_MACHINE, [](const std::string& name) {
        return !ContainsNoCase(name, "firefox") && !ContainsNoCase(name, "thunderbird");
    });
}

bool IsNetscapeInstalled()
{
    return NetscapeProgramProbe("netscp6.exe") || NetscapeProgramProbe("netscp.exe") ||
           NetscapeFolderProbe("SOFTWARE\\Netscape\\Netscape", "8.") ||
           NetscapeFolderProbe("SOFTWARE\\Netscape\\Netscape Browser", "8.1");
}

} // namespace setup
