// XML pictures: document rules, errors, sizes and their cache, expressions (literal -1, dotted
// references, rounding, screen density), groups, gradients and rectangles, drawn into 32-bit
// DIB sections.
#include "forms/drawing/screen.h"
#include "runtime/core/seam.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "tests/ui/xmlgraphictest.h"

#include <gtest/gtest.h>

namespace xmlgraphic_test {

using forms::TColor;

namespace {

// Restores the screen density however a test ends.
struct TDensity {
    explicit TDensity(int ppi) : seam(forms::TScreen::SetPixelsPerInchOverride, ppi) {}
    const rt::TScopedSeam<int> seam;
};

} // namespace

TEST_F(XMLGraphicTest, DocumentRules)
{
    struct Case {
        const char* xml;
        const char* error; // null: loads
    };
    for (const Case& c : {
             Case{"<?xml version=\"1.0\"?><XML><XMLGraphic/></XML>",
                  "XMLGraphic XML node not found."},
             Case{"<!-- c --><XML><XMLGraphic/></XML>", "XMLGraphic XML node not found."},
             Case{"<Root><XMLGraphic/></Root>", "XMLGraphic XML node not found."},
             Case{"<XML><Other/></XML>", "XMLGraphic XML node not found."},
             Case{"<XML><XMLGraphic></XML>", "TXMLGraphic: Invalid XML."},
             Case{"", "TXMLGraphic: Invalid XML."},
             // A document type is refused even where the parser loads it, entities expanded.
             Case{"<!DOCTYPE XML [<!ENTITY w \"20\">]><XML><XMLGraphic Width=\"&w;\"/></XML>",
                  "TXMLGraphic: Invalid XML."},
             Case{"<xml><Other/><xmlgraphic Width=\"20\"/><XMLGraphic Width=\"5\"/></xml>",
                  nullptr},
         }) {
        SCOPED_TRACE(c.xml);
        TXMLGraphic picture;
        try {
            LoadPicture(picture, c.xml);
            EXPECT_EQ(c.error, nullptr);
        } catch (const EInvalidXMLGraphic& e) {
            ASSERT_NE(c.error, nullptr) << e.Message();
            EXPECT_EQ(e.Message(), c.error);
            EXPECT_NE(dynamic_cast<const rt::EInvalidGraphic*>(&e), nullptr);
        }
        if (!c.error) {
            EXPECT_EQ(picture.Width(), 20);
            EXPECT_EQ(picture.Height(), 0);
            EXPECT_TRUE(picture.Empty());
            EXPECT_TRUE(picture.Transparent());
        }
    }

    // Unknown elements, text and comments are skipped; a refused document keeps the old layers.
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Triangle/>text<!-- c --><rectangle BgColor=\"#FF0000\"/>"));
    ASSERT_EQ(picture.Layers().Count(), 1);
    EXPECT_FALSE(picture.Empty());
    EXPECT_THROW(LoadPicture(picture, "<XML>"), EInvalidXMLGraphic);
    EXPECT_EQ(picture.Layers().Count(), 1);
}

TEST_F(XMLGraphicTest, RefusedOperationsAndLimits)
{
    TXMLGraphic picture;
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const EInvalidXMLGraphicOperation& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    rt::TMemoryStream stream;
    EXPECT_EQ(message([&] { picture.SaveToStream(stream); }),
              "Cannot save a TXMLGraphic to a stream");
    EXPECT_EQ(message([&] { picture.SetWidth(1); }), "Cannot resize TXMLGraphic");
    EXPECT_EQ(message([&] { picture.LoadFromClipboardFormat(0, nullptr, nullptr); }),
              "Cannot load a TXMLGraphic from clipboard");
    TXMLGraphicRect layer(picture);
    EXPECT_EQ(message([&] { layer.LoadFromStream(stream); }),
              "Cannot load a TBaseXMLGraphicLayer from stream");
    EXPECT_EQ(message([&] { layer.SetHeight(1); }), "Cannot resize TBaseXMLGraphicLayer");

    // Nesting and counts from outside files are bounded.
    std::string deep;
    for (int i = 0; i < MaxXMLGraphicDepth + 2; ++i)
        deep = "<Layer>" + deep + "</Layer>";
    EXPECT_THROW(LoadPicture(picture, Document(deep)), EInvalidXMLGraphic);
    EXPECT_TRUE(picture.Empty());
    std::string many;
    for (int i = 0; i <= MaxXMLGraphicLayers; ++i)
        many += "<Pen/>";
    EXPECT_THROW(LoadPicture(picture, Document(many)), EInvalidXMLGraphic);
}

