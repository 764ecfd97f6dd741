#include "forms/framework/panels.h"
#include "tests/forms/framework.h"

namespace layout_test {

using namespace forms;

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class LayoutTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone); // client area = bounds, whatever the frame metrics
        form->SetBounds(50, 50, 400, 300);
    }
    TPanel* NewPanel(TWinControl* parent, TAlign align, int w, int h)
    {
        auto* panel = new TPanel(form);
        panel->SetBounds(0, 0, w, h);
        panel->SetAlign(align);
        panel->SetParent(parent);
        return panel;
    }
    TForm* form = nullptr;
};

} // namespace

TEST_F(LayoutTest, AlignedControlsShareTheClientAreaAndFollowResizes)
{
    TPanel* top = NewPanel(form, alTop, 10, 30);
    TPanel* bottom = NewPanel(form, alBottom, 10, 20);
    TPanel* left = NewPanel(form, alLeft, 50, 10);
    TPanel* right = NewPanel(form, alRight, 40, 10);
    TPanel* client = NewPanel(form, alClient, 10, 10);
    auto check = [&](int w, int h) {
        EXPECT_TRUE(SameRect(top->BoundsRect(), Rect(0, 0, w, 30))) << Show(top->BoundsRect());
        EXPECT_TRUE(SameRect(bottom->BoundsRect(), Rect(0, h - 20, w, h)))
            << Show(bottom->BoundsRect());
        EXPECT_TRUE(SameRect(left->BoundsRect(), Rect(0, 30, 50, h - 20)));
        EXPECT_TRUE(SameRect(right->BoundsRect(), Rect(w - 40, 30, w, h - 20)));
        EXPECT_TRUE(SameRect(client->BoundsRect(), Rect(50, 30, w - 40, h - 20)))
            << Show(client->BoundsRect());
    };
    check(400, 300);
    form->Show(); // with windows the same rules hold
    check(400, 300);
    form->SetBounds(50, 50, 500, 350);
    check(500, 350);
    // A hidden aligned control gives its place away.
    top->Hide();
    EXPECT_TRUE(SameRect(client->BoundsRect(), Rect(50, 0, 460, 330)));
}

TEST_F(LayoutTest, AnchorsKeepDistancesToTheEdgesTheyName)
{
    auto make = [&](TAnchors anchors) {
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(100, 100, 50, 40);
        panel->SetAnchors(anchors);
        return panel;
    };
    TPanel* fixed = make(kDefaultAnchors);
    TPanel* rightBottom = make(Anchor(akRight) | Anchor(akBottom));
    TPanel* stretch = make(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom));
    TPanel* centred = make(0);
    form->Show();
    form->SetBounds(50, 50, 500, 360); // +100, +60
    EXPECT_TRUE(SameRect(fixed->BoundsRect(), Rect(100, 100, 150, 140)));
    EXPECT_TRUE(SameRect(rightBottom->BoundsRect(), Rect(200, 160, 250, 200)))
        << Show(rightBottom->BoundsRect());
    EXPECT_TRUE(SameRect(stretch->BoundsRect(), Rect(100, 100, 250, 200)));
    EXPECT_TRUE(SameRect(centred->BoundsRect(), Rect(150, 130, 200, 170)));
    // Back to the old size gives the old places, without drift.
    form->SetBounds(50, 50, 400, 300);
    EXPECT_TRUE(SameRect(rightBottom->BoundsRect(), Rect(100, 100, 150, 140)));
    EXPECT_TRUE(SameRect(stretch->BoundsRect(), Rect(100, 100, 150, 140)));
}

TEST_F(LayoutTest, ConstraintsLimitEverySize)
{
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->Constraints().SetMinWidth(30);
    panel->Constraints().SetMaxHeight(50);
    panel->SetBounds(0, 0, 10, 100);
    EXPECT_EQ(panel->Width(), 30);
    EXPECT_EQ(panel->Height(), 50);
    // A constraint set later applies at once; an aligned control keeps it too.
    panel->Constraints().SetMaxWidth(60);
    panel->SetWidth(200);
    EXPECT_EQ(panel->Width(), 60);
    panel->SetAlign(alClient);
    EXPECT_EQ(panel->Width(), 60);
    EXPECT_EQ(panel->Height(), 50);
    // Minimum above the maximum lifts the maximum.
    panel->Constraints().SetMinWidth(80);
    EXPECT_EQ(panel->Constraints().MaxWidth(), 80);
}

TEST_F(LayoutTest, PanelBevelsAndBorderNarrowTheAreaChildrenGet)
{
    TPanel* panel = NewPanel(form, alNone, 200, 100);
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    TPanel* inner = NewPanel(panel, alClient, 10, 10);
    EXPECT_TRUE(SameRect(inner->BoundsRect(), Rect(7, 7, 193, 93))) << Show(inner->BoundsRect());
    panel->SetBevelInner(bvNone);
    EXPECT_TRUE(SameRect(inner->BoundsRect(), Rect(5, 5, 195, 95)));
}

