#include "forms/standardcontrols/comctrls.h"
#include "tests/forms/capture.h"
#include "tests/forms/framework.h"

namespace treeview_test {

using namespace forms;

namespace {

class TreeViewTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(80, 80, 300, 240);
        tree = new TTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 300, 240);
        mail = tree->Items().Add(nullptr, "Mail");
        inbox = tree->Items().AddChild(mail, "Inbox");
        sent = tree->Items().AddChild(mail, "Sent");
        files = tree->Items().Add(nullptr, "Files");
    }
    UINT WindowStateIndex(TTreeNode* node)
    {
        const auto state = static_cast<UINT>(SendMessageA(tree->Handle(), TVM_GETITEMSTATE,
                                                          reinterpret_cast<WPARAM>(node->ItemId()),
                                                          TVIS_STATEIMAGEMASK));
        return (state & TVIS_STATEIMAGEMASK) >> 12;
    }
    static POINT Center(const TRect& rect)
    {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    TTreeNode* mail = nullptr;
    TTreeNode* inbox = nullptr;
    TTreeNode* sent = nullptr;
    TTreeNode* files = nullptr;
};

} // namespace

TEST_F(TreeViewTest, NodesAndTheirStateImagesSurviveANewWindow)
{
    inbox->SetStateIndex(2);
    form->Show();
    EXPECT_EQ(WindowStateIndex(inbox), 2u);
    sent->SetStateIndex(6);
    EXPECT_EQ(WindowStateIndex(sent), 6u);
    mail->Expand(false);
    tree->SetSelected(sent);
    EXPECT_EQ(tree->Items().Count(), 4);
    EXPECT_EQ(tree->Items().Item(2), sent);
    EXPECT_EQ(sent->Level(), 1);
    EXPECT_EQ(sent->Index(), 1);
    EXPECT_EQ(inbox->GetNextSibling(), sent);

    tree->SetShowLines(false); // a new window
    EXPECT_EQ(WindowStateIndex(inbox), 2u);
    EXPECT_EQ(WindowStateIndex(sent), 6u);
    EXPECT_TRUE(mail->Expanded());
    EXPECT_EQ(tree->Selected(), sent);
    EXPECT_EQ(SendMessageA(tree->Handle(), TVM_GETCOUNT, 0, 0), 4);
}

TEST_F(TreeViewTest, ExpansionAsksAndReportsAndCanBeRefused)
{
    std::vector<std::string> events;
    bool allow = true;
    tree->OnExpanding = [&](rt::TPersistent*, TTreeNode* node, bool& allowed) {
        events.push_back("expanding " + node->Text());
        allowed = allow;
    };
    tree->OnExpanded = [&](rt::TPersistent*, TTreeNode* node) {
        events.push_back("expanded " + node->Text());
    };
    tree->OnCollapsed = [&](rt::TPersistent*, TTreeNode* node) {
        events.push_back("collapsed " + node->Text());
    };
    form->Show();
    allow = false;
    mail->Expand(false);
    EXPECT_FALSE(mail->Expanded());
    EXPECT_EQ(inbox->DisplayRect(false).bottom, 0); // hidden in its collapsed parent
    allow = true;
    mail->Expand(false);
    EXPECT_TRUE(mail->Expanded());
    EXPECT_GT(inbox->DisplayRect(false).bottom, 0);
    files->Expand(false); // no children: nothing to ask
    mail->Collapse(false);
    EXPECT_EQ(events, (std::vector<std::string>{"expanding Mail", "expanding Mail", "expanded Mail",
                                                "collapsed Mail"}));

    // The user's click on the expand button goes the same way.
    events.clear();
    const TRect label = mail->DisplayRect(true);
    const int buttonX = label.left - tree->Indent() / 2 - 2;
    const int y = (label.top + label.bottom) / 2;
    ASSERT_TRUE(tree->GetHitTestInfoAt(buttonX, y) & HitTestFlag(htOnButton));
    SendMessageA(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(buttonX, y));
    SendMessageA(tree->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(buttonX, y));
    EXPECT_TRUE(mail->Expanded());
    EXPECT_EQ(events, (std::vector<std::string>{"expanding Mail", "expanded Mail"}));
}

TEST_F(TreeViewTest, HitTestsNameThePartOfTheNode)
{
    form->Show();
    mail->Expand(false);
    const POINT onLabel = Center(inbox->DisplayRect(true));
    const THitTests label = tree->GetHitTestInfoAt(onLabel.x, onLabel.y);
    EXPECT_TRUE(label & HitTestFlag(htOnLabel));
    EXPECT_TRUE(label & HitTestFlag(htOnItem));
    EXPECT_EQ(tree->GetNodeAt(onLabel.x, onLabel.y), inbox);
    const TRect row = inbox->DisplayRect(false);
    EXPECT_TRUE(tree->GetHitTestInfoAt(row.right - 5, onLabel.y) & HitTestFlag(htOnRight));
    EXPECT_TRUE(tree->GetHitTestInfoAt(2, onLabel.y) & HitTestFlag(htOnIndent));
    EXPECT_TRUE(tree->GetHitTestInfoAt(10, 230) & HitTestFlag(htNowhere));
    EXPECT_EQ(tree->GetNodeAt(10, 230), nullptr);
}