TEST_F(XMLGraphicTest, SizesAreCachedUntilInvalidated)
{
    TXMLGraphic picture;
    TTestDataHandler handler;
    handler.Attach(picture);
    handler.Texts["t"] = "W";
    LoadPicture(picture,
                Document("<Rectangle Width=\"50\" Height=\"-1\"/><Text ID=\"t\" Name=\"t\"/>",
                         "Width=\"10\" Height=\"7\""));
    const int oneLetter = Layer<TXMLGraphicText>(picture, "t").Width();
    EXPECT_EQ(picture.Width(), std::max(50, oneLetter));
    EXPECT_GT(picture.Height(), 7);
    handler.Texts["t"] = std::string(60, 'W');
    EXPECT_EQ(picture.Width(), std::max(50, oneLetter)); // cached
    picture.InvalidateLayers();
    EXPECT_GT(picture.Width(), 50);
    EXPECT_GT(picture.Width(), oneLetter);
}

TEST_F(XMLGraphicTest, LiteralMinusOneFillsAndComputedMinusOneIsEmpty)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Rectangle Left=\"10\" Top=\"5\" Width=\"-1\" Height=\"-1\" "
                                  "BgColor=\"#FF0000\"/>"
                                  "<Rectangle Top=\"30\" Width=\"0-1\" Height=\"5\" "
                                  "BgColor=\"#0000FF\"/>"));
    TSurface surface(60, 40);
    DrawInto(picture, surface, forms::Rect(0, 0, 60, 40));
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(255, 0, 0)), 10, 5, 60, 40));
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(0, 0, 255)), 0, 0, 0, 0));
    EXPECT_EQ(picture.FindLayerByID(""), nullptr);
}

TEST_F(XMLGraphicTest, ExpressionsReferencesRoundingAndDensity)
{
    TXMLGraphic picture;
    LoadPicture(
        picture,
        Document("<Layer ID=\"g\"><Rectangle Width=\"30\" Height=\"4\" BgColor=\"#00FF00\"/>"
                 "</Layer>"
                 "<Rectangle Left=\"g.Width+4\" Top=\"10\" Width=\"10\" Height=\"4\" "
                 "BgColor=\"#FF0000\"/>"
                 "<Rectangle Left=\"nosuch.Width+4\" Top=\"20\" Width=\"Width / 10\" "
                 "Height=\"4\" BgColor=\"#0000FF\"/>"
                 "<Rectangle Left=\"5 div 2\" Top=\"30\" Width=\"7 div 2\" Height=\"2\" "
                 "BgColor=\"#FFFF00\"/>"
                 "<Rectangle ID=\"r\" Left=\"bad(\" Top=\"40\" Width=\"1\" Height=\"1\" "
                 "BgColor=\"#FF00FF\"/>"));
    TSurface surface(100, 50);
    DrawInto(picture, surface, forms::Rect(0, 0, 100, 50));
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(255, 0, 0)), 34, 10, 44, 14));
    // Width inside an expression is the container's: 100 / 10.
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(0, 0, 255)), 4, 20, 14, 24));
    // 2.5 and 3.5 round half to even: 2 and 4.
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(255, 255, 0)), 2, 30, 6, 32));
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(255, 0, 255)), 0, 40, 1, 41));
    // A sizable layer answers a name with its own evaluation: the container it last saw.
    EXPECT_EQ(picture.ResolveLayerValue("r.Width", 0).AsInteger(), 100);
    EXPECT_EQ(picture.ResolveLayerValue("R.Width * 2", 0).AsInteger(), 200);
    EXPECT_EQ(picture.ResolveLayerValue("nodot", 7).AsInteger(), 7);

    // Widths scale with the screen (integer division), positions do not.
    TDensity density(120);
    TXMLGraphic scaled;
    LoadPicture(scaled, Document("<Rectangle Left=\"100\" Width=\"100\" Height=\"2\" "
                                 "BgColor=\"#FF0000\" Scaled=\"False\"/>"));
    TSurface wide(300, 10);
    DrawInto(scaled, wide, forms::Rect(0, 0, 300, 10));
    EXPECT_TRUE(IsRect(Bounds(wide, RGB(255, 0, 0)), 100, 0, 225, 2));
    EXPECT_EQ(scaled.Width(), 125);
}