TEST_F(LayoutTest, AutoSizeFitsTheChildrenAndResizeEventsFire)
{
    TPanel* panel = NewPanel(form, alNone, 50, 50);
    panel->SetBevelOuter(bvNone);
    auto* child = new TPanel(form);
    child->SetParent(panel);
    child->SetBounds(10, 20, 100, 30);
    int resizes = 0;
    panel->OnResize = [&](rt::TPersistent* sender) {
        EXPECT_EQ(sender, panel);
        ++resizes;
    };
    panel->SetAutoSize(true);
    EXPECT_EQ(panel->Width(), 110);
    EXPECT_EQ(panel->Height(), 50);
    EXPECT_EQ(resizes, 1);
    child->SetWidth(150);
    EXPECT_EQ(panel->Width(), 160);
    form->Show();
    child->SetHeight(60);
    EXPECT_EQ(panel->Height(), 80);
}

TEST_F(LayoutTest, ScaleByScalesChildrenAndSizeButNotThePosition)
{
    form->SetBounds(10, 20, 200, 100);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 50, 20);
    panel->Font().SetHeight(-12);
    form->ScaleBy(3, 2);
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 20);
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 150);
    EXPECT_TRUE(SameRect(panel->BoundsRect(), Rect(15, 15, 90, 45))) << Show(panel->BoundsRect());
    EXPECT_EQ(panel->Font().Height(), -18);
}

TEST_F(LayoutTest, ScrollBoxScrollsItsChildren)
{
    auto* box = new TScrollBox(form);
    box->SetParent(form);
    box->SetBorderStyle(bsNone);
    box->SetBounds(0, 0, 100, 100);
    auto* distant = new TPanel(form);
    distant->SetParent(box);
    distant->SetBounds(20, 250, 30, 30);
    form->Show();
    EXPECT_EQ(box->VertScrollBar().Range(), 280);
    EXPECT_TRUE(box->VertScrollBar().IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar().IsScrollBarVisible());
    box->ScrollInView(distant);
    EXPECT_GT(box->VertScrollBar().Position(), 0);
    EXPECT_GE(distant->Top(), 0);
    EXPECT_LE(distant->Top() + distant->Height(), box->ClientHeight());
    box->VertScrollBar().SetPosition(0);
    EXPECT_EQ(distant->Top(), 250);
}

TEST_F(LayoutTest, ScrollBarsGoAgainOnceTheContentFits)
{
    auto* box = new TScrollBox(form);
    box->SetParent(form);
    box->SetBorderStyle(bsNone);
    box->SetBounds(0, 0, 100, 100);
    auto* content = new TPanel(form);
    content->SetParent(box);
    content->SetBounds(0, 0, 150, 150);
    form->Show();
    ASSERT_TRUE(box->HorzScrollBar().IsScrollBarVisible());
    ASSERT_TRUE(box->VertScrollBar().IsScrollBarVisible());
    // Fits the box, though not the room the two bars leave.
    content->SetBounds(0, 0, 95, 95);
    EXPECT_FALSE(box->HorzScrollBar().IsScrollBarVisible());
    EXPECT_FALSE(box->VertScrollBar().IsScrollBarVisible());
    EXPECT_EQ(box->ClientWidth(), 100);
    EXPECT_EQ(box->ClientHeight(), 100);
    // Too tall only: the vertical bar, and then the width left beside it decides the other.
    content->SetBounds(0, 0, 95, 150);
    EXPECT_TRUE(box->VertScrollBar().IsScrollBarVisible());
    EXPECT_TRUE(box->HorzScrollBar().IsScrollBarVisible());
    content->SetBounds(0, 0, 60, 150);
    EXPECT_TRUE(box->VertScrollBar().IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar().IsScrollBarVisible());
    EXPECT_EQ(box->ClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(box->ClientHeight(), 100);
}

TEST_F(LayoutTest, ResizeEventsMayRefuseOrNarrowANewSize)
{
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 50, 50);
    bool allow = false;
    panel->OnCanResize = [&](rt::TPersistent*, int& width, int&, bool& resize) {
        resize = allow;
        width = std::min(width, 80);
    };
    panel->OnConstrainedResize = [](rt::TPersistent*, int&, int& minHeight, int&, int&) {
        minHeight = 40;
    };
    panel->SetBounds(20, 20, 100, 10); // refused: neither moved nor sized
    EXPECT_TRUE(SameRect(panel->BoundsRect(), Rect(10, 10, 60, 60)));
    panel->SetLeft(30); // a move alone is no resize
    EXPECT_EQ(panel->Left(), 30);
    allow = true;
    panel->SetBounds(30, 10, 100, 10);
    EXPECT_TRUE(SameRect(panel->BoundsRect(), Rect(30, 10, 110, 50))) << Show(panel->BoundsRect());
}

}  // namespace layout_test
