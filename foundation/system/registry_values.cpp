// TQPXRegistry: typed reads and writes of the current key's values.
#include "foundation/system/registry.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/text/sysutils.h"

#include <vector>

namespace {

bool IsStringType(TRegistryValueType valueType)
{
    return valueType == rtString || valueType == rtExpandString;
}

} // namespace

// ---- raw data
// ------------------------------------------------------------------------------------

bool TQPXRegistry::TryGetDataInfo(const std::string& name, TRegistryValueType& valueType,
                                  DWORD& dataSize)
{
    DWORD regType = REG_NONE;
    dataSize = 0;
    LONG rc =
        RegQueryValueExA(currentKey_.Get(), name.c_str(), nullptr, &regType, nullptr, &dataSize);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        RaiseError(rc, name);
    valueType = RegTypeToValueType(regType);
    return true;
}

void TQPXRegistry::GetDataInfo(const std::string& name, TRegistryValueType& valueType,
                               DWORD& dataSize)
{
    if (!TryGetDataInfo(name, valueType, dataSize))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
}

TRegistryValueType TQPXRegistry::GetDataType(const std::string& name)
{
    TRegistryValueType valueType = rtUnknown;
    DWORD dataSize = 0;
    GetDataInfo(name, valueType, dataSize);
    return valueType;
}

bool TQPXRegistry::ValueExists(const std::string& name)
{
    TRegistryValueType valueType = rtUnknown;
    DWORD dataSize = 0;
    return TryGetDataInfo(name, valueType, dataSize);
}

bool TQPXRegistry::DeleteValue(const std::string& name)
{
    LONG rc = RegDeleteValueA(currentKey_.Get(), name.c_str());
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        RaiseError(rc, name);
    return true;
}

bool TQPXRegistry::TryGetData(const std::string& name, void* buffer, TRegistryValueType& valueType,
                              DWORD& dataSize)
{
    DWORD regType = REG_NONE;
    LONG rc = RegQueryValueExA(currentKey_.Get(), name.c_str(), nullptr, &regType,
                               static_cast<BYTE*>(buffer), &dataSize);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        RaiseError(rc, name);
    valueType = RegTypeToValueType(regType);
    return true;
}

bool TQPXRegistry::TryReadDataToStream(const std::string& name, rt::TStream& stream,
                                       TRegistryValueType& valueType)
{
    DWORD dataSize = 0;
    if (!TryGetDataInfo(name, valueType, dataSize))
        return false;
    std::vector<BYTE> data(dataSize);
    if (!TryGetData(name, data.data(), valueType, dataSize))
        return false;
    stream.WriteBuffer(data.data(), static_cast<int32_t>(dataSize));
    return true;
}

void TQPXRegistry::WriteData(const std::string& name, const void* buffer,
                             TRegistryValueType valueType, DWORD dataSize)
{
    LONG rc = RegSetValueExA(currentKey_.Get(), name.c_str(), 0, ValueTypeToRegType(valueType),
                             static_cast<const BYTE*>(buffer), dataSize);
    if (rc != ERROR_SUCCESS)
        RaiseError(rc, name);
}

// A value of one allowed type and exactly `size` bytes. Longer data do not fit the buffer and
// fail with the Windows error 234; the type and size are checked after the data were read.
bool TQPXRegistry::TryReadFixed(const std::string& name, void* buffer, DWORD size,
                                TRegistryValueType allowed)
{
    TRegistryValueType valueType = rtUnknown;
    DWORD dataSize = size;
    if (!TryGetData(name, buffer, valueType, dataSize))
        return false;
    if (valueType != allowed || dataSize != size)
        RaiseTypeMismatch(valueType, name);
    return true;
}

// ---- Booleans, integers, floats ----------------------------------------------------------------

bool TQPXRegistry::TryReadBool(const std::string& name, bool& value)
{
    int32_t number = 0;
    if (!TryReadInteger(name, number))
        return false;
    value = number != 0;
    return true;
}

bool TQPXRegistry::ReadBool(const std::string& name)
{
    bool value = false;
    if (!TryReadBool(name, value))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
    return value;
}

bool TQPXRegistry::ReadBoolDef(const std::string& name, bool defaultValue)
{
    bool value = false;
    return TryReadBool(name, value) ? value : defaultValue;
}

bool TQPXRegistry::TryReadInteger(const std::string& name, int32_t& value)
{
    int32_t number = 0;
    if (!TryReadFixed(name, &number, sizeof number, rtInteger))
        return false;
    value = number;
    return true;
}

int32_t TQPXRegistry::ReadInteger(const std::string& name)
{
    int32_t value = 0;
    if (!TryReadInteger(name, value))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
    return value;
}

int32_t TQPXRegistry::ReadIntegerDef(const std::string& name, int32_t defaultValue)
{
    int32_t value = 0;
    return TryReadInteger(name, value) ? value : defaultValue;
}

int32_t TQPXRegistry::ReadIntegerSafe(const std::string& name, int32_t defaultValue)
{
    try {
        return ReadIntegerDef(name, defaultValue);
    } catch (const EQPXRegistryException&) {
        return defaultValue;
    }
}

