// A configuration storage in memory that remembers deletions as well as values: the cache of the
// group-policy storage. Names compare in the user's locale ignoring case. Every write succeeds.
// A read answers a record of the asked kind only, except that a Boolean read also takes an
// integer record (non-zero is true), because Boolean policies are DWORD values.
// No lock of its own: a storage shared between threads needs a lock around it.
#pragma once

#include "config/storages/configstorage.h"
#include "foundation/lists/typedlist.h"

#include <cstdint>
#include <string>
#include <vector>

enum TConfigValueKind : uint8_t {
    cvkBoolean = 0,
    cvkDouble = 1,
    cvkInteger = 2,
    cvkBinary = 3,
    cvkString = 4,
    cvkWideString = 5,
    cvkDeletion = 6, // a name deleted before it held any value
};

// One name of the memory storage. Only the member of the record's kind is meaningful; a deleted
// record keeps its kind and value.
struct TConfigModificationRecord {
    std::string Name;
    TConfigValueKind Kind = cvkDeletion;
    bool Deleted = false;
    bool Boolean = false;
    double Float = 0;
    int32_t Integer = 0;
    std::vector<uint8_t> Binary;
    std::string Text;
    std::wstring WideText;
};

// Records sorted by name, compared with CompareString (user locale, NORM_IGNORECASE).
class TConfigModificationList
    : public TQPXKeyedRecordList<TConfigModificationRecord, &TConfigModificationRecord::Name> {
public:
    TConfigModificationList();

protected:
    int32_t CompareKeys(const std::string& a, const std::string& b) override;
};

class TMemoryConfigStorageEx : public TBaseConfigStorageEx {
public:
    TMemoryConfigStorageEx() = default;

    // True when the name has a record, deleted or not.
    bool HasRecord(const std::string& name);

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    // Appends the stored bytes at the stream's position.
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    // Stores the whole stream from its start; a nil stream stores no bytes.
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    // Marks the record deleted, or adds a deletion record for an unknown name.
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

private:
    // The live record of the name, or nullptr.
    const TConfigModificationRecord* FindLive(const std::string& name);
    // The record of the name (added when missing) made live with the kind; the values of other
    // kinds are released.
    TConfigModificationRecord& Revive(const std::string& name, TConfigValueKind kind);

    TConfigModificationList list_;
};
