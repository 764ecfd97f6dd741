#include "forms/drawing/icon.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace icon_test {

using namespace forms;

namespace {

// Two images: 16 x 16 blue and 32 x 32 red (0xAARRGGBB).
TBytes TwoSizes()
{
    return MakeIco({{16, IcoImage32(16, 0xFF0000FFu)}, {32, IcoImage32(32, 0xFFFF0000u)}});
}

TColor DrawnColour(TIcon& icon)
{
    auto target = RenderToBitmap(48, 48, [&](TCanvas& canvas) { canvas.Draw(0, 0, icon); });
    return PixelAt(*target, 2, 2);
}

} // namespace

TEST(Icon, TheSizeAskedForPicksTheImage)
{
    struct Case {
        int ask; // 0: the system size
        TColor colour;
        int size;
    };
    const Case cases[] = {{16, clBlue, 16}, {32, clRed, 32}, {24, clRed, 32}, {20, clBlue, 16}};
    for (const Case& c : cases) {
        TIcon icon;
        TBytesStream stream(TwoSizes());
        icon.LoadFromStream(stream);
        ASSERT_EQ(icon.Images().size(), 2u);
        icon.SetSize(c.ask, c.ask);
        EXPECT_EQ(icon.Width(), c.ask);
        EXPECT_NE(icon.Handle(), nullptr);
        EXPECT_EQ(icon.Width(), c.size) << c.ask;
        EXPECT_EQ(DrawnColour(icon), c.colour) << c.ask;
    }
    // Before any size is asked for, the system's icon size (32 here) decides.
    TIcon icon;
    TBytesStream stream(TwoSizes());
    icon.LoadFromStream(stream);
    EXPECT_EQ(icon.Width(), GetSystemMetrics(SM_CXICON));
    // After the handle exists, a new size picks again from the file data.
    icon.Handle();
    icon.SetSize(16, 16);
    EXPECT_EQ(icon.Handle() != nullptr, true);
    EXPECT_EQ(icon.Width(), 16);
}

TEST(Icon, HandlesSaveAndCopy)
{
    TIcon fromFile;
    TBytesStream stream(TwoSizes());
    fromFile.LoadFromStream(stream);
    fromFile.SetSize(16, 16);

    TIcon byHandle;
    byHandle.SetHandle(CopyIcon(fromFile.Handle()));
    EXPECT_EQ(byHandle.Width(), 16);
    EXPECT_THROW(byHandle.SetSize(32, 32), rt::EInvalidGraphicOperation);
    rt::TMemoryStream saved;
    byHandle.SaveToStream(saved);
    saved.SetPosition(0);
    TIcon reloaded;
    reloaded.LoadFromStream(saved);
    ASSERT_EQ(reloaded.Images().size(), 1u);
    EXPECT_EQ(reloaded.Images()[0].Width, 16);
    reloaded.SetSize(16, 16);
    EXPECT_EQ(DrawnColour(reloaded), clBlue);

    TIcon copy;
    copy.Assign(&fromFile);
    fromFile.SetHandle(nullptr);
    EXPECT_EQ(copy.Images().size(), 2u);
    EXPECT_EQ(DrawnColour(copy), clBlue); // the copy keeps the size asked for
    EXPECT_TRUE(copy.Transparent());
}

TEST(Icon, InvalidFilesRaiseInvalidGraphic)
{
    const TBytes good = TwoSizes();
    std::vector<TBytes> bad;
    bad.push_back(TBytes(good.begin(), good.begin() + 5));
    TBytes type = good;
    type[2] = 2; // a cursor file
    bad.push_back(type);
    TBytes offset = good;
    offset[6 + 12 + 3] = 0x7F; // first image far beyond the file
    bad.push_back(offset);
    bad.push_back(TBytes(good.begin(), good.end() - 200)); // last image cut short
    TBytes header = good;
    header[6 + 32 + 14] = 7; // bit count in the first image's header
    bad.push_back(header);
    for (size_t i = 0; i < bad.size(); ++i) {
        TIcon icon;
        TBytesStream stream(bad[i]);
        EXPECT_THROW(icon.LoadFromStream(stream), rt::EInvalidGraphic) << i;
    }
}

TEST(Icon, LoadsIconResourcesAtTheSizeAskedFor)
{
    TIcon icon;
    icon.SetSize(16, 16);
    icon.LoadFromResourceName(GetModuleHandleA(nullptr), "BLUEICON");
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(DrawnColour(icon), clBlue);
}

}  // namespace icon_test
