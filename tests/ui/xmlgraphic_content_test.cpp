// Image, text and line layers of XML pictures: placement and stretch rules, the fetch-once and
// reset protocol of the external-data handler, text alignment, wrap and ellipsis (checked by
// bounds measured with the same font, never by glyph shapes), and repeated pens.
#include "forms/drawing/icon.h"
#include "tests/forms/fixtures.h"
#include "tests/growth.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "tests/ui/xmlgraphictest.h"
#include "ui/bitmaps/qpxspritebitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace xmlgraphic_content_test {

using forms::TColor;

namespace {

constexpr TColor Blue = RGB(0, 0, 255);

} // namespace

TEST_F(XMLGraphicTest, ImagePlacementAndStretchRules)
{
    struct Case {
        const char* name;
        const char* image;
        int width, height;
        RECT expected;
    };
    const char* proportional = "<Image Name=\"p\"><StretchInfo Proportional=\"1\"/></Image>";
    for (const Case& c : {
             Case{"proportional in a square", proportional, 100, 100, {0, 0, 100, 50}},
             Case{"proportional in a band", proportional, 200, 50, {0, 0, 100, 50}},
             Case{"stretched", "<Image Name=\"p\"/>", 120, 80, {0, 0, 120, 80}},
             Case{"from the right",
                  "<Image Name=\"p\" XPos=\"-10\"><StretchInfo NoStretch=\"1\"/></Image>",
                  150,
                  60,
                  {40, 0, 140, 50}},
             Case{"centred",
                  "<Image Name=\"s\" XPos=\"center\"><StretchInfo NoStretch=\"1\"/></Image>",
                  101,
                  60,
                  {25, 0, 75, 20}},
             Case{"bottom",
                  "<Image Name=\"s\" YPos=\"Bottom\" XPos=\"Right\"><StretchInfo "
                  "NoStretch=\"1\"/></Image>",
                  101,
                  60,
                  {51, 40, 101, 60}},
             Case{"limits",
                  "<Image Name=\"p\"><StretchInfo MaxWidth=\"30\" Height=\"12\"/></Image>",
                  100,
                  100,
                  {0, 0, 30, 12}},
         }) {
        SCOPED_TRACE(c.name);
        TXMLGraphic picture;
        TTestDataHandler handler;
        handler.Images["p"] = {100, 50, Blue};
        handler.Images["s"] = {50, 20, Blue};
        handler.Attach(picture);
        LoadPicture(picture, Document(c.image));
        TSurface surface(c.width + 20, c.height + 20, forms::clWhite);
        DrawInto(picture, surface, forms::Rect(0, 0, c.width, c.height));
        const RECT found = Bounds(surface, Blue);
        EXPECT_TRUE(
            IsRect(found, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom));
    }
}

TEST_F(XMLGraphicTest, FixedStretchSizeMakesAnIconPickItsImage)
{
    // 16 x 16 blue and 32 x 32 red (0xAARRGGBB).
    const TBytes ico =
        MakeIco({{16, IcoImage32(16, 0xFF0000FFu)}, {32, IcoImage32(32, 0xFFFF0000u)}});
    for (const char* info : {"<StretchInfo Width=\"16\" Height=\"16\"/>",
                             "<StretchInfo MinWidth=\"16\" MaxWidth=\"16\" MinHeight=\"16\" "
                             "MaxHeight=\"16\"/>"}) {
        SCOPED_TRACE(info);
        TXMLGraphic picture;
        picture.OnExternalData = [&](TXMLGraphic&, TXMLGraphicExternalData& request) {
            if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request)) {
                auto* icon = new forms::TIcon;
                rt::TMemoryStream stream;
                stream.WriteBuffer(ico.data(), int32_t(ico.size()));
                stream.SetPosition(0);
                icon->LoadFromStream(stream);
                image->SetGraphic(icon, true);
            }
        };
        LoadPicture(picture, Document(std::string("<Image Name=\"icon\">") + info + "</Image>"));
        TSurface surface(40, 40, forms::clWhite);
        DrawInto(picture, surface, forms::Rect(0, 0, 40, 40));
        EXPECT_TRUE(IsRect(Bounds(surface, Blue), 0, 0, 16, 16));
        EXPECT_TRUE(IsRect(Bounds(surface, RGB(255, 0, 0)), 0, 0, 0, 0));
    }
}

