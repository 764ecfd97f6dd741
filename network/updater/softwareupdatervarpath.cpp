#include "network/updater/softwareupdatervarpath.h"

#include "foundation/files/filetools.h"
#include "network/updater/updaterregistry.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

// The shell's value names per folder kind (current user, all users), as the registry's
// "Shell Folders" key names them.
struct TShellName {
    const char* currentUser;
    const char* allUsers;
    TShellFolderKind kind;
};

constexpr TShellName ShellNames[] = {
    {"Desktop", "Common Desktop", sfDesktop},
    {"Start Menu", "Common Start Menu", sfStartMenu},
    {"Programs", "Common Programs", sfPrograms},
    {"Startup", "Common Startup", sfStartup},
    {"", "Common Documents", sfDocuments},
    {"AppData", "Common AppData", sfAppData},
    {"Administrative Tools", "Common Administrative Tools", sfAdminTools},
    {"Templates", "Common Templates", sfTemplates},
    {"Cache", "", sfCache},
    {"Cookies", "", sfCookies},
    {"Favorites", "", sfFavorites},
    {"History", "", sfHistory},
    {"Local Settings", "", sfLocalSettings},
    {"Local AppData", "", sfLocalAppData},
    {"My Pictures", "", sfMyPictures},
    {"NetHood", "", sfNetHood},
    {"Personal", "Personal", sfPersonal},
    {"PrintHood", "", sfPrintHood},
    {"Recent", "", sfRecent},
    {"SendTo", "", sfSendTo},
    {"Fonts", "", sfFonts},
    {"My Music", "", sfMyMusic},
    {"My Video", "", sfMyVideo},
};

bool IsGuidPattern(const std::string& name)
{
    static const char pattern[] = "{########-####-####-####-############}";
    if (name.size() != sizeof(pattern) - 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (pattern[i] != '#' && pattern[i] != name[i])
            return false;
    return true;
}

std::string ShellFolder(const std::string& name)
{
    bool allUsers = false;
    std::string rest;
    if (name.rfind("CommonShell-", 0) == 0) {
        allUsers = true;
        rest = name.substr(12);
    } else if (name.rfind("UserShell-", 0) == 0) {
        rest = name.substr(10);
    } else {
        return {};
    }
    if (rest.empty())
        return {};
    for (const TShellName& entry : ShellNames)
        if (rest == (allUsers ? entry.allUsers : entry.currentUser))
            return GetShellFolderPath(entry.kind, allUsers);
    return {};
}

bool FolderExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

template <class F> std::string Guarded(F&& step)
{
    try {
        return step();
    } catch (const rt::Exception&) {
        return {};
    }
}

} // namespace

std::string ResolveVarPathName(const std::string& name)
{
    if (!name.empty()) {
        DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (size > 1) {
            std::string value(size, '\0');
            size = GetEnvironmentVariableA(name.c_str(), value.data(), size);
            value.resize(size);
            if (!value.empty())
                return value;
        }
    }
    std::string folder;
    if (IsGuidPattern(name))
        folder = Guarded([&] { return FindApplicationRootFolder(name, "Software\\Veltrane"); });
    // A shell-folder key that cannot be read is the caller's to hear of.
    if (folder.empty())
        folder = ShellFolder(name);
    if (folder.empty())
        folder = Guarded([&] { return ReadCurrentVersionValue(name); });
    if (folder.empty())
        folder = Guarded([&] {
            std::string value = ReadRegistryPathValue(name);
            if (!value.empty() && !FolderExists(value)) {
                size_t slash = value.rfind('\\');
                value = slash == std::string::npos ? std::string() : value.substr(0, slash);
            }
            return value;
        });
    return folder;
}

std::string ExpandVarPath(const std::string& text)
{
    std::string result = text;
    for (;;) {
        const size_t first = result.find('*');
        if (first == std::string::npos)
            return result;
        const size_t second = result.find('*', first + 1);
        if (second == std::string::npos)
            throw EInvalidMaskException("Bad mask");
        const std::string mask = result.substr(first, second - first + 1);
        const std::string name = mask.substr(1, mask.size() - 2);
        std::string folder = ResolveVarPathName(name);
        // A folder holding an asterisk would be expanded again without end.
        if (folder.empty() || folder.find('*') != std::string::npos)
            throw EInvalidPathException("Unable to Replace Var Path " + name);
        if (folder.back() != '\\')
            folder += '\\';
        result = rt::StringReplace(result, mask, folder, rt::rfReplaceAll | rt::rfIgnoreCase);
    }
}
