#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace format_test {

using namespace rt;

namespace {

// "," decimal and "." thousands, money after the amount.
TFormatSettings German()
{
    TFormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.CurrencyString = "EUR";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    return s;
}

struct Case {
    std::string actual;
    std::string expected;
};

void ExpectCases(const std::vector<Case>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

void ExpectFormatError(const std::string& fmt, std::initializer_list<TVarRec> args)
{
    try {
        Format(fmt, args);
        ADD_FAILURE() << "no error for " << fmt;
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '" + fmt + "' invalid or incompatible with argument");
    }
}

} // namespace

TEST(Format, TextsIndexesWidthAndPrecision)
{
    const std::string name = "Setup";
    const TFormatSettings en;
    ExpectCases({
        {Format("%s (Error Code: %d)", {name, 5}), "Setup (Error Code: 5)"},
        {Format("%1:s %0:s %s", {"a", "b", "c"}), "b a b"},
        {Format("Exception class name: %0:s \r\nMessage: %1:s|%0:s", {"E", "m"}),
         "Exception class name: E \r\nMessage: m|E"},
        {Format("[%5s|%-5s|%.2s]", {"ab", "cd", "xyz"}), "[   ab|cd   |xy]"},
        {Format("%*d|%-*d|%.*f", {4, 7, 3, 8, 1, 2.25}, en), "   7|8  |2.3"},
        {Format("%s%s/%s", {'c', std::wstring(L"wide"), std::string_view("v")}), "cwide/v"},
        {Format("100%% %s", {"done"}), "100% done"},
        {Format("no arguments", {}), "no arguments"},
    });
}

TEST(Format, Integers)
{
    const long hresult = static_cast<long>(0x8007000EL);
    const unsigned long dword = 0xFFFFFFFFul;
    ExpectCases({
        {Format("%d|%.4d|%5d|%-5d|", {-5, -5, 42, 42}), "-5|-0005|   42|42   |"},
        {Format("%d", {-5000000000LL}), "-5000000000"},
        {Format("%u|%u", {-1, -1LL}), "4294967295|18446744073709551615"},
        {Format("%x|%x", {-1, -1LL}), "FFFFFFFF|FFFFFFFFFFFFFFFF"},
        {Format("%s ($%.8x)", {"EFilesystemStorageError", hresult}),
         "EFilesystemStorageError ($8007000E)"},
        {Format(" (Error code: 0x%.4x)", {0x12}), " (Error code: 0x0012)"},
        {Format("%.4x|%.2x", {0x12345, 0xab}), "12345|AB"},
        {Format("%d|%x", {dword, dword}), "4294967295|FFFFFFFF"},
        {Format("%d", {18446744073709551615ull}), "18446744073709551615"},
        {Format("%p", {reinterpret_cast<const void*>(0xFF)}),
         std::string(sizeof(void*) * 2 - 2, '0') + "FF"},
    });
}

TEST(Format, FloatsUseTheSettings)
{
    const TFormatSettings en;
    const TFormatSettings de = German();
    ExpectCases({
        {Format("%f|%.0f|%.1f|%5.1f|", {2.5, 2.5, 0.25, -0.04}, en), "2.50|3|0.3|  0.0|"},
        {Format("  Processor Speed: %f", {2394.459}, en), "  Processor Speed: 2394.46"},
        {Format("%e|%.3e", {1234.5, -1234.5}, en), "1.23450000000000E+003|-1.23E+003"},
        {Format("%g|%g|%.3g|%g", {1e20, 1234.5, 1234.5, 1.5e-7}, en), "1E20|1234.5|1.23E3|1.5E-7"},
        {Format("%n|%.0n", {1234567.891, -1234567.891}, en), "1,234,567.89|-1,234,568"},
        {Format("%.1n KB", {1536.0 / 1024}, en), "1.5 KB"},
        {Format("%m|%m", {1234.5, -1234.5}, en), "$1,234.50|($1,234.50)"},
        {Format("%f|%.1n|%m|%m", {2.5, 1234.5, 1234.5, -0.5}, de),
         "2,50|1.234,5|1.234,50 EUR|-0,50 EUR"},
    });
}

TEST(Format, WideFormat)
{
    EXPECT_EQ(WideFormat(L"%s=%d;%s", {std::string("a"), 1, L"\u20AC\U0001F600"}),
              L"a=1;\u20AC\U0001F600");
    EXPECT_EQ(WideFormat(L"%.1n", {1234.5}, German()), L"1.234,5");
    EXPECT_THROW(WideFormat(L"%d", {L"x"}), EConvertError);
}

TEST(Format, MismatchesAndMalformedSpecifiersRaise)
{
    ExpectFormatError("xx %d", {"text"});
    ExpectFormatError("%f", {5});
    ExpectFormatError("%s", {1.5});
    ExpectFormatError("%x", {2.0});
    ExpectFormatError("%p", {1});
    ExpectFormatError("%d %d", {5});
    ExpectFormatError("%2:s", {"a", "b"});
    ExpectFormatError("%*d", {"x", 1});
    ExpectFormatError("%z", {1});
    ExpectFormatError("abc%", {});
    ExpectFormatError("%5", {1});
    // Widths and precisions that would ask for gigabytes.
    ExpectFormatError("%*d", {2147483647, 1});
    ExpectFormatError("%.*d", {kMaxFormatWidth + 1, 1});
    ExpectFormatError("%134217727d", {1});
    ExpectFormatError("%99999999999999999999s", {"a"});
    ExpectFormatError("%.1000001f", {1.5});
    EXPECT_EQ(Format("%*d", {kMaxFormatWidth, 1}).size(), static_cast<size_t>(kMaxFormatWidth));
    EXPECT_THROW(WideFormat(L"%*s", {2147483647, L"x"}), EConvertError);
}

// Format strings can come from outside (branding texts): random ones end in a text of bounded
// size or the format error.
TEST(Format, RandomizedSpecifiersEndInATextOrTheFormatError)
{
    const std::string alphabet = "%%%0123456789*.-:dsxfgnmpueX ";
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round) {
        std::string fmt;
        const int length = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i)
            fmt += alphabet[random() % alphabet.size()];
        const int big = static_cast<int>(random() % 4 == 0 ? random() : random() % 100);
        try {
            const std::string text = Format(fmt, {big, "abc", 2.5, big, L"w", -7});
            EXPECT_LE(text.size(), static_cast<size_t>(8 * kMaxFormatWidth)) << fmt;
        } catch (const EConvertError&) {
        }
    }
}

