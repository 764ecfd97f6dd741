#include "mail/thunderbirdprofile.h"

#include "foundation/encoders/escapers.h"
#include "foundation/files/filetools.h"
#include "foundation/lists/stringmaps.h"
#include "foundation/core/stringtools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <fstream>

namespace {

constexpr const char* ProfilesFolder = "Thunderbird\\";

// The user's application-data folder, else the one of all users; empty when neither is known.
std::string GetApplicationDataFolder()
{
    for (const bool allUsers : {false, true}) {
        try {
            const std::string folder = GetShellFolderPath(sfAppData, allUsers);
            if (!folder.empty())
                return rt::IncludeTrailingBackslash(folder);
        } catch (const EQPXException&) {
        }
    }
    return {};
}

// The names of the ini file's sections, or the lines of one section, as the system's ini-file
// reader gives them: texts separated by null characters.
std::vector<std::string> ReadIniList(const std::string& iniFile, const char* section)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD read =
            section == nullptr
                ? GetPrivateProfileSectionNamesA(buffer.data(), size, iniFile.c_str())
                : GetPrivateProfileSectionA(section, buffer.data(), size, iniFile.c_str());
        if (read + 2 < size || buffer.size() >= (16u << 20))
            break;
        buffer.resize(buffer.size() * 4);
    }
    std::vector<std::string> items;
    for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1)
        items.emplace_back(p);
    return items;
}

} // namespace

std::string GetThunderbirdProfileFolder()
{
    const std::string base = GetApplicationDataFolder();
    if (base.empty())
        return {};
    const std::string iniFile = base + ProfilesFolder + "profiles.ini";
    if (!rt::FileExists(iniFile))
        return {};

    TQPXStringValueMap profiles;
    std::string defaultName;
    for (const std::string& section : ReadIniList(iniFile, nullptr)) {
        if (!StringStartsWith(section, "profile", true))
            continue;
        std::vector<std::string> lines = ReadIniList(iniFile, section.c_str());
        std::stable_sort(
            lines.begin(), lines.end(),
            [](const std::string& a, const std::string& b) { return rt::CompareText(a, b) < 0; });
        // Each section stands alone: a value it lacks is not taken from the one before.
        bool relative = false;
        bool isDefault = false;
        std::string path;
        std::string name;
        for (const std::string& line : lines) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (rt::SameText(key, "IsRelative"))
                relative = rt::StrToIntDef(rt::Trim(value), 0) == 1;
            else if (rt::SameText(key, "path"))
                path = rt::StringReplace(value, "/", "\\", rt::rfReplaceAll);
            else if (rt::SameText(key, "Default"))
                isDefault = true;
            else if (rt::SameText(key, "Name"))
                name = value;
        }
        if (relative)
            path = base + ProfilesFolder + path;
        if (name.empty())
            name = section;
        if (isDefault)
            defaultName = name;
        // The first of two profiles with one name is kept.
        if (!path.empty() && rt::DirectoryExists(path) && profiles.IndexOfName(name) < 0)
            profiles.Add(name, path);
    }
    if (defaultName.empty() && profiles.Count() == 1)
        defaultName = profiles.GetName(0);
    std::string folder;
    if (defaultName.empty() || !profiles.TryGetValue(defaultName, folder))
        return {};
    return rt::IncludeTrailingBackslash(folder);
}

// ---- accounts --------------------------------------------------------------------------------

namespace {

// The prefix of a server setting, and the 22 characters of it cut before the server key's ".".
constexpr std::string_view ServerPrefix = "user_pref(\"mail.server.";
constexpr size_t ServerKeyStart = 22;
constexpr std::string_view Utf8Prefix = "user_pref(\"prefs.converted-to-utf8\", ";

enum TServerSetting { ssDirectory, ssDirectoryRel, ssName, ssDeferred, ssNone };

constexpr std::string_view SettingMarkers[] = {".directory\",", ".directory-rel\",", ".name\",",
                                               ".deferred_to_account\","};

// A relative directory with the profile folder put in and every ".." taken out with the part
// before it; each part is followed by a backslash. Empty parts stay, so that a profile folder
// named from its share or as "\\?\..." keeps its leading backslashes.
std::string ResolveRelativeDirectory(const std::string& value, const std::string& profileFolder)
{
    const std::string replaced =
        ReplaceMultiple(value, {"[ProfD]", "/", "\\\\"}, {profileFolder, "\\", "\\"});
    std::vector<std::string> parts;
    size_t start = 0;
    while (!replaced.empty() && start <= replaced.size()) {
        size_t stop = replaced.find_first_of("\\/", start);
        if (stop == std::string::npos)
            stop = replaced.size();
        const std::string part = replaced.substr(start, stop - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(part);
        }
        start = stop + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += part + "\\";
    return result;
}

std::string FromUtf8(const std::string& text)
{
    // Text that is not UTF-8 after all stays as it was written: a lenient decoder would take
    // the bytes after a stray lead byte, a path's last backslash among them.
    if (!text.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0) == 0)
        return text;
    try {
        return rt::WideToAnsi(
            TEscapeString::ConvertToWide(&CreateEscaper<TEscapeStringUTF8toUnicode>, text));
    } catch (const rt::Exception&) {
        return text;
    }
}

class TAccountReader {
public:
    TAccountReader(const std::string& profileFolder, TServerAccounts& accounts)
        : profileFolder_(profileFolder), accounts_(accounts)
    {
    }

