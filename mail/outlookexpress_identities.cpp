// Identities and store folders of the folder store, from the user's registry.
#include "mail/outlookexpress.h"

// Before the runtime's file tools, whose FindClose would hide the system's.
#include "runtime/core/handles.h"

#include "foundation/system/registry.h"
#include "foundation/core/stringtools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

constexpr const char* IdentitiesKey = "Identities";
constexpr const char* StoreKeyTail = "\\Software\\Microsoft\\Outlook Express\\5.0";
constexpr uint8_t Signature[8] = {0xCF, 0xAD, 0x12, 0xFE, 0xC6, 0xFD, 0x74, 0x6F};

// Doubled backslashes made single from the second character on, so that the two of a network
// path stay.
std::string CollapseBackslashes(const std::string& path)
{
    std::string result;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0 && path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\')
            continue;
        result += path[i];
    }
    return result;
}

} // namespace

int32_t GetIdentities(rt::TStrings* list)
{
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (!registry.TryOpenKey(IdentitiesKey))
        return 0;
    rt::TStringList ids;
    try {
        registry.GetKeyNames(ids);
    } catch (const EQPXException&) {
        return 0;
    }
    if (list != nullptr) {
        for (int i = 0; i < ids.Count(); ++i) {
            const std::string userName = GetIdentityUserName(ids.Strings(i));
            if (!userName.empty())
                list->Add(ids.Strings(i) + "=" + userName);
        }
    }
    return ids.Count();
}

int32_t ListOutlookExpressIdentities(rt::TStrings* list)
{
    return GetIdentities(list);
}

int32_t ListOutlookExpressIdentities()
{
    return GetIdentities(nullptr);
}

std::string GetIdentityUserName(const std::string& identityId)
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (identityId.empty() ||
            !registry.TryOpenKey(std::string(IdentitiesKey) + "\\" + identityId))
            return {};
        return registry.ReadStringDef("Username", "");
    } catch (const EQPXException&) {
        return {};
    }
}

std::string GetDefaultIdentityId()
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey(IdentitiesKey))
            return {};
        return registry.ReadStringDef("Default User ID", "");
    } catch (const EQPXException&) {
        return {};
    }
}

std::string GetStoreRoot(const std::string& identityId)
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (identityId.empty() ||
            !registry.TryOpenKey(std::string(IdentitiesKey) + "\\" + identityId + StoreKeyTail))
            return {};
        std::string root;
        if (!registry.TryReadString("Store Root", root))
            return {};
        return CollapseBackslashes(rt::ExcludeTrailingBackslash(ExpandEnvironmentString(root)));
    } catch (const rt::Exception&) {
        return {};
    }
}

std::string GetOutlookExpressFoldersFile(const std::string& storeFolder)
{
    return rt::ExcludeTrailingBackslash(storeFolder) + "\\Folders.dbx";
}

bool IsFoldersDbxFile(const std::string& fileName)
{
    rt::TKernelHandle file(CreateFileA(fileName.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    uint8_t head[sizeof(Signature)] = {};
    DWORD read = 0;
    if (!ReadFile(file.Get(), head, sizeof(head), &read, nullptr) || read != sizeof(head))
        return false;
    return std::equal(std::begin(head), std::end(head), std::begin(Signature));
}
