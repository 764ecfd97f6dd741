#include "setup/firstrun/defaultfolders.h"

#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"

#include <objidl.h>
#include <shlobj.h>

#include <vector>

namespace setup {

namespace {

// Normalised, a valid default folder and an existing directory: added with a trailing backslash.
void Accept(rt::TStrings& list, const std::string& path)
{
    const std::string folder = NormalizePath(path);
    if (!folder.empty() && IsValidDefaultFolder(folder) && rt::DirectoryExists(folder))
        list.Add(rt::IncludeTrailingBackslash(folder));
}

// The text value; empty when the key or value is missing. Registry errors raise.
std::string ReadText(HKEY root, const std::string& key, const std::string& name)
{
    TQPXRegistry registry(root, KEY_READ);
    std::string value;
    if (registry.TryOpenKey(key) && registry.TryReadString(name, value))
        return value;
    return {};
}

std::vector<std::string> SubKeyNames(HKEY root, const std::string& key)
{
    TQPXRegistry registry(root, KEY_READ);
    std::vector<std::string> names;
    if (!registry.TryOpenKey(key))
        return names;
    rt::TStringList list;
    registry.GetKeyNames(list);
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.Get(i));
    return names;
}

std::string ReadIni(const std::string& file, const char* section, const std::string& key,
                    bool* exists = nullptr)
{
    static const char missing[] = "\x01missing\x01";
    char buffer[2048];
    GetPrivateProfileStringA(section, key.c_str(), missing, buffer, sizeof buffer, file.c_str());
    const std::string value = buffer;
    if (exists)
        *exists = value != missing;
    return value == missing ? std::string() : value;
}

// Runs a scanner body, swallowing what a missing program or shell folder raises.
template <class Body> void Quietly(Body body)
{
    try {
        body();
    } catch (const EQPXRegistryException&) {
    } catch (const EGetShellFolderPathError&) {
    }
}

void AddShellFolder(rt::TStrings& list, TShellFolderKind kind)
{
    Quietly([&] { Accept(list, GetShellFolderPath(kind, false)); });
}

void AddRegistryFolder(rt::TStrings& list, HKEY root, const std::string& key, const char* name)
{
    Quietly([&] { Accept(list, ReadText(root, key, name)); });
}

// "Receive Dir" and the like: a file names its folder, and the value need only be a valid
// default folder before it is normalised.
void AddLooseFolder(rt::TStrings& list, std::string value)
{
    if (value.empty() || !IsValidDefaultFolder(value))
        return;
    if (rt::FileExists(value))
        value = rt::ExtractFilePath(value);
    value = NormalizePath(value);
    if (rt::DirectoryExists(value))
        list.Add(rt::IncludeTrailingBackslash(value));
}

} // namespace

bool IsFixedDrivePath(const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0)
        return false;
    const size_t colon = path.find(':');
    if (colon == std::string::npos)
        return false;
    return DriveTypeOf(path.substr(0, colon + 1) + "\\") == DRIVE_FIXED;
}

bool IsDriveRoot(const std::string& path)
{
    const size_t colon = path.find(':');
    if (colon == std::string::npos)
        return false;
    return path.find_first_not_of('\\', colon + 1) == std::string::npos;
}

bool IsValidDefaultFolder(const std::string& path)
{
    return IsFixedDrivePath(path) && !IsDriveRoot(path);
}

