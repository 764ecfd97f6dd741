#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/jpeg.h"
#include "forms/drawing/picture.h"
#include "forms/drawing/png.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace picture_test {

using namespace forms;

namespace {

std::unique_ptr<TBitmap> TwoColours()
{
    return RenderToBitmap(16, 16, [](TCanvas& canvas) {
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(Rect(0, 0, 8, 16));
        canvas.Brush().SetColor(clBlue);
        canvas.FillRect(Rect(8, 0, 16, 16));
    });
}

bool Near(TColor a, TColor b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char path[MAX_PATH];
        GetTempPathA(MAX_PATH, path);
        folder_ = std::string(path) + "nexora-pictures-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(folder_); }
    std::string folder_;
};

} // namespace

TEST(Jpeg, CompressesABitmapAndLoadsItBack)
{
    auto source = TwoColours();
    TJPEGImage jpeg;
    jpeg.Assign(source.get());
    jpeg.SetCompressionQuality(95);
    rt::TMemoryStream file;
    jpeg.SaveToStream(file);
    file.SetPosition(0);
    TJPEGImage loaded;
    loaded.LoadFromStream(file);
    EXPECT_EQ(loaded.Width(), 16);
    EXPECT_EQ(loaded.Height(), 16);
    EXPECT_FALSE(loaded.Grayscale());
    TBitmap pixels;
    pixels.Assign(&loaded);
    EXPECT_TRUE(Near(PixelAt(pixels, 2, 8), clRed));
    EXPECT_TRUE(Near(PixelAt(pixels, 13, 8), clBlue));
    auto drawn = RenderToBitmap(
        16, 16, [&](TCanvas& canvas) { canvas.Draw(0, 0, loaded); }, "jpeg");
    EXPECT_TRUE(Near(PixelAt(*drawn, 13, 2), clBlue));
    EXPECT_THROW(loaded.SetWidth(3), rt::EInvalidGraphicOperation);

    TBytesStream broken(TBytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 2});
    EXPECT_THROW(loaded.LoadFromStream(broken), rt::EInvalidGraphic);
    EXPECT_EQ(loaded.Width(), 16); // a failed load keeps the picture
}

TEST_F(PictureFiles, KindFollowsTheExtension)
{
    auto bitmap = TwoColours();
    const std::string bmp = folder_ + "\\a.bmp";
    bitmap->SaveToFile(bmp);
    TPNGObject png;
    png.Assign(bitmap.get());
    const std::string pngFile = folder_ + "\\b.PNG";
    png.SaveToFile(pngFile);
    const std::string ico = folder_ + "\\c.ico";
    {
        rt::TMemoryStream data;
        TBytes bytes = MakeIco({{16, IcoImage32(16, 0xFF00FF00u)}});
        TIcon icon;
        TBytesStream stream(bytes);
        icon.LoadFromStream(stream);
        icon.SaveToFile(ico);
    }

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](rt::TPersistent*) { ++changes; };
    picture.LoadFromFile(bmp);
    EXPECT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 16);
    picture.LoadFromFile(pngFile);
    ASSERT_NE(dynamic_cast<TPNGObject*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TPNGObject");
    picture.LoadFromFile(ico);
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    EXPECT_GE(changes, 3);

    EXPECT_THROW(picture.LoadFromFile(folder_ + "\\d.xyz"), rt::EInvalidGraphic);
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr); // unchanged

    // A copy is deep and of the same kind; Bitmap replaces another kind.
    TPicture copy;
    copy.Assign(&picture);
    ASSERT_NE(dynamic_cast<TIcon*>(copy.Graphic()), nullptr);
    EXPECT_NE(copy.Graphic(), picture.Graphic());
    copy.Bitmap().SetSize(3, 2);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    EXPECT_NE(GraphicFilter().find("*.png"), std::string::npos);
}

TEST(Graphic, RefusedOperationsNameTheClass)
{
    TIcon icon;
    uint16_t format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    try {
        icon.SaveToClipboardFormat(format, data, palette);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot save a TIcon to the clipboard");
    }
    TJPEGImage jpeg;
    try {
        jpeg.SetHeight(1);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot resize a TJPEGImage");
    }
    TBitmap bitmap;
    EXPECT_THROW(bitmap.Assign(&icon), rt::EConvertError);
}

}  // namespace picture_test
