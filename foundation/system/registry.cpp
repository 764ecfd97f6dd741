// TQPXRegistry: the root, the current key and the key operations.
#include "foundation/system/registry.h"

#include "foundation/system/sysinfo.h"

#include <vector>

namespace {

constexpr TRegistryValueType valueTypes[] = {rtUnknown,      rtBinary,     rtInteger, rtString,
                                             rtExpandString, rtStringList, rtInt64};
constexpr DWORD regTypes[] = {REG_NONE,      REG_BINARY,   REG_DWORD, REG_SZ,
                              REG_EXPAND_SZ, REG_MULTI_SZ, REG_QWORD};
constexpr const char* typeNames[] = {"rtUnknown",      "rtBinary",     "rtInteger", "rtString",
                                     "rtExpandString", "rtStringList", "rtInt64"};

// The names of the sub-keys of an absolute path; false when the key does not exist. Listing
// needs no more than enumeration, whatever the object's access mask allows.
bool ListSubKeys(HKEY rootKey, const std::string& path, std::vector<std::string>& names)
{
    rt::TRegKey opened;
    LONG rc = RegOpenKeyExA(rootKey, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                            opened.Put());
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        throw EQPXRegistryWindowsError(rc, TRegistryErrorContext{rootKey, path, {}});
    std::vector<char> buffer(256);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        rc = RegEnumKeyExA(opened.Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr,
                           nullptr);
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() + 256);
            continue;
        }
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc != ERROR_SUCCESS)
            throw EQPXRegistryWindowsError(rc, TRegistryErrorContext{rootKey, path, {}});
        names.emplace_back(buffer.data(), length);
        ++index;
    }
}

std::string DropLeadingBackslash(const std::string& key)
{
    return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

} // namespace

DWORD ValueTypeToRegType(TRegistryValueType valueType)
{
    for (size_t i = 0; i < std::size(valueTypes); ++i)
        if (valueTypes[i] == valueType)
            return regTypes[i];
    return REG_NONE;
}

TRegistryValueType RegTypeToValueType(DWORD regType)
{
    for (size_t i = std::size(regTypes); i-- > 0;)
        if (regTypes[i] == regType)
            return valueTypes[i];
    return rtUnknown;
}

const char* RegistryValueTypeName(TRegistryValueType valueType)
{
    for (size_t i = 0; i < std::size(valueTypes); ++i)
        if (valueTypes[i] == valueType)
            return typeNames[i];
    return typeNames[0];
}

EQPXRegistryTypeMismatch::EQPXRegistryTypeMismatch(TRegistryValueType actualType)
    : EQPXRegistryTypeMismatch(actualType, TRegistryErrorContext{})
{
}

EQPXRegistryTypeMismatch::EQPXRegistryTypeMismatch(TRegistryValueType actualType,
                                                   TRegistryErrorContext context)
    : EQPXRegistryException(std::string("Registry value type mismatch (Actual type: ") +
                            RegistryValueTypeName(actualType) + ")"),
      actualType_(actualType), context_(std::move(context))
{
}

TQPXRegistry::TQPXRegistry(HKEY rootKey, REGSAM access) : rootKey_(rootKey), access_(access)
{
}

TQPXRegistry::~TQPXRegistry()
{
    CloseKey();
}

void TQPXRegistry::RaiseError(LONG code, const std::string& valueName) const
{
    RaiseKeyError(code, currentPath_, valueName);
}

void TQPXRegistry::RaiseKeyError(LONG code, const std::string& keyPath,
                                 const std::string& valueName) const
{
    throw EQPXRegistryWindowsError(static_cast<int32_t>(code),
                                   TRegistryErrorContext{rootKey_, keyPath, valueName});
}

void TQPXRegistry::RaiseTypeMismatch(TRegistryValueType valueType,
                                     const std::string& valueName) const
{
    throw EQPXRegistryTypeMismatch(valueType,
                                   TRegistryErrorContext{rootKey_, currentPath_, valueName});
}

void TQPXRegistry::SetRootKey(HKEY rootKey)
{
    if (rootKey == rootKey_)
        return;
    CloseKey();
    rootKey_ = rootKey;
}

TQPXRegistry::TKeyTarget TQPXRegistry::ResolveKey(const std::string& key) const
{
    bool fromRoot = !IsKeyOpen() || (!key.empty() && key[0] == '\\');
    if (fromRoot) {
        std::string relative = DropLeadingBackslash(key);
        return {rootKey_, relative, relative};
    }
    std::string path = key.empty() ? currentPath_ : currentPath_ + "\\" + key;
    return {currentKey_.Get(), key, path};
}

void TQPXRegistry::SetCurrentKey(rt::TRegKey key, std::string path)
{
    CloseKey();
    currentKey_ = std::move(key);
    currentPath_ = std::move(path);
}