TEST(FloatToStr, FifteenDigitsSeparatorAndExponentForms)
{
    const TFormatSettings en;
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.15, "0.15"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0, "0"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {-1.5e300, "-1.5E300"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {0.0000123, "1.23E-5"},
        {-0.0000123, "-1.23E-5"},
        {0.000001, "1E-6"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value, en), c.expected) << c.expected;

    const TFormatSettings de = German();
    EXPECT_EQ(FloatToStr(1234.5, de), "1234,5");
    EXPECT_EQ(FloatToStr(1.5e-7, de), "1,5E-7");
}

// Stored float texts are read back with StrToFloat: the scientific form of small values and the
// plain form older versions wrote both give the value again.
TEST(FloatToStr, SmallValuesRoundTripInBothForms)
{
    const TFormatSettings en;
    const TFormatSettings de = German();
    for (double value : {0.0001, 0.00009999, 0.00001, 0.0000123, -0.000045678, 1.5e-300}) {
        EXPECT_EQ(StrToFloat(FloatToStr(value, en), en), value) << FloatToStr(value, en);
        EXPECT_EQ(StrToFloat(FloatToStr(value, de), de), value) << FloatToStr(value, de);
        EXPECT_EQ(StrToFloat(Format("%g", {value}, en), en), value);
    }
    EXPECT_EQ(StrToFloat("0.00001", en), 0.00001);
    EXPECT_EQ(StrToFloat("0.0000123", en), 0.0000123);
    EXPECT_EQ(Format("%g|%g", {0.0001, 0.00001}, en), "0.0001|1E-5");
}

TEST(FloatToStr, FixedFormsAndCurrency)
{
    const TFormatSettings en;
    ExpectCases({
        {FloatToStrF(1234.5, ffExponent, 4, 2, en), "1.235E+03"},
        {FloatToStrF(0, ffExponent, 3, 0, en), "0.00E+0"},
        {FloatToStrF(0.125, ffFixed, 15, 2, en), "0.13"},
        {FloatToStrF(-0.001, ffFixed, 15, 2, en), "0.00"},
        {FloatToStrF(1e16, ffFixed, 15, 2, en), "1E16"},
        {FloatToStrF(1234567.5, ffNumber, 15, 1, en), "1,234,567.5"},
        {FloatToStrF(999.999, ffNumber, 15, 2, en), "1,000.00"},
        {FloatToStrF(1234.5678, ffGeneral, 3, 0, en), "1.23E3"},
        {CurrToStr(1234.5678, en), "1234.5678"},
        {CurrToStr(0.12345, en), "0.1235"},
        {CurrToStr(-3, German()), "-3"},
    });
}

