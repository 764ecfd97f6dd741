// TQPXObjectList: a record list of object references that may own them, for lists of objects
// shared between threads. Each record is a reference followed by ExtraSize bytes that start
// zeroed; records compare by the object's address.
#pragma once

#include "foundation/lists/qpxlist.h"
#include "runtime/lists/list.h"

#include <cstdint>

class TQPXObjectList : public TQPXList {
public:
    TQPXObjectList(bool ownsObjects, int32_t extraSize, bool threadSafe);
    ~TQPXObjectList() override;

    // Appended, or at the object's place in a list the user switched to sorted.
    int32_t Add(rt::TObject* object);
    // Deletes count records from index; owned objects are freed.
    void DeleteRange(int32_t index, int32_t count) { Delete(index, count); }
    // The object of a record, read under the read lock.
    rt::TObject* GetObject(int32_t index);

    // The record forms take a record whose first field is the object.
    using TQPXList::IndexOf;
    using TQPXList::Remove;
    int32_t IndexOf(const rt::TObject* object) { return TQPXList::IndexOf(&object); }
    // Frees the object when the list owns it.
    int32_t Remove(const rt::TObject* object) { return TQPXList::Remove(&object); }

    // For callers that walk the list.
    void LockForRead() { AcquireReadLock(); }
    void UnlockAfterRead() { ReleaseReadLock(); }

    bool OwnsObjects() const { return ownsObjects_; }
    int32_t ExtraSize() const { return extraSize_; }

protected:
    // Orders two records by the address of their objects.
    virtual int32_t Compare(const void* record1, const void* record2);

    void CopyItem(const void* source, void* dest) override;
    void FinalizeItems(void* first, int32_t count) override;

private:
    static int32_t CompareRecords(void* context, const void* record1, const void* record2);

    bool ownsObjects_;
    int32_t extraSize_;
};