TEST_F(XMLGraphicTest, ImageSizesAndNineSliceLines)
{
    TXMLGraphic picture;
    TTestDataHandler handler;
    handler.Images["p"] = {100, 50, Blue};
    handler.Attach(picture);
    LoadPicture(picture, Document("<Image ID=\"i\" Name=\"p\" XPos=\"7\" YPos=\"Bottom\">"
                                  "<StretchInfo TopLineHeight=\"5\" LeftColumnWidth=\"6\"/></Image>"
                                  "<Image ID=\"none\" Name=\"missing\" Width=\"33\"/>"));
    auto& image = Layer<TXMLGraphicImage>(picture, "i");
    EXPECT_EQ(image.Width(), 107);
    EXPECT_EQ(image.Height(), 50); // the keyword counts as an unknown name: 0
    EXPECT_EQ(picture.ResolveLayerValue("i.Width", 0).AsInteger(), 107);
    auto* sprite = dynamic_cast<TQPXSpriteBitmap*>(image.LoadImage());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->CellText("A1"), "0,0,6,5");
    EXPECT_EQ(sprite->CellText("B2"), "6,5,100,50");

    auto& none = Layer<TXMLGraphicImage>(picture, "none");
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(none.Transparent());
    EXPECT_EQ(none.Width(), 33);
}

TEST_F(XMLGraphicTest, ImagesAndTextsAreFetchedOnceUntilReset)
{
    TXMLGraphic picture;
    TTestDataHandler handler;
    handler.Images["p"] = {10, 10, Blue};
    handler.Texts["greeting"] = "Hello";
    // Without a handler at load time, nothing is fetched yet.
    LoadPicture(picture, Document("<Image Name=\"p\"/><Text ID=\"t\" Name=\"greeting\"/>"
                                  "<Text ID=\"empty\" Name=\"greeting\" Value=\"\"/>"
                                  "<Text ID=\"unknown\" Name=\"nosuch\"/>"));
    EXPECT_EQ(handler.ImageRequests, 0);
    handler.Attach(picture);
    TSurface surface(40, 40, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 40, 40));
    DrawInto(picture, surface, forms::Rect(0, 0, 40, 40));
    EXPECT_EQ(handler.ImageRequests, 1);
    EXPECT_EQ(handler.TextRequests, 2); // "greeting" and "nosuch", once each
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "t").GetText(), "Hello");
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "empty").GetText(), "");
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "unknown").GetText(), "nosuch");

    handler.Texts["greeting"] = "Bye";
    picture.InvalidateLayers();
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "t").TextState(), TXMLGraphicText::tsToFetch);
    DrawInto(picture, surface, forms::Rect(0, 0, 40, 40));
    EXPECT_EQ(handler.ImageRequests, 2);
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "t").GetText(), "Bye");
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "empty").TextState(), TXMLGraphicText::tsLiteral);

    // A handler set while loading gives the images at once; its errors reach the caller.
    TXMLGraphic failing;
    failing.OnExternalData = [](TXMLGraphic&, TXMLGraphicExternalData&) {
        throw rt::EInvalidOperation("handler failed");
    };
    EXPECT_THROW(LoadPicture(failing, Document("<Image Name=\"p\"/>")), rt::EInvalidOperation);
}

TEST_F(XMLGraphicTest, TextAlignmentFlagsAndEmptyTexts)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Text ID=\"a\" Value=\"x\" Align=\"right\" VAlign=\"Center\" "
                                  "Wrap=\"True\" Ellipsis=\"Word\"/>"
                                  "<Text ID=\"b\" Value=\"x\" Align=\"Left\" VAlign=\"Bottom\" "
                                  "Ellipsis=\"Path\"/>"
                                  "<Text ID=\"c\" Value=\"x\" Align=\"Middle\" Ellipsis=\"end\"/>"
                                  "<Text ID=\"e\" Name=\"nothing\" IgnoreWhenEmpty=\"1\"/>"));
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "a").GetDrawTextFlags(),
              UINT(DT_RIGHT | DT_VCENTER | DT_WORDBREAK | DT_WORD_ELLIPSIS));
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "b").GetDrawTextFlags(),
              UINT(DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_PATH_ELLIPSIS));
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "c").GetDrawTextFlags(),
              UINT(DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS));

    // No value and no handler: an empty text, width 0, the height of one line.
    auto& empty = Layer<TXMLGraphicText>(picture, "e");
    EXPECT_EQ(empty.GetText(), "");
    EXPECT_EQ(empty.Width(), 0);
    forms::TBitmap measure(1, 1);
    empty.Style().State().SelectInto(measure.Canvas());
    EXPECT_EQ(empty.Height(), measure.Canvas().TextHeight(std::string(" ")));
    TSurface surface(60, 30, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 60, 30));
}

