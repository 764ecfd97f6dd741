// The picture control: where the picture goes (own size, centred, stretched) and what a
// transparent picture leaves of the parent.
#include "forms/drawing/bitmap.h"
#include "forms/standardcontrols/image.h"
#include "tests/forms/framework.h"
#include "tests/forms/surface.h"

namespace image_test {

using namespace forms;

namespace {

class ImageTest : public FormsTest {};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A 20 x 10 blue bitmap with a red square in its middle; the bottom left pixel is blue, so blue
// is the colour a transparent bitmap leaves out.
std::unique_ptr<TBitmap> Picture()
{
    auto bitmap = std::make_unique<TBitmap>(20, 10, pf24bit);
    bitmap->Canvas().Brush().SetColor(clBlue);
    bitmap->Canvas().FillRect(Rect(0, 0, 20, 10));
    bitmap->Canvas().Brush().SetColor(clRed);
    bitmap->Canvas().FillRect(Rect(5, 2, 15, 8));
    return bitmap;
}

TEST_F(ImageTest, ThePictureIsDrawnAtItsSizeCentredOrStretched)
{
    struct TCase {
        bool center, stretch, transparent;
        RECT red, blue;
    };
    const TCase cases[] = {
        {false, false, false, {5, 2, 15, 8}, {0, 0, 20, 10}},
        {true, false, false, {25, 17, 35, 23}, {20, 15, 40, 25}},
        {false, true, false, {15, 8, 45, 32}, {0, 0, 60, 40}},
        {true, true, false, {15, 8, 45, 32}, {0, 0, 60, 40}}, // stretching wins
        {true, false, true, {25, 17, 35, 23}, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TImage image(nullptr);
        image.SetBounds(0, 0, 60, 40);
        image.SetCenter(c.center);
        image.SetStretch(c.stretch);
        image.SetTransparent(c.transparent);
        image.Picture().SetGraphic(Picture()); // the setting reaches a picture given later
        TTestSurface surface(60, 40);
        PatBlt(surface.DC(), 0, 0, 60, 40, WHITENESS);
        image.Perform(WM_PAINT, reinterpret_cast<WPARAM>(surface.DC()), 0);
        EXPECT_TRUE(SameRect(surface.BoundsOf(clRed), c.red)) << c.center << c.stretch;
        EXPECT_TRUE(SameRect(surface.BoundsOf(clBlue), c.blue)) << c.center << c.stretch;
        EXPECT_EQ(image.Picture().Graphic()->Transparent(), c.transparent);
    }
}

TEST_F(ImageTest, WithoutAPictureNothingIsDrawn)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 30, 30);
    TTestSurface surface(30, 30);
    PatBlt(surface.DC(), 0, 0, 30, 30, WHITENESS);
    image.Perform(WM_PAINT, reinterpret_cast<WPARAM>(surface.DC()), 0);
    EXPECT_TRUE(SameRect(surface.BoundsOf(clWhite), RECT{0, 0, 30, 30}));
    const TRect dest = image.DestRect();
    EXPECT_EQ(dest.right - dest.left, 0);
}

} // namespace

}  // namespace image_test
