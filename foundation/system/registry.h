// The registry access object and the registry helpers. Every configuration storage, the
// installer and the updater go through TQPXRegistry; its read families differ only in how they
// fail:
//   ReadX       raises EQPXRegistryWindowsError (2) for a missing value, EQPXRegistryTypeMismatch
//               for a wrong type or size, EQPXRegistryWindowsError for any other Windows error;
//   TryReadX    returns false for a missing value and raises like ReadX otherwise; the out
//               parameter is then left as it was (TryReadString and TryReadWideString empty
//               it, TryGetDataInfo sets the size to 0);
//   ReadXDef    returns the default for a missing value and raises like ReadX otherwise;
//   ReadXSafe   returns the default on any EQPXRegistryException.
// Names and data are 8-bit texts in the system code page unless the operation says wide.
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

enum TRegistryValueType : int {
    rtUnknown = 0,      // REG_NONE, and any type not listed here when reading
    rtBinary = 1,       // REG_BINARY
    rtInteger = 2,      // REG_DWORD
    rtString = 3,       // REG_SZ
    rtExpandString = 4, // REG_EXPAND_SZ
    rtStringList = 5,   // REG_MULTI_SZ
    rtInt64 = 6,        // REG_QWORD
};

DWORD ValueTypeToRegType(TRegistryValueType valueType);
// rtUnknown for any Windows type without a value of its own.
TRegistryValueType RegTypeToValueType(DWORD regType);
// "rtString" and so on, as error messages show them.
const char* RegistryValueTypeName(TRegistryValueType valueType);

struct TRegKeyInfo {
    DWORD NumSubKeys = 0;
    DWORD MaxSubKeyLen = 0;
    DWORD NumValues = 0;
    DWORD MaxValueLen = 0;
    DWORD MaxDataLen = 0;
    FILETIME FileTime{};
};

// One root key, one access mask and at most one current (open) key. Paths that begin with a
// backslash, and every path while no key is open, are taken from the root; any other path is
// taken relative to the current key. The object belongs to one thread at a time.
class TQPXRegistry : public rt::TObject {
public:
    // root: a predefined root or any open key handle (not owned).
    TQPXRegistry(HKEY rootKey, REGSAM access);
    ~TQPXRegistry() override;
    TQPXRegistry(const TQPXRegistry&) = delete;
    TQPXRegistry& operator=(const TQPXRegistry&) = delete;

    HKEY RootKey() const { return rootKey_; }
    // A different root closes the current key first.
    void SetRootKey(HKEY rootKey);
    HKEY CurrentKey() const { return currentKey_.Get(); }
    // The open key's path below the root, without a leading backslash.
    const std::string& CurrentPath() const { return currentPath_; }
    REGSAM Access() const { return access_; }

    // ---- keys ----------------------------------------------------------------------------------

    bool IsKeyOpen() const { return currentKey_.Valid(); }
    // Opens (or, with canCreate, creates) the key and makes it current. A missing key that may not
    // be created raises EQPXRegistryWindowsError (2).
    void OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key and makes it current; false when it does not exist.
    [[nodiscard]] bool TryOpenKey(const std::string& key);
    // Creates the key, or opens it when present, without making it current; true when created.
    bool CreateKey(const std::string& key);
    void CloseKey();
    // Whether the key opens with Access; the current key is unchanged.
    bool KeyExists(const std::string& key);
    // Deletes the key with all its sub-keys, depth first; closes the current key when its path
    // begins with the key's path. False when the key does not exist.
    bool DeleteKey(const std::string& key);

    // On the current key.
    void GetKeyInfo(TRegKeyInfo& info);
    bool HasSubKeys();
    bool HasValues();
    // Append the names to the list, in the order the registry lists them.
    void GetKeyNames(rt::TStrings& list);
    void GetValueNames(rt::TStrings& list);

    // ---- values of the current key -------------------------------------------------------------

    // A reply that the data need more room counts as existing.
    bool ValueExists(const std::string& name);
    // False when the value does not exist.
    bool DeleteValue(const std::string& name);
    void GetDataInfo(const std::string& name, TRegistryValueType& valueType, DWORD& dataSize);
    [[nodiscard]] bool TryGetDataInfo(const std::string& name, TRegistryValueType& valueType,
                                      DWORD& dataSize);
    TRegistryValueType GetDataType(const std::string& name);
    // Reads into a buffer of dataSize bytes (updated to the size read); false when missing; a
    // buffer that is too small raises (234).
    [[nodiscard]] bool TryGetData(const std::string& name, void* buffer,
                                  TRegistryValueType& valueType, DWORD& dataSize);
    // Appends the bytes of a value of any type to the stream; false when missing.
    [[nodiscard]] bool TryReadDataToStream(const std::string& name, rt::TStream& stream,
                                           TRegistryValueType& valueType);
    void WriteData(const std::string& name, const void* buffer, TRegistryValueType valueType,
                   DWORD dataSize);

    // REG_DWORD of 4 bytes; true when not 0.
    bool ReadBool(const std::string& name);
    [[nodiscard]] bool TryReadBool(const std::string& name, bool& value);
    bool ReadBoolDef(const std::string& name, bool defaultValue);

