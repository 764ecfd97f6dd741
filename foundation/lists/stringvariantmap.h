// A sorted map from an 8-bit name to a Variant in the paged record list, under the property lists
// of the toolbar library and of the setup's COM calls. Names compare ordinally (optionally folding
// ASCII letters only) or by the user locale; a second equal name raises EQPXListDuplicateError.
#pragma once

#include "foundation/lists/stringlists.h"
#include "runtime/variants/variant.h"

#include <cstdint>
#include <string>

struct TStringVariantPair {
    std::string Name;
    rt::Variant Value;
};

class TQPXStringVariantMap
    : public TQPXStringRecordList<TStringVariantPair, &TStringVariantPair::Name> {
public:
    // Sorted, duplicates refused, case-sensitive and not locale-aware.
    explicit TQPXStringVariantMap(bool threadSafe = false);

    bool LocaleAware() const { return localeAware_; }
    // Re-sorts the map with the new comparison (as SetCaseSensitive does).
    void SetLocaleAware(bool localeAware);

    // Inserts a copy of the value at the name's sorted place; the stored pair's index.
    int32_t AddPair(const std::string& name, const rt::Variant& value);
    // True and the index when the name is present, else false and the insertion index.
    bool FindName(const std::string& name, int32_t& index);
    // The former index of the removed pair, or -1.
    int32_t RemoveName(const std::string& name);
    // A copy taken under the read lock; EQPXListIndexOutOfBounds outside 0..Count-1.
    TStringVariantPair GetPair(int32_t index);

protected:
    int32_t Compare(const TStringVariantPair& a, const TStringVariantPair& b) override;

private:
    bool localeAware_ = false;
};