TEST_F(XMLGraphicTest, ReferencesThatLeadBackToThemselvesEnd)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Layer ID=\"g\"><Rectangle Width=\"g.Width+1\"/></Layer>"));
    // The loop stops at the reference depth limit instead of exhausting the stack.
    EXPECT_GE(picture.Width(), 0);
}

TEST_F(XMLGraphicTest, BytesAreReadThroughTheSystemCodePage)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Text ID=\"t\" Value=\"\xC3\xA9\"/><Gradient ID=\"g\">"
                                  "<Zone Percentage=\"0.5\"/><Zone Percentage=\"x\"/></Gradient>"));
    EXPECT_EQ(Layer<TXMLGraphicText>(picture, "t").GetText(), "\xC3\xA9");
    const auto& zones = Layer<TXMLGraphicGradient>(picture, "g").Zones;
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_DOUBLE_EQ(zones[0].Percentage, 0.5);
    EXPECT_DOUBLE_EQ(zones[1].Percentage, 100);
    EXPECT_EQ(zones[0].Color1, forms::clBlack);
}

TEST_F(XMLGraphicTest, GroupOpacityBordersAndBackground)
{
    struct Case {
        const char* name;
        const char* body;
        TColor centre;
    };
    const std::string white = "<Rectangle BgColor=\"#FFFFFF\"/>";
    for (const Case& c : {
             Case{"hidden",
                  "<Layer AlphaPct=\"0\" BgColor=\"#0000FF\"><Rectangle "
                  "BgColor=\"#FFFFFF\"/></Layer>",
                  RGB(255, 0, 0)},
             Case{"opaque", "<Layer AlphaPct=\"100\"><Rectangle BgColor=\"#FFFFFF\"/></Layer>",
                  RGB(255, 255, 255)},
             Case{"half", "<Layer AlphaPct=\"50\"><Rectangle BgColor=\"#FFFFFF\"/></Layer>",
                  RGB(255, 128, 128)},
             Case{"half over nothing", "<Layer AlphaPct=\"50\"><Pen/></Layer>", RGB(255, 0, 0)},
         }) {
        SCOPED_TRACE(c.name);
        TXMLGraphic picture;
        LoadPicture(picture, Document(c.body));
        TSurface surface(20, 20, forms::clRed);
        DrawInto(picture, surface, forms::Rect(0, 0, 20, 20));
        EXPECT_TRUE(Near(surface.At(10, 10), c.centre, 3)) << std::hex << surface.At(10, 10);
    }
    TXMLGraphic hidden;
    LoadPicture(hidden, Document("<Layer ID=\"g\" AlphaPct=\"0\" BgColor=\"#0000FF\"/>"));
    EXPECT_TRUE(Layer<TXMLGraphicLayer>(hidden, "g").Transparent());

    TXMLGraphic bordered;
    LoadPicture(bordered,
                Document("<Layer ID=\"g\" Border=\"3\" RightBorder=\"5\" BgColor=\"#0000FF\">" +
                         white + "</Layer>"));
    TSurface surface(40, 30, forms::clRed);
    DrawInto(bordered, surface, forms::Rect(0, 0, 40, 30));
    EXPECT_TRUE(IsRect(Bounds(surface, forms::clWhite), 3, 3, 35, 27));
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(0, 0, 255)), 0, 0, 40, 30));
    EXPECT_EQ(Layer<TXMLGraphicLayer>(bordered, "g").Width(), 8);

    TXMLGraphic noRoom;
    LoadPicture(noRoom, Document("<Layer Border=\"20\" BgColor=\"#0000FF\">" + white + "</Layer>"));
    TSurface small(30, 30, forms::clRed);
    DrawInto(noRoom, small, forms::Rect(0, 0, 30, 30));
    EXPECT_TRUE(IsRect(Bounds(small, forms::clWhite), 0, 0, 0, 0));
    EXPECT_EQ(small.At(15, 15), RGB(0, 0, 255));
}

