#include "foundation/lists/objectlists.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

rt::TObject* ObjectOf(const void* record)
{
    rt::TObject* object;
    std::memcpy(&object, record, sizeof object);
    return object;
}

int32_t RecordSizeFor(int32_t extraSize)
{
    if (extraSize < 0 || extraSize > INT32_MAX - static_cast<int32_t>(sizeof(rt::TObject*)))
        throw EQPXListException("Invalid extra size: " + std::to_string(extraSize));
    return static_cast<int32_t>(sizeof(rt::TObject*)) + extraSize;
}

} // namespace

TQPXObjectList::TQPXObjectList(bool ownsObjects, int32_t extraSize, bool threadSafe)
    : TQPXList(RecordSizeFor(extraSize), &CompareRecords, this, threadSafe),
      ownsObjects_(ownsObjects), extraSize_(extraSize)
{
}

TQPXObjectList::~TQPXObjectList()
{
    // The base destructor can no longer reach FinalizeItems of this class.
    Clear();
}

int32_t TQPXObjectList::Add(rt::TObject* object)
{
    if (extraSize_ == 0)
        return TQPXList::Add(&object);
    // The list may copy a whole record from what it is given.
    std::unique_ptr<std::byte[]> record(new std::byte[static_cast<size_t>(ItemSize())]());
    std::memcpy(record.get(), &object, sizeof object);
    return TQPXList::Add(record.get());
}

rt::TObject* TQPXObjectList::GetObject(int32_t index)
{
    TQPXListReadLock lock(*this);
    return ObjectOf(GetItem(index));
}

int32_t TQPXObjectList::Compare(const void* record1, const void* record2)
{
    const std::less<rt::TObject*> less;
    rt::TObject* a = ObjectOf(record1);
    rt::TObject* b = ObjectOf(record2);
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

int32_t TQPXObjectList::CompareRecords(void* context, const void* record1, const void* record2)
{
    return static_cast<TQPXObjectList*>(context)->Compare(record1, record2);
}

void TQPXObjectList::CopyItem(const void* source, void* dest)
{
    // The slot is zero-filled: the extra bytes of a new record start empty.
    std::memcpy(dest, source, sizeof(rt::TObject*));
}

void TQPXObjectList::FinalizeItems(void* first, int32_t count)
{
    if (!ownsObjects_)
        return;
    auto* record = static_cast<std::byte*>(first);
    for (int32_t i = 0; i < count; ++i, record += ItemSize())
        delete ObjectOf(record);
}
