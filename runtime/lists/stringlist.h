// String lists: the abstract TStrings contract and TStringList, a list of strings with one
// object each, optionally sorted. Texts are 8-bit strings in the system code page.
#pragma once

#include "runtime/core/scopeexit.h"
#include "runtime/lists/list.h"
#include "runtime/streams/stream.h"

#include <functional>
#include <string>
#include <vector>

namespace rt {

// What a sorted list does with a string that it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// The abstract string list. A descendant provides storage (Get, GetCount, Insert, Delete,
// Clear and, when it keeps objects, GetObject/PutObject); everything else is built on those.
// Strings(i)/Objects(i) read an item, Put/PutObject replace it.
class TStrings : public TObject {
public:
    TStrings() = default;
    ~TStrings() override = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    virtual std::string Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int index) const;
    virtual void Put(int index, const std::string& s);
    virtual void PutObject(int index, TObject* object);
    virtual int GetCapacity() const;
    virtual void SetCapacity(int capacity);

    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    virtual int IndexOf(const std::string& s) const;
    // The first line "name=..." whose name compares equal (CompareStrings), or -1.
    virtual int IndexOfName(const std::string& name) const;
    virtual int IndexOfObject(const TObject* object) const;
    virtual void AddStrings(const TStrings& strings);
    // Replaces the content with the source's lines and objects and takes its delimiter, quote
    // character and name-value separator.
    virtual void Assign(const TStrings& source);

    // Every line followed by CR LF.
    virtual std::string GetTextStr() const;
    // Lines end at CR, LF or CR LF; the text ends at its first null character.
    virtual void SetTextStr(const std::string& text);
    // The stream from its position to its end, read as text.
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName) const;

    // Change notifications are held back until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    int Count() const { return GetCount(); }
    int Capacity() const { return GetCapacity(); }
    std::string Strings(int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    std::string Text() const { return GetTextStr(); }
    void SetText(const std::string& text) { SetTextStr(text); }

    // Name-value lines: "name" + NameValueSeparator + "value".
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    // An empty value deletes the line; a missing name adds one.
    void SetValues(const std::string& name, const std::string& value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char separator) { nameValueSeparator_ = separator; }

    // Items joined by Delimiter; an item holding a blank, a control character, the delimiter
    // or the quote character is quoted, inner quote characters doubled. Reading splits at
    // delimiters and at unquoted blanks and control characters.
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char quoteChar) { quoteChar_ = quoteChar; }
    // DelimitedText with "," and '"', whatever Delimiter and QuoteChar hold.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);

protected:
    // Called by BeginUpdate with true and by the outermost EndUpdate with false.
    virtual void SetUpdateState(bool updating);
    // The order of two strings: in the base, the user locale ignoring case.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;
    int UpdateCount() const { return updateCount_; }

private:
    int updateCount_ = 0;
    char delimiter_ = ',';
    char quoteChar_ = '"';
    char nameValueSeparator_ = '=';
};

// Runs body between BeginUpdate and EndUpdate, so that its changes are announced once, also
// when it raises; then its failure is the one the caller sees, not the announcement's.
template <typename Body> void UpdateStrings(TStrings& strings, Body body)
{
    strings.BeginUpdate();
    auto endUpdate = ScopeExit([&strings] { strings.EndUpdate(); });
    body();
}

// The string list. Index errors raise EStringListError "List index out of bounds (%d)".
// Strings compare in the user locale, ignoring case unless CaseSensitive. With OwnsObjects
// the list deletes the objects of the lines it deletes, clears or holds when destroyed.
class TStringList : public TStrings {
public:
    using TNotifyEvent = std::function<void(TObject* sender)>;
    // Negative when the line at index1 sorts before the one at index2, 0 when equal.
    using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

    explicit TStringList(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
    ~TStringList() override;

    std::string Get(int index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    TObject* GetObject(int index) const override;
    // Refused on a sorted list. Replacing an object does not delete the old one.
    void Put(int index, const std::string& s) override;
    void PutObject(int index, TObject* object) override;
    int GetCapacity() const override { return capacity_; }
    void SetCapacity(int capacity) override;

    // On a sorted list the line goes to its sorted place, subject to Duplicates; with
    // dupIgnore an equal line's index is returned and the object is not taken.
    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* object) override;
    // Insert and Move are refused on a sorted list.
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const std::string& s) const override;

    // Binary search of a sorted list: true with the index of the first equal line, else false
    // with the index where s would go.
    bool Find(const std::string& s, int& index) const;
    // Sort and CustomSort do nothing on a list that is kept sorted.
    void Sort();
    void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
    bool CaseSensitive() const { return caseSensitive_; }
    // A sorted list is sorted again by the new rule.
    void SetCaseSensitive(bool caseSensitive);
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const std::string& s1, const std::string& s2) const override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        std::string text;
        TObject* object;
    };

    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& s, TObject* object);
    void Grow();
    void QuickSort(int low, int high, const TStringListSortCompare& compare);
    void SortItems(const TStringListSortCompare& compare);

    std::vector<Item> items_;
    int capacity_ = 0;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool caseSensitive_ = false;
    bool ownsObjects_;
};

}  // namespace rt
