// A tree view whose nodes show check boxes and radio buttons as state images. The tree never
// changes a state itself: clicks on a node's box, icon or caption and Space report a state-image
// click, and the owner sets the states through the node helpers.
//
// State indexes: 0 nothing, 1 unchecked, 2 checked, 3 partly checked, 4 unchecked disabled,
// 5 radio off, 6 radio on, 7 checked disabled.
#pragma once

#include "forms/standardcontrols/comctrls.h"

#include <cstdint>
#include <functional>

namespace ui {

bool NodeHasCheckBox(const forms::TTreeNode* node);
bool IsNodeCheckEnabled(const forms::TTreeNode* node);
bool IsNodeChecked(const forms::TTreeNode* node);
// A node with a check box stays one (2/1, or 7/4 when disabled); any other becomes a radio
// button (6/5).
void SetNodeChecked(forms::TTreeNode* node, bool checked);
// A checked node becomes 2 or 7, any other 1 or 4 (a radio button becomes a check box).
void SetNodeCheckEnabled(forms::TTreeNode* node, bool enabled);

enum TCheckBoxTreeViewItemPart { ctipNowhere, ctipButton, ctipCheckbox, ctipIcon, ctipCaption };
using TCheckBoxTreeViewItemParts = uint32_t;
constexpr TCheckBoxTreeViewItemParts ItemPartFlag(TCheckBoxTreeViewItemPart part)
{
    return TCheckBoxTreeViewItemParts(1) << part;
}

class TCheckboxTreeView;
using TCTVStateImageClickEvent =
    std::function<void(TCheckboxTreeView* sender, forms::TTreeNode* node)>;

class TCheckboxTreeView : public forms::TTreeView {
    RT_PUBLISHED
public:
    explicit TCheckboxTreeView(forms::TComponent* owner);

    TCheckBoxTreeViewItemParts ChangeCheckboxStateItemParts() const { return changeParts_; }
    void SetChangeCheckboxStateItemParts(TCheckBoxTreeViewItemParts value) { changeParts_ = value; }
    // The node under the mouse cursor and which part of it; null and ctipNowhere off the nodes.
    forms::TTreeNode* HitTestPart(TCheckBoxTreeViewItemPart& part);

    TCTVStateImageClickEvent OnStateImageClick;
    // Called after the tree's own drawing of a node (the base class's event drives that).
    forms::TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

protected:
    void WndProc(forms::TMessage& message) override;
    void KeyPress(char& key) override;
    // True when the click was the tree's (the platform's click handling is then skipped).
    bool HandleStateClick();

private:
    void CustomDrawItem(forms::TTreeView* sender, forms::TTreeNode* node,
                        forms::TCustomDrawState state, forms::TCustomDrawStage stage,
                        bool& paintImages, bool& defaultDraw);
    void DrawCaption(forms::TTreeNode* node, forms::TCustomDrawState state);
    void DrawCutImage(forms::TTreeNode* node);

    TCheckBoxTreeViewItemParts changeParts_ =
        ItemPartFlag(ctipCheckbox) | ItemPartFlag(ctipIcon) | ItemPartFlag(ctipCaption);
};

} // namespace ui