// A translucent group over a copy of what lies below composes only the part its rectangles and
// gradients can paint; a child of another kind (an empty text here) makes it compose all of its
// rectangle. Both give the same pixels, over a background where every pixel differs.
TEST_F(XMLGraphicTest, TranslucentGroupComposesOnlyWhatItsChildrenPaint)
{
    const std::string children =
        "<Rectangle Left=\"Width - 70\" Top=\"Height - 24\" Width=\"30\" Height=\"16\" "
        "BgColor=\"#3070C0\" BorderColor=\"#204080\" Border=\"3\" WidthEllips=\"6\" "
        "HeightEllips=\"6\"/><Rectangle Left=\"10.5\" Top=\"5\" Width=\"20\" Height=\"9\" "
        "BgColor=\"#FFFF00\"/><Gradient Left=\"40\" Top=\"30\" Width=\"25\" "
        "Height=\"10\"><Zone Color1=\"#00FF00\" Color2=\"#0000FF\"/></Gradient>";
    for (const char* group : {"<Layer AlphaPct=\"60\" Border=\"1\">",
                              "<Layer AlphaPct=\"35\" LeftBorder=\"7\" TopBorder=\"2\">",
                              "<Layer AlphaPct=\"80\" Border=\"2\" WidthEllips=\"9\" "
                              "HeightEllips=\"9\">"}) {
        SCOPED_TRACE(group);
        TXMLGraphic bounded;
        LoadPicture(bounded, Document(std::string(group) + children + "</Layer>"));
        TXMLGraphic whole;
        LoadPicture(whole, Document(std::string(group) + children + "<Text Value=\"\"/></Layer>"));
        TSurface a(120, 60, forms::clBlack);
        TSurface b(120, 60, forms::clBlack);
        for (TSurface* surface : {&a, &b})
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 120; ++x)
                    SetPixel(surface->DC(), x, y, RGB(x * 2, y * 4, (x + y) & 0xFF));
        DrawInto(bounded, a, forms::Rect(0, 0, 120, 60));
        DrawInto(whole, b, forms::Rect(0, 0, 120, 60));
        int changed = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
                changed += a.At(x, y) != TColor(RGB(x * 2, y * 4, (x + y) & 0xFF));
            }
        EXPECT_GT(changed, 300);
    }
}

