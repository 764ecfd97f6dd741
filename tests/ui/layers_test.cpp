// Bitmap layers: clipping, format dispatch and its error texts, 5-6-5 and palette pixels, fixed
// alpha arithmetic, stretched column sequences and the transparent-colour layer.
#include "ui/bitmaps/bitmaplayers.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layers_test {

using forms::TBitmap;

namespace {

// A 24-bit bitmap whose pixel (x, y) is blue x, green y, red 7.
std::unique_ptr<TBitmap> Numbered(int width, int height,
                                  forms::TPixelFormat format = forms::pf24bit)
{
    auto bitmap = std::make_unique<TBitmap>(width, height, format);
    const int step = bitmap->BitsPerPixel() / 8;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[step * x] = uint8_t(x);
            row[step * x + 1] = uint8_t(y);
            row[step * x + 2] = 7;
        }
    }
    return bitmap;
}

// A layer that serves one row whose pixel i has blue byte i, and counts its reads.
class TCountingLayer : public TColorLayer {
public:
    explicit TCountingLayer(int width) : pixels_(size_t(width) * 3)
    {
        for (int i = 0; i < width; ++i)
            pixels_[size_t(i) * 3] = uint8_t(i);
        width_ = width;
    }
    int32_t GetHeight() override { return 1; }
    int32_t GetWidth() override { return width_; }
    uint8_t* StartRow(int32_t) override
    {
        ++reads;
        return current_ = pixels_.data();
    }
    uint8_t* Advance(int32_t count) override
    {
        ++reads;
        return current_ += 3 * count;
    }
    int reads = 0;

private:
    std::vector<uint8_t> pixels_;
    int width_;
    uint8_t* current_ = nullptr;
};

template <class Layer> std::vector<int> Walk(Layer& layer, int count, int byteIndex = 0)
{
    std::vector<int> served{layer.StartRow(0)[byteIndex]};
    for (int i = 1; i < count; ++i)
        served.push_back(layer.Advance(1)[byteIndex]);
    return served;
}

} // namespace

TEST(BitmapLayers, RectanglesAreClippedToTheSource)
{
    auto bitmap = Numbered(10, 10);
    TRGBBitmapLayer layer(*bitmap, forms::Rect(-5, -5, 20, 20));
    EXPECT_EQ(layer.GetWidth(), 10);
    EXPECT_EQ(layer.GetHeight(), 10);
    const uint8_t* first = layer.StartRow(0);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0);

    TRGBBitmapLayer inner(*bitmap, forms::Rect(3, 4, 6, 20));
    EXPECT_EQ(inner.GetWidth(), 3);
    EXPECT_EQ(inner.GetHeight(), 6);
    const uint8_t* p = inner.StartRow(2);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 6);
    EXPECT_EQ(inner.Advance(2)[0], 5);

    TRGBBitmapLayer fromOrigin(*bitmap, 8, 9);
    EXPECT_EQ(fromOrigin.GetWidth(), 2);
    EXPECT_EQ(fromOrigin.GetHeight(), 1);
    EXPECT_EQ(GetLayerBounds(fromOrigin).right, 2);

    TRGBBitmapLayer outside(*bitmap, forms::Rect(12, 12, 20, 20));
    EXPECT_EQ(outside.GetWidth(), 0);
    EXPECT_EQ(outside.GetHeight(), 0);
}

