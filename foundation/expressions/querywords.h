// The vocabulary of the desktop-search query language: operator and date words in English and
// French, and the characters that separate the words of a query.
#pragma once

#include <bitset>
#include <string_view>

struct TQueryWordPair {
    std::wstring_view English;
    std::wstring_view French;
};

inline constexpr TQueryWordPair QueryOperatorWords[6] = {
    {L"AND", L"ET"},      {L"OR", L"OU"},     {L"NOT", L"NON"},
    {L"EXCEPT", L"SAUF"}, {L"NEAR", L"PRES"}, {L"@ALL", L"@TOUS"},
};

inline constexpr TQueryWordPair QueryDateWords[2] = {
    {L"Today", L"Aujourd'hui"},
    {L"Yesterday", L"Hier"},
};

inline constexpr std::wstring_view QueryClosingBracket = L") ";

// One flag per UTF-16 code unit; a character is a separator when its flag is set.
class TWordSeparatorsList {
public:
    explicit TWordSeparatorsList(std::wstring_view characters = {});

    void AddSeparator(wchar_t character);
    void AddSeparators(std::wstring_view characters);
    bool IsSeparator(wchar_t character) const { return flags_[static_cast<char16_t>(character)]; }

private:
    std::bitset<65536> flags_;
};

// The process-wide list of the query language's separators, made by InitWordSeparators at the
// program's start, else on first use.
const TWordSeparatorsList& WordSeparators();
void InitWordSeparators();
