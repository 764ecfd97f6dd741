// A configuration storage in one registry key. Encodings: Booleans and integers as REG_DWORD,
// floats as an 8-byte REG_BINARY, strings as REG_SZ (REG_EXPAND_SZ is read too, unexpanded),
// wide strings as REG_SZ holding their UTF-8 text, binaries as REG_BINARY. Optionally binaries
// over 2048 bytes go to a file named after the value in a folder of the user's application
// data. Reads and writes never raise: failures read as not found and write as false.
#pragma once

#include "config/storages/configstorage.h"
#include "foundation/system/registry.h"
#include "runtime/threads/threads.h"

#include <windows.h>

#include <memory>
#include <string>

class TRegistryConfigStorage : public TBaseConfigStorageEx {
public:
    // Binaries above this size go to files when the storage keeps large binaries as files.
    static constexpr int64_t kLargeBinarySize = 2048;

    // keyPath is relative to the root; a trailing backslash is dropped. Binaries stay in the
    // registry.
    TRegistryConfigStorage(HKEY rootKey, const std::string& keyPath, bool mayCreate);
    // The key "highLevelKeyPart\brandingKeyPart\key". With largeBinariesAsFiles the files go to
    // "<application data>\brandingKeyPart\key", created at once; when that folder cannot be found
    // or created, binaries stay in the registry.
    static std::unique_ptr<TRegistryConfigStorage>
    CreateForBranding(HKEY rootKey, const std::string& highLevelKeyPart,
                      const std::string& brandingKeyPart, const std::string& key, bool mayCreate,
                      bool largeBinariesAsFiles);
    ~TRegistryConfigStorage() override;

    HKEY GetRootKey() const { return rootKey_; }
    const std::string& KeyPath() const { return keyPath_; }
    // The folder of the large-binary files; empty while binaries stay in the registry.
    const std::wstring& FileFolder() const { return fileFolder_; }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    // A nil or empty stream deletes the value and reports false.
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

private:
    enum TOpenState { osClosed = 0, osReading = 1, osWriting = 2 };

    // The key stays open between calls, in the mode last used.
    bool OpenForReading();
    bool OpenForWriting(bool mayCreateKey);
    bool OpenKey(REGSAM access, bool create, TOpenState state);
    void CloseKey();

    bool UsesFiles() const { return !fileFolder_.empty(); }
    std::wstring FileNameOf(const std::string& name) const;
    bool FileExists(const std::string& name) const;
    bool ReadFile(const std::string& name, rt::TStream& stream) const;
    bool WriteFile(const std::string& name, rt::TStream& stream) const;
    void DeleteValueFile(const std::string& name) const;

    TOpenState state_ = osClosed;
    bool mayCreate_;
    std::string keyPath_;
    HKEY rootKey_;
    std::unique_ptr<TQPXRegistry> registry_;
    std::wstring fileFolder_;
    // Serialises the file operations of storages shared between threads.
    mutable rt::TCriticalSection fileLock_;
};
