// Registry helpers: root names, "ROOT\path" texts, the Run key, cascading deletion and access
// checks.
#include "foundation/system/registry.h"

#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <utility>
#include <vector>

namespace {

const char* const runKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct TRootName {
    HKEY root;
    const char* name;
};

const TRootName rootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
};

rt::TSeam<TRegistryAccessHook> accessHook;

LONG CallAccessHook(HKEY rootKey, const std::string& key, REGSAM access)
{
    const TRegistryAccessHook hook = accessHook.Get();
    return hook ? hook(rootKey, key, access) : ERROR_SUCCESS;
}

// The text before the last backslash; empty when there is none.
std::string ParentPath(const std::string& key)
{
    size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

} // namespace

std::string RootKeyToName(HKEY rootKey)
{
    for (const TRootName& entry : rootNames)
        if (entry.root == rootKey)
            return entry.name;
    return "UNKNOWN";
}

void CopyRegistryKeyValues(HKEY sourceRoot, const std::string& sourcePath, HKEY destinationRoot,
                           const std::string& destinationPath)
{
    rt::TRegKey source, destination;
    LONG code = RegOpenKeyExA(sourceRoot, sourcePath.c_str(), 0, KEY_READ, source.Put());
    if (code != ERROR_SUCCESS)
        throw ECopyKeyValuesError(code);
    code = RegOpenKeyExA(destinationRoot, destinationPath.c_str(), 0, KEY_ALL_ACCESS,
                         destination.Put());
    if (code != ERROR_SUCCESS)
        throw ECopyKeyValuesError(code);
    DWORD count = 0, maxName = 0, maxData = 0;
    code = RegQueryInfoKeyW(source.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &count, &maxName, &maxData, nullptr, nullptr);
    if (code != ERROR_SUCCESS)
        throw ECopyKeyValuesError(code);
    std::vector<wchar_t> name(maxName + 1);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD index = count; index-- > 0;) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        code = RegEnumValueW(source.Get(), index, name.data(), &nameSize, nullptr, &type,
                             data.data(), &dataSize);
        if (code != ERROR_SUCCESS)
            throw ECopyKeyValuesError(code);
        code = RegSetValueExW(destination.Get(), name.data(), 0, type, data.data(), dataSize);
        if (code != ERROR_SUCCESS)
            throw ECopyKeyValuesError(code);
    }
}

void SplitRegistryPath(const std::string& text, HKEY& rootKey, std::string& path)
{
    rootKey = HKEY_CURRENT_USER;
    path = text;
    if (text.find("HKEY_") == std::string::npos)
        return;
    size_t slash = text.find('\\');
    std::string rootName = rt::UpperCase(text.substr(0, slash));
    path = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    for (const TRootName& entry : rootNames)
        if (rootName == entry.name) {
            rootKey = entry.root;
            return;
        }
}

bool WriteRunKeyValue(const std::string& name, const std::string& command, bool allUsers)
{
    // A name of blanks only would be the key's unnamed value, which may be another program's.
    const std::string valueName = rt::Trim(name);
    if (valueName.empty())
        return false;
    try {
        TQPXRegistry registry(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, KEY_SET_VALUE);
        registry.OpenKey(runKeyPath, true);
        registry.WriteString(valueName, rt::Trim(command));
        return true;
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

void DeleteRunKeyValue(const std::string& name, bool allUsers)
{
    const std::string valueName = rt::Trim(name);
    if (valueName.empty())
        return;
    try {
        TQPXRegistry registry(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, KEY_SET_VALUE);
        if (registry.TryOpenKey(runKeyPath))
            registry.DeleteValue(valueName);
    } catch (const EQPXRegistryException&) {
    }
}

bool DeleteRegistryKeyCascade(HKEY rootKey, const std::string& stopKey, const std::string& key)
{
    bool result;
    try {
        TQPXRegistry registry(rootKey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE);
        result = registry.DeleteKey(key);
    } catch (const EQPXRegistryException&) {
        result = false;
    }
    if (stopKey == key)
        return result;

    for (std::string parent = ParentPath(key);
         !parent.empty() && !rt::AnsiSameText(parent, stopKey); parent = ParentPath(parent)) {
        try {
            TQPXRegistry registry(rootKey, KEY_READ);
            if (!registry.TryOpenKey(parent)) {
                result = false;
                continue;
            }
            if (registry.HasSubKeys())
                break;
            registry.CloseKey();
            TQPXRegistry deleter(rootKey, DELETE);
            result = deleter.DeleteKey(parent) && result;
        } catch (const EQPXRegistryException&) {
            result = false;
        }
    }
    return result;
}

bool CheckRegistryKeyAccess(HKEY rootKey, const std::string& key, REGSAM access, bool walkUp)
{
    std::string path = !key.empty() && key[0] == '\\' ? key.substr(1) : key;
    LONG rc = CallAccessHook(rootKey, path, access);
    if (rc == ERROR_SUCCESS) {
        rt::TRegKey opened;
        rc = RegOpenKeyExA(rootKey, path.c_str(), 0, access, opened.Put());
    }
    if (rc == ERROR_SUCCESS)
        return true;
    if (rc == ERROR_ACCESS_DENIED)
        return false;
    if (rc != ERROR_FILE_NOT_FOUND || !walkUp || path.empty())
        throw ECheckKeyPermissionsError(static_cast<int32_t>(rc));
    return CheckRegistryKeyAccess(rootKey, ParentPath(path), access | KEY_CREATE_SUB_KEY, true);
}

TRegistryAccessHook SetRegistryAccessHook(TRegistryAccessHook hook)
{
    return accessHook.Set(std::move(hook));
}
