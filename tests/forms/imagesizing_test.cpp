// TImage: where the picture goes (corner, centred, stretched, proportional), automatic size
// from the picture, and the picture drawn on the parent.
#include "forms/standardcontrols/image.h"

#include "forms/drawing/bitmap.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace imagesizing_test {

using namespace forms;

namespace {

class ImageSizingTest : public FormsTest {};

void SetPicture(TImage& image, int width, int height, TColor color)
{
    TBitmap bitmap(width, height);
    bitmap.Canvas().Brush().SetColor(color);
    bitmap.Canvas().FillRect(Rect(0, 0, width, height));
    image.Picture().SetGraphic(&bitmap);
}

} // namespace

TEST_F(ImageSizingTest, ThePicturePlacement)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 100, 50);
    EXPECT_TRUE(IsRectEmpty(&static_cast<const RECT&>(image.DestRect())));
    struct {
        int W, H;
        bool Center, Stretch, Proportional;
        TRect Expected;
    } const cases[] = {
        {20, 10, false, false, false, {0, 0, 20, 10}},
        {20, 10, true, false, false, {40, 20, 60, 30}},
        {20, 10, false, true, false, {0, 0, 100, 50}},
        {20, 20, true, true, true, {25, 0, 75, 50}},
        {200, 50, false, false, true, {0, 0, 100, 25}}, // shrunk, never enlarged
        {20, 20, false, false, true, {0, 0, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        SetPicture(image, c.W, c.H, clRed);
        image.SetCenter(c.Center);
        image.SetStretch(c.Stretch);
        image.SetProportional(c.Proportional);
        const TRect r = image.DestRect();
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
}

TEST_F(ImageSizingTest, AutoSizeFollowsThePictureAndThePictureIsDrawnOnTheParent)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetColor(clWhite);
    form.SetBounds(40, 40, 120, 80);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(10, 10, 50, 50);
    image->SetAutoSize(true);
    SetPicture(*image, 30, 20, TColor(0x2040C0));
    EXPECT_EQ(image->Width(), 30);
    EXPECT_EQ(image->Height(), 20);
    form.Show();
    Pump(50);
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    TBitmap shot(120, 80);
    const HDC dc = GetDC(form.Handle());
    BitBlt(shot.Canvas().Handle(), 0, 0, 120, 80, dc, 0, 0, SRCCOPY);
    ReleaseDC(form.Handle(), dc);
    SaveScreenshot(shot, "forms_image");
    EXPECT_EQ(PixelAt(shot, 10, 10), TColor(0x2040C0));
    EXPECT_EQ(PixelAt(shot, 39, 29), TColor(0x2040C0));
    EXPECT_EQ(PixelAt(shot, 40, 30), clWhite);
}

}  // namespace imagesizing_test
