// The system's own string containers, built on the typed record lists so that they share their
// memory model, sorting, duplicate policy, find cache and optional thread safety:
// TQPXStringList (the string-list contract over a TQPXStringItemList), TWideStringList (wide
// strings, reads UTF-16 or 8-bit text) and TQPXIntegerList. The string maps are in
// stringmaps.h.
#pragma once

#include "foundation/lists/typedlist.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <string>

// Orders two keys: byte by byte with caseSensitive, else ignoring the case of ASCII letters
// only (other bytes compare as they are, whatever the code page).
int32_t CompareStringKeys(const std::string& a, const std::string& b, bool caseSensitive);

// Records whose key is an 8-bit string member (Key), ordered by CompareStringKeys.
// Case-sensitive after construction.
template <class R, std::string R::*Key> class TQPXStringRecordList : public TQPXTypedList<R> {
public:
    using TQPXTypedList<R>::TQPXTypedList;

    bool CaseSensitive() const { return caseSensitive_; }
    // A sorted list is sorted again by the new rule.
    void SetCaseSensitive(bool caseSensitive)
    {
        TQPXListWriteLock lock(*this);
        if (caseSensitive == caseSensitive_)
            return;
        caseSensitive_ = caseSensitive;
        if (this->Sorted())
            this->Sort();
        // A cached record may no longer be the first equal one.
        this->ResetFindCache();
    }
    int32_t CompareKeys(const std::string& a, const std::string& b) const
    {
        return CompareStringKeys(a, b, caseSensitive_);
    }

protected:
    int32_t Compare(const R& a, const R& b) override { return CompareKeys(a.*Key, b.*Key); }

private:
    bool caseSensitive_ = true;
};

struct TStringItem {
    std::string Text;
    rt::TObject* Object = nullptr;
};

// The items of a TQPXStringList: unsorted and Duplicates ldIgnore after construction. With
// OwnsObjects the objects of records that leave the list are deleted.
class TQPXStringItemList : public TQPXStringRecordList<TStringItem, &TStringItem::Text> {
public:
    TQPXStringItemList(bool ownsObjects, bool threadSafe);
    ~TQPXStringItemList() override;

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

protected:
    void FinalizeItems(void* first, int32_t count) override;

private:
    bool ownsObjects_;
};

// The string-list contract over a record list. Every operation that reads takes the item list's
// read lock and every one that changes it the write lock, so a thread-safe item list makes the
// whole string list thread-safe. Items are separated by CR LF only.
class TQPXStringListTemplateBase : public rt::TStrings {
public:
    explicit TQPXStringListTemplateBase(TQPXList& items) : items_(items) {}

    static constexpr const char* LineSeparator() { return "\r\n"; }

    // Every item followed by CR LF.
    std::string GetTextStr() const override;
    // Clears the list; then each piece before a CR LF, and the rest behind the last one, is
    // added: an empty text gives one empty item, a text ending in CR LF a last empty item, and a
    // lone CR or LF stays inside its item. A null text only clears.
    void SetText(const char* text);
    using rt::TStrings::SetText;
    // The text up to its first null character, as SetText.
    void SetTextStr(const std::string& text) override;
    // The stream from its position to its end, or to its first null byte, as SetText.
    void LoadFromStream(rt::TStream& stream) override;

    int IndexOfName(const std::string& name) const override;
    int IndexOfObject(const rt::TObject* object) const override;
    void AddStrings(const rt::TStrings& strings) override;
    void Assign(const rt::TStrings& source) override;

protected:
    TQPXList& ItemsLock() const { return items_; }

private:
    TQPXList& items_;
};

// Strings of a TQPXStringItemList that it may own.
class TQPXCustomStringList : public TQPXStringListTemplateBase {
public:
    TQPXCustomStringList(TQPXStringItemList* itemList, bool ownsItemList);
    ~TQPXCustomStringList() override;

    std::string Get(int index) const override;
    // Replaces the text in place: a sorted list is not re-sorted and duplicates are not checked.
    void Put(int index, const std::string& s) override;
    int GetCount() const override { return itemList_->Count(); }
    int GetCapacity() const override { return itemList_->GetCapacity(); }
    void SetCapacity(int capacity) override { itemList_->SetCapacity(capacity); }

