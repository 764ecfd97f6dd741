#include "config/storages/memorystorage.h"

#include <windows.h>

#include <algorithm>

TConfigModificationList::TConfigModificationList() : TQPXKeyedRecordList(false)
{
    SetSorted(true);
}

int32_t TConfigModificationList::CompareKeys(const std::string& a, const std::string& b)
{
    const int result =
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                       b.data(), static_cast<int>(b.size()));
    if (result != 0)
        return result - CSTR_EQUAL;
    // Only invalid arguments fail; keep the order total anyway.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

const TConfigModificationRecord* TMemoryConfigStorageEx::FindLive(const std::string& name)
{
    const int32_t index = list_.IndexOfKey(name);
    if (index < 0)
        return nullptr;
    const TConfigModificationRecord* record = list_.GetItem(index);
    return record->Deleted ? nullptr : record;
}

TConfigModificationRecord& TMemoryConfigStorageEx::Revive(const std::string& name,
                                                          TConfigValueKind kind)
{
    TConfigModificationRecord& record = *list_.GetOrAddRecord(name);
    record.Kind = kind;
    record.Deleted = false;
    if (kind != cvkBinary)
        std::vector<uint8_t>().swap(record.Binary);
    if (kind != cvkString)
        std::string().swap(record.Text);
    if (kind != cvkWideString)
        std::wstring().swap(record.WideText);
    return record;
}

bool TMemoryConfigStorageEx::HasRecord(const std::string& name)
{
    return list_.IndexOfKey(name) >= 0;
}

// --- reads ------------------------------------------------------------------------------------

bool TMemoryConfigStorageEx::ReadBool(const std::string& name, bool& value)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record)
        return false;
    if (record->Kind == cvkBoolean)
        value = record->Boolean;
    else if (record->Kind == cvkInteger)
        value = record->Integer != 0;
    else
        return false;
    return true;
}

bool TMemoryConfigStorageEx::ReadFloat(const std::string& name, double& value)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record || record->Kind != cvkDouble)
        return false;
    value = record->Float;
    return true;
}

bool TMemoryConfigStorageEx::ReadInteger(const std::string& name, int32_t& value)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record || record->Kind != cvkInteger)
        return false;
    value = record->Integer;
    return true;
}

bool TMemoryConfigStorageEx::ReadBinary(const std::string& name, rt::TStream& stream)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record || record->Kind != cvkBinary)
        return false;
    if (!record->Binary.empty())
        stream.WriteBuffer(record->Binary.data(), static_cast<int32_t>(record->Binary.size()));
    return true;
}

bool TMemoryConfigStorageEx::ReadString(const std::string& name, std::string& value)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record || record->Kind != cvkString)
        return false;
    value = record->Text;
    return true;
}

bool TMemoryConfigStorageEx::ReadWideString(const std::string& name, std::wstring& value)
{
    const TConfigModificationRecord* record = FindLive(name);
    if (!record || record->Kind != cvkWideString)
        return false;
    value = record->WideText;
    return true;
}

// --- writes -----------------------------------------------------------------------------------

bool TMemoryConfigStorageEx::WriteBool(const std::string& name, bool value)
{
    Revive(name, cvkBoolean).Boolean = value;
    return true;
}

bool TMemoryConfigStorageEx::WriteFloat(const std::string& name, double value)
{
    Revive(name, cvkDouble).Float = value;
    return true;
}

bool TMemoryConfigStorageEx::WriteInteger(const std::string& name, int32_t value)
{
    Revive(name, cvkInteger).Integer = value;
    return true;
}

bool TMemoryConfigStorageEx::WriteBinary(const std::string& name, rt::TStream* stream)
{
    std::vector<uint8_t> bytes;
    if (stream) {
        const int64_t size = stream->Size();
        bytes.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
        stream->SetPosition(0);
        if (!bytes.empty())
            stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    Revive(name, cvkBinary).Binary = std::move(bytes);
    return true;
}

// The value is copied before the record is looked up: adding a record moves the others, and the
// value may be the text of one of them.
bool TMemoryConfigStorageEx::WriteString(const std::string& name, const std::string& value)
{
    std::string copy = value;
    Revive(name, cvkString).Text = std::move(copy);
    return true;
}

bool TMemoryConfigStorageEx::WriteWideString(const std::string& name, const std::wstring& value)
{
    std::wstring copy = value;
    Revive(name, cvkWideString).WideText = std::move(copy);
    return true;
}

void TMemoryConfigStorageEx::DeleteValue(const std::string& name)
{
    // A new record starts as a deletion record; an existing one keeps its kind and value.
    list_.GetOrAddRecord(name)->Deleted = true;
}
