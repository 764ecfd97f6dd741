// Ranges of character positions of one text and the sorted list that covers a text with them.
// The rich-text renderer, the table builder and the styles of text layers keep per-stretch data
// in range classes derived from TRangeObject.
#pragma once

#include "runtime/lists/list.h"

#include <memory>
#include <vector>

// The foundation library has a TRangeList of its own; these live in the toolkit's namespace.
namespace ui {

// A stretch of 1-based positions; Length 0 is an empty range sitting at Start. Derived classes
// override NewInstance and Assign so that splits and copies keep their own data.
class TRangeObject : public rt::TObject {
public:
    TRangeObject() = default;
    ~TRangeObject() override = default;
    TRangeObject(const TRangeObject&) = delete;
    TRangeObject& operator=(const TRangeObject&) = delete;

    // A new default object of this object's own class.
    virtual std::unique_ptr<TRangeObject> NewInstance() const;
    // A new object of this class covering start .. start + length - 1.
    std::unique_ptr<TRangeObject> CreateRange(int start, int length) const;
    // A new object of this class that is a copy of source.
    std::unique_ptr<TRangeObject> CreateCopy(const TRangeObject& source) const;

    virtual void Assign(const TRangeObject& source);
    // Start moves back by before; the length grows by before + after (negative values shrink).
    virtual void Extend(int before, int after);
    virtual void Offset(int delta);
    virtual void SetRange(int start, int length);
    virtual void SetLength(int length);

    int Start() const { return start_; }
    int Length() const { return length_; }
    int LastPos() const { return start_ + length_ - 1; }

private:
    int start_ = 0;
    int length_ = 0;
};

// Owned ranges sorted by Start, not overlapping. Index errors raise rt::EListError
// "List index out of bounds (<index>)" and change nothing.
class TRangeList {
public:
    TRangeList() = default;
    virtual ~TRangeList() = default;
    TRangeList(const TRangeList&) = delete;
    TRangeList& operator=(const TRangeList&) = delete;

    // Appends (callers append in position order); returns the index.
    int Add(std::unique_ptr<TRangeObject> object);
    void Delete(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    TRangeObject& Items(int index) const;

    // Binary search: the item holding position (an empty one only at its own Start). On a miss
    // index is where a range starting at position would go.
    bool Find(int position, int& index) const;
    TRangeObject* FindObject(int position) const;
    // The item grows by delta and every later item moves by delta.
    void Resize(int index, int delta);
    // Cuts the item after offset positions; returns the second part, inserted behind it.
    TRangeObject& SplitAt(int index, int offset);
    // Makes a boundary at position: True when an item was split (index names the part that
    // starts at position); False when position is not covered or a range already starts there.
    bool SplitAtPos(int position, int& index);
    // Inserts the object at its own Start (which must be covered), splitting the item there when
    // it starts earlier, and moves every item behind it by the object's length.
    int InsertObject(std::unique_ptr<TRangeObject> object, bool& split);

protected:
    void CheckIndex(int index) const;
    std::vector<std::unique_ptr<TRangeObject>> items_;
};

} // namespace ui