TEST(FormatFloat, Pictures)
{
    const TFormatSettings en;
    ExpectCases({
        {FormatFloat("#,##0.00", 1234.5, en), "1,234.50"},
        {FormatFloat("#,##0", 1234567, en), "1,234,567"},
        {FormatFloat("#,##0.00", 1234.5, German()), "1.234,50"},
        {FormatFloat("0.##", 1.5, en), "1.5"},
        {FormatFloat("0.##", 1, en), "1"},
        {FormatFloat("#.##", 0.5, en), ".5"},
        {FormatFloat("#", 0, en), ""},
        {FormatFloat("0000", 12, en), "0012"},
        {FormatFloat("0.0##", 1.23456, en), "1.235"},
        {FormatFloat("0", 2.5, en), "3"},
        {FormatFloat("0.00", -0.001, en), "0.00"},
        {FormatFloat("0.00E+00", 1234.5, en), "1.23E+03"},
        {FormatFloat("00.0E+0", 1234.5, en), "12.3E+2"},
        {FormatFloat("0.0E-00", 0.00012, en), "1.2E-04"},
        {FormatFloat("0.0e-0", 12345, en), "1.2e4"},
        {FormatFloat("0;(0);zero", -5, en), "(5)"},
        {FormatFloat("0;(0);zero", 0.2, en), "zero"},
        {FormatFloat("0.0;;", 0, en), "0.0"},
        {FormatFloat("$#,##0.00", -5, en), "-$5.00"},
        {FormatFloat("\"x;\"0'y'", 3, en), "x;3y"},
        {FormatFloat("0 \"kg\"", 3, en), "3 kg"},
        {FormatFloat("0.00", 1e20, en), "1E20"},
        {FormatFloat("", 1.5, en), "1.5"},
    });
}

TEST(StrToFloat, LocaleSeparatorAndFailures)
{
    const TFormatSettings en;
    const TFormatSettings de = German();
    const struct {
        const char* text;
        double expected;
    } good[] = {
        {"1.5", 1.5}, {" -2.5e3 ", -2500}, {".5", 0.5}, {"5.", 5}, {"+1E-2", 0.01}, {"1e-400", 0},
    };
    for (const auto& c : good)
        EXPECT_EQ(StrToFloat(c.text, en), c.expected) << c.text;
    EXPECT_EQ(StrToFloat("1,5", de), 1.5);

    for (const char* text :
         {"", " ", "abc", "1,5", "1e", "1.5x", "1e400", "--1", "1 5", ".", "1,000"}) {
        double value = 7;
        EXPECT_FALSE(TryStrToFloat(text, value, en)) << text;
        EXPECT_EQ(value, 7) << text;
        EXPECT_EQ(StrToFloatDef(text, -1, en), -1) << text;
    }
    double value;
    EXPECT_FALSE(TryStrToFloat("1.5", value, de));
    try {
        StrToFloat("1.5x", en);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1.5x' is not a valid floating point value");
    }
}

TEST(StrToInt, ValFormsRangesAndFailures)
{
    const struct {
        const char* text;
        std::int32_t expected;
    } good[] = {
        {"12", 12},
        {"  12", 12},
        {"+5", 5},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"$7fffffff", INT32_MAX},
        {"x10", 16},
    };
    for (const auto& c : good)
        EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;

    for (const char* text : {"", " ", "-", "12 ", "1.0", "2147483648", "-2147483649", "$100000000",
                             "0x", "$", "1a", "\t5", "--1"}) {
        std::int32_t value = 7;
        EXPECT_FALSE(TryStrToInt(text, value)) << text;
        EXPECT_EQ(value, 7) << text;
        EXPECT_EQ(StrToIntDef(text, -3), -3) << text;
    }
    try {
        StrToInt("12 ");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12 ' is not a valid integer value");
    }

    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64(" 5000000000"), 5000000000LL);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 1), 1);
    EXPECT_THROW(StrToInt64("x"), EConvertError);
}

TEST(IntToText, DecimalHexAndBooleans)
{
    ExpectCases({
        {IntToStr(-2147483647 - 1), "-2147483648"},
        {IntToStr(INT64_MIN), "-9223372036854775808"},
        {IntToStr(4294967295u), "4294967295"},
        {IntToHex(255, 4), "00FF"},
        {IntToHex(0, 0), "0"},
        {IntToHex(-1, 1), "FFFFFFFF"},
        {IntToHex(std::int64_t(-1), 1), "FFFFFFFFFFFFFFFF"},
        {IntToHex(0x1234, 2), "1234"},
        {BoolToStr(true), "-1"},
        {BoolToStr(false), "0"},
        {BoolToStr(true, true), "True"},
        {BoolToStr(false, true), "False"},
    });
}

}  // namespace format_test