std::string NormalizePath(const std::string& path)
{
    std::string text = path;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    if (text.find("\\.") == std::string::npos)
        return text;
    // Only whole "." and ".." segments move; a name such as ".cache" stays.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('\\', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? text.npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i > 0 && part == ".")
            continue;
        if (i > 0 && part == "..") {
            if (kept.size() > 1 && !kept.back().empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    // A last "." or ".." segment leaves no backslash behind the folder before it, except
    // behind a bare drive, which stays its root.
    const bool trailing = parts.back().empty() || (parts.size() > 1 && kept.size() == 1);
    std::string result;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += kept[i];
    }
    if (trailing && !result.empty() && result.back() != '\\')
        result += '\\';
    return result;
}

std::string GetShortcutTarget(const std::string& linkFile)
{
    try {
        TShellLink link;
        rt::ComPtr<IPersistFile> file;
        if (FAILED(link.ShellLink()->QueryInterface(IID_IPersistFile,
                                                    reinterpret_cast<void**>(file.GetAddressOf()))))
            return {};
        const std::wstring wide = rt::AnsiToWide(linkFile);
        if (FAILED(file->Load(wide.c_str(), 0)))
            return {};
        char buffer[MAX_PATH + 1] = {};
        if (FAILED(link.ShellLink()->GetPath(buffer, MAX_PATH, nullptr, 0)))
            return {};
        std::string target = buffer;
        if (!target.empty() && rt::DirectoryExists(target))
            target = rt::IncludeTrailingBackslash(target);
        return target;
    } catch (const rt::Exception&) {
        return {};
    }
}

void CollectShortcutFolders(const std::string& folder, rt::TStrings& list)
{
    const std::string base = rt::IncludeTrailingBackslash(folder);
    WIN32_FIND_DATAA data;
    rt::TFindHandle find(FindFirstFileA((base + "*.lnk").c_str(), &data));
    if (!find.Valid())
        return;
    do {
        std::string target = GetShortcutTarget(base + data.cFileName);
        if (target.empty() || !IsFixedDrivePath(target))
            continue;
        if (rt::FileExists(target))
            target = rt::ExtractFilePath(target);
        target = NormalizePath(target);
        if (rt::DirectoryExists(target))
            list.Add(rt::IncludeTrailingBackslash(target));
    } while (FindNextFileA(find.Get(), &data));
}

void AddDesktopFolder(rt::TStrings& list)
{
    Quietly([&] {
        const std::string folder = GetShellFolderPath(sfDesktop, false);
        if (!folder.empty() && rt::DirectoryExists(folder))
            list.Add(folder);
    });
}

void AddMyDocumentsFolders(rt::TStrings& list)
{
    std::string folder;
    Quietly([&] { folder = GetShellFolderPath(sfPersonal, false); });
    if (folder.empty() || !rt::DirectoryExists(folder))
        return;
    list.Add(rt::IncludeTrailingBackslash(NormalizePath(folder)));
    rt::TStringList targets;
    targets.SetSorted(true);
    targets.SetDuplicates(rt::dupIgnore);
    try {
        CollectShortcutFolders(folder, targets);
    } catch (...) {
        // A broken shortcut must not cost the folders found before it.
    }
    for (int i = 0; i < targets.GetCount(); ++i)
        Accept(list, targets.Get(i));
}

void AddMyMusicFolder(rt::TStrings& list)
{
    AddShellFolder(list, sfMyMusic);
}
void AddMyVideoFolder(rt::TStrings& list)
{
    AddShellFolder(list, sfMyVideo);
}
void AddMyPicturesFolder(rt::TStrings& list)
{
    AddShellFolder(list, sfMyPictures);
}

void AddKazaaFolders(rt::TStrings& list)
{
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\Software\\Kazaa\\LocalContent", "DownloadDir");
}

std::string ProgramFromCommand(const std::string& command)
{
    std::string text = command;
    if (!text.empty() && text[0] == '"') {
        text.erase(0, 1);
        const size_t quote = text.find('"');
        if (quote != std::string::npos && quote > 0)
            text.resize(quote);
    } else {
        const size_t blank = text.find(' ');
        if (blank != std::string::npos && blank > 0)
            text.resize(blank);
    }
    return text;
}

void AddEmuleFolders(rt::TStrings& list)
{
    Quietly([&] {
        const std::string program =
            ProgramFromCommand(ReadText(HKEY_CLASSES_ROOT, "\\ed2k\\shell\\open\\command", ""));
        if (program.empty())
            return;
        const std::string ini = rt::ExtractFilePath(program) + "config\\preferences.ini";
        if (rt::FileExists(ini))
            Accept(list, ReadIni(ini, "eMule", "IncomingDir"));
    });
}

void AddMovieMakerFolders(rt::TStrings& list)
{
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\Software\\Microsoft\\MovieMaker",
                      "Import Directory");
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\Software\\Microsoft\\MovieMaker", "Record Path");
}

void AddGoZillaFolders(rt::TStrings& list)
{
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\Software\\Radiate\\Go!Zilla\\options",
                      "default_directory");
}

