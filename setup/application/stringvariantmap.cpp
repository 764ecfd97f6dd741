#include "setup/application/stringvariantmap.h"

namespace setup {

TQPXStringVariantMap::TQPXStringVariantMap() : TQPXStringRecordList(false)
{
    SetSorted(true);
    SetDuplicates(ldError);
}

int32_t TQPXStringVariantMap::AddPair(const std::string& Name, const rt::Variant& Value)
{
    return Add(TStringVariantPair{Name, Value});
}

bool TQPXStringVariantMap::FindName(const std::string& Name, int32_t& Index)
{
    return Find(TStringVariantPair{Name, {}}, Index);
}

TStringVariantPair TQPXStringVariantMap::GetPair(int32_t Index)
{
    return *GetItem(Index);
}

} // namespace setup
