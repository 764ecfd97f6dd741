#include "installer/filerenamehelper.h"

#include "foundation/filetools.h"
#include "foundation/registry.h"
#include "foundation/sysinfo.h"
#include "runtime/files.h"
#include "runtime/handles.h"
#include "runtime/sysutils.h"

#include <windows.h>

#include <vector>

namespace {

constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";
constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::string LowerFileName(const std::string& name)
{
    std::string lowered = name;
    if (!lowered.empty())
        CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
    return lowered;
}

bool SameFileName(const std::string& a, const std::string& b)
{
    const std::string la = LowerFileName(a);
    const std::string lb = LowerFileName(b);
    return CompareStringA(LOCALE_USER_DEFAULT, 0, la.data(), static_cast<int>(la.size()), lb.data(),
                          static_cast<int>(lb.size())) == CSTR_EQUAL;
}

// The names the file goes by: its long path name and, when it has one, its short one.
struct TFileNames {
    explicit TFileNames(const std::string& path)
    {
        longName = ExpandLongPathName(path);
        hasShort = TryGetShortFileName(path, shortName) && !shortName.empty();
    }

    bool Matches(const std::string& name) const
    {
        if (name.empty())
            return false;
        return SameFileName(name, longName) || (hasShort && SameFileName(name, shortName));
    }

    std::string longName;
    std::string shortName;
    bool hasShort = false;
};

bool IsNtFamilyFrom4()
{
    return IsWindowsVersionAtLeast(OSVersionWindowsNT4);
}

// Walks "[Rename]" of WININIT.INI and removes the lines that name the file; with onlyDeletes
// only the "NUL=" lines.
void CleanWininit(const std::string& path, bool onlyDeletes)
{
    const std::string wininit = GetWindowsFolderForFileTools() + "wininit.ini";
    if (!rt::FileExists(wininit))
        return;
    const TFileNames names(path);
    rt::TStringList lines;
    lines.LoadFromFile(wininit);
    int i = 0;
    while (i < lines.Count() && !rt::SameText(rt::Trim(lines.Strings(i)), "[Rename]"))
        ++i;
    if (i >= lines.Count())
        return;
    bool changed = false;
    ++i;
    while (i < lines.Count() && !(lines.Strings(i).size() > 0 && lines.Strings(i)[0] == '[')) {
        const std::string line = lines.Strings(i);
        bool remove = false;
        if (line.size() >= 4 && rt::SameText(line.substr(0, 4), "NUL="))
            remove = names.Matches(line.substr(4));
        else if (!onlyDeletes) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                remove =
                    names.Matches(line.substr(0, equals)) || names.Matches(line.substr(equals + 1));
        }
        if (remove) {
            lines.Delete(i);
            changed = true;
        } else {
            ++i;
        }
    }
    if (changed)
        lines.SaveToFile(wininit);
}

// The double-quoted text after marker in a lowered command line; empty when absent.
std::string QuotedAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return {};
    size_t start = at + marker.size();
    if (start >= text.size() || text[start] != '"')
        return {};
    ++start;
    const size_t end = text.find('"', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

void SplitMultiStringValue(const std::string& Text, rt::TStrings& List)
{
    size_t start = 0;
    for (size_t at; (at = Text.find('\0', start)) != std::string::npos; start = at + 1)
        List.Add(rt::Trim(Text.substr(start, at - start)));
}

std::string StripNtPathPrefix(const std::string& Name)
{
    const size_t at = Name.find("\\??\\");
    return at == std::string::npos ? std::string() : Name.substr(at + 4);
}

void ClearPendingFileOperations(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        if (IsNtFamilyFrom4()) {
            ClearPendingRenameOperations(Path);
        } else {
            ClearWininitRenameEntries(Path);
            ClearSetupCleanerRunOnceEntries(Path);
        }
    } catch (...) {
    }
}

void ClearWininitDeleteEntries(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        if (IsWindows9xFamily() && IsWindowsVersionAtLeast(OSVersionWindows98))
            CleanWininit(Path, true);
    } catch (...) {
    }
}

void ClearWininitRenameEntries(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        CleanWininit(Path, false);
    } catch (...) {
    }
}

void ClearPendingRenameOperations(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS,
                          &opened) != ERROR_SUCCESS)
            return;
        const rt::TRegKey key(opened);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key.Get(), kPendingValue, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return;
        std::string data(size, '\0');
        if (RegQueryValueExA(key.Get(), kPendingValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
            return;
        data.resize(size);

        rt::TStringList list;
        SplitMultiStringValue(data, list);
        const TFileNames names(Path);
        bool changed = false;
        int i = 0;
        while (i + 1 < list.Count() - 1) {
            const std::string source = StripNtPathPrefix(list.Strings(i));
            const std::string target = StripNtPathPrefix(list.Strings(i + 1));
            if (names.Matches(source) || names.Matches(target)) {
                list.Delete(i + 1);
                list.Delete(i);
                changed = true;
            } else {
                i += 2;
            }
        }
        if (!changed)
            return;
        std::string text;
        for (int line = 0; line < list.Count(); ++line) {
            text += list.Strings(line);
            text += '\0';
        }
        if (text.empty() || text == std::string(1, '\0'))
            RegDeleteValueA(key.Get(), kPendingValue);
        else
            RegSetValueExA(key.Get(), kPendingValue, 0, type,
                           reinterpret_cast<const BYTE*>(text.data()),
                           static_cast<DWORD>(text.size()));
    } catch (...) {
    }
}

void ClearSetupCleanerRunOnceEntries(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          &opened) != ERROR_SUCCESS)
            return;
        const rt::TRegKey key(opened);
        std::vector<std::string> valueNames;
        for (DWORD index = 0;; ++index) {
            char name[16384];
            DWORD length = sizeof(name);
            if (RegEnumValueA(key.Get(), index, name, &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            if (length >= 12 && rt::SameText(std::string(name, 12), "SetupCleaner"))
                valueNames.emplace_back(name, length);
        }
        const TFileNames names(Path);
        const std::string longLower = LowerFileName(names.longName);
        const std::string shortLower = LowerFileName(names.shortName);
        for (const std::string& valueName : valueNames) {
            DWORD type = 0;
            DWORD size = 0;
            if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
                    ERROR_SUCCESS ||
                (type != REG_SZ && type != REG_EXPAND_SZ))
                continue;
            std::string text(size, '\0');
            if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
                continue;
            text.resize(strnlen(text.c_str(), size));
            text = LowerFileName(text);
            bool remove = false;
            if (!names.hasShort) {
                remove = text.find("/p=\"" + longLower + "\"") != std::string::npos;
            } else {
                const std::string from = QuotedAfter(text, "/renamefrom=");
                const std::string to = QuotedAfter(text, "/renameto=");
                remove = (!from.empty() && (from == longLower || from == shortLower)) ||
                         (!to.empty() && (to == longLower || to == shortLower));
            }
            if (remove)
                RegDeleteValueA(key.Get(), valueName.c_str());
        }
    } catch (...) {
    }
}