TEST_F(XMLGraphicTest, CentredTextStartsWhereTheMeasuredWidthSays)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Text ID=\"t\" Value=\"Setup\" Left=\"10\" Top=\"5\" "
                                  "fontcolor=\"#000000\" fontsize=\"10\"/>"));
    auto& text = Layer<TXMLGraphicText>(picture, "t");
    forms::TBitmap measure(1, 1);
    text.Style().State().SelectInto(measure.Canvas());
    const int w = measure.Canvas().TextWidth(std::string("Setup"));
    TSurface surface(110, 40, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 110, 40));
    const int d = 100 - w;
    const int start = 10 + d - d / 2;
    const RECT ink = Ink(surface, forms::clWhite);
    EXPECT_GE(ink.left, start);
    EXPECT_LE(ink.right, start + w);
    EXPECT_GE(ink.top, 5);
    EXPECT_GT(ink.right, ink.left);
    EXPECT_EQ(text.Height(), measure.Canvas().TextHeight(std::string("Setup")));
    EXPECT_EQ(text.Width(), w + 10);
}

TEST_F(XMLGraphicTest, EllipsisKeepsALongTextInsideItsBox)
{
    const std::string longText(40, 'W');
    auto inkOf = [&](const std::string& ellipsis) {
        TXMLGraphic picture;
        LoadPicture(picture, Document("<Text Value=\"" + longText +
                                      "\" Align=\"Left\" Width=\"60\" "
                                      "Ellipsis=\"" +
                                      ellipsis + "\" fontcolor=\"#000000\"/>"));
        TSurface surface(200, 30, forms::clWhite);
        DrawInto(picture, surface, forms::Rect(0, 0, 200, 30));
        return Ink(surface, forms::clWhite);
    };
    const RECT ended = inkOf("End");
    EXPECT_GT(ended.right, 30);
    EXPECT_LE(ended.right, 60);
    // Left-aligned texts keep the layer's own width, so without an ellipsis they are cut there too;
    // the ellipsis replaces the last letters rather than cutting one in half.
    const RECT cut = inkOf("None");
    EXPECT_LE(cut.right, 60);
}

TEST_F(XMLGraphicTest, PenLinesRepeatAndReportChanges)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Pen ID=\"p\" Color=\"#FF0000\" RepeatYOffset=\"2\">"
                                  "<Line FromX=\"0\" FromY=\"0\" ToX=\"Width\" ToY=\"0\"/>"
                                  "<Line FromX=\"0\" FromY=\"0\" ToX=\"5\"/></Pen>"
                                  "<Pen ID=\"q\" Style=\"dash\"/><Pen ID=\"r\" Style=\"Dash\"/>"
                                  "<Pen ID=\"d\"/>"));
    auto& pen = Layer<TXMLGraphicPenLayer>(picture, "p");
    EXPECT_EQ(pen.LineCount(), 1u);
    EXPECT_TRUE(pen.DependsOnWidth());
    EXPECT_FALSE(pen.DependsOnHeight());
    forms::TRect changed{};
    EXPECT_TRUE(pen.GetChangedRect({10, 10}, {20, 10}, changed));
    EXPECT_FALSE(pen.GetChangedRect({10, 10}, {10, 30}, changed));
    EXPECT_EQ(Layer<TXMLGraphicPenLayer>(picture, "q").Pen().Style(), forms::psSolid);
    EXPECT_EQ(Layer<TXMLGraphicPenLayer>(picture, "r").Pen().Style(), forms::psDash);
    EXPECT_TRUE(Layer<TXMLGraphicPenLayer>(picture, "d").Empty());

    TSurface surface(20, 10, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 20, 10));
    for (int y = 0; y < 10; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(surface.At(10, y), y % 2 == 0 ? RGB(255, 0, 0) : forms::clWhite);
    }
    EXPECT_EQ(surface.At(0, 4), RGB(255, 0, 0));
    EXPECT_EQ(surface.At(19, 4), RGB(255, 0, 0));
}

