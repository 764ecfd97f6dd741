#include "foundation/lists/stringvariantmap.h"

#include <windows.h>

TQPXStringVariantMap::TQPXStringVariantMap(bool threadSafe) : TQPXStringRecordList(threadSafe)
{
    SetSorted(true);
    SetDuplicates(ldError);
}

void TQPXStringVariantMap::SetLocaleAware(bool localeAware)
{
    TQPXListWriteLock lock(*this);
    if (localeAware == localeAware_)
        return;
    localeAware_ = localeAware;
    if (Sorted())
        Sort();
    // A cached record may no longer be the first equal one.
    ResetFindCache();
}

int32_t TQPXStringVariantMap::Compare(const TStringVariantPair& a, const TStringVariantPair& b)
{
    if (!localeAware_)
        return CompareKeys(a.Name, b.Name);
    const int result = CompareStringA(LOCALE_USER_DEFAULT, CaseSensitive() ? 0 : NORM_IGNORECASE,
                                      a.Name.data(), static_cast<int>(a.Name.size()), b.Name.data(),
                                      static_cast<int>(b.Name.size()));
    return result - CSTR_EQUAL;
}

int32_t TQPXStringVariantMap::AddPair(const std::string& name, const rt::Variant& value)
{
    return Add(TStringVariantPair{name, value});
}

bool TQPXStringVariantMap::FindName(const std::string& name, int32_t& index)
{
    return Find(TStringVariantPair{name, {}}, index);
}

int32_t TQPXStringVariantMap::RemoveName(const std::string& name)
{
    return Remove(TStringVariantPair{name, {}});
}

TStringVariantPair TQPXStringVariantMap::GetPair(int32_t index)
{
    TQPXListReadLock lock(*this);
    return *GetItem(index);
}
