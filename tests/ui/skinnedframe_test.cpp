// The skinned frame: erase paths (ordinary, skinned, transparent), margins, and what a resize
// repaints when a skin is set.
#include "ui/skinning/skinnedframe.h"

#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

#include <vector>

namespace skinnedframe_test {

using namespace forms;
using namespace ui;

namespace {

// A panel skin that fills its rectangle with one colour and reports a fixed changed area.
class TFlatSkin : public rt::TInterfacedObject<rt::ComChain<IPanelSkin, IBaseSkin>> {
public:
    explicit TFlatSkin(TColor color) : color_(color) {}
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        sizes.push_back({oldSize, newSize});
        *rect = changed;
        return reportChange;
    }
    BOOL STDMETHODCALLTYPE IsTransparent() override { return FALSE; }
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override
    {
        painted = rect;
        rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(color_));
        FillRect(dc, &rect, brush.Get());
    }
    std::vector<std::pair<POINT, POINT>> sizes;
    RECT changed{0, 0, 0, 0};
    BOOL reportChange = TRUE;
    RECT painted{};

private:
    TColor color_;
};

class SkinnedFrameTest : public FormOnScreenTest {
protected:
    void SetUp() override
    {
        FormOnScreenTest::SetUp();
        frame = new TSkinnedFrm(form);
        frame->SetParent(form);
        frame->SetColor(clLime);
        frame->SetBounds(20, 20, 120, 80);
    }
    std::unique_ptr<TBitmap> Shot(const std::string& name)
    {
        form->Show();
        form->Repaint();
        Pump(20);
        return CaptureWindow(frame->Handle(), name);
    }
    TSkinnedFrm* frame = nullptr;
};

TEST_F(SkinnedFrameTest, ErasePathsPaintFrameColourSkinOrParent)
{
    auto plain = Shot("skinnedframe_plain");
    EXPECT_EQ(PixelAt(*plain, 40, 40), TColor(clLime));
    EXPECT_FALSE(frame->Erased());

    frame->SetTransparent(true);
    frame->Invalidate();
    auto transparent = Shot("skinnedframe_transparent");
    EXPECT_EQ(PixelAt(*transparent, 40, 40), TColor(clBlue));
    EXPECT_TRUE(frame->Erased());

    auto* skin = new TFlatSkin(clRed);
    frame->SetSkin(skin);
    skin->Release();
    frame->Invalidate();
    auto skinned = Shot("skinnedframe_skin");
    EXPECT_EQ(PixelAt(*skinned, 40, 40), TColor(clRed));
    EXPECT_EQ(skin->painted.right, 120);
    EXPECT_EQ(skin->painted.bottom, 80);
}

// A frame whose background painting changes the context's objects and then fails.
class TFailingFrame : public TSkinnedFrm {
public:
    using TSkinnedFrm::TSkinnedFrm;
    void PaintBackground(TCanvas& canvas) override
    {
        SelectObject(canvas.Handle(), GetStockObject(WHITE_BRUSH));
        SelectObject(canvas.Handle(), GetStockObject(WHITE_PEN));
        throw rt::Exception("painting failed");
    }
};

TEST_F(SkinnedFrameTest, EraseGivesTheSendersBrushAndPenBackAlsoWhenPaintingFails)
{
    frame->SetTransparent(true);
    auto* failing = new TFailingFrame(form);
    failing->SetParent(form);
    failing->SetTransparent(true);
    for (TSkinnedFrm* erasing : {frame, static_cast<TSkinnedFrm*>(failing)}) {
        const rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
        const rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
        const rt::TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(4, 5, 6)));
        const rt::TSelectObject senderBrush(dc.Get(), brush.Get());
        const rt::TSelectObject senderPen(dc.Get(), pen.Get());
        try {
            erasing->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()));
            EXPECT_EQ(erasing, frame);
        } catch (const rt::Exception&) {
            EXPECT_EQ(erasing, failing);
        }
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), brush.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen.Get());
    }
}

TEST_F(SkinnedFrameTest, MarginsMoveAlignedChildren)
{
    auto* child = new TPanel(form);
    child->SetParent(frame);
    child->SetAlign(alClient);
    frame->SetMargins(10, 5, 7, 3);
    EXPECT_EQ(child->Left(), 10);
    EXPECT_EQ(child->Top(), 5);
    EXPECT_EQ(child->Width(), 120 - 17);
    EXPECT_EQ(child->Height(), 80 - 8);
}

TEST_F(SkinnedFrameTest, ResizeRepaintsOnlyTheReportedArea)
{
    auto* skin = new TFlatSkin(clRed);
    skin->changed = RECT{100, 0, 150, 60};
    frame->SetSkin(skin);
    skin->Release();
    form->Show();
    Pump(20);
    ValidateRect(frame->Handle(), nullptr);
    SendMessageA(frame->Handle(), WM_SIZING, WMSZ_RIGHT, 0);
    SetWindowPos(frame->Handle(), nullptr, 0, 0, 150, 60, SWP_NOMOVE | SWP_NOZORDER |
                 SWP_NOREDRAW);
    ASSERT_FALSE(skin->sizes.empty());
    EXPECT_EQ(skin->sizes.back().first.x, 120);
    EXPECT_EQ(skin->sizes.back().first.y, 80);
    EXPECT_EQ(skin->sizes.back().second.x, 150);
    EXPECT_EQ(skin->sizes.back().second.y, 60);
    RECT update{};
    GetUpdateRect(frame->Handle(), &update, FALSE);
    EXPECT_EQ(update.left, 100);
    EXPECT_EQ(update.right, 150);
    EXPECT_EQ(update.bottom, 60);
    EXPECT_EQ(frame->LastSizedWidth(), 150);

    // No change reported: nothing to repaint.
    ValidateRect(frame->Handle(), nullptr);
    skin->reportChange = FALSE;
    SetWindowPos(frame->Handle(), nullptr, 0, 0, 160, 60, SWP_NOMOVE | SWP_NOZORDER |
                 SWP_NOREDRAW);
    EXPECT_FALSE(GetUpdateRect(frame->Handle(), &update, FALSE));
}

TEST_F(SkinnedFrameTest, FrameKeepsItsSkinAlive)
{
    auto* skin = new TFlatSkin(clRed);
    frame->SetSkin(skin);
    EXPECT_EQ(skin->RefCount(), 2u);
    frame->SetSkin(nullptr);
    EXPECT_EQ(skin->RefCount(), 1u);
    skin->Release();
}

} // namespace

}  // namespace skinnedframe_test