TEST(BitmapLayers, FormatDispatchAndErrorTexts)
{
    struct TCase {
        forms::TPixelFormat Format;
        const char* Error; // null: a layer is made
    };
    const TCase cases[] = {
        {forms::pf1bit, "Unsupported layer pixel format (1)"},
        {forms::pf4bit, "Unsupported layer pixel format (2)"},
        {forms::pf8bit, nullptr},
        {forms::pf15bit, "Unsupported layer pixel format (4)"},
        {forms::pf16bit, nullptr},
        {forms::pf24bit, nullptr},
        {forms::pf32bit, nullptr},
    };
    for (const TCase& c : cases) {
        TBitmap bitmap(4, 4, c.Format);
        if (!c.Error) {
            EXPECT_NE(CreateBitmapColorLayer(bitmap, 0, 0), nullptr) << int(c.Format);
            continue;
        }
        try {
            CreateBitmapColorLayer(bitmap, 0, 0);
            ADD_FAILURE() << "no error for " << int(c.Format);
        } catch (const EUnsupportedBitmapPixelFormat& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
    // A layer class over the wrong format is the platform's graphic error.
    TBitmap eight(2, 2, forms::pf8bit);
    EXPECT_THROW(TRGBBitmapLayer(eight, 0, 0), rt::EInvalidGraphic);
    EXPECT_THROW(T16BitPixelsBitmapLayer(eight, 0, 0), rt::EInvalidGraphic);
    TBitmap sixteen(2, 2, forms::pf16bit);
    EXPECT_THROW(TPaletteBitmapLayer(sixteen, 0, 0), rt::EInvalidGraphic);
}

TEST(BitmapLayers, DeviceFormatDependsOnTheDisplayDepth)
{
    auto bitmap = Numbered(3, 2, forms::pfDevice);
    {
        const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 16);
        try {
            CreateBitmapColorLayer(*bitmap, 0, 0);
            ADD_FAILURE();
        } catch (const EUnsupportedBitmapPixelFormat& e) {
            EXPECT_EQ(e.Message(), "Unsupported layer pixel format (0)");
        }
        try {
            TRGBBitmapLayer layer(*bitmap, 0, 0);
            ADD_FAILURE();
        } catch (const rt::EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Unsupported bitmap format --> device bits per pixel = 16");
        }
    }
    for (int bits : {24, 32}) {
        const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, bits);
        auto layer = CreateBitmapColorLayer(*bitmap, 0, 0);
        // Pixels are stepped at the size the bitmap stores them with, on any display depth.
        EXPECT_EQ(Walk(*layer, 3), (std::vector<int>{0, 1, 2})) << bits;
        EXPECT_EQ(layer->StartRow(1)[1], 1);
    }
}

TEST(BitmapLayers, SixteenBitPixelsAreWidened)
{
    TBitmap bitmap(3, 1, forms::pf16bit);
    auto* row = static_cast<uint16_t*>(bitmap.ScanLine(0));
    row[0] = 0xFFFF;
    row[1] = 0xF800;
    row[2] = (16 << 11) | (32 << 5) | 1;
    T16BitPixelsBitmapLayer layer(bitmap, 0, 0);
    const uint8_t* p = layer.StartRow(0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{255, 255, 255}));
    p = layer.Advance(1);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{0, 0, 255}));
    p = layer.Advance(1);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}),
              (std::vector<int>{255 / 31, 32 * 255 / 63, 16 * 255 / 31}));
}

TEST(BitmapLayers, PaletteIndexesServeTheirEntries)
{
    TBitmap bitmap(3, 1, forms::pf8bit);
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(0));
    row[0] = 0;  // black in the default table
    row[1] = 15; // white
    row[2] = 9;  // the VGA table's bright red
    TPaletteBitmapLayer layer(bitmap, 0, 0);
    const uint8_t* p = layer.StartRow(0);
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
    p = layer.Advance(1);
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
    p = layer.Advance(1);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0], 0);
}

TEST(BitmapLayers, DibLayerWalksRowsInMemoryOrder)
{
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Rows of 9 bytes padded to 12.
    std::vector<uint8_t> bits(24, 0);
    bits[12] = 0x11; // row 1, pixel 0
    bits[18] = 0x22; // row 1, pixel 2
    TDIBitsColorLayer layer(header, bits.data());
    EXPECT_EQ(layer.GetHeight(), 2);
    EXPECT_EQ(layer.StartRow(1)[0], 0x11);
    EXPECT_EQ(layer.Advance(2)[0], 0x22);
    header.biBitCount = 16;
    EXPECT_THROW(TDIBitsColorLayer(header, bits.data()), rt::EInvalidGraphic);
}

