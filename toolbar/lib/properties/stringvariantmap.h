// A sorted map from an 8-bit name to a Variant in the paged record list. Names compare
// ordinally (optionally folding ASCII letters only) or by the user locale; a second equal name
// raises EQPXListDuplicateError.
#pragma once

#include "foundation/lists/typedlist.h"
#include "runtime/variants/variant.h"

#include <string>

namespace toolbarlib {

struct TStringVariantPair {
    std::string Name;
    rt::Variant Value;
};

class TQPXStringVariantMap : public TQPXTypedList<TStringVariantPair> {
public:
    explicit TQPXStringVariantMap(bool threadSafe = false);

    bool CaseSensitive() const { return caseSensitive_; }
    bool LocaleAware() const { return localeAware_; }
    // Both re-sort the map with the new comparison.
    void SetCaseSensitive(bool caseSensitive);
    void SetLocaleAware(bool localeAware);

    // The stored pair's index.
    int32_t Add(const std::string& name, const rt::Variant& value);
    bool FindName(const std::string& name, int32_t& index);
    // The former index of the removed pair, or -1.
    int32_t RemoveName(const std::string& name);
    // A copy taken under the read lock.
    TStringVariantPair GetPair(int32_t index);

protected:
    int32_t Compare(const TStringVariantPair& a, const TStringVariantPair& b) override;

private:
    void SetComparison(bool caseSensitive, bool localeAware);

    bool caseSensitive_ = true;
    bool localeAware_ = false;
};

} // namespace toolbarlib
