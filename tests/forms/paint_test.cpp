#include "forms/framework/panels.h"
#include "tests/forms/capture.h"
#include "tests/forms/surface.h"
#include "tests/forms/framework.h"
#include "tests/support.h"

namespace paint_test {

using namespace forms;

namespace {

class PaintTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 60, 320, 200);
    }
    TForm* form = nullptr;
};

// Paints its bounds in one colour, from its parent's paint.
class TSwatch : public TGraphicControl {
public:
    TSwatch(TComponent* owner, TColor color) : TGraphicControl(owner), color_(color)
    {
        SetControlStyle(ControlStyle() | csOpaque);
    }

protected:
    void Paint() override
    {
        Canvas().Brush().SetColor(color_);
        Canvas().FillRect(ClientRect());
    }

private:
    TColor color_;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(PaintTest, DoubleBufferedControlsNeverEraseOnTheScreen)
{
    auto* control = new TRecordingControl(form);
    control->SetBounds(10, 10, 100, 80);
    control->SetColor(clBlue);   // the erase colour
    control->PaintColor = clRed; // the paint colour
    control->SetParent(form);
    form->Show();
    Pump();
    // Mark the screen before each erase of the window's own DC and see whether it survives.
    std::vector<bool> markKept;
    TWndMethod original = control->WindowProc;
    control->WindowProc = [&](TMessage& message) {
        const bool screenErase =
            message.Msg == WM_ERASEBKGND && message.WParam != static_cast<WPARAM>(message.LParam);
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (screenErase)
            SetPixel(dc, 1, 1, RGB(0, 255, 0));
        original(message);
        if (screenErase)
            markKept.push_back(GetPixel(dc, 1, 1) == RGB(0, 255, 0));
    };
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "double-buffered" : "direct");
        control->SetDoubleBuffered(buffered);
        control->MemoryErases = 0;
        markKept.clear();
        InvalidateRect(control->Handle(), nullptr, TRUE);
        UpdateWindow(control->Handle());
        ASSERT_FALSE(markKept.empty());
        EXPECT_EQ(markKept.back(), buffered); // the direct erase paints over the mark
        EXPECT_EQ(control->MemoryErases, buffered ? 1 : 0);
        const TWindowCapture capture(control->Handle());
        EXPECT_EQ(capture.Count(clRed), 100 * 80);
    }
    control->WindowProc = original;
}