void TQPXRegistry::OpenKey(const std::string& key, bool canCreate)
{
    TKeyTarget target = ResolveKey(key);
    rt::TRegKey opened;
    LONG rc =
        canCreate
            ? RegCreateKeyExA(target.parent, target.relative.c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, access_, nullptr, opened.Put(), nullptr)
            : RegOpenKeyExA(target.parent, target.relative.c_str(), 0, access_, opened.Put());
    if (rc != ERROR_SUCCESS)
        RaiseKeyError(rc, target.path);
    SetCurrentKey(std::move(opened), std::move(target.path));
}

bool TQPXRegistry::TryOpenKey(const std::string& key)
{
    TKeyTarget target = ResolveKey(key);
    rt::TRegKey opened;
    LONG rc = RegOpenKeyExA(target.parent, target.relative.c_str(), 0, access_, opened.Put());
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        RaiseKeyError(rc, target.path);
    SetCurrentKey(std::move(opened), std::move(target.path));
    return true;
}

bool TQPXRegistry::CreateKey(const std::string& key)
{
    TKeyTarget target = ResolveKey(key);
    rt::TRegKey created;
    DWORD disposition = 0;
    LONG rc =
        RegCreateKeyExA(target.parent, target.relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        access_, nullptr, created.Put(), &disposition);
    if (rc != ERROR_SUCCESS)
        RaiseKeyError(rc, target.path);
    return disposition == REG_CREATED_NEW_KEY;
}

void TQPXRegistry::CloseKey()
{
    currentKey_.Reset();
    currentPath_.clear();
}

bool TQPXRegistry::KeyExists(const std::string& key)
{
    TKeyTarget target = ResolveKey(key);
    rt::TRegKey opened;
    LONG rc = RegOpenKeyExA(target.parent, target.relative.c_str(), 0, access_, opened.Put());
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        RaiseKeyError(rc, target.path);
    return true;
}

bool TQPXRegistry::DeleteKey(const std::string& key)
{
    std::string path = ResolveKey(key).path;
    // An empty path names the root itself: deleting "its" tree would empty the whole root before
    // the final deletion failed.
    if (path.empty())
        RaiseKeyError(ERROR_INVALID_PARAMETER, path);
    if (IsKeyOpen() && currentPath_.compare(0, path.size(), path) == 0)
        CloseKey();

    std::vector<std::string> names;
    if (!ListSubKeys(rootKey_, path, names))
        return false;
    for (const std::string& name : names)
        DeleteKey("\\" + path + "\\" + name);

    LONG rc = RegDeleteKeyA(rootKey_, path.c_str());
    if (rc != ERROR_SUCCESS)
        RaiseKeyError(rc, path);
    return true;
}

void TQPXRegistry::GetKeyInfo(TRegKeyInfo& info)
{
    info = TRegKeyInfo{};
    LONG rc = RegQueryInfoKeyA(currentKey_.Get(), nullptr, nullptr, nullptr, &info.NumSubKeys,
                               &info.MaxSubKeyLen, nullptr, &info.NumValues, &info.MaxValueLen,
                               &info.MaxDataLen, nullptr, &info.FileTime);
    if (rc != ERROR_SUCCESS)
        RaiseError(rc);
    if (IsWindows9xFamily()) {
        if (info.MaxSubKeyLen > 0)
            --info.MaxSubKeyLen;
    } else if (GetSystemMetrics(SM_DBCSENABLED) != 0) {
        // Lengths come in characters; names of a double-byte code page need up to twice the bytes.
        info.MaxSubKeyLen *= 2;
        info.MaxValueLen *= 2;
    }
}

bool TQPXRegistry::HasSubKeys()
{
    TRegKeyInfo info;
    GetKeyInfo(info);
    return info.NumSubKeys > 0;
}

bool TQPXRegistry::HasValues()
{
    TRegKeyInfo info;
    GetKeyInfo(info);
    return info.NumValues > 0;
}

void TQPXRegistry::GetKeyNames(rt::TStrings& list)
{
    TRegKeyInfo info;
    GetKeyInfo(info);
    list.SetCapacity(list.Count() + static_cast<int>(info.NumSubKeys));
    std::vector<char> buffer(info.MaxSubKeyLen + 1);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        LONG rc = RegEnumKeyExA(currentKey_.Get(), index, buffer.data(), &length, nullptr, nullptr,
                                nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() + 256);
            continue;
        }
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            RaiseError(rc);
        list.Add(std::string(buffer.data(), length));
        ++index;
    }
}

void TQPXRegistry::GetValueNames(rt::TStrings& list)
{
    TRegKeyInfo info;
    GetKeyInfo(info);
    list.SetCapacity(list.Count() + static_cast<int>(info.NumValues));
    std::vector<char> buffer(info.MaxValueLen + 1);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        LONG rc = RegEnumValueA(currentKey_.Get(), index, buffer.data(), &length, nullptr, nullptr,
                                nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            // A value added since the key information was read may have a longer name.
            buffer.resize(buffer.size() + 256);
            continue;
        }
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            RaiseError(rc);
        list.Add(std::string(buffer.data(), length));
        ++index;
    }
}
