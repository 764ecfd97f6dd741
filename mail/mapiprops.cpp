#include "mail/mapiprops.h"

#include "mail/mapiapi.h"
#include "mail/mapierrors.h"
#include "runtime/text/hextext.h"

#include <cstring>

// ---- TQPXEntryID -------------------------------------------------------------------------------

TQPXEntryID::TQPXEntryID(const SPropValue& value)
{
    if (PropType(value.ulPropTag) != PT_BINARY)
        throw EQPXMapiErrorWithCode(0);
    SetData(static_cast<int32_t>(value.Value.bin.cb), value.Value.bin.lpb);
}

TQPXEntryID::TQPXEntryID(const TQPXEntryID& other) : TQPXExtendedMapiBase(), data_(other.data_)
{
}

TQPXEntryID::TQPXEntryID(int32_t size, const void* data)
{
    SetData(size, data);
}

void TQPXEntryID::SetData(int32_t size, const void* data)
{
    if (size <= 0 || data == nullptr) {
        data_.clear();
        return;
    }
    const BYTE* bytes = static_cast<const BYTE*>(data);
    data_.assign(bytes, bytes + size);
}

std::string TQPXEntryID::ToHex() const
{
    return rt::HexEncode(data_.data(), data_.size());
}

// ---- TQPXPropValues ----------------------------------------------------------------------------

TQPXPropValues::TQPXPropValues(IMAPIProp* object, const std::vector<ULONG>& tags)
{
    SPropTagArray* tagArray = nullptr;
    const ULONG tagCount = static_cast<ULONG>(tags.size());
    CheckMapiResult(MapiAllocateBuffer(static_cast<ULONG>(SizedSPropTagArray(tagCount)),
                                       reinterpret_cast<void**>(&tagArray)));
    tagArray->cValues = tagCount;
    if (tagCount)
        std::memcpy(tagArray->aulPropTag, tags.data(), tagCount * sizeof(ULONG));
    const HRESULT result = object->GetProps(tagArray, 0, &count_, &values_);
    const ULONG freed = MapiFreeBuffer(tagArray);
    owned_ = true;
    if (FAILED(result)) {
        // A provider may hand back a partial array even when it fails.
        if (values_)
            MapiFreeBuffer(values_);
        values_ = nullptr;
        count_ = 0;
        throw EQPXMapiErrorWithCode(result, object);
    }
    if (values_ == nullptr)
        count_ = 0;
    if (FAILED(static_cast<HRESULT>(freed))) {
        MapiFreeBuffer(values_);
        values_ = nullptr;
        throw EQPXMapiErrorWithCode(static_cast<HRESULT>(freed));
    }
}

TQPXPropValues::TQPXPropValues(const SRow& row) : count_(row.cValues), values_(row.lpProps)
{
    if (values_ == nullptr)
        count_ = 0;
}

TQPXPropValues::~TQPXPropValues()
{
    // A destructor cannot raise: a failed free leaves nothing to recover.
    if (owned_ && values_)
        MapiFreeBuffer(values_);
}

const SPropValue* TQPXPropValues::Find(ULONG tag) const
{
    for (ULONG i = 0; i < count_; ++i)
        if (values_[i].ulPropTag == tag)
            return &values_[i];
    return nullptr;
}

const UPropValue& TQPXPropValues::GetValue(ULONG tag) const
{
    const SPropValue* value = Find(tag);
    if (value == nullptr)
        throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
    return value->Value;
}

std::unique_ptr<TQPXEntryID> TQPXPropValues::GetEntryID(ULONG tag) const
{
    const SPropValue* value = Find(tag);
    if (value == nullptr)
        throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
    return std::make_unique<TQPXEntryID>(*value);
}

std::string TQPXPropValues::GetString(ULONG tag, const std::string& fallback) const
{
    const SPropValue* value = Find(tag);
    if (value == nullptr)
        return fallback;
    return value->Value.lpszA ? value->Value.lpszA : std::string();
}

// ---- TQPXRows ----------------------------------------------------------------------------------

TQPXRows::TQPXRows(IMAPITable* table, const std::vector<ULONG>& columns)
{
    std::vector<ULONG> tagArray(1 + columns.size());
    tagArray[0] = static_cast<ULONG>(columns.size());
    std::copy(columns.begin(), columns.end(), tagArray.begin() + 1);
    CheckMapiResult(MapiHrQueryAllRows(table, reinterpret_cast<SPropTagArray*>(tagArray.data()),
                                       0x7FFFFFFF, &rows_));
}

TQPXRows::~TQPXRows()
{
    current_.reset();
    if (rows_)
        MapiFreeProws(rows_);
}

TQPXPropValues& TQPXRows::GetCurrent()
{
    if (!current_) {
        if (IsEof())
            throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
        current_ = std::make_unique<TQPXPropValues>(rows_->aRow[index_]);
    }
    return *current_;
}

void TQPXRows::Next()
{
    current_.reset();
    ++index_;
}
