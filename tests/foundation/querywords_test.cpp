#include "foundation/expressions/querywords.h"

#include <gtest/gtest.h>

#include <string>

namespace querywords_test {

using namespace std::string_view_literals;

TEST(QueryWords, OperatorAndDateWordsInEnglishAndFrench)
{
    const std::wstring_view operators[][2] = {
        {L"AND", L"ET"},      {L"OR", L"OU"},     {L"NOT", L"NON"},
        {L"EXCEPT", L"SAUF"}, {L"NEAR", L"PRES"}, {L"@ALL", L"@TOUS"},
    };
    ASSERT_EQ(std::size(QueryOperatorWords), std::size(operators));
    for (size_t i = 0; i < std::size(operators); ++i) {
        EXPECT_EQ(QueryOperatorWords[i].English, operators[i][0]);
        EXPECT_EQ(QueryOperatorWords[i].French, operators[i][1]);
    }
    ASSERT_EQ(std::size(QueryDateWords), 2u);
    EXPECT_EQ(QueryDateWords[0].English, L"Today");
    EXPECT_EQ(QueryDateWords[0].French, L"Aujourd'hui");
    EXPECT_EQ(QueryDateWords[1].English, L"Yesterday");
    EXPECT_EQ(QueryDateWords[1].French, L"Hier");
    EXPECT_EQ(QueryClosingBracket, L") ");
}

TEST(QueryWords, TheQuerySeparatorsAndNothingElse)
{
    const std::wstring_view expected[] = {
        L" \t\n\r\0"sv,
        L"*?-.,;_=/\\&!()[]{}<>@\"':+|#$%`^"sv,
        // cedilla, diaeresis, acute accent, guillemets, tilde, no-break space
        L"\x00B8\x00A8\x00B4\x00AB\x00BB~\x00A0"sv,
        // dashes, quotation marks, ellipsis, byte-order mark and its swapped form
        L"\x2013\x2014\x2018\x2019\x201A\x201C\x201D\x201E\x2026\xFEFF\xFFFE"sv,
    };
    std::wstring all;
    for (const std::wstring_view group : expected)
        all += group;
    ASSERT_EQ(all.size(), 54u);

    const TWordSeparatorsList& separators = WordSeparators();
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const auto character = static_cast<wchar_t>(code);
        EXPECT_EQ(separators.IsSeparator(character), all.find(character) != std::wstring::npos)
            << "U+" << std::hex << code;
    }
    // Letters, digits and word-joining characters stay inside words.
    for (const wchar_t character : L"aZ09\x00E9\x00DF\x0416\x4E2D\xFF10"sv)
        EXPECT_FALSE(separators.IsSeparator(character)) << "U+" << std::hex << unsigned(character);
}

TEST(QueryWords, SeparatorListsGrow)
{
    TWordSeparatorsList list(L"\0-"sv);
    EXPECT_TRUE(list.IsSeparator(L'\0'));
    EXPECT_TRUE(list.IsSeparator(L'-'));
    EXPECT_FALSE(list.IsSeparator(L'x'));

    list.AddSeparator(L'x');
    list.AddSeparators(L"\xFFFF\x0100"sv);
    for (const wchar_t character : L"x\xFFFF\x0100"sv)
        EXPECT_TRUE(list.IsSeparator(character)) << "U+" << std::hex << unsigned(character);
    EXPECT_FALSE(list.IsSeparator(L'y'));
    EXPECT_FALSE(TWordSeparatorsList().IsSeparator(L'\0'));
}

}  // namespace querywords_test
