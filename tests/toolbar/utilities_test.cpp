#include "toolbar/lib/datetimeparser.h"
#include "runtime/core/seam.h"
#include "toolbar/lib/utilities.h"

#include "foundation/core/exceptions.h"
#include "runtime/text/datetime.h"
#include "runtime/core/exceptions.h"
#include "forms/standardcontrols/listview.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace utilities_test {

namespace {

using namespace toolbarlib;

const std::vector<std::string> kMonths = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

int OneHourEast()
{
    return -60;
}

rt::TDateTime Parse(const std::string& text, const std::string& picture, bool gmt = false)
{
    return ParseDateTimeByFormat(text, picture, kMonths, gmt, true, "AM", "PM");
}

TEST(DatePicture, Table)
{
    const auto oneHourEast = rt::ScopedSeam(SetTimeZoneBiasHook, &OneHourEast);
    const double jan1 = rt::EncodeDate(2009, 1, 1);
    const double jan2 = rt::EncodeDate(2009, 1, 2);
    const struct {
        const char* text;
        const char* picture;
        bool gmt;
        double expected;
    } cases[] = {
        // 25 o'clock is 01:00 the next day, then GMT + 1 hour to local time.
        {"1 January 2009 25:30:00 GMT", "d mmmm yyyy hh:nn:ss", true,
         jan2 + rt::EncodeTime(2, 30, 0, 0)},
        {"1 January 2009 25:30:00 GMT", "d mmmm yyyy hh:nn:ss", false,
         jan2 + rt::EncodeTime(1, 30, 0, 0)},
        {"Thu, 01-january-2009 10:00:00 gmt", "ddd, dd-mmm-yyyy hh:nn:ss", true,
         jan1 + rt::EncodeTime(11, 0, 0, 0)},
        // 24 o'clock is the start of the day it is written on (then GMT + 1 hour to local time).
        {"2009-01-01 24:00", "yyyy-mm-dd hh:nn", false, jan1},
        {"2009-01-01 24:30 GMT", "yyyy-mm-dd hh:nn", true, jan1 + rt::EncodeTime(1, 30, 0, 0)},
        {"01/01/50", "mm/dd/yy", false, rt::EncodeDate(2050, 1, 1)},
        {"01/01/51", "mm/dd/yy", false, rt::EncodeDate(1951, 1, 1)},
        {"12:00 PM", "hh:nn ampm", false, rt::EncodeTime(12, 0, 0, 0) + rt::EncodeDate(1900, 1, 1)},
        {"1:15 pm", "h:nn am/pm", false, rt::EncodeTime(13, 15, 0, 0) + rt::EncodeDate(1900, 1, 1)},
        {"3p", "h a/p", false, rt::EncodeTime(15, 0, 0, 0) + rt::EncodeDate(1900, 1, 1)},
        {"10:45", "hh:mm", false, rt::EncodeTime(10, 45, 0, 0) + rt::EncodeDate(1900, 1, 1)},
        {"at 07", "'at' hh", false, rt::EncodeTime(7, 0, 0, 0) + rt::EncodeDate(1900, 1, 1)},
        {"2009-02-03 04:05:06.789", "yyyy-mm-dd hh:nn:ss.zzz", false,
         rt::EncodeDate(2009, 2, 3) + rt::EncodeTime(4, 5, 6, 789)},
        {"1899-12-29 06:00", "yyyy-mm-dd hh:nn", false, -1.25},
        {"1899-12-29 30:00", "yyyy-mm-dd hh:nn", false, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.picture);
        EXPECT_NEAR(Parse(c.text, c.picture, c.gmt), c.expected, 1e-9);
    }
}

TEST(DatePicture, Errors)
{
    const struct {
        const char* text;
        const char* picture;
        const char* message;
    } cases[] = {
        {"12:00 AM", "hh:nn ampm",
         "Hour value is higher than 12 and AM is found in time expression"},
        {"1 AM 2 PM", "h ampm h ampm", "Both AM and Pm seems to be found in expression"},
        // The AM hour is checked first.
        {"1 AM 12 PM", "h ampm h ampm",
         "Hour value is higher than 12 and AM is found in time expression"},
        {"2009-02-30", "yyyy-mm-dd", nullptr},
        {"2009-01-01 49:00", "yyyy-mm-dd hh:nn", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Parse(c.text, c.picture);
            ADD_FAILURE() << "no error";
        } catch (const rt::EConvertError& error) {
            if (c.message) {
                EXPECT_EQ(error.Message(), c.message);
            }
        }
    }
}

TEST(DatePicture, RandomInputEndsInADateOrAConversionError)
{
    std::mt19937 random(31337);
    const char* pictures[] = {"d mmmm yyyy hh:nn:ss", "ddd, dd-mmm-yyyy hh:nn:ss", "c",
                              "yy/m/d h:m am/pm", "'x' dddddd t tt a/p z"};
    const std::string alphabet = "0123456789 :/-,.aApPmMGTJanuary\"'";
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 40); n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        try {
            ParseDateTimeByFormat(text, pictures[random() % 5], kMonths, random() % 2 == 0,
                                  random() % 2 == 0, "AM", "PM");
        } catch (const rt::EConvertError&) {
        }
    }
}

