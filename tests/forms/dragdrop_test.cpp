// Dragging a control onto another: automatic start, the target asked on entering, moving and
// leaving, the drop on a target that takes the source, the end without one, and cancelling;
// dock drags into dock sites, out of them into a floating window, and back.
#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"

namespace dragdrop_test {

using namespace forms;

namespace {

class DragDropTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 60, 400, 200);
        source = NewPanel("source", 10, 10);
        taker = NewPanel("taker", 150, 10);
        refuser = NewPanel("refuser", 290, 10);
        label = new TLabel(form);
        label->SetParent(taker);
        label->SetAutoSize(false);
        label->SetBounds(5, 50, 40, 20);
        label->SetCaption("label");
        source->SetDragMode(dmAutomatic);
        source->OnStartDrag = [this](rt::TPersistent*) { log.push_back("start"); };
        source->OnEndDrag = [this](rt::TPersistent*, rt::TPersistent* target, int x, int y) {
            log.push_back("end " + Name(target) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        taker->OnDragOver = [this](rt::TPersistent* sender, rt::TPersistent* from, int x, int y,
                                   TDragState state, bool& accept) {
            EXPECT_EQ(from, source);
            log.push_back("over " + Name(sender) + " " + std::to_string(state) + " " +
                          std::to_string(x) + "," + std::to_string(y));
            accept = true;
        };
        taker->OnDragDrop = [this](rt::TPersistent* sender, rt::TPersistent*, int x, int y) {
            log.push_back("drop " + Name(sender) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        refuser->OnDragOver = [this](rt::TPersistent* sender, rt::TPersistent*, int, int,
                                     TDragState state, bool& accept) {
            log.push_back("over " + Name(sender) + " " + std::to_string(state));
            accept = false;
        };
        refuser->OnDragDrop = [this](rt::TPersistent*, rt::TPersistent*, int, int) {
            log.push_back("dropped on a refuser");
        };
        form->Show();
        // The target is found by the window under the point: other test programs share the
        // display, so the form stays above their windows.
        SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Pump(20);
    }
    void TearDown() override
    {
        ReleaseCapture();
        FormsTest::TearDown();
    }
    TPanel* NewPanel(const std::string& name, int left, int top)
    {
        auto* panel = new TPanel(form);
        panel->SetName(name);
        panel->SetParent(form);
        panel->SetBounds(left, top, 100, 100);
        return panel;
    }
    static std::string Place(const TRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    }
    static std::string Name(rt::TPersistent* control)
    {
        auto* component = dynamic_cast<TComponent*>(control);
        return component != nullptr ? component->Name() : "none";
    }
    // The source holds the capture: every mouse message comes to it, in its client coordinates.
    void Mouse(UINT msg, int x, int y)
    {
        SendMessageA(source->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }

    TForm* form = nullptr;
    TPanel* source = nullptr;
    TPanel* taker = nullptr;
    TPanel* refuser = nullptr;
    TLabel* label = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(DragDropTest, ADropOnATargetThatTakesTheSource)
{
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ(GetCapture(), source->Handle());
    Mouse(WM_MOUSEMOVE, 150, 10); // over the taker at (10, 10)
    Mouse(WM_MOUSEMOVE, 152, 12);
    Mouse(WM_LBUTTONUP, 152, 12);
    EXPECT_FALSE(source->Dragging());
    EXPECT_NE(GetCapture(), source->Handle());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over taker 0 10,10", "over taker 2 12,12",
                                             "drop taker 12,12", "end taker 12,12"}));
}

TEST_F(DragDropTest, ARefusingTargetGetsNoDropAndTheDragEndsWithoutTarget)
{
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 150, 10); // the taker
    Mouse(WM_MOUSEMOVE, 290, 10); // the refuser: the taker is left
    Mouse(WM_LBUTTONUP, 290, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over taker 0 10,10", "over taker 1 150,10",
                                             "over refuser 0", "over refuser 1", "end none 0,0"}));
}

TEST_F(DragDropTest, AWindowlessControlAndCancelling)
{
    // The label inside the taker has no OnDragOver: it takes nothing, though its parent would.
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 150, 55); // (10, 55) in the taker: the label
    Mouse(WM_LBUTTONUP, 150, 55);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end none 0,0"}));

    // Escape over a target that would take the source: a leave and no drop.
    log.clear();
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 160, 20);
    SendMessageA(source->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(source->Dragging());
    Mouse(WM_LBUTTONUP, 160, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over taker 0 20,20", "over taker 1 20,20",
                                             "end none 0,0"}));

    // A manual control starts no drag.
    log.clear();
    source->SetDragMode(dmManual);
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_FALSE(source->Dragging());
    Mouse(WM_LBUTTONUP, 5, 5);
    EXPECT_TRUE(log.empty());
}

