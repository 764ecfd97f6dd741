// The check-box tree: node state helpers, where clicks and Space go, the state images and how
// disabled nodes are drawn.
#include "runtime/core/seam.h"
#include "ui/controls/checkboxtreeview.h"
#include "ui/controls/qpxbuttonimages.h"

#include "forms/framework/application.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uiseams.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace checkboxtreeview_test {

using namespace forms;
using namespace ui;

namespace {

class CheckboxTreeTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 60, 260, 200);
        tree = new TCheckboxTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 260, 200);
        mail = tree->Items().Add(nullptr, "Mail folders");
        inbox = tree->Items().AddChild(mail, "Inbox");
        files = tree->Items().Add(nullptr, "Files");
        for (TTreeNode* node : {mail, inbox, files})
            node->SetStateIndex(1);
        tree->OnStateImageClick = [this](TCheckboxTreeView*, TTreeNode* node) {
            clicks.push_back(node->Text());
        };
        form->Show();
    }
    // The first client x on the node's line whose hit test has the flag; -1 when none.
    int XOf(TTreeNode* node, THitTest part)
    {
        const TRect row = node->DisplayRect(false);
        for (int x = 0; x < row.right; ++x)
            if (tree->GetHitTestInfoAt(x, MidY(node)) & HitTestFlag(part))
                return x + 2;
        return -1;
    }
    static int MidY(TTreeNode* node)
    {
        const TRect row = node->DisplayRect(false);
        return (row.top + row.bottom) / 2;
    }
    void Click(int x, int y, bool twice = false)
    {
        cursor.MoveTo(tree->Handle(), x, y);
        const LPARAM at = MAKELPARAM(x, y);
        // A button-up waits in the queue in case the tree runs its own drag tracking.
        PostMessageA(tree->Handle(), WM_LBUTTONUP, 0, at);
        SendMessageA(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (twice) {
            PostMessageA(tree->Handle(), WM_LBUTTONUP, 0, at);
            SendMessageA(tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        }
        Pump(20);
    }

    TFakeCursor cursor;
    TForm* form = nullptr;
    TCheckboxTreeView* tree = nullptr;
    TTreeNode* mail = nullptr;
    TTreeNode* inbox = nullptr;
    TTreeNode* files = nullptr;
    std::vector<std::string> clicks;
};

} // namespace

TEST_F(CheckboxTreeTest, NodeHelpersMoveBetweenTheStateImages)
{
    struct {
        int Start;
        bool Checked; // SetNodeChecked's argument
        int AfterChecked;
        bool Enabled; // SetNodeCheckEnabled's argument
        int AfterEnabled;
    } const cases[] = {
        {0, true, 6, true, 1},   {0, false, 5, false, 4}, {1, true, 2, false, 4},
        {2, false, 1, false, 7}, {3, true, 2, true, 1},   {4, true, 7, true, 1},
        {7, false, 4, true, 2},  {5, true, 6, false, 4},  {6, false, 5, true, 2},
        {6, true, 6, false, 7}, // a selected radio button disabled: a checked, disabled box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        files->SetStateIndex(c.Start);
        SetNodeChecked(files, c.Checked);
        EXPECT_EQ(files->StateIndex(), c.AfterChecked);
        files->SetStateIndex(c.Start);
        SetNodeCheckEnabled(files, c.Enabled);
        EXPECT_EQ(files->StateIndex(), c.AfterEnabled);
    }
    const struct {
        int State;
        bool HasBox, Enabled, Checked;
    } queries[] = {{0, false, true, false}, {1, true, true, false},  {2, true, true, true},
                   {3, true, true, false},  {4, true, false, false}, {5, false, true, false},
                   {6, false, true, true},  {7, true, false, true}};
    for (const auto& q : queries) {
        files->SetStateIndex(q.State);
        EXPECT_EQ(NodeHasCheckBox(files), q.HasBox) << q.State;
        EXPECT_EQ(IsNodeCheckEnabled(files), q.Enabled) << q.State;
        EXPECT_EQ(IsNodeChecked(files), q.Checked) << q.State;
    }
    EXPECT_EQ(tree->ChangeCheckboxStateItemParts(),
              ItemPartFlag(ctipCheckbox) | ItemPartFlag(ctipIcon) | ItemPartFlag(ctipCaption));
    EXPECT_EQ(tree->StateImages(), GetButtonImages());
}

