#include "ui/richtext/ranges.h"

#include "runtime/core/exceptions.h"

#include <string>

namespace ui {

std::unique_ptr<TRangeObject> TRangeObject::NewInstance() const
{
    return std::make_unique<TRangeObject>();
}

std::unique_ptr<TRangeObject> TRangeObject::CreateRange(int start, int length) const
{
    auto object = NewInstance();
    object->SetRange(start, length);
    return object;
}

std::unique_ptr<TRangeObject> TRangeObject::CreateCopy(const TRangeObject& source) const
{
    auto object = NewInstance();
    object->Assign(source);
    return object;
}

void TRangeObject::Assign(const TRangeObject& source)
{
    start_ = source.start_;
    length_ = source.length_;
}

void TRangeObject::Extend(int before, int after)
{
    start_ -= before;
    length_ += before + after;
}

void TRangeObject::Offset(int delta)
{
    start_ += delta;
}

void TRangeObject::SetRange(int start, int length)
{
    start_ = start;
    length_ = length;
}

void TRangeObject::SetLength(int length)
{
    length_ = length;
}

void TRangeList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw rt::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TRangeList::Add(std::unique_ptr<TRangeObject> object)
{
    items_.push_back(std::move(object));
    return Count() - 1;
}

void TRangeList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

TRangeObject& TRangeList::Items(int index) const
{
    CheckIndex(index);
    return *items_[index];
}

bool TRangeList::Find(int position, int& index) const
{
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const TRangeObject& item = *items_[mid];
        if (position < item.Start())
            hi = mid - 1;
        else if (item.LastPos() >= position || (item.Length() < 1 && item.Start() == position)) {
            index = mid;
            return true;
        } else
            lo = mid + 1;
    }
    index = lo;
    return false;
}

TRangeObject* TRangeList::FindObject(int position) const
{
    int index = 0;
    return Find(position, index) ? items_[index].get() : nullptr;
}

void TRangeList::Resize(int index, int delta)
{
    CheckIndex(index);
    items_[index]->SetLength(items_[index]->Length() + delta);
    for (int i = index + 1; i < Count(); ++i)
        items_[i]->Offset(delta);
}

TRangeObject& TRangeList::SplitAt(int index, int offset)
{
    CheckIndex(index);
    TRangeObject& old = *items_[index];
    auto second = old.CreateCopy(old);
    second->Extend(-offset, 0);
    old.SetLength(offset);
    TRangeObject& result = *second;
    items_.insert(items_.begin() + index + 1, std::move(second));
    return result;
}

bool TRangeList::SplitAtPos(int position, int& index)
{
    if (!Find(position, index))
        return false;
    const TRangeObject& item = *items_[index];
    if (item.Start() >= position)
        return false;
    SplitAt(index, position - item.Start());
    ++index;
    return true;
}

int TRangeList::InsertObject(std::unique_ptr<TRangeObject> object, bool& split)
{
    int index = 0;
    Find(object->Start(), index);
    split = index < Count() && items_[index]->Start() < object->Start();
    if (split) {
        SplitAt(index, object->Start() - items_[index]->Start());
        ++index;
    }
    const int length = object->Length();
    items_.insert(items_.begin() + index, std::move(object));
    for (int i = index + 1; i < Count(); ++i)
        items_[i]->Offset(length);
    return index;
}

} // namespace ui