TEST(BitmapLayers, FixedAlphaArithmetic)
{
    TFixedAlphaLayer alone(50, nullptr);
    EXPECT_EQ(*alone.StartRow(0), 127);
    EXPECT_EQ(*alone.Advance(5), 127);
    EXPECT_EQ(alone.GetWidth(), UnlimitedLayerSize);

    TBitmap mask(2, 1, forms::pf8bit);
    static_cast<uint8_t*>(mask.ScanLine(0))[0] = 200;
    static_cast<uint8_t*>(mask.ScanLine(0))[1] = 255;
    TFixedAlphaLayer over(50, new TMaskBitmapAlphaLayer(mask, 0, 0));
    EXPECT_EQ(over.GetWidth(), 2);
    EXPECT_EQ(*over.StartRow(0), 99);
    EXPECT_EQ(*over.Advance(1), 127);

    TFixedAlphaLayer full(100, nullptr);
    EXPECT_EQ(*full.StartRow(0), 255);
    TFixedAlphaLayer none(0, nullptr);
    EXPECT_EQ(*none.StartRow(0), 0);
}

TEST(BitmapLayers, StretchingRepeatsOrSkipsColumnsAndRows)
{
    auto bitmap = Numbered(6, 4);
    auto* narrow = new TRGBBitmapLayer(*bitmap, forms::Rect(0, 0, 3, 4));
    TStrectchedColorLayer enlarged(narrow, true, 6, 8);
    EXPECT_EQ(enlarged.GetWidth(), 6);
    EXPECT_EQ(Walk(enlarged, 6), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(enlarged.StartRow(5)[1], 2); // row 5 of 8 is source row 2

    TRGBBitmapLayer wide(*bitmap, 0, 0);
    TStrectchedColorLayer shrunk(&wide, false, 3, 2);
    EXPECT_EQ(Walk(shrunk, 3), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(shrunk.StartRow(1)[1], 2);

    TBitmap mask(6, 1, forms::pf8bit);
    for (int i = 0; i < 6; ++i)
        static_cast<uint8_t*>(mask.ScanLine(0))[i] = uint8_t(10 * i);
    TStrectchedAlphaLayer alpha(new TMaskBitmapAlphaLayer(mask, 0, 0), true, 3, 1);
    EXPECT_EQ(Walk(alpha, 3), (std::vector<int>{0, 20, 40}));
}

TEST(BitmapLayers, TransparentColorLayerNeverReadsBeyondTheRow)
{
    TCountingLayer colors(2); // pixel 0 is black, pixel 1 has blue 1
    TTransparentColorAlphaLayer layer(&colors, forms::clBlack, false);
    EXPECT_EQ(*layer.StartRow(0), 0);
    EXPECT_EQ(*layer.Advance(1), 255);
    EXPECT_EQ(*layer.Advance(1), 255);
    EXPECT_EQ(colors.reads, 2);

    TCountingLayer empty(0);
    TTransparentColorAlphaLayer none(&empty, forms::clBlack, false);
    none.StartRow(0);
    none.Advance(1);
    EXPECT_EQ(empty.reads, 0);
}

TEST(BitmapLayers, FixedColourResolvesSystemColours)
{
    const forms::TColor face = forms::TColor(GetSysColor(COLOR_BTNFACE));
    TFixedBackgroundColorLayer layer(forms::clBtnFace);
    const uint8_t* p = layer.StartRow(1000);
    EXPECT_EQ(forms::TColor(RGB(p[2], p[1], p[0])), face);
    EXPECT_EQ(layer.GetHeight(), UnlimitedLayerSize);
}

}  // namespace layers_test
