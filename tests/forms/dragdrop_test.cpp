// Dragging a control onto another: automatic start, the target asked on entering, moving and
// leaving, the drop on a target that takes the source, the end without one, and cancelling.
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

    // A manual control, or one set to dock, starts no drag.
    log.clear();
    source->SetDragKind(dkDock);
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_FALSE(source->Dragging());
    source->SetDragKind(dkDrag);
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

}  // namespace dragdrop_test