// "Alternate" sets every other pixel of a line; "UserStyle" has no dashes of its own and is solid.
TEST_F(XMLGraphicTest, AlternatePenSetsEveryOtherPixel)
{
    const std::string line = "<Line FromX=\"0\" FromY=\"0\" ToX=\"Width\" ToY=\"0\"/>";
    TXMLGraphic picture;
    LoadPicture(picture,
                Document("<Pen ID=\"a\" Color=\"#FF0000\" Style=\"Alternate\" PenWidth=\"3\">" +
                         line +
                         "</Pen><Pen ID=\"u\" Top=\"4\" Color=\"#FF0000\" "
                         "Style=\"UserStyle\">" +
                         line + "</Pen>"));
    EXPECT_EQ(Layer<TXMLGraphicPenLayer>(picture, "a").Pen().Style(), forms::psAlternate);
    EXPECT_EQ(Layer<TXMLGraphicPenLayer>(picture, "u").Pen().Style(), forms::psUserStyle);

    TSurface surface(20, 8, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 20, 8));
    for (int x = 0; x < 19; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NE(surface.At(x, 0), surface.At(x + 1, 0));
        EXPECT_EQ(surface.At(x, 1), forms::clWhite); // cosmetic: one pixel wide
        EXPECT_EQ(surface.At(x, 4), RGB(255, 0, 0));
    }
}

// Pens, frames and lines far wider or longer than the picture draw what shows of them, at once:
// the platform's wide pens and patterned lines cost time and memory with their size.
TEST_F(XMLGraphicTest, OversizedPensFramesAndLinesDrawWhatShows)
{
    std::string manyLines = "<Pen Color=\"#FF0000\" Style=\"Dash\">";
    for (int i = 0; i < MaxXMLGraphicItems; ++i)
        manyLines += "<Line FromX=\"0-16777216\" FromY=\"" + std::to_string(i % 30) +
                     "\" ToX=\"16777216\" ToY=\"" + std::to_string(i % 30) + "\"/>";
    manyLines += "</Pen>";
    const TColor red = RGB(255, 0, 0);
    const TColor green = RGB(0, 255, 0);
    struct Case {
        std::string body;
        std::function<void(const TSurface&)> check;
    };
    auto all = [](TColor color) {
        return [color](const TSurface& s) { EXPECT_TRUE(IsRect(Bounds(s, color), 0, 0, 40, 30)); };
    };
    const Case cases[] = {
        // A frame a million pixels wide covers the picture.
        {"<Rectangle Left=\"10\" Top=\"10\" Width=\"10\" Height=\"10\" Border=\"1000000\" "
         "BorderColor=\"#FF0000\"/>",
         all(red)},
        {"<Pen Color=\"#FF0000\" PenWidth=\"1000000\"><Line FromX=\"0\" FromY=\"0\" ToX=\"Width\" "
         "ToY=\"0\"/></Pen>",
         all(red)},
        // A rectangle reaching 16 million pixels up and left, framed 5 pixels wide, ends at 20.
        {"<Rectangle Left=\"20 - 16777216\" Top=\"20 - 16777216\" Width=\"16777216\" "
         "Height=\"16777216\" Border=\"5\" BorderColor=\"#FF0000\" BgColor=\"#00FF00\"/>",
         [&](const TSurface& s) {
             EXPECT_EQ(s.At(10, 10), green);
             EXPECT_EQ(s.At(20, 10), red);
             EXPECT_EQ(s.At(10, 20), red);
             EXPECT_EQ(s.At(30, 25), forms::clWhite);
         }},
        // Its rounded corner lies millions of pixels away.
        {"<Rectangle Left=\"0-16777216\" Top=\"0-16777216\" Width=\"16777216\" "
         "Height=\"16777216\" Border=\"9\" BorderColor=\"#FF0000\" WidthEllips=\"16777216\" "
         "HeightEllips=\"16777216\"/>",
         all(forms::clWhite)},
        // A thousand dashed lines 32 million pixels long: every row shows dashes.
        {manyLines,
         [&](const TSurface& s) {
             for (int y = 0; y < 30; ++y) {
                 int dashes = 0;
                 for (int x = 0; x < 40; ++x)
                     dashes += s.At(x, y) == red;
                 EXPECT_GT(dashes, 10) << y;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 160));
        TXMLGraphic picture;
        LoadPicture(picture, Document(c.body));
        // Each run draws into a white surface of its own; the last one is checked.
        std::unique_ptr<TSurface> surface;
        EXPECT_LT(FastestRun(2.0,
                             [&] {
                                 surface = std::make_unique<TSurface>(40, 30, forms::clWhite);
                                 DrawInto(picture, *surface, forms::Rect(0, 0, 40, 30));
                             }),
                  2.0);
        c.check(*surface);
    }
}

} // namespace xmlgraphic_content_test
