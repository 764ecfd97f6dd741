#include "toolbar/lib/properties/stringvariantmap.h"

#include "foundation/lists/stringlists.h"

namespace toolbarlib {

TQPXStringVariantMap::TQPXStringVariantMap(bool threadSafe) : TQPXTypedList(threadSafe)
{
    SetSorted(true);
    SetDuplicates(ldError);
}

void TQPXStringVariantMap::SetComparison(bool caseSensitive, bool localeAware)
{
    TQPXListWriteLock lock(*this);
    if (caseSensitive == caseSensitive_ && localeAware == localeAware_)
        return;
    caseSensitive_ = caseSensitive;
    localeAware_ = localeAware;
    if (Sorted())
        Sort();
    // A cached record may no longer be the first equal one.
    ResetFindCache();
}

void TQPXStringVariantMap::SetCaseSensitive(bool caseSensitive)
{
    SetComparison(caseSensitive, localeAware_);
}

void TQPXStringVariantMap::SetLocaleAware(bool localeAware)
{
    SetComparison(caseSensitive_, localeAware);
}

int32_t TQPXStringVariantMap::Compare(const TStringVariantPair& a, const TStringVariantPair& b)
{
    if (!localeAware_)
        return CompareStringKeys(a.Name, b.Name, caseSensitive_);
    const int result = CompareStringA(LOCALE_USER_DEFAULT, caseSensitive_ ? 0 : NORM_IGNORECASE,
                                      a.Name.data(), static_cast<int>(a.Name.size()), b.Name.data(),
                                      static_cast<int>(b.Name.size()));
    return result - CSTR_EQUAL;
}

int32_t TQPXStringVariantMap::Add(const std::string& name, const rt::Variant& value)
{
    return TQPXTypedList::Add(TStringVariantPair{name, value});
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

} // namespace toolbarlib