// A translucent group keeps its scratch picture between draws: each draw must still look as the
// first draw of a new picture does, whatever was drawn before at another size or over another
// background.
TEST_F(XMLGraphicTest, TranslucentGroupDrawsAlikeWhenDrawnAgain)
{
    for (const char* group :
         {"<Layer AlphaPct=\"60\" Border=\"1\"><Rectangle Left=\"5\" Top=\"5\" Width=\"20\" "
          "Height=\"9\" BgColor=\"#FFFF00\"/></Layer>",
          "<Layer AlphaPct=\"40\" BgColor=\"#FF00FF\" Border=\"3\"><Rectangle Left=\"5\" "
          "Top=\"5\" Width=\"20\" Height=\"9\" BgColor=\"#00FFFF\"/></Layer>",
          "<Layer AlphaPct=\"70\"><Text Value=\"Ab\" Left=\"2\" Top=\"2\"/></Layer>"}) {
        SCOPED_TRACE(group);
        TXMLGraphic reused;
        LoadPicture(reused, Document(group));
        const int sizes[][2] = {{120, 60}, {70, 30}, {120, 60}, {121, 61}};
        for (int round = 0; round < 4; ++round) {
            const int w = sizes[round][0];
            const int h = sizes[round][1];
            TXMLGraphic fresh;
            LoadPicture(fresh, Document(group));
            TSurface a(w, h, forms::clBlack);
            TSurface b(w, h, forms::clBlack);
            for (TSurface* surface : {&a, &b})
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        SetPixel(surface->DC(), x, y, RGB(x * 2 + round * 50, y * 4, round * 60));
            DrawInto(reused, a, forms::Rect(0, 0, w, h));
            DrawInto(fresh, b, forms::Rect(0, 0, w, h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(a.At(x, y), b.At(x, y)) << round << ": " << x << "," << y;
        }
    }
}

TEST_F(XMLGraphicTest, RoundedGroupsClipTheirChildrenOnly)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Layer WidthEllips=\"20\" HeightEllips=\"20\">"
                                  "<Rectangle BgColor=\"#0000FF\"/></Layer>"
                                  "<Rectangle Left=\"0\" Top=\"0\" Width=\"2\" Height=\"2\" "
                                  "BgColor=\"#00FF00\"/>"));
    TSurface surface(40, 40, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 40, 40));
    EXPECT_EQ(surface.At(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(surface.At(38, 38), forms::clWhite); // outside the rounded corner
    EXPECT_EQ(surface.At(2, 2), forms::clWhite);
    EXPECT_EQ(surface.At(0, 0), RGB(0, 255, 0)); // the next layer is not clipped
    EXPECT_TRUE(picture.Layers().Items(0).Transparent());

    // Only one ellipse size: clipped to the rectangle, not rounded.
    TXMLGraphic square;
    LoadPicture(square,
                Document("<Layer WidthEllips=\"20\"><Rectangle BgColor=\"#0000FF\"/></Layer>"));
    TSurface plain(40, 40, forms::clWhite);
    DrawInto(square, plain, forms::Rect(0, 0, 40, 40));
    EXPECT_EQ(plain.At(39, 39), RGB(0, 0, 255));
}

TEST_F(XMLGraphicTest, GradientsDrawAndReportTransparencyAndChanges)
{
    TXMLGraphic picture;
    LoadPicture(picture,
                Document("<Gradient ID=\"v\"><Zone Color1=\"#000000\" Color2=\"#FFFFFF\"/>"
                         "</Gradient>"
                         "<Gradient ID=\"h\" Direction=\"horizontal\" Left=\"0\" Top=\"50\" "
                         "Height=\"10\"><Zone Color1=\"#FF0000\" Color2=\"#FF0000\" "
                         "Percentage=\"30\"/><Zone Color1=\"#0000FF\" Color2=\"#0000FF\" "
                         "Percentage=\"30\"/></Gradient>"));
    TSurface surface(100, 60, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 100, 60));
    EXPECT_LT(GetRValue(surface.At(50, 2)), 20);
    EXPECT_GT(GetRValue(surface.At(50, 48)), 150);
    EXPECT_EQ(surface.At(10, 55), RGB(255, 0, 0));
    EXPECT_EQ(surface.At(45, 55), RGB(0, 0, 255));
    // Only 60 percent covered: the vertical gradient below shows.
    EXPECT_EQ(GetRValue(surface.At(80, 55)), GetBValue(surface.At(80, 55)));

    auto& vertical = Layer<TXMLGraphicGradient>(picture, "v");
    auto& horizontal = Layer<TXMLGraphicGradient>(picture, "h");
    EXPECT_FALSE(vertical.Transparent());
    EXPECT_TRUE(horizontal.Transparent());
    horizontal.Zones[1].Percentage = 40;
    horizontal.Zones.push_back({});
    horizontal.Zones.back().Percentage = 40;
    EXPECT_FALSE(horizontal.Transparent());

    forms::TRect changed{};
    EXPECT_TRUE(vertical.GetChangedRect({10, 10}, {10, 20}, changed));
    EXPECT_TRUE(IsRect(changed, 0, 0, 10, 20));
    EXPECT_FALSE(vertical.GetChangedRect({10, 10}, {30, 10}, changed));
    EXPECT_TRUE(picture.GetLayersRect({10, 10}, {30, 10}, changed));
    EXPECT_FALSE(picture.GetLayersRect({10, 10}, {10, 10}, changed));
}

