// Serialises every call to another storage through one critical section per instance. Calls
// from the thread that holds it re-enter. It is never a policy storage, whatever it wraps.
#pragma once

#include "config/storages/configstorage.h"
#include "runtime/threads/threads.h"

#include <memory>
#include <string>

class TThreadSafeConfigStorage : public TBaseConfigStorageEx {
public:
    // inner must not be nil; with ownsInner the storage frees it.
    TThreadSafeConfigStorage(TBaseConfigStorageEx* inner, bool ownsInner);

    TBaseConfigStorageEx& InnerStorage() const { return *inner_; }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

private:
    rt::TCriticalSection lock_;
    TBaseConfigStorageEx* inner_;
    std::unique_ptr<TBaseConfigStorageEx> ownedInner_;
};
