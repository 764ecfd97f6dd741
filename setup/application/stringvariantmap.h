// A sorted map from an 8-bit name to a variant value, for the property lists handed to the
// desktop-search application. Sorted and raising EQPXListDuplicateError on a second equal name
// after construction; SetCaseSensitive(false) folds ASCII case only. Not thread-safe. (The toolbar
// library keeps a map of the same name for its own lists.)
#pragma once

#include "foundation/lists/stringlists.h"
#include "runtime/variants/variant.h"

#include <cstdint>
#include <string>

namespace setup {

struct TStringVariantPair {
    std::string Name;
    rt::Variant Value;
};

class TQPXStringVariantMap
    : public TQPXStringRecordList<TStringVariantPair, &TStringVariantPair::Name> {
public:
    TQPXStringVariantMap();

    // Inserts a copy of the value at the name's sorted place; the index.
    int32_t AddPair(const std::string& Name, const rt::Variant& Value);
    // True and the index when the name is present.
    bool FindName(const std::string& Name, int32_t& Index);
    // A copy; EQPXListIndexOutOfBounds outside 0..Count-1.
    TStringVariantPair GetPair(int32_t Index);
};

} // namespace setup