TEST_F(XMLGraphicTest, RectanglesFillFrameAndRoundTheirCorners)
{
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Rectangle ID=\"r\" Left=\"10\" Top=\"10\" Width=\"40\" "
                                  "Height=\"30\" BgColor=\"#00FF00\" BorderColor=\"#000000\" "
                                  "Border=\"1\" WidthEllips=\"8\" HeightEllips=\"8\"/>"));
    TSurface surface(60, 50, forms::clWhite);
    DrawInto(picture, surface, forms::Rect(0, 0, 60, 50));
    EXPECT_EQ(surface.At(30, 25), RGB(0, 255, 0));
    EXPECT_EQ(surface.At(10, 25), forms::clBlack);
    EXPECT_EQ(surface.At(10, 10), forms::clWhite); // rounded away
    EXPECT_EQ(surface.At(11, 11), forms::clBlack); // corner stroke
    EXPECT_EQ(surface.At(48, 38), forms::clBlack);
    EXPECT_TRUE(Layer<TXMLGraphicRect>(picture, "r").Transparent());

    // Repainted in its middle only: filled, nothing outside the clip touched.
    surface.Fill(forms::clWhite);
    HRGN middle = CreateRectRgn(20, 20, 30, 30);
    SelectClipRgn(surface.DC(), middle);
    DeleteObject(middle);
    DrawInto(picture, surface, forms::Rect(0, 0, 60, 50));
    SelectClipRgn(surface.DC(), nullptr);
    EXPECT_TRUE(IsRect(Bounds(surface, RGB(0, 255, 0)), 20, 20, 30, 30));

    // Without a border the corners are never rounded.
    TXMLGraphic flat;
    LoadPicture(flat,
                Document("<Rectangle BgColor=\"#00FF00\" WidthEllips=\"8\" HeightEllips=\"8\"/>"));
    TSurface square(20, 20, forms::clWhite);
    DrawInto(flat, square, forms::Rect(0, 0, 20, 20));
    EXPECT_EQ(square.At(0, 0), RGB(0, 255, 0));
}

