#include "forms/drawing/imagelist.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace imagelist_test {

using namespace forms;

TEST(ImageList, MaskedImagesDrawEnabledAndDisabled)
{
    // Two 8 x 8 images side by side: a navy square on fuchsia, then a red one.
    auto strip = RenderToBitmap(16, 8, [](TCanvas& canvas) {
        canvas.Brush().SetColor(clFuchsia);
        canvas.FillRect(Rect(0, 0, 16, 8));
        canvas.Brush().SetColor(clNavy);
        canvas.FillRect(Rect(2, 2, 6, 6));
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(Rect(10, 2, 14, 6));
    });
    TCustomImageList list(8, 8);
    EXPECT_EQ(list.AddMasked(*strip, clFuchsia), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_NE(list.Handle(), nullptr);
    EXPECT_EQ(PixelAt(*strip, 0, 0), clFuchsia); // the caller's bitmap is left alone

    auto target = RenderToBitmap(
        40, 10,
        [&](TCanvas& canvas) {
            list.Draw(canvas, 0, 0, 0);
            list.Draw(canvas, 10, 0, 1);
            list.Draw(canvas, 20, 0, 1, false);
            list.Draw(canvas, 30, 0, 7); // out of range: nothing
        },
        "imagelist", clYellow);
    EXPECT_EQ(PixelAt(*target, 0, 0), clYellow);
    EXPECT_EQ(PixelAt(*target, 3, 3), clNavy);
    EXPECT_EQ(PixelAt(*target, 13, 3), clRed);
    // Disabled: shadow colour in the shape, highlight one pixel down and right of it, the
    // background elsewhere.
    EXPECT_EQ(PixelAt(*target, 23, 3), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(*target, 26, 6), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(*target, 20, 0), clYellow);
    EXPECT_EQ(PixelAt(*target, 33, 3), clYellow);

    TCustomImageList copy;
    copy.Assign(&list);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 2);
    copy.Delete(0);
    EXPECT_EQ(copy.Count(), 1);
}

}  // namespace imagelist_test