TEST_F(TreeViewTest, SelectionEventsAndDeletion)
{
    std::vector<std::string> events;
    std::vector<std::string> deleted;
    tree->OnChanging = [&](rt::TPersistent*, TTreeNode* node, bool& allow) {
        allow = node != files;
    };
    tree->OnChange = [&](rt::TPersistent*, TTreeNode* node) {
        events.push_back("change " + (node ? node->Text() : std::string("-")));
    };
    tree->OnDeletion = [&](rt::TPersistent*, TTreeNode* node) { deleted.push_back(node->Text()); };
    form->Show();
    mail->Expand(false);
    Pump();
    events.clear(); // the tree selects its first node when it takes the focus
    const POINT onSent = Center(sent->DisplayRect(true));
    // The tree tracks the mouse after a press on a caption until the release is queued.
    PostMessageA(tree->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(onSent.x, onSent.y));
    SendMessageA(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onSent.x, onSent.y));
    Pump();
    EXPECT_EQ(tree->Selected(), sent);
    files->SetSelected(true); // refused by OnChanging
    EXPECT_EQ(tree->Selected(), sent);
    mail->Delete();
    EXPECT_EQ(tree->Items().Count(), 1);
    EXPECT_EQ(SendMessageA(tree->Handle(), TVM_GETCOUNT, 0, 0), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "change Sent");
    // Children first, the last child first.
    EXPECT_EQ(deleted, (std::vector<std::string>{"Sent", "Inbox", "Mail"}));
}

TEST_F(TreeViewTest, CustomDrawPaintsWithTheCanvasFontColour)
{
    tree->OnAdvancedCustomDrawItem = [&](TTreeView* sender, TTreeNode* node, TCustomDrawState,
                                         TCustomDrawStage stage, bool&, bool&) {
        if (stage == cdPrePaint && node == files)
            sender->Canvas().Font().SetColor(clRed);
    };
    tree->Font().SetSize(14);
    tree->Font().SetStyle(FontStyle(fsBold));
    form->Show();
    Pump();
    const TWindowCapture capture(tree->Handle(), "treeview_custom_draw");
    const RECT red = capture.BoundsOf(clRed);
    const TRect label = files->DisplayRect(true);
    ASSERT_GT(capture.Count(clRed), 10);
    EXPECT_GE(red.top, label.top);
    EXPECT_LE(red.bottom, label.bottom);
    EXPECT_GE(red.left, label.left);
}

TEST_F(TreeViewTest, ProgressBarKeepsItsPositionInRange)
{
    auto* bar = new TProgressBar(form);
    bar->SetParent(form);
    form->Show();
    const auto windowPosition = [&] {
        return static_cast<int>(SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0));
    };
    bar->SetPosition(150);
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(windowPosition(), 100);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    bar->StepIt();
    bar->StepBy(5);
    EXPECT_EQ(windowPosition(), 15);
    bar->SetMax(10);
    EXPECT_EQ(bar->Position(), 10);
    bar->SetSmooth(true);
    EXPECT_TRUE(GetWindowLongA(bar->Handle(), GWL_STYLE) & PBS_SMOOTH);
    EXPECT_EQ(windowPosition(), 10);
}

namespace {

// The captions of a node's children in the window's order (through the node of each item).
std::vector<std::string> WindowChildren(TTreeView& tree, TTreeNode* parent)
{
    std::vector<std::string> captions;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree.Handle(), TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                     reinterpret_cast<LPARAM>(parent ? parent->ItemId() : nullptr)));
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree.Handle(), TVM_GETNEXTITEM, TVGN_NEXT,
                                                         reinterpret_cast<LPARAM>(item)))) {
        TTreeNode* node = tree.Items().GetNode(item);
        captions.push_back(node ? node->Text() : "?");
    }
    return captions;
}

std::vector<std::string> Children(TTreeNode* parent)
{
    std::vector<std::string> captions;
    for (int i = 0; i < parent->Count(); ++i)
        captions.push_back(parent->Item(i)->Text());
    return captions;
}

} // namespace

TEST_F(TreeViewTest, SortedTreesKeepModelAndWindowInOrder)
{
    using Strings = std::vector<std::string>;
    // Sorting before the window exists: the window is filled in the sorted order.
    tree->Items().AddChild(mail, "archive");
    tree->SetSortType(stText);
    EXPECT_EQ(Children(mail), (Strings{"archive", "Inbox", "Sent"}));
    form->Show();
    EXPECT_EQ(WindowChildren(*tree, mail), (Strings{"archive", "Inbox", "Sent"}));
    EXPECT_EQ(WindowChildren(*tree, nullptr), (Strings{"Files", "Mail"}));

    // New nodes go to their place; a new text moves a node.
    tree->Items().AddChild(mail, "Drafts");
    inbox->SetText("Zinbox");
    EXPECT_EQ(Children(mail), (Strings{"archive", "Drafts", "Sent", "Zinbox"}));
    EXPECT_EQ(WindowChildren(*tree, mail), Children(mail));

    // OnCompare decides once it is set; AlphaSort applies it.
    tree->OnCompare = [](rt::TPersistent*, TTreeNode* a, TTreeNode* b, intptr_t, int& compare) {
        compare = lstrcmpA(b->Text().c_str(), a->Text().c_str());
    };
    tree->AlphaSort(true);
    EXPECT_EQ(Children(mail), (Strings{"Zinbox", "Sent", "Drafts", "archive"}));
    EXPECT_EQ(WindowChildren(*tree, mail), Children(mail));
    EXPECT_EQ(WindowChildren(*tree, nullptr), (Strings{"Mail", "Files"}));
    tree->Items().AddChild(mail, "Outbox");
    EXPECT_EQ(WindowChildren(*tree, mail),
              (Strings{"Zinbox", "Sent", "Outbox", "Drafts", "archive"}));

    EXPECT_EQ(tree->Items().GetNode(sent->ItemId()), sent);
    EXPECT_EQ(tree->Items().GetNode(nullptr), nullptr);
}

}  // namespace treeview_test
