// The control splitter: drags in steps in each direction, the target's constraints, the button
// released elsewhere, a target freed during a drag, and the grip painted in its three directions.
#include "toolbar/lib/controls/controlsplitter.h"

#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "ui/bitmaps/colorlibrary.h"

#include <gtest/gtest.h>

namespace controlsplitter_test {

using namespace forms;
using namespace toolbarlib;

namespace {

class ControlSplitter : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 40, 400, 200);
        target = new TPanel(form);
        target->SetParent(form);
        target->SetBounds(10, 10, 100, 40);
        splitter = new TQPXControlSplitter(form);
        splitter->SetParent(form);
        splitter->SetBounds(110, 10, 9, 40);
        splitter->SetTarget(target);
        splitter->OnTargetResized = [this](rt::TPersistent*) { ++resized; };
    }
    void TearDown() override
    {
        ReleaseCapture();
        FormsTest::TearDown();
    }
    // Messages as the mouse would send them, at client positions of the splitter.
    void Down(int x, int y)
    {
        SendMessageA(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    void Move(int x, int y, bool held = true)
    {
        SendMessageA(splitter->Handle(), WM_MOUSEMOVE, held ? MK_LBUTTON : 0,
                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    void Up(int x, int y)
    {
        SendMessageA(splitter->Handle(), WM_LBUTTONUP, 0,
                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }

    TForm* form = nullptr;
    TPanel* target = nullptr;
    TQPXControlSplitter* splitter = nullptr;
    int resized = 0;
};

TEST_F(ControlSplitter, Defaults)
{
    EXPECT_TRUE(splitter->Transparent());
    EXPECT_EQ(splitter->Caption(), "");
    EXPECT_EQ(splitter->Cursor(), crSizeWE);
    EXPECT_EQ(splitter->ResizeDirection(), srdWidth);
    EXPECT_EQ(splitter->ResizeStep(), 1);
    splitter->SetResizeStep(0);
    EXPECT_EQ(splitter->ResizeStep(), 1);
}

TEST_F(ControlSplitter, DragsResizeInWholeSteps)
{
    struct Case {
        TSplitterResizeDirection direction;
        int step, dx, dy;
        int width, height; // of the target afterwards (100 x 40 before)
    };
    const Case cases[] = {
        {srdWidth, 5, 7, 0, 105, 40},  {srdWidth, 5, 4, 0, 100, 40},
        {srdWidth, 5, -7, 0, 95, 40},  {srdWidth, 5, -4, 0, 100, 40},
        {srdWidth, 1, 3, 9, 103, 40},  {srdWidth, 5, 0, 12, 100, 40},
        {srdHeight, 5, 9, 7, 100, 45}, {srdHeight, 4, 0, -9, 100, 32},
        {srdBoth, 5, 7, -12, 105, 30}, {srdBoth, 3, 2, 2, 100, 40},
    };
    for (const Case& c : cases) {
        target->SetBounds(10, 10, 100, 40);
        resized = 0;
        splitter->SetResizeDirection(c.direction);
        splitter->SetResizeStep(c.step);
        Down(4, 20);
        Move(4 + c.dx, 20 + c.dy);
        Up(4 + c.dx, 20 + c.dy);
        EXPECT_EQ(target->Width(), c.width) << c.direction << " " << c.dx << "," << c.dy;
        EXPECT_EQ(target->Height(), c.height) << c.direction << " " << c.dx << "," << c.dy;
        EXPECT_EQ(resized, c.width != 100 || c.height != 40 ? 1 : 0);
    }
}

TEST_F(ControlSplitter, WithinAStepOfTheStartNothingHappensAndOnlyChangesAreReported)
{
    splitter->SetResizeStep(5);
    Down(4, 20);
    Move(11, 20); // +5
    Move(12, 20); // still +5
    Move(6, 20);  // back within a step of the start: the drag has not moved, the +5 stays
    EXPECT_EQ(target->Width(), 105);
    Move(4, 20);
    EXPECT_EQ(target->Width(), 105);
    Move(-3, 20); // -5
    Up(-3, 20);
    EXPECT_EQ(target->Width(), 95);
    EXPECT_EQ(resized, 2);
}

TEST_F(ControlSplitter, TheOtherDimensionIsCheckedToo)
{
    // A width grip dragged down and across: the new height breaks the target's maximum.
    splitter->SetResizeStep(5);
    target->Constraints().SetMaxHeight(45);
    Down(4, 20);
    Move(11, 32); // (105, 50)
    EXPECT_EQ(target->Width(), 100);
    EXPECT_EQ(target->Height(), 40);
    Move(11, 24); // (105, 40)
    EXPECT_EQ(target->Width(), 105);
    EXPECT_EQ(target->Height(), 40);
    Up(11, 24);
    EXPECT_EQ(resized, 1);
}

TEST_F(ControlSplitter, ConstraintsStopTheDrag)
{
    splitter->SetResizeStep(5);
    target->SetWidth(198);
    target->Constraints().SetMaxWidth(200);
    Down(4, 20);
    Move(9, 20);
    EXPECT_EQ(target->Width(), 198);
    Move(-1, 20); // 193 is fine
    EXPECT_EQ(target->Width(), 193);
    target->Constraints().SetMinWidth(190);
    Move(-6, 20); // 188 is below the minimum
    EXPECT_EQ(target->Width(), 193);
    Up(-6, 20);
    EXPECT_EQ(resized, 1);
}

TEST_F(ControlSplitter, AButtonReleasedElsewhereEndsTheDragAtTheNextMove)
{
    Down(4, 20);
    EXPECT_TRUE(splitter->Dragging());
    Move(30, 20, false); // the button came up outside the grip
    EXPECT_FALSE(splitter->Dragging());
    Move(40, 20);
    EXPECT_EQ(target->Width(), 100);
    EXPECT_EQ(resized, 0);
}

TEST_F(ControlSplitter, ATargetFreedDuringADragIsForgotten)
{
    Down(4, 20);
    Move(10, 20);
    EXPECT_EQ(target->Width(), 106);
    delete target;
    target = nullptr;
    EXPECT_EQ(splitter->Target(), nullptr);
    Move(20, 20);
    Up(20, 20);
    EXPECT_EQ(resized, 1);
}

TEST_F(ControlSplitter, GripsInTheirThreeDirections)
{
    form->SetColor(clWhite);
    form->Show();
    const TColor pen = BlendColorsPercent(ColorToRGB(clBtnText), ColorToRGB(clBtnFace), 25);
    struct Case {
        TSplitterResizeDirection direction;
        int width, height;
        const char* name;
    };
    const Case cases[] = {{srdWidth, 9, 40, "toolbar_splitter_width"},
                          {srdHeight, 40, 9, "toolbar_splitter_height"},
                          {srdBoth, 15, 15, "toolbar_splitter_both"}};
    for (const Case& c : cases) {
        splitter->SetResizeDirection(c.direction);
        splitter->SetBounds(200, 50, c.width, c.height);
        splitter->Invalidate();
        form->Repaint();
        Pump(20);
        auto shot = CaptureWindow(splitter->Handle(), c.name);
        const int w = c.width, h = c.height;
        // The lines through the middle, the parent's white where nothing is drawn.
        if (c.direction != srdHeight) {
            EXPECT_EQ(PixelAt(*shot, w / 2, h - 5), pen) << c.name;
        }
        if (c.direction != srdWidth) {
            EXPECT_EQ(PixelAt(*shot, w - 3, h / 2), pen) << c.name;
        }
        if (c.direction == srdWidth) {
            EXPECT_EQ(PixelAt(*shot, 1, h / 2), pen) << "left arrow";
            EXPECT_EQ(PixelAt(*shot, w - 2, h / 2), pen) << "right arrow";
            EXPECT_EQ(PixelAt(*shot, 1, 2), TColor(clWhite));
        }
        if (c.direction == srdHeight) {
            EXPECT_EQ(PixelAt(*shot, w / 2, 1), pen) << "up arrow";
            EXPECT_EQ(PixelAt(*shot, w / 2, h - 2), pen) << "down arrow";
            EXPECT_EQ(PixelAt(*shot, 2, 1), TColor(clWhite));
        }
        if (c.direction == srdBoth) {
            EXPECT_EQ(PixelAt(*shot, 2, 2), TColor(clWhite));
        }
    }
}

} // namespace

}  // namespace controlsplitter_test