TEST_F(DragDropTest, EscapeCancelsTheDragWhereverTheKeyGoes)
{
    // The key goes to the window with the focus, here the taker, not to the dragged source.
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 160, 20);
    PostMessageA(taker->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(20);
    EXPECT_FALSE(source->Dragging());
    EXPECT_NE(GetCapture(), source->Handle());
    Mouse(WM_LBUTTONUP, 160, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over taker 0 20,20", "over taker 1 20,20",
                                             "end none 0,0"}));

    // Without a drag, Escape is an ordinary key.
    log.clear();
    int escapes = 0;
    taker->OnKeyDown = [&](rt::TPersistent*, WORD& key, TShiftState) { escapes += key == VK_ESCAPE; };
    PostMessageA(taker->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(20);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(DragDropTest, ATargetFreedDuringTheDragIsForgotten)
{
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 150, 10);
    delete taker;
    taker = nullptr;
    Mouse(WM_LBUTTONUP, 150, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over taker 0 10,10", "end none 0,0"}));
}

// The form sits at (60, 60); the source at (10, 10) in it, the taker at (150, 10), the refuser
// at (290, 10), each 100 x 100. Mouse points are in the source's client coordinates.
TEST_F(DragDropTest, DockDragsDockIntoSitesFloatAndComeBack)
{
    source->SetDragKind(dkDock);
    source->OnStartDock = [this](rt::TPersistent*) { log.push_back("start dock"); };
    source->OnEndDock = [this](rt::TPersistent*, rt::TPersistent* target, int x, int y) {
        log.push_back("end dock " + Name(target) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    taker->SetDockSite(true);
    taker->OnDockOver = [this](rt::TPersistent* sender, rt::TPersistent* from, int x, int y,
                               TDragState state, bool& accept) {
        EXPECT_EQ(from, source);
        EXPECT_TRUE(accept); // a site takes the source unless it says otherwise
        log.push_back("dock over " + Name(sender) + " " + std::to_string(state) + " " +
                      std::to_string(x) + "," + std::to_string(y));
    };
    taker->OnDockDrop = [this](rt::TPersistent* sender, rt::TPersistent*, int x, int y) {
        log.push_back("dock drop " + Name(sender) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    bool allowUndock = false;
    taker->OnUnDock = [&](rt::TPersistent* sender, TControl* client, TWinControl* to, bool& allow) {
        EXPECT_EQ(client, source);
        log.push_back("undock " + Name(sender) + " to " + Name(to));
        allow = allowUndock;
    };

    // Taken at (5, 5) and released over the taker's (10, 10): docked with its top left at (5, 5)
    // of the taker. The label the point is over is no site; its parent is.
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_TRUE(source->Dragging());
    Mouse(WM_MOUSEMOVE, 150, 10);
    Mouse(WM_MOUSEMOVE, 150, 55);
    Mouse(WM_LBUTTONUP, 150, 55);
    EXPECT_EQ(source->Parent(), taker);
    EXPECT_EQ(source->HostDockSite(), taker);
    EXPECT_EQ(Place(source->BoundsRect()), "5,50 100x100");
    EXPECT_EQ(log, (std::vector<std::string>{"start dock", "dock over taker 0 10,10",
                                             "dock over taker 2 10,55", "dock drop taker 5,50",
                                             "end dock taker 5,50"}));

    // A click is no dock drag; a site that refuses to let go keeps the control.
    log.clear();
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_LBUTTONUP, 5, 5);
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 5, 300);
    Mouse(WM_LBUTTONUP, 5, 300);
    EXPECT_EQ(source->Parent(), taker);
    EXPECT_EQ(log, (std::vector<std::string>{"start dock", "end dock none 0,0", "start dock",
                                             "undock taker to none", "end dock none 0,0"}));

    // Let go, it floats in a tool window whose client area starts where its top left was
    // dropped.
    allowUndock = true;
    const TPoint before = source->ClientToScreen(TPoint{0, 0});
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, 5, 300);
    Mouse(WM_LBUTTONUP, 5, 300);
    ASSERT_TRUE(source->Floating());
    EXPECT_EQ(source->HostDockSite(), nullptr);
    TWinControl* host = source->Parent();
    EXPECT_TRUE(host->Showing());
    const TPoint dropped = source->ClientToScreen(TPoint{0, 0});
    const TPoint hostClient = host->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(dropped.x, before.x);
    EXPECT_EQ(dropped.y, before.y + 295);
    EXPECT_EQ(hostClient.x, dropped.x);
    EXPECT_EQ(hostClient.y, dropped.y);
    const HWND hostWindow = host->Handle();

    // A site whose information says no is passed over; one that lets it dock takes it and the
    // floating window goes.
    refuser->SetDockSite(true);
    refuser->OnDragOver = nullptr;
    refuser->OnGetSiteInfo = [&](rt::TPersistent*, TControl* client, TRect& influence, TPoint at,
                                 bool& canDock) {
        EXPECT_EQ(client, source);
        EXPECT_TRUE(PtInRect(&influence, POINT{at.x, at.y}));
        canDock = refuser->Tag() == 1;
    };
    const TPoint refuserAt = refuser->ClientToScreen(TPoint{20, 20});
    const TPoint over = source->ScreenToClient(refuserAt);
    log.clear();
    Mouse(WM_LBUTTONDOWN, 5, 5);
    Mouse(WM_MOUSEMOVE, over.x, over.y);
    refuser->SetTag(1);
    Mouse(WM_MOUSEMOVE, over.x + 1, over.y);
    Mouse(WM_LBUTTONUP, over.x + 1, over.y);
    EXPECT_EQ(source->Parent(), refuser);
    EXPECT_FALSE(source->Floating());
    EXPECT_EQ(Place(source->BoundsRect()), "16,15 100x100");
    EXPECT_EQ(log, (std::vector<std::string>{"start dock", "end dock refuser 16,15"}));
    Pump(20); // the floating window is released
    EXPECT_FALSE(IsWindow(hostWindow));
}

}  // namespace dragdrop_test