void AddMsnMessengerFolders(rt::TStrings& list)
{
    Quietly([&] {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey("\\Software\\Microsoft\\MSNMessenger"))
            return;
        TRegistryValueType type;
        DWORD size = 0;
        if (!registry.TryGetDataInfo("FtReceiveFolder", type, size) || size == 0)
            return;
        std::string raw(size, '\0');
        if (!registry.TryGetData("FtReceiveFolder", raw.data(), type, size))
            return;
        raw.resize(size);
        std::erase(raw, '\0');
        Accept(list, raw);
    });
}

void AddAimXferFolders(rt::TStrings& list)
{
    const std::string users =
        "\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users";
    for (const std::string& user : SubKeyNames(HKEY_CURRENT_USER, users)) {
        const std::string key = users + "\\" + user + "\\XFer";
        Accept(list, ReadText(HKEY_CURRENT_USER, key, "DirDownload"));
        Accept(list, ReadText(HKEY_CURRENT_USER, key, "DirFileLib"));
    }
}

void AddIcqFolders(rt::TStrings& list)
{
    Quietly([&] {
        const std::string owners = "\\Software\\Mirabilis\\ICQ\\NewOwners";
        for (const std::string& owner : SubKeyNames(HKEY_CURRENT_USER, owners))
            Accept(list, ReadText(HKEY_CURRENT_USER, owners + "\\" + owner + "\\ICQLite",
                                  "SaveFilePath"));
    });
}

void AddAimTalkFolders(rt::TStrings& list)
{
    Quietly([&] {
        const std::string command = ReadText(HKEY_CLASSES_ROOT, "\\AIM\\shell\\open\\command", "");
        if (command.empty())
            return;
        const std::string folder = rt::ExtractFilePath(command);
        const std::string ini = folder + "users\\default\\talk.ini";
        if (!rt::FileExists(ini))
            return;
        Accept(list, ReadIni(ini, "File Transfers", "Directory"));
        Accept(list, folder + "users\\default\\downloads");
    });
}

void AddYahooMessengerFolders(rt::TStrings& list)
{
    Quietly([&] {
        const std::string profiles = "\\Software\\Yahoo\\Pager\\profiles";
        for (const std::string& profile : SubKeyNames(HKEY_CURRENT_USER, profiles)) {
            if (rt::SameText(profile, "Alerts") || rt::SameText(profile, "Archive"))
                continue;
            Quietly([&] {
                const std::string base =
                    GetShellFolderPath(sfAppData, false) + "\\Yahoo! Messenger\\" + profile;
                Accept(list, base + "\\receive");
                Accept(list, base + "\\shared");
            });
            const std::string key = profiles + "\\" + profile + "\\FileTransfer";
            AddLooseFolder(list, ReadText(HKEY_CURRENT_USER, key, "Receive Dir"));
            AddLooseFolder(list, ReadText(HKEY_CURRENT_USER, key, "Public Dir"));
        }
    });
}

void AddDivXFolders(rt::TStrings& list)
{
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\Software\\DivXNetworks\\DivX", "MoviesDirectory");
}

void AddIEDownloadFolder(rt::TStrings& list)
{
    AddRegistryFolder(list, HKEY_CURRENT_USER, "\\SOFTWARE\\Microsoft\\Internet Explorer",
                      "Download Directory");
}

void AddMircFolders(rt::TStrings& list)
{
    Quietly([&] {
        const std::string program =
            ProgramFromCommand(ReadText(HKEY_CLASSES_ROOT, "\\ChatFile\\shell\\open\\command", ""));
        if (program.empty() || !rt::FileExists(program))
            return;
        const std::string folder = rt::ExtractFilePath(program);
        const std::string ini = folder + "mirc.ini";
        if (!rt::FileExists(ini))
            return;
        for (int n = 0;; ++n) {
            bool exists = false;
            std::string value = ReadIni(ini, "extensions", "n" + std::to_string(n), &exists);
            if (!exists)
                break;
            const size_t marker = value.find("EXTDIR:");
            if (marker != std::string::npos)
                value = value.substr(marker + 7);
            if (value.empty())
                continue;
            if (value.size() < 2 || value[1] != ':')
                value = folder + value;
            Accept(list, value);
        }
    });
}

} // namespace setup
