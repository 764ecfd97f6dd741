// The storage interface under every configuration section. A storage keeps the values of one
// section somewhere (registry key, ini section, text stream, memory, policy cache) and storages
// stack as decorators. The operations are declared in a fixed order that every storage keeps.
//
// Contract of every storage:
// - A read returns false and leaves its out value untouched when the value does not exist or
//   cannot be read as the asked type; the caller then uses its default.
// - A write returns true when the value was stored; a storage that cannot write returns false.
//   Failures of the underlying store are reported through the result, not raised.
// - Only the project's own exceptions (rt::Exception and below) become false: running out of
//   memory (std::bad_alloc) and programming errors propagate.
// - DeleteValue of a missing name is not an error.
// - ReadBinary writes the bytes into the stream from its current position; callers pass an empty
//   memory stream and read it from position 0.
// Value names are 8-bit texts.
#pragma once

#include "runtime/streams/stream.h"

#include <cstdint>
#include <string>

class TBaseConfigStorage {
public:
    TBaseConfigStorage() = default;
    virtual ~TBaseConfigStorage() = default;
    TBaseConfigStorage(const TBaseConfigStorage&) = delete;
    TBaseConfigStorage& operator=(const TBaseConfigStorage&) = delete;

    [[nodiscard]] virtual bool ReadBool(const std::string& name, bool& value) = 0;
    [[nodiscard]] virtual bool ReadFloat(const std::string& name, double& value) = 0;
    [[nodiscard]] virtual bool ReadInteger(const std::string& name, int32_t& value) = 0;
    [[nodiscard]] virtual bool ReadBinary(const std::string& name, rt::TStream& stream) = 0;
    [[nodiscard]] virtual bool ReadString(const std::string& name, std::string& value) = 0;
    virtual bool WriteBool(const std::string& name, bool value) = 0;
    virtual bool WriteFloat(const std::string& name, double value) = 0;
    virtual bool WriteInteger(const std::string& name, int32_t value) = 0;
    // A nil stream is allowed (the storage decides what it means; the registry deletes).
    virtual bool WriteBinary(const std::string& name, rt::TStream* stream) = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
    virtual void DeleteValue(const std::string& name) = 0;
};

// Every concrete storage derives from this one.
class TBaseConfigStorageEx : public TBaseConfigStorage {
public:
    [[nodiscard]] virtual bool ReadWideString(const std::string& name, std::wstring& value) = 0;
    virtual bool WriteWideString(const std::string& name, const std::wstring& value) = 0;
};

// Storages that know which values group policy sets.
class TBaseConfigStorageGPO : public TBaseConfigStorageEx {
public:
    // True when the name, or the name followed by "_WIDE_", is set by policy.
    virtual bool IsPolicyValue(const std::string& name) = 0;
};
