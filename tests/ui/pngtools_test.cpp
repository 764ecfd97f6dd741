// PNG layers: every colour type and transparency mode of real decoded files into straight
// 32-bit pixels, packed palette indexes, and the layers' format errors.
#include "ui/bitmaps/pngimagetools.h"

#include "tests/forms/fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace pngtools_test {

using forms::TBitmap;
using forms::TPNGObject;

namespace {

std::unique_ptr<TPNGObject> Decode(const TBytes& file)
{
    auto picture = std::make_unique<TPNGObject>();
    TBytesStream stream(file);
    picture->LoadFromStream(stream);
    return picture;
}

// Pixel x of row y as blue, green, red, alpha.
std::vector<int> Bgra(TBitmap& bitmap, int x, int y = 0)
{
    const auto* p = static_cast<const uint8_t*>(bitmap.ScanLine(y)) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

const TBytes fourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}; // red green blue grey

} // namespace

TEST(PngLayers, RgbWithoutTransparencyIsOpaque)
{
    auto picture = Decode(MakePng(2, 1, 8, 2, {255, 0, 0, 0, 0, 255}));
    TBitmap bitmap(1, 1, forms::pf8bit);
    AssignPngToBitmap(bitmap, *picture);
    EXPECT_EQ(bitmap.PixelFormat(), forms::pf32bit);
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(Bgra(bitmap, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(Bgra(bitmap, 1), (std::vector<int>{255, 0, 0, 255}));
}

TEST(PngLayers, RgbWithOneTransparentColour)
{
    // tRNS on RGB: 16-bit samples of the colour (0, 0, 255).
    auto picture =
        Decode(MakePng(3, 1, 8, 2, {255, 0, 0, 0, 0, 255, 0, 0, 255}, {}, {0, 0, 0, 0, 0, 255}));
    ASSERT_EQ(picture->TransparencyMode(), forms::ptmBit);
    TBitmap bitmap;
    AssignPngToBitmap(bitmap, *picture);
    EXPECT_EQ(Bgra(bitmap, 0)[3], 255);
    EXPECT_EQ(Bgra(bitmap, 1), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(Bgra(bitmap, 2)[3], 0);
}

TEST(PngLayers, RgbaStaysStraight)
{
    auto picture = Decode(MakePng(2, 1, 8, 6, {200, 100, 0, 128, 1, 2, 3, 0}));
    TBitmap bitmap;
    AssignPngToBitmap(bitmap, *picture);
    EXPECT_EQ(Bgra(bitmap, 0), (std::vector<int>{0, 100, 200, 128}));
    EXPECT_EQ(Bgra(bitmap, 1), (std::vector<int>{3, 2, 1, 0}));
}

TEST(PngLayers, PackedPaletteIndexesAtEveryDepth)
{
    struct TCase {
        int Depth;
        TBytes Row;
        std::vector<int> Indexes;
    };
    const TCase cases[] = {
        {1, {0xA0}, {1, 0, 1}},
        {2, {0xE4}, {3, 2, 1, 0}},
        {4, {0x12, 0x30}, {1, 2, 3}},
        {8, {3, 0, 2}, {3, 0, 2}},
    };
    for (const TCase& c : cases) {
        const int width = int(c.Indexes.size());
        auto picture = Decode(MakePng(width, 1, c.Depth, 3, c.Row, fourColours));
        TPNGBitmapPaletteLayer layer(*picture, 0, 0);
        std::vector<int> reds;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = x == 0 ? layer.StartRow(0) : layer.Advance(1);
            reds.push_back(p[2]);
        }
        std::vector<int> expected;
        for (int index : c.Indexes)
            expected.push_back(fourColours[size_t(index) * 3]);
        EXPECT_EQ(reds, expected) << "depth " << c.Depth;
    }
    // A rectangle that starts inside a byte.
    auto picture = Decode(MakePng(4, 1, 2, 3, {0xE4}, fourColours));
    TPNGBitmapPaletteLayer from(*picture, forms::Rect(1, 0, 4, 1));
    EXPECT_EQ(from.GetWidth(), 3);
    EXPECT_EQ(from.StartRow(0)[0], 255); // index 2: blue
}

TEST(PngLayers, PaletteWithOneTransparentEntry)
{
    // Entries: red, transparent green, green again (opaque in the file), grey.
    const TBytes plte = {255, 0, 0, 0, 255, 0, 0, 255, 0, 10, 20, 30};
    auto picture = Decode(MakePng(4, 1, 8, 3, {0, 1, 2, 3}, plte, {255, 0}));
    ASSERT_EQ(picture->TransparencyMode(), forms::ptmBit);
    TBitmap bitmap;
    AssignPngToBitmap(bitmap, *picture);
    // Alpha 0 exactly where the colour equals the transparent colour.
    EXPECT_EQ(Bgra(bitmap, 0)[3], 255);
    EXPECT_EQ(Bgra(bitmap, 1)[3], 0);
    EXPECT_EQ(Bgra(bitmap, 2)[3], 0);
    EXPECT_EQ(Bgra(bitmap, 3), (std::vector<int>{30, 20, 10, 255}));
}

TEST(PngLayers, PaletteWithPartialAlpha)
{
    auto picture = Decode(MakePng(3, 1, 8, 3, {0, 1, 2}, fourColours, {128, 255, 0}));
    ASSERT_EQ(picture->TransparencyMode(), forms::ptmPartial);
    TBitmap bitmap;
    AssignPngToBitmap(bitmap, *picture);
    EXPECT_EQ(Bgra(bitmap, 0), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(Bgra(bitmap, 1)[3], 255);
    EXPECT_EQ(Bgra(bitmap, 2)[3], 0);
}

TEST(PngLayers, GreyPicturesCannotBeCopied)
{
    for (const TBytes& file : {MakePng(2, 1, 8, 0, {0, 255}), MakePng(1, 1, 8, 4, {9, 200})}) {
        auto picture = Decode(file);
        TBitmap bitmap;
        try {
            AssignPngToBitmap(bitmap, *picture);
            ADD_FAILURE();
        } catch (const EUnsupportedBitmapPixelFormat& e) {
            EXPECT_EQ(e.Message(), "Unsupported layer pixel format");
        }
    }
}

TEST(PngLayers, LayerClassesCheckTheColourType)
{
    auto rgb = Decode(MakePng(1, 1, 8, 2, {1, 2, 3}));
    auto palette = Decode(MakePng(1, 1, 8, 3, {0}, fourColours));
    try {
        TPNGBitmapPaletteLayer layer(*rgb, 0, 0);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unsupported bitmap format (2)");
    }
    try {
        TPNGBitmapRGBLayer layer(*palette, 0, 0);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unsupported bitmap format");
    }
    // No alpha scan lines: the partial layer serves nothing for the row.
    TPNGPartialAlphaLayer alpha(*rgb, forms::Rect(-3, -3, 9, 9));
    EXPECT_EQ(alpha.GetWidth(), 1);
    EXPECT_EQ(alpha.StartRow(0), nullptr);
    EXPECT_EQ(alpha.Advance(1), nullptr);
    auto opaque = CreatePngAlphaLayer(*rgb);
    EXPECT_EQ(*opaque->StartRow(0), 255);
}

TEST(PngLayers, IndexesBeyondThePaletteAreARangeError)
{
    // Two entries, a 2-bit index 3. The decoder may refuse the file; if it keeps it, the layer
    // must not read outside its table.
    std::unique_ptr<TPNGObject> picture;
    try {
        picture = Decode(MakePng(1, 1, 2, 3, {0xC0}, {1, 2, 3, 4, 5, 6}));
    } catch (const rt::EInvalidGraphic&) {
        GTEST_SKIP() << "the decoder refuses the file";
    }
    TBitmap bitmap;
    EXPECT_THROW(AssignPngToBitmap(bitmap, *picture), rt::ERangeError);
}

}  // namespace pngtools_test