    // Appended, or at its sorted place under the item list's duplicate rule.
    int Add(const std::string& s) override;
    // Refused on a sorted list.
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    // Refused on a sorted list.
    void Exchange(int index1, int index2) override;
    // Moves the item with its object (nothing is freed on the way); refused on a sorted list.
    void Move(int curIndex, int newIndex) override;
    // Sorted lists only.
    bool Find(const std::string& s, int32_t& index);
    int IndexOf(const std::string& s) const override;

    bool Sorted() const { return itemList_->Sorted(); }
    void SetSorted(bool sorted) { itemList_->SetSorted(sorted); }
    TQPXListDuplicates Duplicates() const { return itemList_->Duplicates(); }
    void SetDuplicates(TQPXListDuplicates duplicates) { itemList_->SetDuplicates(duplicates); }
    bool CaseSensitive() const { return itemList_->CaseSensitive(); }
    void SetCaseSensitive(bool caseSensitive) { itemList_->SetCaseSensitive(caseSensitive); }
    // The item list's order of two texts; names of name=value lines compare with it too.
    int CompareStrings(const std::string& s1, const std::string& s2) const override;

    TQPXStringItemList& ItemList() const { return *itemList_; }

private:
    TQPXStringItemList* itemList_;
    bool ownsItemList_;
};

// Adds the objects of the items.
class TQPXCustomStringObjectList : public TQPXCustomStringList {
public:
    using TQPXCustomStringList::TQPXCustomStringList;

    rt::TObject* GetObject(int index) const override;
    // On a list that owns its objects the previous object is deleted unless it is the new one.
    void PutObject(int index, rt::TObject* object) override;
    int AddObject(const std::string& s, rt::TObject* object) override;
    void InsertObject(int index, const std::string& s, rt::TObject* object) override;

    bool OwnsObjects() const { return ItemList().OwnsObjects(); }
};

class TQPXStringList : public TQPXCustomStringObjectList {
public:
    // Over an item list of its own.
    explicit TQPXStringList(bool ownsObjects = false, bool threadSafe = false);
    // Over a given item list, deleted with the string list when ownsItemList.
    TQPXStringList(TQPXStringItemList* itemList, bool ownsItemList)
        : TQPXCustomStringObjectList(itemList, ownsItemList)
    {
    }
};

// Wide strings, compared in the user's locale; case-sensitive after construction.
class TWideStringList : public TQPXTypedList<std::wstring> {
public:
    explicit TWideStringList(bool threadSafe = false) : TQPXTypedList(threadSafe) {}

    std::wstring GetString(int32_t index);
    bool CaseSensitive() const { return caseSensitive_; }
    // A sorted list is sorted again by the new rule.
    void SetCaseSensitive(bool caseSensitive);

    // Replaces the content with the lines of the stream from its position. A byte-order mark
    // FF FE (little-endian) or FE FF (big-endian), or forceUnicode without a mark, reads UTF-16:
    // CR, LF, CR LF and LF CR each end a line, a final line without an end is kept unless
    // empty, and an odd final byte is ignored. Otherwise the bytes are 8-bit text in the system
    // code page, split at CR, LF or CR LF.
    void LoadFromStream(rt::TStream& stream, bool forceUnicode = false);

protected:
    int32_t Compare(const std::wstring& a, const std::wstring& b) override;

private:
    void LoadUtf16(rt::TStream& stream, bool bigEndian);
    void LoadAnsi(rt::TStream& stream);

    bool caseSensitive_ = true;
};

// 32-bit integers, compared by value.
class TQPXIntegerList : public TQPXTypedList<int32_t> {
public:
    explicit TQPXIntegerList(bool threadSafe = false) : TQPXTypedList(threadSafe) {}

    // The value, read under the read lock.
    int32_t GetItem(int32_t index);

protected:
    int32_t Compare(const int32_t& a, const int32_t& b) override;
};