    // REG_DWORD of 4 bytes, signed.
    int32_t ReadInteger(const std::string& name);
    [[nodiscard]] bool TryReadInteger(const std::string& name, int32_t& value);
    int32_t ReadIntegerDef(const std::string& name, int32_t defaultValue);
    int32_t ReadIntegerSafe(const std::string& name, int32_t defaultValue);

    // REG_BINARY of 8 bytes holding a double; a longer value raises the Windows error 234.
    double ReadFloat(const std::string& name);
    [[nodiscard]] bool TryReadFloat(const std::string& name, double& value);

    // REG_SZ or REG_EXPAND_SZ, cut at the first null character; expand applies to REG_EXPAND_SZ
    // values only.
    std::string ReadString(const std::string& name, bool expand = false);
    [[nodiscard]] bool TryReadString(const std::string& name, std::string& value,
                                     bool expand = false);
    std::string ReadStringDef(const std::string& name, const std::string& defaultValue,
                              bool expand = false);
    std::string ReadStringSafe(const std::string& name, const std::string& defaultValue,
                               bool expand = false);

    // The same through the wide registry calls; the data less their terminating null.
    std::wstring ReadWideString(const std::string& name, bool expand = false);
    [[nodiscard]] bool TryReadWideString(const std::string& name, std::wstring& value,
                                         bool expand = false);

    // REG_BINARY of any size, appended to the stream at its position. The bytes of a value of
    // another type are appended before the type mismatch is raised.
    void ReadBinaryData(const std::string& name, rt::TStream& stream);
    [[nodiscard]] bool TryReadBinaryData(const std::string& name, rt::TStream& stream);

    void WriteBool(const std::string& name, bool value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteFloat(const std::string& name, double value);
    // The terminating null is stored: an empty text writes one null byte.
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    // WriteString that swallows EQPXRegistryException.
    void WriteStringSafe(const std::string& name, const std::string& value);

private:
    // Where a key path lies: the handle to open it from, the path to pass and the path to record.
    struct TKeyTarget {
        HKEY parent;
        std::string relative;
        std::string path;
    };
    TKeyTarget ResolveKey(const std::string& key) const;
    void SetCurrentKey(rt::TRegKey key, std::string path);
    [[nodiscard]] bool TryReadFixed(const std::string& name, void* buffer, DWORD size,
                                    TRegistryValueType allowed);
    // The errors name the root, the key path (the current key's unless given) and the value.
    [[noreturn]] void RaiseError(LONG code, const std::string& valueName = {}) const;
    [[noreturn]] void RaiseKeyError(LONG code, const std::string& keyPath,
                                    const std::string& valueName = {}) const;
    [[noreturn]] void RaiseTypeMismatch(TRegistryValueType valueType,
                                        const std::string& valueName) const;

    HKEY rootKey_;
    rt::TRegKey currentKey_;
    std::string currentPath_;
    REGSAM access_;
};

// ---- helpers -----------------------------------------------------------------------------------

// "HKEY_CURRENT_USER" and so on for the seven predefined roots, else "UNKNOWN".
std::string RootKeyToName(HKEY rootKey);
// Splits "HKEY_LOCAL_MACHINE\Software\X" into its root and "Software\X". A text without
// "HKEY_" (searched case-sensitively) is a path below HKEY_CURRENT_USER; an unknown root name
// also keeps HKEY_CURRENT_USER.
void SplitRegistryPath(const std::string& text, HKEY& rootKey, std::string& path);

QPX_DECLARE_WINDOWS_ERROR(ECopyKeyValuesError, EQPXWindowsError);

// Copies every value (name, type and data) of the source key into the destination key, last
// value first. The source opens for reading, the destination (which must exist) with full
// access; a key that does not open, or a value that cannot be read or written, raises
// ECopyKeyValuesError with the Windows result code. Sub-keys are not copied.
void CopyRegistryKeyValues(HKEY sourceRoot, const std::string& sourcePath, HKEY destinationRoot,
                           const std::string& destinationPath);

// Values of the "Run" key of the machine (allUsers) or of the user. Name and command are
// trimmed of surrounding blanks and control characters; a name empty after trimming names
// nothing (false / nothing deleted); registry errors give false / are swallowed.
bool WriteRunKeyValue(const std::string& name, const std::string& command, bool allUsers);
void DeleteRunKeyValue(const std::string& name, bool allUsers);

// Deletes the key with its sub-keys, then each parent that has no sub-keys left (its values do
// not keep it), up to but not including stopKey. True when every deletion succeeded.
bool DeleteRegistryKeyCascade(HKEY rootKey, const std::string& stopKey, const std::string& key);

// Whether the key opens with the access mask: false when access is denied. With walkUp, a missing
// key is answered by whether it could be created under its nearest existing ancestor. Other
// failures, and a missing key without walkUp, raise ECheckKeyPermissionsError.
bool CheckRegistryKeyAccess(HKEY rootKey, const std::string& key, REGSAM access, bool walkUp);

// The registry this runs on may not enforce access rights. When set, the hook is asked before
// each key that CheckRegistryKeyAccess opens; a result other than ERROR_SUCCESS is taken as the
// result of opening that key. An empty hook restores the plain behaviour.
using TRegistryAccessHook =
    std::function<LONG(HKEY rootKey, const std::string& key, REGSAM access)>;
TRegistryAccessHook SetRegistryAccessHook(TRegistryAccessHook hook);