TEST_F(CheckboxTreeTest, ClicksOnBoxAndCaptionReportTheNodeButTheExpandButtonExpands)
{
    const int boxX = XOf(files, htOnStateIcon);
    const int captionX = XOf(files, htOnLabel);
    ASSERT_GT(boxX, 0);
    ASSERT_GT(captionX, boxX);

    Click(boxX, MidY(files));
    EXPECT_EQ(clicks, std::vector<std::string>{"Files"});
    EXPECT_EQ(tree->Selected(), files);
    EXPECT_EQ(files->StateIndex(), 1); // the owner decides, never the tree

    // The expand button is the tree's: it toggles the node and reports nothing.
    clicks.clear();
    const int buttonX = XOf(mail, htOnButton);
    ASSERT_GT(buttonX, 0);
    Click(buttonX, MidY(mail));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(mail->Expanded());
    Click(buttonX, MidY(mail));
    EXPECT_FALSE(mail->Expanded());

    // A double click on a caption is two state clicks, and no expansion.
    Click(XOf(mail, htOnLabel), MidY(mail), true);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Mail folders", "Mail folders"}));
    EXPECT_FALSE(mail->Expanded());
    EXPECT_EQ(tree->Selected(), mail);

    // Without the caption among the parts, a caption click selects and reports nothing.
    clicks.clear();
    tree->SetChangeCheckboxStateItemParts(ItemPartFlag(ctipCheckbox));
    Click(captionX, MidY(files));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(tree->Selected(), files);

    // The hit test follows the cursor, not the message: off the nodes there is no node.
    TCheckBoxTreeViewItemPart part = ctipCaption;
    cursor.MoveTo(tree->Handle(), 10, 190);
    EXPECT_EQ(tree->HitTestPart(part), nullptr);
    EXPECT_EQ(part, ctipNowhere);
    cursor.Known = false;
    EXPECT_EQ(tree->HitTestPart(part), nullptr);
}

