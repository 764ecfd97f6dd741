#include "installer/base/filerenamehelper.h"

#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace {

constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";
constexpr const wchar_t* kPendingValueW = L"PendingFileRenameOperations";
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

// The raw value in 8-bit or UTF-16 characters.
bool QueryPending(HKEY key, std::string& data)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, kPendingValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.assign(size, '\0');
    if (RegQueryValueExA(key, kPendingValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    return true;
}

bool QueryPending(HKEY key, std::wstring& data)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, kPendingValueW, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.assign(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key, kPendingValueW, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(size / sizeof(wchar_t));
    return true;
}

// The system counts a null right behind a text value's data as part of it; a value read without
// one (another program's last piece without its null) is written back without one: the bytes
// handed over end in a character other than null behind the counted data.
void SetPending(HKEY key, DWORD type, const std::string& data)
{
    const std::string guarded = data + '\x01';
    RegSetValueExA(key, kPendingValue, 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                   static_cast<DWORD>(data.size()));
}

void SetPending(HKEY key, DWORD type, const std::wstring& data)
{
    const std::wstring guarded = data + L'\x01';
    RegSetValueExW(key, kPendingValueW, 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

std::string NarrowName(const std::string& name)
{
    return name;
}

// A name that does not fit the code page cannot name the (8-bit) file being cleaned.
std::string NarrowName(const std::wstring& name)
{
    return rt::WideToAnsi(name);
}

template <class S> S TrimPiece(const S& piece)
{
    size_t first = 0;
    size_t last = piece.size();
    while (first < last && piece[first] <= ' ')
        ++first;
    while (last > first && piece[last - 1] <= ' ')
        --last;
    return piece.substr(first, last - first);
}

using TNameMatch = std::function<bool(const std::string& Name)>;

// Removes the pairs naming a matching file; the value goes when nothing is left. Names are
// compared trimmed, but what stays is written back as it was read: the other programs' pieces
// untrimmed, and any text after the last null, which is no piece, kept at the end.
template <class S> void CleanPendingValue(HKEY key, DWORD type, const TNameMatch& matches)
{
    using C = typename S::value_type;
    S data;
    if (!QueryPending(key, data))
        return;
    // The pieces up to each null; the final empty piece of the double null stays.
    std::vector<S> list;
    size_t start = 0;
    for (size_t at; (at = data.find(C(0), start)) != S::npos; start = at + 1)
        list.push_back(data.substr(start, at - start));
    const S tail = data.substr(start);

    const auto named = [](const S& piece) {
        return StripNtPathPrefix(NarrowName(TrimPiece(piece)));
    };
    bool changed = false;
    size_t i = 0;
    while (i + 2 < list.size()) {
        if (matches(named(list[i])) || matches(named(list[i + 1]))) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i),
                       list.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            changed = true;
        } else {
            i += 2;
        }
    }
    if (!changed)
        return;
    S text;
    for (const S& piece : list) {
        text += piece;
        text += C(0);
    }
    text += tail;
    if (text.empty() || text == S(1, C(0)))
        RegDeleteValueA(key, kPendingValue);
    else
        SetPending(key, type, text);
}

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

bool IsAtOrBelow(const std::string& name, const std::string& lowerFolder)
{
    const std::string lowered = LowerFileName(rt::IncludeTrailingPathDelimiter(name));
    return lowered.compare(0, lowerFolder.size(), lowerFolder) == 0;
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
        // Clearing pending renames is best effort: an entry left behind only names a missing file.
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
        // Best effort, as above: WININIT.INI skips lines whose file is gone.
    }
}

void ClearWininitRenameEntries(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        CleanWininit(Path, false);
    } catch (...) {
        // Best effort, as above: WININIT.INI skips lines whose file is gone.
    }
}

namespace {

void ClearPendingOperations(const TNameMatch& matches)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS,
                      &opened) != ERROR_SUCCESS)
        return;
    const rt::TRegKey key(opened);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), kPendingValueW, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return;
    // Text values are handled in UTF-16 so that the other files' names, which need not fit
    // the code page, are written back unchanged.
    if (type == REG_MULTI_SZ || type == REG_SZ || type == REG_EXPAND_SZ)
        CleanPendingValue<std::wstring>(key.Get(), type, matches);
    else
        CleanPendingValue<std::string>(key.Get(), type, matches);
}

} // namespace

void ClearPendingRenameOperations(const std::string& Path)
{
    if (Path.empty())
        return;
    try {
        const TFileNames names(Path);
        ClearPendingOperations([&](const std::string& name) { return names.Matches(name); });
    } catch (...) {
        // Best effort: a pending operation left behind only names a missing file.
    }
}

void ClearPendingOperationsBelow(const std::string& Folder)
{
    if (Folder.empty())
        return;
    try {
        const std::string lowerFolder =
            LowerFileName(rt::IncludeTrailingPathDelimiter(ExpandLongPathName(Folder)));
        if (IsNtFamilyFrom4())
            ClearPendingOperations([&](const std::string& name) {
                return !name.empty() && IsAtOrBelow(name, lowerFolder);
            });
    } catch (...) {
        // Best effort, as for one file.
    }
}

std::vector<std::string> PendingOperationNamesBelow(const std::string& Folder)
{
    std::vector<std::string> names;
    if (Folder.empty())
        return names;
    try {
        if (!IsNtFamilyFrom4())
            return names;
        const std::string lowerFolder =
            LowerFileName(rt::IncludeTrailingPathDelimiter(ExpandLongPathName(Folder)));
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &opened) !=
            ERROR_SUCCESS)
            return names;
        const rt::TRegKey key(opened);
        std::wstring data;
        if (!QueryPending(key.Get(), data))
            return names;
        size_t start = 0;
        for (size_t at; (at = data.find(L'\0', start)) != std::wstring::npos; start = at + 1) {
            const std::string name =
                StripNtPathPrefix(NarrowName(TrimPiece(data.substr(start, at - start))));
            if (!name.empty() && IsAtOrBelow(name, lowerFolder))
                names.push_back(name);
        }
    } catch (...) {
        // Best effort: what cannot be read is left as it is.
    }
    return names;
}

void ClearPendingOperationsNaming(const std::vector<std::string>& Names)
{
    if (Names.empty())
        return;
    try {
        if (IsNtFamilyFrom4())
            ClearPendingOperations([&](const std::string& name) {
                for (const std::string& named : Names)
                    if (!name.empty() && SameFileName(name, named))
                        return true;
                return false;
            });
    } catch (...) {
        // Best effort, as for one file.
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
        // Best effort: a RunOnce entry left behind only names a missing file.
    }
}
