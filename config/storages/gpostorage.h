// Group policy in front of a storage. The values under the policy key (below HKEY_CURRENT_USER
// and HKEY_LOCAL_MACHINE; the machine's win) are copied once, on the first read, into a memory
// cache and answer every read of their names; everything else, and every write and delete, goes
// to the base storage, so a policy value keeps overriding what is written.
//
// In the cache a DWORD is an integer (a Boolean read takes it as non-zero), a binary a binary, and
// a string or expandable string (environment variables expanded in both) is kept twice: as 8-bit
// text under its name and as wide text under its name followed by "_WIDE_". Other types, and
// values that cannot be read, are skipped. A read of another kind than the policy's reads as not
// found, not as the base storage's value. Policy changes made later are not seen by the object.
//
// While copying, the system's user and machine critical policy sections are held (when userenv
// offers them) so that policy is not applied halfway through. Every operation is serialised by
// the storage's own lock; no thread-safe decorator is needed.
#pragma once

#include "config/storages/configstorage.h"
#include "config/storages/memorystorage.h"
#include "runtime/threads/threads.h"

#include <windows.h>

#include <memory>
#include <string>

class TQPXRegistry;

class TQPXCachedGPOConfigStorage : public TBaseConfigStorageGPO {
public:
    // The suffix of the wide twin of a string policy value.
    static constexpr const char* kWideSuffix = "_WIDE_";

    // policyKeyPath is relative to both roots. base must not be nil; with ownsBase the storage
    // frees it. Nothing is read yet.
    TQPXCachedGPOConfigStorage(TBaseConfigStorageEx* base, const std::string& policyKeyPath,
                               bool ownsBase);
    ~TQPXCachedGPOConfigStorage() override;

    const std::string& PolicyKeyPath() const { return policyKeyPath_; }
    TBaseConfigStorageEx& BaseStorage() const { return *base_; }
    // Whether userenv's critical policy sections are used while loading.
    bool PolicySectionsAvailable() const { return policySectionsAvailable_; }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    // Both sources leave the stream at position 0.
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    // The policy's wide twin, else the base storage's wide read of the name.
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;
    bool IsPolicyValue(const std::string& name) override;

private:
    using TEnterCriticalPolicySection = HANDLE(WINAPI*)(BOOL machine);
    using TLeaveCriticalPolicySection = BOOL(WINAPI*)(HANDLE section);

    // Fills the cache on the first call; the caller holds lock_.
    void LoadIfNeeded();
    void Load();
    void CopyHive(HKEY rootKey);
    void CopyValue(TQPXRegistry& registry, const std::string& name);

    rt::TCriticalSection lock_;
    TMemoryConfigStorageEx cache_;
    std::string policyKeyPath_;
    TBaseConfigStorageEx* base_;
    std::unique_ptr<TBaseConfigStorageEx> ownedBase_;
    bool policySectionsAvailable_ = false;
    bool loaded_ = false;
    HANDLE userPolicySection_ = nullptr;
    HANDLE machinePolicySection_ = nullptr;
    TEnterCriticalPolicySection enterCriticalPolicySection_ = nullptr;
    TLeaveCriticalPolicySection leaveCriticalPolicySection_ = nullptr;
};