TEST_F(CheckboxTreeTest, SpaceReportsTheSelectedNodeOtherwiseGoesToOnKeyPress)
{
    std::string pressed;
    tree->OnKeyPress = [&](rt::TPersistent*, char& key) { pressed += key; };
    tree->SetSelected(nullptr);
    SendMessageA(tree->Handle(), WM_CHAR, ' ', 0);
    EXPECT_EQ(pressed, " ");
    EXPECT_TRUE(clicks.empty());

    tree->SetSelected(files);
    SendMessageA(tree->Handle(), WM_CHAR, ' ', 0);
    SendMessageA(tree->Handle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(clicks, std::vector<std::string>{"Files"});
    EXPECT_EQ(pressed, " x");
}

TEST_F(CheckboxTreeTest, StateImagesFollowTheSystemColours)
{
    // The shared images are drawn again for the running system when the test ends, also when
    // it fails, after the theme seam is back.
    struct TRefreshAtEnd {
        ~TRefreshAtEnd() { GetButtonImages()->RefreshImages(); }
    } const refreshAtEnd;
    const auto theme = rt::ScopedSeam(SetThemeActiveOverride, [] { return false; });
    GetButtonImages()->RefreshImages();
    auto drawImage = [](int index) {
        return RenderToBitmap(
            16, 16, [&](TCanvas& canvas) { GetButtonImages()->Draw(canvas, 0, 0, index); });
    };
    // Classic artwork (no theme under test): the box's top-left edge is the shadow colour, its
    // inside the highlight; the blank image and the corners stay transparent.
    auto unchecked = drawImage(1);
    EXPECT_EQ(PixelAt(*unchecked, 2, 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(*unchecked, 6, 6), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(*unchecked, 0, 0), clWhite);
    auto blank = drawImage(0);
    EXPECT_EQ(BoundsOfColor(*blank, clWhite).right, 16);
    EXPECT_EQ(PixelAt(*drawImage(4), 6, 6), ColorToRGB(clBtnFace)); // disabled: grey inside

    {
        TColorOverrides colors;
        colors.Colors[clBtnShadow] = 0x2040C0;
        colors.Colors[clBtnHighlight] = 0x30D030;
        SendMessageA(GetButtonImages()->NotifyWindow(), WM_SYSCOLORCHANGE, 0, 0);
        auto recoloured = drawImage(1);
        EXPECT_EQ(PixelAt(*recoloured, 2, 2), TColor(0x2040C0));
        EXPECT_EQ(PixelAt(*recoloured, 6, 6), TColor(0x30D030));
        // The tree shows the new boxes.
        tree->Repaint();
        auto shot = CaptureWindow(tree->Handle(), "checkboxtree_syscolors");
        EXPECT_NE(BoundsOfColor(*shot, TColor(0x2040C0)).right, 0);
    }
    SendMessageA(GetButtonImages()->NotifyWindow(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(PixelAt(*drawImage(1), 2, 2), ColorToRGB(clBtnShadow));

    // With a theme, the boxes come from the theme when it draws them (else the artwork stays):
    // either way the radio buttons differ from the check boxes and slot 0 stays blank.
    const auto themed = rt::ScopedSeam(SetThemeActiveOverride, [] { return true; });
    SendMessageA(GetButtonImages()->NotifyWindow(), WM_THEMECHANGED, 0, 0);
    auto themedBox = drawImage(1);
    auto themedRadio = drawImage(5);
    SaveScreenshot(*themedBox, "checkboxtree_themed_box");
    EXPECT_EQ(BoundsOfColor(*drawImage(0), clWhite).right, 16);
    bool differ = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            differ = differ || PixelAt(*themedBox, x, y) != PixelAt(*themedRadio, x, y);
    EXPECT_TRUE(differ);
}

TEST_F(CheckboxTreeTest, ClassicStateImagesAreTheProgramsBitmapInTheButtonColours)
{
    // The resource's fixed layout: one 128 x 16 strip in 16 colours, slot 0 all background.
    TBitmap art;
    art.LoadFromResourceName(GetModuleHandleA(nullptr), "CHECKBOXIMAGES");
    ASSERT_EQ(art.Width(), 128);
    ASSERT_EQ(art.Height(), 16);
    EXPECT_EQ(art.BitsPerPixel(), 4);
    art.SetPixelFormat(pf24bit);
    EXPECT_EQ(BoundsOfColor(art, clFuchsia).right, 128);
    EXPECT_EQ(BoundsOfColor(art, clFuchsia).left, 0);

    // Without a theme every image is the resource's with its four greys mapped to the button
    // colours and the fuchsia background transparent.
    const auto theme = rt::ScopedSeam(SetThemeActiveOverride, [] { return false; });
    TColorOverrides colors;
    colors.Colors[clBtnText] = 0x102030;
    colors.Colors[clBtnHighlight] = 0x30D030;
    colors.Colors[clBtnShadow] = 0x2040C0;
    colors.Colors[clBtnFace] = 0xA0A0E0;
    GetButtonImages()->RefreshImages();
    const std::map<TColor, TColor> mapped = {{clBlack, 0x102030}, {clWhite, 0x30D030},
                                             {clGray, 0x2040C0}, {clSilver, 0xA0A0E0},
                                             {clFuchsia, clWhite}};
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        auto image = RenderToBitmap(16, 16, [&](TCanvas& canvas) {
            GetButtonImages()->Draw(canvas, 0, 0, index);
        });
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const TColor source = PixelAt(art, index * 16 + x, y);
                const auto found = mapped.find(source);
                const TColor expected = found == mapped.end() ? source : found->second;
                differing += PixelAt(*image, x, y) != expected;
            }
        EXPECT_EQ(differing, 0);
    }
    SaveScreenshot(*RenderToBitmap(128, 16, [&](TCanvas& canvas) {
        for (int index = 0; index < 8; ++index)
            GetButtonImages()->Draw(canvas, index * 16, 0, index);
    }), "checkboxtree_classic_images");
    SetThemeActiveOverride(theme.Previous());
    colors.Colors.clear();
    GetButtonImages()->RefreshImages();
}

TEST_F(CheckboxTreeTest, DisabledNodesAreGreyAndTheSelectedCaptionIsHighlighted)
{
    TColorOverrides colors;
    colors.Colors[clGrayText] = 0x0000C8;  // a red that nothing else uses
    colors.Colors[clHighlight] = 0xC80000; // and a blue
    colors.Colors[clWindowText] = 0x008000;
    static int data = 1;
    files->SetData(&data);
    files->SetStateIndex(4);
    mail->SetStateIndex(2);
    tree->SetSelected(mail);
    tree->SetFocus();
    int ownEvents = 0;
    tree->OnAdvancedCustomDrawItem = [&](TTreeView*, TTreeNode*, TCustomDrawState, TCustomDrawStage,
                                         bool&, bool&) { ++ownEvents; };
    tree->Repaint();
    Pump(50);
    auto shot = CaptureWindow(tree->Handle(), "checkboxtree_states");
    const RECT grey = BoundsOfColor(*shot, TColor(0x0000C8));
    const TRect filesRow = files->DisplayRect(false);
    const TRect mailRow = mail->DisplayRect(false);
    // Grey text lies on the disabled node's line only.
    EXPECT_GE(grey.top, filesRow.top);
    EXPECT_LE(grey.bottom, filesRow.bottom + 4);
    const RECT highlight = BoundsOfColor(*shot, TColor(0xC80000));
    EXPECT_GE(highlight.top, mailRow.top);
    EXPECT_LE(highlight.bottom, mailRow.bottom + 4);
    EXPECT_GT(highlight.right - highlight.left, 10);
    EXPECT_GT(ownEvents, 0);
}

}  // namespace checkboxtreeview_test
