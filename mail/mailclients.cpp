#include "mail/mailclients.h"

#include "foundation/system/registry.h"
#include "foundation/core/stringtools.h"
#include "foundation/system/versioninfo.h"
#include "mail/outlookexpress.h"
#include "mail/thunderbirdprofile.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <vector>

namespace {

struct TOutlookExpressVersion {
    int32_t Major;
    int32_t Minor;
};

constexpr TOutlookExpressVersion OutlookExpressVersions[] = {{5, 0}, {5, 5}, {6, 0}};

constexpr const char* OutlookExpressVersionKey =
    "\\SOFTWARE\\Microsoft\\Outlook Express\\Version Info";
constexpr const char* MozillaKey = "SOFTWARE\\Mozilla";
constexpr const char* EudoraKey = "\\Software\\Qualcomm\\Eudora\\CommandLine";
constexpr const char* WabKey = "Software\\Microsoft\\WAB\\DllPath";

int32_t NumberOrZero(const std::string& text)
{
    return rt::StrToIntDef(rt::Trim(text), 0);
}

std::string GetEudoraCommandLine()
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey(EudoraKey))
            return {};
        return registry.ReadStringDef("current", "");
    } catch (const EQPXException&) {
        return {};
    }
}

} // namespace

bool IsOutlookExpressVersion(int32_t index, bool atLeast)
{
    if (index < 0 || index >= static_cast<int32_t>(std::size(OutlookExpressVersions)))
        return false;
    std::string current;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(OutlookExpressVersionKey) ||
            !registry.TryReadString("Current", current))
            return false;
    } catch (const EQPXException&) {
        return false;
    }
    std::vector<std::string> items;
    size_t start = 0;
    while (items.size() < 2 && start <= current.size()) {
        const size_t comma = current.find(',', start);
        items.push_back(
            current.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const int32_t major = items.size() > 0 ? NumberOrZero(items[0]) : 0;
    const int32_t minor = items.size() > 1 ? NumberOrZero(items[1]) : 0;
    const TOutlookExpressVersion& row = OutlookExpressVersions[index];
    if (atLeast)
        return major >= row.Major && minor >= row.Minor;
    return major == row.Major && minor == row.Minor;
}

bool IsOutlookExpressMailAvailable()
{
    if (!IsOutlookExpressVersion(0, true) || GetIdentities(nullptr) < 1)
        return false;
    const std::string identity = GetDefaultIdentityId();
    if (identity.empty())
        return false;
    return rt::FileExists(GetOutlookExpressFoldersFile(GetStoreRoot(identity)));
}

bool IsThunderbirdInstalled()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(MozillaKey) || !registry.HasSubKeys())
            return false;
        rt::TStringList names;
        registry.GetKeyNames(names);
        for (int i = names.Count() - 1; i >= 0; --i) {
            const std::string name = names.Strings(i);
            if (!StringStartsWith(name, "Mozilla", true) ||
                rt::Pos("THUNDERBIRD", rt::UpperCase(name)) == 0)
                continue;
            TQPXRegistry bin(HKEY_LOCAL_MACHINE, KEY_READ);
            if (!bin.TryOpenKey(std::string(MozillaKey) + "\\" + name + "\\bin"))
                continue;
            // A missing value is a registry error and ends the search; a missing file does not.
            if (rt::FileExists(bin.ReadString("PathToExe")))
                return true;
        }
    } catch (const EQPXException&) {
    }
    return false;
}

bool IsThunderbirdMailAvailable()
{
    if (!IsThunderbirdInstalled())
        return false;
    const std::string profile = GetThunderbirdProfileFolder();
    return !profile.empty() && rt::DirectoryExists(profile);
}

bool IsThunderbirdContactsAvailable()
{
    return IsThunderbirdMailAvailable();
}

std::string GetEudoraProgramPath()
{
    return GetCommandLineToken(GetEudoraCommandLine(), 0);
}

std::string GetEudoraMailFolderPath()
{
    const std::string folder = GetCommandLineToken(GetEudoraCommandLine(), 1);
    return folder.empty() ? folder : rt::IncludeTrailingBackslash(folder);
}

bool IsEudoraInstalled()
{
    const std::string program = GetEudoraProgramPath();
    const std::string folder = GetEudoraMailFolderPath();
    return !program.empty() && !folder.empty() && rt::FileExists(program) &&
           rt::DirectoryExists(folder);
}

std::string GetEudoraProgram()
{
    const std::string program = GetEudoraProgramPath();
    if (program.empty() || !rt::FileExists(program))
        throw EEudoraNotFound(SEudoraNotInstalled);
    return program;
}

std::string GetEudoraMailFolder()
{
    const std::string folder = GetEudoraMailFolderPath();
    if (folder.empty() || !rt::DirectoryExists(folder))
        throw EEudoraNotFound(SEudoraNotInstalled);
    return folder;
}

bool IsEudoraVersionAtLeast(int32_t major)
{
    const std::string program = GetEudoraProgram();
    try {
        TFileVersionInfo info(program);
        const uint32_t programMajor = (info.FixedFileInfo().dwFileVersionMS >> 16) & 0xFFF;
        return static_cast<int32_t>(programMajor) >= major;
    } catch (const EQPXException&) {
        return false;
    }
}

bool IsEudoraMailAvailable()
{
    return IsEudoraInstalled() && IsEudoraVersionAtLeast(5);
}

std::string GetWabDllPath()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(WabKey))
            return {};
        std::string path;
        if (!registry.TryReadString("", path, true))
            return {};
        return path;
    } catch (const EQPXException&) {
        return {};
    }
}

bool IsWindowsAddressBookAvailable()
{
    const std::string path = GetWabDllPath();
    return !path.empty() && rt::FileExists(path);
}
