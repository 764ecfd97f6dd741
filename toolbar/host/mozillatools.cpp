#include "toolbar/host/mozillatools.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/utilities.h"

#include <cstring>
#include <set>

namespace toolbarhost {

namespace {

const char kProfilesPrefix[] = "/common/profiles/";

std::string Lower(const std::string& text)
{
    return rt::LowerCase(text);
}

bool ContainsNoCase(const std::string& text, const std::string& part)
{
    return Lower(text).find(Lower(part)) != std::string::npos;
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// profiles.ini of Firefox or Netscape: sections "Profile..." with IsRelative and Path.
void ReadProfilesIni(const std::string& base, const std::string& iniFile,
                     TQPXStringValueMap& profiles)
{
    rt::TStringList lines;
    lines.LoadFromFile(iniFile);
    struct TSection {
        std::string name;
        bool relative = false;
        std::string path;
    };
    std::vector<TSection> sections;
    bool inProfile = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = rt::Trim(lines.Get(i));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            inProfile = StringStartsWith(name, "profile", true);
            if (inProfile)
                sections.push_back({name, false, {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (!inProfile || equals == std::string::npos)
            continue;
        const std::string key = rt::Trim(line.substr(0, equals));
        const size_t next = line.find('=', equals + 1);
        const std::string value = rt::Trim(line.substr(
            equals + 1, next == std::string::npos ? std::string::npos : next - equals - 1));
        if (rt::SameText(key, "IsRelative"))
            sections.back().relative = rt::StrToIntDef(value, 0) == 1;
        else if (rt::SameText(key, "path"))
            sections.back().path = rt::StringReplace(value, "/", "\\", rt::rfReplaceAll);
    }
    for (const TSection& section : sections) {
        const std::string folder = section.relative ? base + section.path : section.path;
        if (!folder.empty() && rt::DirectoryExists(folder))
            profiles.Add(section.name, folder);
    }
}

// The suite's tree: "/Common/Profiles/<name>/directory" values and the current profile.
void WalkSuiteRegistry(const TMozillaConfigSection& node, const std::string& parentPath,
                       std::string& currentName, TQPXStringValueMap& profiles, std::string& current)
{
    std::string path = parentPath;
    if (!path.empty() && path.back() != '/')
        path += "/";
    path += node.Name;
    const std::string lower = Lower(path);
    if (node.IsValue && lower.rfind("/common/profiles/currentprofile", 0) == 0) {
        current = node.Value;
    } else if (!node.IsValue && lower.rfind(kProfilesPrefix, 0) == 0) {
        const std::string name = path.substr(std::strlen(kProfilesPrefix));
        if (name.find('\\') == std::string::npos)
            currentName = name;
    } else if (node.IsValue &&
               StringStartsWith(path, kProfilesPrefix + currentName + "/directory", true)) {
        profiles.Add(currentName, node.Value);
        if (rt::SameText(currentName, current))
            current = currentName;
        currentName.clear();
    }
    for (const auto& child : node.Children)
        WalkSuiteRegistry(*child, path, currentName, profiles, current);
}

class TRegistryFileReader {
public:
    explicit TRegistryFileReader(const std::string& bytes) : bytes_(bytes) {}

    std::unique_ptr<TMozillaConfigSection> ReadRoot()
    {
        uint32_t rootOffset = 0;
        if (!U32(12, rootOffset))
            return nullptr;
        std::vector<std::unique_ptr<TMozillaConfigSection>> level;
        ReadLevel(rootOffset, nullptr, 0, 0, level);
        return level.empty() ? nullptr : std::move(level.back());
    }

private:
    bool U32(uint64_t offset, uint32_t& value) const
    {
        if (offset + 4 > bytes_.size())
            return false;
        std::memcpy(&value, bytes_.data() + offset, 4);
        return true;
    }
    bool Text(uint32_t offset, uint32_t length, std::string& text) const
    {
        if (uint64_t(offset) + length > bytes_.size())
            return false;
        text.clear();
        for (uint32_t i = 0; i < length; ++i)
            if (bytes_[offset + i] != '\0')
                text += bytes_[offset + i];
        return true;
    }

    // The nodes of one level from offset on, in file order reversed (as read recursively).
    void ReadLevel(uint32_t offset, TMozillaConfigSection* parent, uint32_t parentLocation,
                   int depth, std::vector<std::unique_ptr<TMozillaConfigSection>>& out)
    {
        std::vector<std::unique_ptr<TMozillaConfigSection>> level;
        while (offset != 0 && depth <= TMozillaRegistry::kMaxDepth) {
            if (!read_.insert(offset).second)
                break;
            uint32_t record[8];
            bool complete = true;
            for (int i = 0; i < 8 && complete; ++i)
                complete = U32(uint64_t(offset) + 4 * i, record[i]);
            if (!complete || record[0] != offset || record[7] != parentLocation)
                break;
            const uint16_t nameLength = static_cast<uint16_t>(record[2] & 0xFFFF);
            const int16_t type = static_cast<int16_t>(record[2] >> 16);
            auto node = std::make_unique<TMozillaConfigSection>();
            node->Parent = parent;
            node->IsValue = type != 1;
            if (!Text(record[1], nameLength, node->Name))
                break;
            if (node->IsValue) {
                if (!Text(record[5], record[6], node->Value))
                    break;
            } else {
                if (record[5] != 0)
                    ReadLevel(record[5], node.get(), offset, depth + 1, node->Children);
                if (record[4] != 0)
                    ReadLevel(record[4], node.get(), offset, depth + 1, node->Children);
            }
            level.push_back(std::move(node));
            offset = record[3];
        }
        for (auto it = level.rbegin(); it != level.rend(); ++it)
            out.push_back(std::move(*it));
    }

    const std::string& bytes_;
    std::set<uint32_t> read_;
};

// Calls visit(file, lines) with each Firefox profile's prefs.js and its lines, in profile order,
// until visit answers false.
template <class Visit> void ForEachPrefsFile(Visit visit)
{
    for (const std::string& folder : GetFirefoxProfileFolders()) {
        const std::string file = rt::IncludeTrailingPathDelimiter(folder) + "prefs.js";
        if (!rt::FileExists(file))
            continue;
        rt::TStringList lines;
        lines.LoadFromFile(file);
        if (!visit(file, lines))
            return;
    }
}

void DeleteIfPresent(const std::string& file)
{
    // Profiles are the user's: the file goes only where it is named (read-only too).
    DeleteFileWhereNamed(file);
}

} // namespace

bool IsFirefoxExeRegistered(HKEY root)
{
    try {
        TQPXRegistry registry(root, KEY_READ);
        if (registry.TryOpenKey("SOFTWARE\\Mozilla")) {
            rt::TStringList names;
            registry.GetKeyNames(names);
            for (int i = names.GetCount() - 1; i >= 0; --i) {
                const std::string name = names.Get(i);
                if (!StringStartsWith(name, "mozilla", true) || !ContainsNoCase(name, "firefox"))
                    continue;
                TQPXRegistry bin(root, KEY_READ);
                if (!bin.TryOpenKey("SOFTWARE\\Mozilla\\" + name + "\\bin"))
                    continue;
                // A "bin" key without a program name is a broken registration: no other key
                // is believed.
                std::string exe;
                if (!bin.TryReadString("PathToExe", exe))
                    return false;
                if (rt::FileExists(exe))
                    return true;
            }
        }
        const std::string key = "SOFTWARE\\Mozilla\\Mozilla Firefox";
        TQPXRegistry product(root, KEY_READ);
        std::string version;
        if (!product.TryOpenKey(key) || !product.TryReadString("CurrentVersion", version) ||
            version.empty())
            return false;
        TQPXRegistry current(root, KEY_READ);
        std::string exe;
        return current.TryOpenKey(key + "\\" + version + "\\Main") &&
               current.TryReadString("PathToExe", exe) && rt::FileExists(exe);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsFirefoxInstalled()
{
    std::string appData;
    return GetAppDataFolder(appData) &&
           rt::FileExists(rt::IncludeTrailingPathDelimiter(appData) +
                          "mozilla\\firefox\\profiles.ini") &&
           (IsFirefoxExeRegistered(HKEY_LOCAL_MACHINE) || IsFirefoxExeRegistered(HKEY_CURRENT_USER));
}

void GetMozillaProfiles(TMozillaProfileKind kind, TQPXStringValueMap& profiles,
                        std::string& current)
{
    profiles.Clear();
    current.clear();
    std::string appData;
    if (!GetAppDataFolder(appData))
        return;
    appData = rt::IncludeTrailingPathDelimiter(appData);
    if (kind == mpkMozillaSuite) {
        const std::string file = appData + "mozilla\\registry.dat";
        if (!rt::FileExists(file))
            return;
        TMozillaRegistry registry;
        registry.LoadFromFile(file);
        if (!registry.Root())
            return;
        std::string currentName;
        WalkSuiteRegistry(*registry.Root(), {}, currentName, profiles, current);
        return;
    }
    std::string base = "mozilla\\firefox\\";
    if (kind == mpkNetscape)
        base = rt::FileExists(appData + "netscape\\NSAE\\profiles.ini") ? "netscape\\NSAE\\"
                                                                        : "netscape\\NSB\\";
    const std::string iniFile = appData + base + "profiles.ini";
    if (rt::DirectoryExists(appData) && rt::FileExists(iniFile))
        ReadProfilesIni(appData + base, iniFile, profiles);
}

std::vector<std::string> GetFirefoxProfileFolders()
{
    TQPXStringValueMap profiles;
    std::string current;
    GetMozillaProfiles(mpkFirefox, profiles, current);
    std::vector<std::string> folders;
    for (int32_t i = 0; i < profiles.Count(); ++i)
        folders.push_back(profiles.GetValue(i));
    return folders;
}

void TMozillaRegistry::LoadFromFile(const std::string& fileName)
{
    root_.reset();
    if (!rt::FileExists(fileName))
        return;
    rt::TFileStream file(fileName, rt::fmOpenRead | rt::fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    if (!bytes.empty())
        file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    LoadFromBytes(bytes);
}

void TMozillaRegistry::LoadFromBytes(const std::string& bytes)
{
    root_ = TRegistryFileReader(bytes).ReadRoot();
}

std::string FirefoxPrefLine(const std::string& name, const std::string& value)
{
    return "user_pref(" + Quoted(name) + ", " + Quoted(value) + ");";
}

void SetFirefoxPref(const std::string& name, const std::string& value, bool remove)
{
    const std::string quoted = Quoted(name);
    ForEachPrefsFile([&](const std::string& file, rt::TStringList& lines) {
        int match = -1;
        for (int i = 0; i < lines.Count() && match < 0; ++i)
            if (ContainsNoCase(lines.Get(i), quoted))
                match = i;
        if (match >= 0 && remove)
            lines.Delete(match);
        else if (match >= 0)
            lines.Put(match, FirefoxPrefLine(name, value));
        else if (!remove)
            lines.Add(FirefoxPrefLine(name, value));
        lines.SaveToFile(file);
        return true;
    });
}

std::string GetFirefoxPref(const std::string& name)
{
    const std::string quoted = Quoted(name);
    // What the preference line holds before its value: user_pref("name", "
    const size_t head = std::strlen("user_pref(") + quoted.size() + std::strlen(", \"");
    std::string value;
    ForEachPrefsFile([&](const std::string&, rt::TStringList& lines) {
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string line = lines.Get(i);
            if (!ContainsNoCase(line, quoted))
                continue;
            // A line shorter than the fixed parts holds no value.
            value = line.size() >= head + 3 ? line.substr(head, line.size() - head - 3) : "";
            break;
        }
        return true;
    });
    return value;
}

bool FirefoxPrefExists(const std::string& name, const std::string& value)
{
    const std::string wanted = FirefoxPrefLine(name, value);
    bool found = false;
    ForEachPrefsFile([&](const std::string&, rt::TStringList& lines) {
        for (int i = 0; i < lines.Count() && !found; ++i)
            found = ContainsNoCase(lines.Get(i), wanted);
        return !found;
    });
    return found;
}

std::string GetFirefoxInstallDirectory()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        const std::string key = "software\\mozilla\\Mozilla Firefox";
        if (!registry.TryOpenKey(key))
            return {};
        const std::string version = registry.ReadStringDef("CurrentVersion", "");
        registry.OpenKey("\\" + key + "\\" + version + "\\Main", false);
        return registry.ReadString("Install Directory");
    } catch (const EQPXRegistryException&) {
        return {};
    }
}

std::string GetDefaultFirefoxProfileFolder()
{
    const std::vector<std::string> folders = GetFirefoxProfileFolders();
    for (const std::string& folder : folders)
        if (folder.size() >= 8 && folder.compare(folder.size() - 8, 8, ".default") == 0)
            return folder;
    return folders.empty() ? std::string() : folders.front();
}

std::string MakeSearchPluginFileName(const std::string& engineName)
{
    std::string name;
    for (char c : Lower(engineName)) {
        if (c == ' ')
            c = '-';
        if (c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
    }
    return name.substr(0, 60);
}

void RemoveFirefoxSearchPlugin(const std::string& engineName, const std::string& searchUrl,
                               const std::string& criticalPart)
{
    const std::string engineFile = "FFSearchBarEngine.xml";
    const std::string sourceFile = rt::ChangeFileExt(engineFile, ".src");
    const std::string pictureFile = rt::ChangeFileExt(engineFile, ".png");
    const std::string ownFile = MakeSearchPluginFileName(engineName) + ".xml";
    if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(1, 5, 0, 0))) {
        const std::string profile = GetDefaultFirefoxProfileFolder();
        if (profile.empty())
            return;
        const std::string plugins = rt::IncludeTrailingPathDelimiter(profile) + "searchplugins\\";
        for (const std::string& file : {sourceFile, pictureFile, engineFile})
            DeleteIfPresent(plugins + file);
        if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(2, 0, 0, 0))) {
            for (const std::string& file : {sourceFile, pictureFile})
                DeleteIfPresent(plugins + "searchplugins-backup\\" + file);
            DeleteIfPresent(plugins + ownFile);
        }
        ResetFirefoxSearchPrefs(engineName, searchUrl, criticalPart);
    } else if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(1, 0, 0, 0))) {
        const std::string plugins =
            rt::IncludeTrailingPathDelimiter(GetFirefoxInstallDirectory()) + "searchplugins\\";
        for (const std::string& file : {sourceFile, pictureFile})
            DeleteIfPresent(plugins + file);
        ResetFirefoxSearchPrefs(engineName, searchUrl, criticalPart);
    }
}

void ResetFirefoxSearchPrefs(const std::string& engineName, const std::string& searchUrl,
                             const std::string& criticalPart)
{
    if (FirefoxPrefExists("browser.search.selectedEngine", engineName))
        SetFirefoxPref("browser.search.selectedEngine", {}, true);
    const std::string keywordUrl = GetFirefoxPref("keyword.URL");
    if (keywordUrl.empty() || !rt::SameText(toolbarlib::ExtractDomainFromURL(keywordUrl, true),
                                            toolbarlib::ExtractDomainFromURL(searchUrl, true)))
        return;
    if (criticalPart.empty() || keywordUrl.find(criticalPart) != std::string::npos)
        SetFirefoxPref("keyword.URL", {}, true);
}

setup::TFirefoxVersion GetFirefoxVersionFromMachineKey()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey("software\\mozilla\\Mozilla Firefox")) {
            const std::string text = registry.ReadStringDef("CurrentVersion", "");
            if (!text.empty())
                return setup::ParseVersionNumber(text);
        }
    } catch (const EQPXRegistryException&) {
    }
    return {};
}

} // namespace toolbarhost