    void ReadLine(const std::string& line)
    {
        if (StringStartsWith(line, Utf8Prefix, true)) {
            const std::string rest = line.substr(Utf8Prefix.size());
            const std::string flag = rest.size() >= 2 ? rest.substr(0, rest.size() - 2) : "";
            utf8_ = false;
            bool value = false;
            if (TryStrToBool(flag, value))
                utf8_ = value;
            return;
        }
        if (!StringStartsWith(line, ServerPrefix, true))
            return;
        // Searched in lower case; values are taken from the line as written.
        const std::string rest = line.substr(ServerKeyStart);
        const std::string lower = rt::LowerCase(rest);
        TServerSetting setting = ssNone;
        size_t marker = std::string::npos;
        for (int i = ssDirectory; i < ssNone; ++i) {
            marker = lower.find(SettingMarkers[i]);
            if (marker != std::string::npos) {
                setting = static_cast<TServerSetting>(i);
                break;
            }
        }
        if (setting == ssNone)
            return;
        const std::string key = lower.substr(1, marker > 0 ? marker - 1 : 0);
        const size_t afterMarker = marker + SettingMarkers[setting].size();
        std::string value;
        const size_t open = rest.find('"', afterMarker);
        if (open != std::string::npos) {
            const size_t close = rest.find('"', open + 1);
            value = rest.substr(open + 1,
                                close == std::string::npos ? std::string::npos : close - open - 1);
        }
        switch (setting) {
        case ssDirectory:
            if (current_ && !current_->Directory.empty())
                Begin();
            Ensure();
            currentKey_ = key;
            if (!value.empty())
                current_->Directory = rt::IncludeTrailingBackslash(
                    rt::StringReplace(value, "\\\\", "\\", rt::rfReplaceAll));
            break;
        case ssDirectoryRel:
            Ensure();
            current_->Directory = ResolveRelativeDirectory(value, profileFolder_);
            break;
        case ssName:
            if (!current_) {
                Ensure();
                currentKey_ = key;
                current_->Name = value;
            } else if (key == currentKey_) {
                current_->Name = value;
            } else if (!current_->Directory.empty()) {
                Begin();
                Ensure();
                currentKey_ = key;
                current_->Name = value;
            }
            break;
        case ssDeferred:
            if (current_ && !current_->Directory.empty() && key != currentKey_)
                Begin();
            Ensure();
            current_->Deferred = true;
            break;
        case ssNone:
            break;
        }
    }

    void Finish()
    {
        if (current_ && !current_->Directory.empty())
            accounts_.push_back(std::move(current_));
        current_.reset();
        if (utf8_) {
            for (auto& account : accounts_) {
                account->Directory = FromUtf8(account->Directory);
                account->Name = FromUtf8(account->Name);
            }
        }
    }

private:
    // The current account is stored and a new one will be begun.
    void Begin()
    {
        accounts_.push_back(std::move(current_));
        current_.reset();
    }
    void Ensure()
    {
        if (!current_)
            current_ = std::make_unique<TServerAccount>();
    }

    std::string profileFolder_;
    TServerAccounts& accounts_;
    std::unique_ptr<TServerAccount> current_;
    std::string currentKey_;
    bool utf8_ = false;
};

} // namespace

void ReadAccounts(const std::string& profileFolder, TServerAccounts& accounts)
{
    const std::string prefsFile = profileFolder + "prefs.js";
    if (!rt::FileExists(prefsFile))
        return;
    std::ifstream in(prefsFile, std::ios::binary);
    TAccountReader reader(profileFolder, accounts);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        reader.ReadLine(line);
    }
    reader.Finish();
}