TEST_F(PaintTest, GraphicControlsArePaintedByTheirParentInZOrder)
{
    auto* host = new TRecordingControl(form);
    host->SetBounds(0, 0, 200, 150);
    host->PaintColor = clWhite;
    host->SetParent(form);
    auto* lower = new TSwatch(form, clLime);
    lower->SetBounds(10, 10, 60, 40);
    lower->SetParent(host);
    auto* upper = new TSwatch(form, clFuchsia);
    upper->SetBounds(40, 30, 60, 40);
    upper->SetParent(host);
    form->Show();
    const TWindowCapture before(host->Handle());
    EXPECT_TRUE(SameRect(before.BoundsOf(clFuchsia), Rect(40, 30, 100, 70)));
    EXPECT_EQ(before.Count(clLime), 60 * 40 - 30 * 20); // the upper one covers a corner
    lower->BringToFront();
    const TWindowCapture after(host->Handle());
    EXPECT_TRUE(SameRect(after.BoundsOf(clLime), Rect(10, 10, 70, 50)));
    // Clicks on a graphic control reach it in its own coordinates.
    int clickX = -1;
    lower->OnMouseDown = [&](rt::TPersistent*, TMouseButton, TShiftState, int x, int) {
        clickX = x;
    };
    int clicks = 0;
    lower->OnClick = [&](rt::TPersistent*) { ++clicks; };
    SendMessageA(host->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
    SendMessageA(host->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(15, 15));
    EXPECT_EQ(clickX, 5);
    EXPECT_EQ(clicks, 1);
    // Hiding repaints the parent there.
    upper->Hide();
    lower->Hide();
    const TWindowCapture hidden(host->Handle());
    EXPECT_EQ(hidden.Count(clLime) + hidden.Count(clFuchsia), 0);
}

TEST_F(PaintTest, MouseEnterAndLeaveFollowThePointer)
{
    auto* host = new TRecordingControl(form);
    host->SetBounds(0, 0, 200, 150);
    host->SetParent(form);
    auto* swatch = new TSwatch(form, clLime);
    swatch->SetBounds(10, 10, 50, 50);
    swatch->SetParent(host);
    std::vector<std::string> log;
    swatch->OnMouseEnter = [&](rt::TPersistent*) { log.push_back("enter swatch"); };
    swatch->OnMouseLeave = [&](rt::TPersistent*) { log.push_back("leave swatch"); };
    host->OnMouseEnter = [&](rt::TPersistent*) { log.push_back("enter host"); };
    form->Show();
    SendMessageA(host->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    SendMessageA(host->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    SendMessageA(host->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(25, 25));
    SendMessageA(host->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"enter host", "enter swatch", "leave swatch",
                                             "enter host"}));
}

TEST_F(PaintTest, ScreenshotOfAFormWithAPanelAFrameAndACustomControl)
{
    form->SetColor(clWhite);
    auto* panel = new TPanel(form);
    panel->SetBounds(10, 10, 140, 60);
    panel->SetCaption("Panel");
    panel->SetParent(form);
    auto* frame = new TFrame(form);
    frame->SetBounds(170, 10, 130, 100);
    frame->SetColor(clYellow);
    frame->SetParent(form);
    auto* swatch = new TSwatch(form, clNavy);
    swatch->SetBounds(20, 20, 40, 30);
    swatch->SetParent(frame);
    auto* custom = new TRecordingControl(form);
    custom->SetBounds(10, 100, 140, 80);
    custom->PaintColor = clMaroon;
    custom->SetDoubleBuffered(true);
    custom->SetParent(form);
    form->Show();
    const TWindowCapture capture(form->Handle(), "framework_form");
    EXPECT_TRUE(Exists(capture.FileName()));
    const TColor face = ColorToRGB(clBtnFace);
    const TColor light = ColorToRGB(clBtnHighlight);
    const TColor shadow = ColorToRGB(clBtnShadow);
    // Panel: raised bevel (light top-left, dark bottom-right) around its face.
    EXPECT_EQ(capture.At(10 + 70, 10), light);
    EXPECT_EQ(capture.At(10, 10 + 30), light);
    EXPECT_EQ(capture.At(10 + 139, 10 + 30), shadow);
    EXPECT_EQ(capture.At(10 + 70, 10 + 59), shadow);
    EXPECT_EQ(capture.At(12, 12), face);
    // The caption lies in the middle of the panel.
    RECT text = capture.BoundsOf(ColorToRGB(clBtnText));
    EXPECT_GT(text.right, text.left);
    EXPECT_GT(text.left, 10 + 20);
    EXPECT_LT(text.right, 10 + 120);
    // The frame's colour with its child's on top, at the child's place.
    EXPECT_EQ(capture.At(170 + 5, 10 + 5), clYellow);
    EXPECT_TRUE(SameRect(capture.BoundsOf(clNavy), Rect(190, 30, 230, 60)));
    // The custom control's own painting.
    EXPECT_TRUE(SameRect(capture.BoundsOf(clMaroon), Rect(10, 100, 150, 180)));
    EXPECT_EQ(capture.At(5, 5), clWhite);
}

TEST_F(PaintTest, PrintClientPaintsIntoTheGivenDC)
{
    auto* control = new TRecordingControl(form);
    control->SetBounds(0, 0, 40, 30);
    control->PaintColor = clTeal;
    auto* swatch = new TSwatch(form, clOlive);
    swatch->SetBounds(5, 5, 10, 10);
    control->SetParent(form);
    swatch->SetParent(control);
    TTestSurface surface(40, 30);
    SendMessageA(control->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.DC()),
                 PRF_CLIENT);
    EXPECT_EQ(surface.At(30, 20), clTeal);
    EXPECT_TRUE(SameRect(surface.BoundsOf(clOlive), Rect(5, 5, 15, 15)));
}

}  // namespace paint_test
