#include "network/updater/updaterregistry.h"

#include "foundation/system/registry.h"

namespace {

const char* SkipBackslashes(const std::string& name)
{
    const char* text = name.c_str();
    while (*text == '\\')
        ++text;
    return text;
}

bool Usable(HKEY key)
{
    return TUpdaterRegKeyTraits::IsValid(key);
}

// The raw bytes of a value; false when it cannot be read.
bool ReadRawValue(HKEY key, const std::string& name, DWORD& type, std::string& bytes)
{
    bytes.clear();
    if (!Usable(key))
        return false;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        bytes.resize(size);
        LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (result == ERROR_SUCCESS) {
            bytes.resize(size);
            return true;
        }
        if (result != ERROR_MORE_DATA)
            break;
    }
    bytes.clear();
    return false;
}

[[noreturn]] void RaiseWriteError()
{
    throw ERegistryException("Could not write string to registry");
}

} // namespace

HKEY OpenRegKey(HKEY parent, const std::string& name, REGSAM access)
{
    if (!Usable(parent))
        return InvalidRegKey();
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, SkipBackslashes(name), 0, access, &key) != ERROR_SUCCESS)
        return InvalidRegKey();
    return key;
}

HKEY CreateRegSubKey(HKEY parent, const std::string& name)
{
    HKEY key = nullptr;
    if (!Usable(parent) ||
        RegCreateKeyExA(parent, SkipBackslashes(name), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        throw ERegistryException("Could not create the requested key");
    return key;
}

bool CloseRegKey(HKEY key)
{
    if (!Usable(key))
        return false;
    return RegCloseKey(key) == ERROR_SUCCESS;
}

void EnumRegSubKeys(HKEY key, std::vector<std::string>& list)
{
    list.clear();
    if (!Usable(key))
        return;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof(name);
        LONG result = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        list.emplace_back(name, size);
    }
}

bool DeleteRegSubKey(HKEY parent, const std::string& name)
{
    return Usable(parent) && RegDeleteKeyA(parent, SkipBackslashes(name)) == ERROR_SUCCESS;
}

std::string ReadRegString(HKEY key, const std::string& name)
{
    DWORD type = 0;
    std::string bytes;
    if (!ReadRawValue(key, name, type, bytes) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // Stored values may or may not carry their terminating null.
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return bytes;
}

int32_t ReadRegDWord(HKEY key, const std::string& name)
{
    DWORD type = 0;
    std::string bytes;
    if (!ReadRawValue(key, name, type, bytes) || type != REG_DWORD || bytes.size() != 4)
        return -1;
    int32_t value = 0;
    memcpy(&value, bytes.data(), 4);
    return value;
}

void ReadRegBinary(HKEY key, const std::string& name, rt::TMemoryStream& stream)
{
    stream.Clear();
    DWORD type = 0;
    std::string bytes;
    if (!ReadRawValue(key, name, type, bytes))
        return;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

void WriteRegString(HKEY key, const std::string& name, const std::string& text)
{
    if (!Usable(key) ||
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
        RaiseWriteError();
}

void WriteRegDWord(HKEY key, const std::string& name, int32_t value)
{
    if (!Usable(key) ||
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value)) != ERROR_SUCCESS)
        RaiseWriteError();
}

void WriteRegBinary(HKEY key, const std::string& name, rt::TStream& stream)
{
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!Usable(key) || RegSetValueExA(key, name.c_str(), 0, REG_BINARY,
                                       reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS)
        RaiseWriteError();
}

std::string FindApplicationRootFolder(const std::string& appId, const std::string& baseKey)
{
    TUpdaterRegKey base(OpenRegKey(HKEY_LOCAL_MACHINE, baseKey, KEY_READ));
    std::vector<std::string> names;
    EnumRegSubKeys(base.Get(), names);
    for (const std::string& name : names) {
        TUpdaterRegKey systemKey(OpenRegKey(base.Get(), name + "\\System", KEY_READ));
        if (systemKey && ReadRegString(systemKey.Get(), "AppId") == appId)
            return ReadRegString(systemKey.Get(), "RootFolder");
    }
    return {};
}

std::string ReadCurrentVersionValue(const std::string& name)
{
    TUpdaterRegKey key(
        OpenRegKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", KEY_READ));
    return ReadRegString(key.Get(), name);
}

std::string ReadRegistryPathValue(const std::string& text)
{
    HKEY root = HKEY_CURRENT_USER;
    std::string path;
    SplitRegistryPath(text, root, path);
    // The key lies between the first and the last backslash of the whole text.
    const size_t first = text.find('\\');
    const size_t last = text.rfind('\\');
    if (first == std::string::npos)
        return {};
    std::string key = last > first ? text.substr(first + 1, last - first - 1) : std::string();
    if (text.find("HKEY_") == std::string::npos)
        key = text.substr(0, last); // no root named: the key starts at the beginning
    TUpdaterRegKey opened(OpenRegKey(root, key, KEY_READ));
    return ReadRegString(opened.Get(), text.substr(last + 1));
}
