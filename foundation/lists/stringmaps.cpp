#include "foundation/lists/stringmaps.h"

// --- TQPXStringMap, TQPXStringValueMap --------------------------------------------------------

TQPXStringMap::TQPXStringMap(bool threadSafe) : TQPXStringRecordList(threadSafe)
{
    SetSorted(true);
    SetDuplicates(ldError);
}

int32_t TQPXStringValueMap::Add(const std::string& name, const std::string& value)
{
    return TQPXStringMap::Add(TStringPair{name, value});
}

bool TQPXStringValueMap::Find(const std::string& name, int32_t& index)
{
    return TQPXStringMap::Find(TStringPair{name, {}}, index);
}

int32_t TQPXStringValueMap::IndexOfName(const std::string& name)
{
    return IndexOf(TStringPair{name, {}});
}

bool TQPXStringValueMap::TryGetValue(const std::string& name, std::string& value)
{
    TQPXListReadLock lock(*this);
    // IndexOf rather than Find: a map its user switched to unsorted answers too.
    const int32_t index = IndexOfName(name);
    if (index < 0) {
        value.clear();
        return false;
    }
    value = GetItem(index)->Value;
    return true;
}

std::string TQPXStringValueMap::GetName(int32_t index)
{
    TQPXListReadLock lock(*this);
    return GetItem(index)->Name;
}

std::string TQPXStringValueMap::GetValue(int32_t index)
{
    TQPXListReadLock lock(*this);
    return GetItem(index)->Value;
}

void TQPXStringValueMap::Assign(TQPXStringValueMap& source)
{
    // Clearing first would lose the very pairs to be copied.
    if (&source == this)
        return;
    TQPXListWriteLock lock(*this);
    Clear();
    SetCaseSensitive(source.CaseSensitive());
    SetCapacity(source.GetCapacity());
    SetSorted(source.Sorted());
    for (int32_t i = 0; i < source.Count(); ++i)
        Add(source.GetName(i), source.GetValue(i));
}

// --- TQPXWideStringValueMap -------------------------------------------------------------------

TQPXWideStringValueMap::TQPXWideStringValueMap(bool threadSafe) : TQPXStringRecordList(threadSafe)
{
    SetSorted(true);
    SetDuplicates(ldError);
}

int32_t TQPXWideStringValueMap::Add(const std::string& name, const std::wstring& value)
{
    return TQPXStringRecordList::Add(TWideStringPair{name, value});
}

bool TQPXWideStringValueMap::Find(const std::string& name, int32_t& index)
{
    return TQPXStringRecordList::Find(TWideStringPair{name, {}}, index);
}

std::wstring TQPXWideStringValueMap::GetValue(int32_t index)
{
    TQPXListReadLock lock(*this);
    return GetItem(index)->Value;
}
