// Sorted maps from an 8-bit name to an 8-bit or a wide value. Names are case-sensitive after
// construction and a second equal name raises EQPXListDuplicateError.
#pragma once

#include "foundation/lists/stringlists.h"

#include <cstdint>
#include <string>

struct TStringPair {
    std::string Name;
    std::string Value;
};

struct TWideStringPair {
    std::string Name;
    std::wstring Value;
};

// Sorted, case-sensitive, Duplicates ldError.
class TQPXStringMap : public TQPXStringRecordList<TStringPair, &TStringPair::Name> {
public:
    explicit TQPXStringMap(bool threadSafe = false);
};

class TQPXStringValueMap : public TQPXStringMap {
public:
    using TQPXStringMap::TQPXStringMap;

    int32_t Add(const std::string& name, const std::string& value);
    bool Find(const std::string& name, int32_t& index);
    // The index of name, or -1.
    int32_t IndexOfName(const std::string& name);
    // False with an empty value when the name is absent; never raises for that.
    [[nodiscard]] bool TryGetValue(const std::string& name, std::string& value);
    std::string GetName(int32_t index);
    std::string GetValue(int32_t index);
    // Replaces the content with the source's pairs, in the source's order, after taking its
    // case rule, capacity and sorting; this map keeps its own duplicate rule.
    void Assign(TQPXStringValueMap& source);
};

// The same over wide values.
class TQPXWideStringValueMap
    : public TQPXStringRecordList<TWideStringPair, &TWideStringPair::Name> {
public:
    explicit TQPXWideStringValueMap(bool threadSafe = false);

    int32_t Add(const std::string& name, const std::wstring& value);
    bool Find(const std::string& name, int32_t& index);
    std::wstring GetValue(int32_t index);
};
