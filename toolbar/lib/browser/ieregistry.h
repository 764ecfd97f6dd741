// Where Internet Explorer keeps its settings in the registry: its version, the registration of
// bands (explorer bars, desk bands, toolbars), the user's search scopes and the start page. The
// toolbar's installation code and the installer both use these; everything runs synchronously
// on the calling thread.
#pragma once

#include "foundation/core/exceptions.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

namespace toolbarlib {

// The foundation declares the family's base and its key-deletion error without fields; these
// carry the root and the key path (and the value name) and keep being caught as the foundation's
// EIERegKeyError. The message is "Error related to key <path> in root key <root name>.".
class EIERegKeyError : public ::EIERegKeyError {
public:
    EIERegKeyError(HKEY rootKey, std::string keyPath);
    const char* ClassName() const override { return "EIERegKeyError"; }
    HKEY RootKey() const { return rootKey_; }
    const std::string& KeyPath() const { return keyPath_; }

private:
    HKEY rootKey_;
    std::string keyPath_;
};

// The value name is a field only: the message names the key.
class EIERegValueError : public EIERegKeyError {
public:
    EIERegValueError(HKEY rootKey, std::string keyPath, std::string valueName)
        : EIERegKeyError(rootKey, std::move(keyPath)), valueName_(std::move(valueName))
    {
    }
    const char* ClassName() const override { return "EIERegValueError"; }
    const std::string& ValueName() const { return valueName_; }

private:
    std::string valueName_;
};

class EIERegKeyOpenFailed : public EIERegKeyError {
public:
    using EIERegKeyError::EIERegKeyError;
    const char* ClassName() const override { return "EIERegKeyOpenFailed"; }
};

class EIERegValueDeleteFailed : public EIERegValueError {
public:
    using EIERegValueError::EIERegValueError;
    const char* ClassName() const override { return "EIERegValueDeleteFailed"; }
};

class EIERegKeyDeleteFailed : public EIERegKeyError {
public:
    using EIERegKeyError::EIERegKeyError;
    const char* ClassName() const override { return "EIERegKeyDeleteFailed"; }
};

// ---- version -----------------------------------------------------------------------------------

struct TIEVersion {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Build = 0;
    int32_t Sub = 0;
    bool operator==(const TIEVersion&) const = default;
};

// "6.0.2900.2180": the trimmed text up to its first character that is neither a digit nor ".",
// read piece by piece; missing pieces are 0. An empty piece (two dots in a row, a trailing dot)
// raises EConvertError.
TIEVersion ParseIEVersion(const std::string& text);
// HKLM "SOFTWARE\Microsoft\Internet Explorer" value "Version"; all zero when it is missing.
TIEVersion GetIEVersion();
// The installed version compared field by field, the first differing field deciding.
bool IsIEVersionAtLeast(const TIEVersion& required);
// The installed major version (text before the first ".") is above 6.
bool IsIE7OrLater();

// ---- bands -------------------------------------------------------------------------------------

enum TIEBandKind : uint8_t {
    InfoBand = 0, // vertical explorer bar
    CommBand = 1, // horizontal explorer bar
    DeskBand = 2,
    IEToolbar = 3, // a value under the browser's "Toolbar" key instead of a category
};

// Registers a band under HKCR and its bar size under HKLM "...\Explorer Bars\<ClassID>". With
// urlBand, or when no file exists at path, the band is a web page shown by the shell's HTML band
// host and path is its URL; otherwise path is the module. Raises EIERegKeyOpenFailed for a key
// that cannot be opened; what was written before stays.
void RegisterIEBand(TIEBandKind kind, const std::string& classID, const std::string& name,
                    const std::string& path, const std::array<uint8_t, 8>& barSize, bool urlBand);
// Removes everything RegisterIEBand may have written for the class; nothing for an empty
// ClassID. Raises EIERegKeyDeleteFailed for an existing key that cannot be deleted.
void UnregisterIEBand(const std::string& classID);

// ---- folders, search scopes, start page --------------------------------------------------------

// The user's "Local AppData" folder + "Microsoft\Internet Explorer\Services\"; empty when the
// shell folder is not named. EGetShellFolderPathError passes through.
std::string GetIEServicesFolder();

// Scopes are sub-keys of HKCU "SOFTWARE\Microsoft\Internet Explorer\SearchScopes", whose value
// "DefaultScope" names the default one; each is named by a plain key name. Any other name (empty,
// with a backslash, "." or "..") is no scope: not found, not the default, nothing removed.
bool IESearchScopeExists(const std::string& scopeKey);
// "DefaultScope" equals the name exactly. Raises EIERegKeyOpenFailed.
bool IsIEDefaultSearchScope(const std::string& scopeKey);
// Clears "DefaultScope" when it names the scope (ignoring case) and deletes the scope's key.
void RemoveIESearchScope(const std::string& scopeKey);

// HKCU "SOFTWARE\Microsoft\Internet Explorer\Main" value "Start Page"; empty when missing.
// Raises EIERegKeyOpenFailed when the key cannot be opened.
std::string GetIEStartPage();
// The start page equals the URL exactly.
bool IsIEStartPage(const std::string& url);

} // namespace toolbarlib