TEST_F(XMLGraphicTest, CopiesAreDeep)
{
    TXMLGraphic picture;
    TTestDataHandler handler;
    handler.Attach(picture);
    handler.Images["i"] = {10, 10, RGB(0, 0, 255)};
    LoadPicture(picture,
                Document("<Layer ID=\"g\" BgColor=\"#FF0000\" Border=\"1\"><Image ID=\"i\" "
                         "Name=\"i\"><StretchInfo NoStretch=\"1\"/></Image>"
                         "</Layer><Pen><Line FromX=\"0\" FromY=\"0\" ToX=\"5\" ToY=\"0\"/></Pen>",
                         "Width=\"12\""));
    TXMLGraphic copy;
    copy.Assign(&picture);
    ASSERT_EQ(copy.Layers().Count(), 2);
    EXPECT_NE(copy.FindLayerByID("g"), picture.FindLayerByID("g"));
    EXPECT_NE(copy.FindLayerByID("I"), nullptr);
    EXPECT_EQ(copy.DeclaredWidth(), 12);
    picture.Layers().Clear();
    TSurface surface(20, 20, forms::clWhite);
    DrawInto(copy, surface, forms::Rect(0, 0, 20, 20));
    EXPECT_EQ(surface.At(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(surface.At(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(handler.ImageRequests, 1); // the copy carries the picture
}

TEST_F(XMLGraphicTest, RichSampleScreenshot)
{
    TXMLGraphic picture;
    TTestDataHandler handler;
    handler.Attach(picture);
    handler.Images["logo"] = {32, 32, RGB(0, 120, 215)};
    handler.Texts["title"] = "Nexora";
    LoadPicture(picture, Document(R"(
  <Gradient><Zone Color1="#203050" Color2="#5070A0" Percentage="60"/>
            <Zone Color1="#5070A0" Color2="#E0E8F0" Percentage="40"/></Gradient>
  <Layer Border="10" AlphaPct="80">
    <Layer WidthEllips="16" HeightEllips="16" BgColor="#FFFFFF" Border="4">
      <Rectangle Left="8" Top="8" Width="Width - 16" Height="40" BgColor="#F0F0F0"
                 BorderColor="#808080" Border="1" WidthEllips="8" HeightEllips="8"/>
      <Image Name="logo" XPos="-12" YPos="12"><StretchInfo NoStretch="1"/></Image>
      <Text Name="title" Left="16" Top="60" Align="Left" fontsize="14" fontcolor="#203050"
            fontstyle="[fsBold]"/>
      <Pen Color="#C0C0C0" Top="100" RepeatYOffset="8" Height="40">
        <Line FromX="10" FromY="0" ToX="Width - 10" ToY="0"/></Pen>
    </Layer>
  </Layer>)",
                                  "Width=\"200\" Height=\"150\""));
    std::unique_ptr<forms::TBitmap> shot = RenderToBitmap(
        240, 180,
        [&](forms::TCanvas& canvas) { picture.Draw(canvas, forms::Rect(0, 0, 240, 180)); },
        "xmlgraphic_rich_sample");
    EXPECT_GE(picture.Width(), 200);
    // The logo inside the 80 percent group: the group as a whole blends over the gradient.
    EXPECT_TRUE(Near(PixelAt(*shot, 198, 42), RGB(10, 110, 194), 12))
        << std::hex << PixelAt(*shot, 198, 42);
    EXPECT_LT(GetRValue(PixelAt(*shot, 2, 2)), 0x40); // the gradient's dark top shows
}

// Runs twice: in the normal run (point) and under a German locale (comma, test_ui_locale_de).
TEST(DecimalSeparator, PercentagesFollowTheUsersSeparator)
{
    rt::TComInitGuard com;
    TXMLGraphic picture;
    LoadPicture(picture, Document("<Gradient ID=\"g\"><Zone Percentage=\"0.5\"/>"
                                  "<Zone Percentage=\"0,5\"/></Gradient>"));
    const auto& zones = Layer<TXMLGraphicGradient>(picture, "g").Zones;
    ASSERT_EQ(zones.size(), 2u);
    if (rt::FormatSettings().DecimalSeparator == ',') {
        EXPECT_DOUBLE_EQ(zones[0].Percentage, 100);
        EXPECT_DOUBLE_EQ(zones[1].Percentage, 0.5);
    } else {
        EXPECT_DOUBLE_EQ(zones[0].Percentage, 0.5);
        EXPECT_DOUBLE_EQ(zones[1].Percentage, 100);
    }
}

} // namespace xmlgraphic_test