TEST(Urls, DomainQueryAndPrefix)
{
    EXPECT_EQ(ExtractDomainFromURL("  HTTP://www.Example.com/Path?q ", false), "example.com");
    EXPECT_EQ(ExtractDomainFromURL("HTTP://www.Example.com/Path", true), "www.example.com");
    EXPECT_EQ(ExtractDomainFromURL("https://a.bb.cc.dd/x", false), "cc.dd");
    // The scan starts at the third-last character: a one-letter last label keeps one more.
    EXPECT_EQ(ExtractDomainFromURL("https://a.b.c.d/x", false), "b.c.d");
    EXPECT_EQ(ExtractDomainFromURL("localhost", false), "localhost");
    EXPECT_EQ(ExtractDomainFromURL("", false), "");
    EXPECT_EQ(ExtractURLQuery("http://h/p?a=1?b"), "a=1?b");
    EXPECT_EQ(ExtractURLQuery("http://h/p"), "");
    std::string rest = "x";
    EXPECT_TRUE(ExtractAfterPrefix("Tab.", "tab.Value", rest));
    EXPECT_EQ(rest, "Value");
    EXPECT_FALSE(ExtractAfterPrefix("Tab.", "Ta", rest));
    EXPECT_EQ(rest, "");
}

TEST(Escapes, PercentSequencesBecomeBytes)
{
    EXPECT_EQ(
        TEscapeString::ConvertString(&CreateEscaper<TEscapeStringURLToIso>, "a%41%4a%e9%zz+%4"),
        "aAJ\xE9\xFF+%4");
}

TEST(Bytes, Rotations)
{
    EXPECT_EQ(RotateLowByteLeft(0x181, 1), 0x103u);
    EXPECT_EQ(RotateLowByteRight(0x103, 1), 0x181u);
    EXPECT_EQ(RotateLowByteLeft(0x12, 8), 0x12u);
    EXPECT_EQ(RotateLowByteLeft(0xFF0F, 12), 0xFFF0u);
}

class TCounted : public rt::TObject {
public:
    explicit TCounted(int& freed) : freed_(freed) {}
    ~TCounted() override { ++freed_; }

private:
    int& freed_;
};

TEST(ThreadObjectList, EachThreadSeesItsOwnList)
{
    int freed = 0;
    {
        TQPXThreadObjectList list(true);
        EXPECT_EQ(list.GetCount(), 0);
        auto* mine = new TCounted(freed);
        list.Add(mine);
        std::thread other([&] {
            EXPECT_EQ(list.GetCount(), 0);
            list.Add(new TCounted(freed));
            list.Add(new TCounted(freed));
            EXPECT_EQ(list.GetCount(), 2);
            list.ClearThreadList();
            EXPECT_EQ(list.GetCount(), 0);
        });
        other.join();
        EXPECT_EQ(freed, 2);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetItem(0), mine);
        EXPECT_THROW(list.GetItem(1), EQPXListIndexOutOfBounds);
    }
    EXPECT_EQ(freed, 3); // the rest goes with the list
}

TEST(Popup, StaysInsideTheWorkArea)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    POINT inside{work.left + 10, work.top + 10};
    FitPopupToWorkArea(inside, 100, 50);
    EXPECT_EQ(inside.x, work.left + 10);
    EXPECT_EQ(inside.y, work.top + 10);

    POINT corner{work.right - 20, work.bottom - 10};
    FitPopupToWorkArea(corner, 100, 50);
    EXPECT_EQ(corner.x, work.right - 100);
    EXPECT_EQ(corner.y, work.bottom - 10 - 50);

    POINT tooBig{work.right - 5, work.top + 5};
    FitPopupToWorkArea(tooBig, work.right + 100, work.bottom + 100);
    EXPECT_EQ(tooBig.x, 0);
    EXPECT_EQ(tooBig.y, 0);
}

TEST(VariantDefaults, OnlyTheExactTypes)
{
    EXPECT_TRUE(VariantToBooleanDef(rt::Variant(true), false));
    EXPECT_TRUE(VariantToBooleanDef(rt::Variant(0), true));
    EXPECT_EQ(VariantToStringDef(rt::Variant(L"w"), L"d"), L"w");
    EXPECT_EQ(VariantToStringDef(rt::Variant(2.5f), L"d"), L"2.5");
    EXPECT_EQ(VariantToStringDef(rt::Variant("narrow"), L"d"), L"d");
    EXPECT_EQ(VariantToStringDef(rt::Variant(3), L"d"), L"d");
}

class DoubleBuffering : public FormsTest {};

TEST_F(DoubleBuffering, ReachesEveryWindowedControlButListViews)
{
    auto* form = new forms::TForm(&forms::Application());
    auto* outer = new forms::TPanel(form);
    outer->SetParent(form);
    auto* inner = new forms::TPanel(form);
    inner->SetParent(outer);
    auto* edit = new forms::TEdit(form);
    edit->SetParent(inner);
    auto* list = new forms::TListView(form);
    list->SetParent(outer);
    auto* inList = new forms::TPanel(form);
    inList->SetParent(list);
    auto* label = new forms::TLabel(form);
    label->SetParent(inner);

    SetDoubleBufferedRecursive(*form, true);
    for (forms::TWinControl* on :
         std::initializer_list<forms::TWinControl*>{form, outer, inner, edit})
        EXPECT_TRUE(on->DoubleBuffered()) << on->ClassInfo().ClassName();
    EXPECT_FALSE(list->DoubleBuffered());
    EXPECT_FALSE(inList->DoubleBuffered());

    // Off again below the outer panel only.
    SetDoubleBufferedRecursive(*outer, false);
    EXPECT_TRUE(form->DoubleBuffered());
    EXPECT_FALSE(outer->DoubleBuffered());
    EXPECT_FALSE(inner->DoubleBuffered());
    EXPECT_FALSE(edit->DoubleBuffered());
    delete form;
}

} // namespace

}  // namespace utilities_test