bool TQPXRegistry::TryReadFloat(const std::string& name, double& value)
{
    double number = 0;
    if (!TryReadFixed(name, &number, sizeof number, rtBinary))
        return false;
    value = number;
    return true;
}

double TQPXRegistry::ReadFloat(const std::string& name)
{
    double value = 0;
    if (!TryReadFloat(name, value))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
    return value;
}

void TQPXRegistry::WriteBool(const std::string& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TQPXRegistry::WriteInteger(const std::string& name, int32_t value)
{
    WriteData(name, &value, rtInteger, sizeof value);
}

void TQPXRegistry::WriteFloat(const std::string& name, double value)
{
    WriteData(name, &value, rtBinary, sizeof value);
}

// ---- strings -----------------------------------------------------------------------------------

bool TQPXRegistry::TryReadString(const std::string& name, std::string& value, bool expand)
{
    value.clear();
    TRegistryValueType valueType = rtUnknown;
    DWORD dataSize = 0;
    if (!TryGetDataInfo(name, valueType, dataSize))
        return false;
    if (!IsStringType(valueType))
        RaiseTypeMismatch(valueType, name);
    std::string text(dataSize, '\0');
    if (!TryGetData(name, text.data(), valueType, dataSize))
        return false;
    if (!IsStringType(valueType))
        RaiseTypeMismatch(valueType, name);
    text.resize(dataSize);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    value = valueType == rtExpandString && expand ? ExpandEnvironmentString(text) : text;
    return true;
}

std::string TQPXRegistry::ReadString(const std::string& name, bool expand)
{
    std::string value;
    if (!TryReadString(name, value, expand))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
    return value;
}

std::string TQPXRegistry::ReadStringDef(const std::string& name, const std::string& defaultValue,
                                        bool expand)
{
    std::string value;
    return TryReadString(name, value, expand) ? value : defaultValue;
}

std::string TQPXRegistry::ReadStringSafe(const std::string& name, const std::string& defaultValue,
                                         bool expand)
{
    try {
        return ReadStringDef(name, defaultValue, expand);
    } catch (const EQPXRegistryException&) {
        return defaultValue;
    }
}

bool TQPXRegistry::TryReadWideString(const std::string& name, std::wstring& value, bool expand)
{
    value.clear();
    // The 9x family has no wide registry calls.
    if (IsWindows9xFamily()) {
        std::string text;
        if (!TryReadString(name, text, expand))
            return false;
        value = rt::AnsiToWide(text);
        return true;
    }

    std::wstring wideName = rt::AnsiToWide(name);
    DWORD regType = REG_NONE;
    DWORD dataSize = 0;
    LONG rc = RegQueryValueExW(currentKey_.Get(), wideName.c_str(), nullptr, &regType, nullptr,
                               &dataSize);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        RaiseError(rc, name);
    if (!IsStringType(RegTypeToValueType(regType)))
        RaiseTypeMismatch(RegTypeToValueType(regType), name);

    // Data written by another program may have an odd byte count: the buffer is rounded up to
    // whole characters and the registry is told the real size, so such data read like any other.
    std::wstring text((static_cast<size_t>(dataSize) + 1) / 2, L'\0');
    rc = RegQueryValueExW(currentKey_.Get(), wideName.c_str(), nullptr, &regType,
                          reinterpret_cast<BYTE*>(text.data()), &dataSize);
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        RaiseError(rc, name);
    if (!IsStringType(RegTypeToValueType(regType)))
        RaiseTypeMismatch(RegTypeToValueType(regType), name);
    // Whole characters only: a last odd byte is half a character and is left out.
    text.resize(static_cast<size_t>(dataSize) / 2);
    // Only a terminating null goes: data stored without one keep their last character.
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    value = RegTypeToValueType(regType) == rtExpandString && expand ? ExpandEnvironmentStringW(text)
                                                                    : text;
    return true;
}

std::wstring TQPXRegistry::ReadWideString(const std::string& name, bool expand)
{
    std::wstring value;
    if (!TryReadWideString(name, value, expand))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
    return value;
}

void TQPXRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteData(name, value.c_str(), rtString, static_cast<DWORD>(value.size() + 1));
}

void TQPXRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    WriteData(name, value.c_str(), rtExpandString, static_cast<DWORD>(value.size() + 1));
}

void TQPXRegistry::WriteStringSafe(const std::string& name, const std::string& value)
{
    try {
        WriteString(name, value);
    } catch (const EQPXRegistryException&) {
    }
}

// ---- binary data -------------------------------------------------------------------------------

bool TQPXRegistry::TryReadBinaryData(const std::string& name, rt::TStream& stream)
{
    TRegistryValueType valueType = rtUnknown;
    if (!TryReadDataToStream(name, stream, valueType))
        return false;
    if (valueType != rtBinary)
        RaiseTypeMismatch(valueType, name);
    return true;
}

void TQPXRegistry::ReadBinaryData(const std::string& name, rt::TStream& stream)
{
    if (!TryReadBinaryData(name, stream))
        RaiseError(ERROR_FILE_NOT_FOUND, name);
}
