// The plain building blocks of the MAPI readers: the common base that remembers its thread,
// owned entry ids, property-value sets and the rows of a table.
#pragma once

#include "mail/mapidefs.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// MAPI objects belong to the thread that opened them; every wrapper records it.
class TQPXExtendedMapiBase {
public:
    TQPXExtendedMapiBase() : threadId_(GetCurrentThreadId()) {}
    virtual ~TQPXExtendedMapiBase() = default;
    TQPXExtendedMapiBase(const TQPXExtendedMapiBase&) = delete;
    TQPXExtendedMapiBase& operator=(const TQPXExtendedMapiBase&) = delete;

    uint32_t ThreadId() const { return threadId_; }

private:
    uint32_t threadId_;
};

// An owned copy of an entry id.
class TQPXEntryID : public TQPXExtendedMapiBase {
public:
    TQPXEntryID() = default;
    // A value of any type but PT_BINARY raises EQPXMapiErrorWithCode with code 0.
    explicit TQPXEntryID(const SPropValue& value);
    explicit TQPXEntryID(const TQPXEntryID& other);
    TQPXEntryID(int32_t size, const void* data);

    int32_t Size() const { return static_cast<int32_t>(data_.size()); }
    // Null when empty.
    const BYTE* Data() const { return data_.empty() ? nullptr : data_.data(); }
    ENTRYID* EntryId() const
    {
        return data_.empty() ? nullptr
                             : reinterpret_cast<ENTRYID*>(const_cast<BYTE*>(data_.data()));
    }
    bool IsEmpty() const { return data_.empty(); }

    void SetData(int32_t size, const void* data);
    void Clear() { data_.clear(); }
    std::string ToHex() const;
    // A long-term id has none of the bits 0xF8 set in its first flags byte.
    bool IsLongTerm() const { return !data_.empty() && data_[0] < 8; }

private:
    std::vector<BYTE> data_;
};

// The tags a message class reads.
using TMessageClassRequiredProperties = std::vector<ULONG>;

// A set of property values: read from an object (owned, freed through MAPI) or borrowed from a
// table row.
class TQPXPropValues : public TQPXExtendedMapiBase {
public:
    // Reads the tags from the object; warnings pass (values that could not be read come back
    // with type PT_ERROR). A failed allocation, read or free raises EQPXMapiErrorWithCode.
    TQPXPropValues(IMAPIProp* object, const std::vector<ULONG>& tags);
    TQPXPropValues(IMAPIProp* object, std::initializer_list<ULONG> tags)
        : TQPXPropValues(object, std::vector<ULONG>(tags))
    {
    }
    // Borrows the row's values; the row must outlive this set.
    explicit TQPXPropValues(const SRow& row);
    ~TQPXPropValues() override;

    ULONG Count() const { return count_; }
    const SPropValue* Values() const { return values_; }
    bool Owned() const { return owned_; }

    bool HasProp(ULONG tag) const { return Find(tag) != nullptr; }
    // The first value with that tag; raises MAPI_E_NOT_FOUND when there is none.
    const UPropValue& GetValue(ULONG tag) const;
    // A copy of a binary value; raises like GetValue.
    std::unique_ptr<TQPXEntryID> GetEntryID(ULONG tag) const;
    // The 8-bit text of a present string value, else the fallback.
    std::string GetString(ULONG tag, const std::string& fallback = {}) const;

private:
    const SPropValue* Find(ULONG tag) const;

    ULONG count_ = 0;
    SPropValue* values_ = nullptr;
    bool owned_ = false;
};

// All rows of a table, freed with the table helpers of the library.
class TQPXRows : public TQPXExtendedMapiBase {
public:
    // Raises EQPXMapiErrorWithCode when the rows cannot be read.
    TQPXRows(IMAPITable* table, const std::vector<ULONG>& columns);
    ~TQPXRows() override;

    int32_t Index() const { return index_; }
    TQPXPropValues& GetCurrent();
    bool IsEof() const { return index_ >= GetRowCount(); }
    void Next();
    int32_t GetRowCount() const { return rows_ ? static_cast<int32_t>(rows_->cRows) : 0; }

private:
    SRowSet* rows_ = nullptr;
    int32_t index_ = 0;
    std::unique_ptr<TQPXPropValues> current_;
};
