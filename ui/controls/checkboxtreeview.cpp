#include "ui/controls/checkboxtreeview.h"

#include "runtime/core/handles.h"
#include "ui/controls/cursorpos.h"
#include "ui/controls/qpxbuttonimages.h"

#include <cstring>

namespace ui {

using namespace forms;

RT_PUBLISH(TCheckboxTreeView, TTreeView)

// --- node helpers ----------------------------------------------------------------------------

bool NodeHasCheckBox(const TTreeNode* node)
{
    switch (node->StateIndex()) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
        return true;
    default:
        return false;
    }
}

bool IsNodeCheckEnabled(const TTreeNode* node)
{
    return node->StateIndex() != 4 && node->StateIndex() != 7;
}

bool IsNodeChecked(const TTreeNode* node)
{
    const int state = node->StateIndex();
    return state == 2 || state == 6 || state == 7;
}

void SetNodeChecked(TTreeNode* node, bool checked)
{
    if (NodeHasCheckBox(node)) {
        if (IsNodeCheckEnabled(node))
            node->SetStateIndex(checked ? 2 : 1);
        else
            node->SetStateIndex(checked ? 7 : 4);
    } else {
        node->SetStateIndex(checked ? 6 : 5);
    }
}

void SetNodeCheckEnabled(TTreeNode* node, bool enabled)
{
    if (IsNodeChecked(node))
        node->SetStateIndex(enabled ? 2 : 7);
    else
        node->SetStateIndex(enabled ? 1 : 4);
}

// --- TCheckboxTreeView -----------------------------------------------------------------------

TCheckboxTreeView::TCheckboxTreeView(TComponent* owner) : TTreeView(owner)
{
    TTreeView::OnAdvancedCustomDrawItem = [this](TTreeView* sender, TTreeNode* node,
                                                 TCustomDrawState state, TCustomDrawStage stage,
                                                 bool& paintImages, bool& defaultDraw) {
        CustomDrawItem(sender, node, state, stage, paintImages, defaultDraw);
    };
    SetStateImages(GetButtonImages());
}

TTreeNode* TCheckboxTreeView::HitTestPart(TCheckBoxTreeViewItemPart& part)
{
    part = ctipNowhere;
    POINT point{};
    if (!GetMouseCursorPos(point) || !::ScreenToClient(Handle(), &point))
        return nullptr;
    TTreeNode* node = GetNodeAt(point.x, point.y);
    if (node == nullptr)
        return nullptr;
    const THitTests hit = GetHitTestInfoAt(point.x, point.y);
    if (hit & HitTestFlag(htOnButton))
        part = ctipButton;
    else if (hit & HitTestFlag(htOnStateIcon))
        part = ctipCheckbox;
    else if (hit & HitTestFlag(htOnIcon))
        part = ctipIcon;
    else if (hit & HitTestFlag(htOnLabel))
        part = ctipCaption;
    return node;
}

bool TCheckboxTreeView::HandleStateClick()
{
    TCheckBoxTreeViewItemPart part;
    TTreeNode* node = HitTestPart(part);
    if (node == nullptr || part == ctipButton)
        return false;
    if ((changeParts_ & ItemPartFlag(part)) && OnStateImageClick)
        OnStateImageClick(this, node);
    SetSelected(node);
    return true;
}

void TCheckboxTreeView::WndProc(TMessage& message)
{
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && HandleStateClick()) {
        // Not the tree's click: no drag start, label edit or expansion on double click.
        message.Result = 0;
        return;
    }
    TTreeView::WndProc(message);
}

void TCheckboxTreeView::KeyPress(char& key)
{
    if (key == ' ') {
        if (TTreeNode* node = Selected()) {
            if (OnStateImageClick)
                OnStateImageClick(this, node);
            key = 0;
            return;
        }
    }
    TTreeView::KeyPress(key);
}

void TCheckboxTreeView::CustomDrawItem(TTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                       TCustomDrawStage stage, bool& paintImages, bool& defaultDraw)
{
    const bool disabled = node->StateIndex() == 4 || node->StateIndex() == 7;
    if (stage == cdPrePaint) {
        if ((disabled || node->Cut()) && !(state & cdsSelected))
            Canvas().Font().SetColor(clGrayText);
    } else if (stage == cdPostPaint) {
        if (node->ImageIndex() < 0)
            DrawCaption(node, state);
        else if (node->Cut() && Images() != nullptr)
            DrawCutImage(node);
    }
    if (OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(sender, node, state, stage, paintImages, defaultDraw);
}

void TCheckboxTreeView::DrawCaption(TTreeNode* node, TCustomDrawState state)
{
    // TVM_GETITEMRECT takes the item in the rectangle's place.
    RECT row{};
    const HTREEITEM item = node->ItemId();
    static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
    memcpy(&row, &item, sizeof(item));
    if (!SendMessageA(Handle(), TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)))
        return;
    TCanvas& canvas = Canvas();
    int left = row.left + Indent() * (node->Level() + (ShowRoot() ? 1 : 0));
    if (StateImages() != nullptr && node->StateIndex() >= 0)
        left += StateImages()->Width();
    left += 4;
    left -= GetScrollPos(Handle(), SB_HORZ);
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(TRect{left, row.top, row.right, row.bottom});

    TFont& font = canvas.Font();
    font.Assign(Font());
    if (state & cdsHot)
        font.SetStyle(font.Style() | FontStyle(fsUnderline));
    const TRect caption{left, row.top, left + canvas.TextWidth(node->Text()) + 4, row.bottom};
    const bool focused = (state & cdsFocused) != 0;
    TColor textColor = clWindowText;
    if (state & cdsSelected) {
        canvas.Brush().SetColor(focused ? clHighlight : clBtnFace);
        canvas.FillRect(caption);
        if (focused) {
            SetTextColor(canvas.Handle(), RGB(0, 0, 0));
            SetBkColor(canvas.Handle(), RGB(255, 255, 255));
            canvas.DrawFocusRect(caption);
        }
        textColor = focused ? clHighlightText : clWindowText;
    } else if (node->Data() != nullptr && !IsNodeCheckEnabled(node)) {
        textColor = clGrayText;
    }
    font.SetColor(textColor);
    RECT text{caption.left + 1, caption.top + 1, caption.right - 1, caption.bottom - 1};
    HDC dc = canvas.Handle();
    const rt::TSelectObject selectedFont(dc, font.Handle());
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(textColor)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, node->Text().c_str(), static_cast<int>(node->Text().size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(dc, oldMode);
}

void TCheckboxTreeView::DrawCutImage(TTreeNode* node)
{
    const TRect caption = node->DisplayRect(true);
    TCanvas& canvas = Canvas();
    const int x = caption.left - Images()->Width() - canvas.TextWidth(" ");
    ImageList_DrawEx(Images()->Handle(), node->ImageIndex(), canvas.Handle(), x, caption.top, 0, 0,
                     CLR_NONE, static_cast<COLORREF>(ColorToRGB(clWindow)), ILD_BLEND50);
}

} // namespace ui
