#include "foundation/expressions/querywords.h"

using namespace std::string_view_literals;

namespace {

// Blanks and controls, ASCII punctuation, then the typographic marks and byte-order marks that
// pasted text brings along. The text holds a character 0, hence a view with its own length.
constexpr std::wstring_view WordSeparatorCharacters =
    L" \t\n\r\0"
    L"*?-.,;_=/\\&!()[]{}<>@\"':+|#$%`^"
    L"\u00B8\u00A8\u00B4\u00AB\u00BB~\u00A0"
    L"\u2013\u2014\u2018\u2019\u201A\u201C\u201D\u201E\u2026\uFEFF\uFFFE"sv;

} // namespace

TWordSeparatorsList::TWordSeparatorsList(std::wstring_view characters)
{
    AddSeparators(characters);
}

void TWordSeparatorsList::AddSeparator(wchar_t character)
{
    flags_.set(static_cast<char16_t>(character));
}

void TWordSeparatorsList::AddSeparators(std::wstring_view characters)
{
    for (const wchar_t character : characters)
        AddSeparator(character);
}

const TWordSeparatorsList& WordSeparators()
{
    static const TWordSeparatorsList list(WordSeparatorCharacters);
    return list;
}

void InitWordSeparators()
{
    WordSeparators();
}
