#include "forms/drawing/bitmap.h"
#include "forms/drawing/png.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace png_test {

using namespace forms;

namespace {

std::vector<uint32_t> Load(TPNGObject& png, const TBytes& file)
{
    TBytesStream stream(file);
    png.LoadFromStream(stream);
    std::vector<uint32_t> pixels;
    png.GetPixels32(pixels);
    return pixels;
}

// The file with another size in its header (checksum made right again).
TBytes WithSize(TBytes file, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = uint8_t(width >> (24 - 8 * i));
        file[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return file;
}

} // namespace

TEST(Png, EachTransparencyModeGivesTheRight32BitPixels)
{
    struct Case {
        const char* name;
        TBytes file;
        TPNGTransparencyMode mode;
        std::vector<uint32_t> pixels; // 0xAARRGGBB, two pixels
    };
    const TBytes plte = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    const Case cases[] = {
        {"rgb", MakePng(2, 1, 8, 2, {0xFF, 0, 0, 0, 0, 0xFF}), ptmNone, {0xFFFF0000, 0xFF0000FF}},
        {"rgb with a transparent colour",
         MakePng(2, 1, 8, 2, {0xFF, 0, 0, 0, 0, 0xFF}, {}, {0, 0, 0, 0, 0, 0xFF}),
         ptmBit,
         {0xFFFF0000, 0x000000FF}},
        {"rgba",
         MakePng(2, 1, 8, 6, {0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0xFF}),
         ptmPartial,
         {0x80FF0000, 0xFF00FF00}},
        {"palette, one clear entry",
         MakePng(2, 1, 8, 3, {0, 2}, plte, {0xFF, 0xFF, 0}),
         ptmBit,
         {0xFFFF0000, 0x000000FF}},
        {"palette, partial entries",
         MakePng(2, 1, 8, 3, {0, 1}, plte, {0x40, 0}),
         ptmPartial,
         {0x40FF0000, 0x0000FF00}},
        {"grey with a transparent grey",
         MakePng(2, 1, 8, 0, {0x10, 0x20}, {}, {0, 0x20}),
         ptmBit,
         {0xFF101010, 0x00202020}},
        {"grey with alpha",
         MakePng(2, 1, 8, 4, {0x10, 0x30, 0x20, 0xFF}),
         ptmPartial,
         {0x30101010, 0xFF202020}},
        {"16-bit rgba",
         MakePng(2, 1, 16, 6,
                 {0xAB, 0xCD, 0, 0, 0x12, 0x34, 0xFF, 0xFF, //
                  0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x00}),
         ptmPartial,
         {0xFFAB0012, 0x8000FF00}},
        {"16-bit rgb with a transparent colour",
         MakePng(2, 1, 16, 2, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, {},
                 {0, 0, 0xFF, 0xFF, 0, 0}),
         ptmBit,
         {0xFFFF0000, 0x0000FF00}},
        {"2-bit palette",
         MakePng(4, 1, 2, 3, {0xE4}, TBytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}),
         ptmNone,
         {0xFF030303, 0xFF020202, 0xFF010101, 0xFF000000}},
    };
    for (const Case& c : cases) {
        TPNGObject png;
        const std::vector<uint32_t> pixels = Load(png, c.file);
        EXPECT_EQ(png.TransparencyMode(), c.mode) << c.name;
        EXPECT_EQ(png.Transparent(), c.mode != ptmNone) << c.name;
        ASSERT_EQ(pixels.size(), c.pixels.size()) << c.name;
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], c.pixels[i]) << c.name << " pixel " << i;
    }
}

TEST(Png, RowsAsTheToolkitWalksThem)
{
    TPNGObject png;
    Load(png, MakePng(2, 2, 8, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(png.Header().ColorType, 6);
    EXPECT_EQ(png.Header().BitDepth, 8);
    const uint8_t* row = png.Scanline(1);
    EXPECT_EQ(row[0], 11); // blue of the first pixel of row 1
    EXPECT_EQ(row[2], 9);
    EXPECT_EQ(png.AlphaScanline(1)[1], 16);
    EXPECT_THROW(png.Scanline(2), rt::EInvalidGraphicOperation);

    TPNGObject palette;
    Load(palette, MakePng(4, 1, 2, 3, {0xE4}, TBytes(12, 0)));
    EXPECT_EQ(palette.Scanline(0)[0], 0xE4); // packed as in the file
    EXPECT_EQ(palette.AlphaScanline(0), nullptr);
    PALETTEENTRY entries[8];
    EXPECT_EQ(GetPaletteEntries(palette.Palette(), 0, 8, entries), 4u);
}

TEST(Png, InvalidFilesRaiseInvalidGraphic)
{
    const TBytes good = MakePng(2, 1, 8, 2, {1, 2, 3, 4, 5, 6});
    std::vector<TBytes> bad;
    bad.push_back(TBytes(good.begin(), good.begin() + 40)); // cut inside the data
    TBytes signature = good;
    signature[1] = 'Q';
    bad.push_back(signature);
    TBytes crc = good;
    crc[29] ^= 0xFF; // IHDR checksum
    bad.push_back(crc);
    bad.push_back(WithSize(good, 30000, 30000)); // beyond the pixel limit
    bad.push_back(MakePng(2, 1, 8, 3, {0, 1}));  // palette picture without palette
    for (size_t i = 0; i < bad.size(); ++i) {
        TPNGObject png;
        TBytesStream stream(bad[i]);
        EXPECT_THROW(png.LoadFromStream(stream), rt::EInvalidGraphic) << i;
    }
    // A short file declaring a big picture is refused before its rows are allocated.
    TPNGObject png;
    TBytesStream stream(WithSize(good, 20000, 3000));
    try {
        png.LoadFromStream(stream);
        ADD_FAILURE() << "loaded";
    } catch (const rt::EInvalidGraphic& e) {
        EXPECT_NE(e.Message().find("shorter than its header declares"), std::string::npos);
    }
}

TEST(Png, SavesAndDrawsWithAlpha)
{
    TPNGObject png;
    Load(png, MakePng(2, 1, 8, 6, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0})); // blue opaque, clear
    rt::TMemoryStream saved;
    png.SaveToStream(saved);
    saved.SetPosition(0);
    TPNGObject again;
    again.LoadFromStream(saved);
    std::vector<uint32_t> pixels;
    again.GetPixels32(pixels);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF0000FF, 0x000000FF}));

    auto target = RenderToBitmap(
        4, 2, [&](TCanvas& canvas) { canvas.StretchDraw(Rect(0, 0, 4, 2), png); }, "png-alpha",
        clYellow);
    EXPECT_EQ(PixelAt(*target, 0, 0), clBlue);
    EXPECT_EQ(PixelAt(*target, 3, 1), clYellow);

    // Into a bitmap: 32-bit straight pixels.
    TBitmap bitmap;
    bitmap.Assign(&png);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    EXPECT_EQ(static_cast<uint32_t*>(bitmap.ScanLine(0))[1], 0x000000FFu);
    EXPECT_THROW(png.SetWidth(5), rt::EInvalidGraphicOperation);
    try {
        png.SetHeight(5);
    } catch (const rt::EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot resize a TPNGObject");
    }
}

}  // namespace png_test
