// Common controls over comctl32: the tree view and the progress bar. The tree keeps its nodes
// as objects of its own and fills the window from them, so they survive window recreation.
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/imagelist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

namespace forms {

// Registers the common control classes once per process.
void InitCommonControlClasses();

// How tree views and list views keep their items in order.
enum TSortType { stNone, stData, stText, stBoth };

class TTreeView;

class TTreeNode {
public:
    TTreeNode(TTreeView& owner, TTreeNode* parent, std::string text, void* data);
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TTreeView& TreeView() const { return owner_; }
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TTreeNode* Item(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
    TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : Item(0); }
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // Position among the siblings; depth (0 for a root node).
    int Index() const;
    int Level() const;
    bool HasChildren() const { return !children_.empty() || hasChildren_; }
    // Shows an expand button even without children (for children added on expansion).
    void SetHasChildren(bool value);

    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    // Images of the tree's image lists: normal, selected, and the state image (0 = none).
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int value);
    int StateIndex() const { return stateIndex_; }
    void SetStateIndex(int value);

    bool Expanded() const { return expanded_; }
    void SetExpanded(bool value) { value ? Expand(false) : Collapse(false); }
    // Expands or collapses (with all sub-nodes when recursive), asking OnExpanding or
    // OnCollapsing first.
    void Expand(bool recursive);
    void Collapse(bool recursive);
    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const { return Selected(); }
    bool Cut() const { return cut_; }
    void SetCut(bool value);
    // The node's rectangle in the tree's client area (textOnly: the caption only); empty while
    // the node is hidden in a collapsed parent.
    TRect DisplayRect(bool textOnly) const;
    // Deletes the node and its sub-nodes (OnDeletion runs for each).
    void Delete();
    void DeleteChildren();
    void MakeVisible();
    // Puts the sub-nodes in the tree's order (OnCompare, else by text), with all levels below
    // when recursive.
    void AlphaSort(bool recursive = false);

    HTREEITEM ItemId() const { return item_; }

private:
    friend class TTreeNodes;
    friend class TTreeView;
    void InsertIntoWindow(HWND window, HTREEITEM after);
    void ApplyState(UINT fields = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE |
                                  TVIF_CHILDREN);
    void SortChildren();

    TTreeView& owner_;
    TTreeNode* parent_;
    std::vector<std::unique_ptr<TTreeNode>> children_;
    std::string text_;
    void* data_;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    int stateIndex_ = -1;
    bool expanded_ = false;
    bool hasChildren_ = false;
    bool cut_ = false;
    HTREEITEM item_ = nullptr;
};

// The nodes of a tree view.
class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView& owner) : owner_(owner) {}
    // All nodes in display order (parents before children).
    int Count() const;
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_[0].get(); }
    // The node of a window item; null for none or without a window.
    TTreeNode* GetNode(HTREEITEM item) const;
    // Adds a node after the last sibling of sibling (a root node when sibling is null).
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
    // Inserts a node before sibling.
    TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
    void Delete(TTreeNode* node) { node->Delete(); }
    void Clear();
    // Window redraw off between the two (counted). Nodes added meanwhile reach the window at the
    // end, each in one piece: until then they have no item (ItemId is null).
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TTreeView;
    std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent);
    TTreeNode* InsertAt(TTreeNode* parent, size_t position, const std::string& text, void* data);
    // Puts the nodes added during an update into the window, in their order.
    void InsertPending(TTreeNode* parent);
    TTreeView& owner_;
    std::vector<std::unique_ptr<TTreeNode>> roots_;
    int updateCount_ = 0;
    bool insertPending_ = false;
};

enum THitTest {
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnButton,
    htOnIcon,
    htOnIndent,
    htOnLabel,
    htOnRight,
    htOnStateIcon,
    htToLeft,
    htToRight
};
using THitTests = uint32_t;
constexpr THitTests HitTestFlag(THitTest test)
{
    return THitTests(1) << test;
}

enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateFlag : uint32_t {
    cdsSelected = 1u << 0,
    cdsGrayed = 1u << 1,
    cdsDisabled = 1u << 2,
    cdsChecked = 1u << 3,
    cdsFocused = 1u << 4,
    cdsDefault = 1u << 5,
    cdsHot = 1u << 6,
    cdsMarked = 1u << 7,
    cdsIndeterminate = 1u << 8,
};
using TCustomDrawState = uint32_t;

using TTVChangedEvent = std::function<void(rt::TPersistent* sender, TTreeNode* node)>;
using TTVChangingEvent =
    std::function<void(rt::TPersistent* sender, TTreeNode* node, bool& allowChange)>;
using TTVExpandingEvent =
    std::function<void(rt::TPersistent* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent =
    std::function<void(rt::TPersistent* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVExpandedEvent = std::function<void(rt::TPersistent* sender, TTreeNode* node)>;
using TTVEditedEvent =
    std::function<void(rt::TPersistent* sender, TTreeNode* node, std::string& text)>;
// compare: below 0 when node1 comes first, above 0 when node2 does.
using TTVCompareEvent = std::function<void(rt::TPersistent* sender, TTreeNode* node1,
                                           TTreeNode* node2, intptr_t data, int& compare)>;
// Before painting a node (cdPrePaint) the handler may change Canvas's font and brush, which the
// tree then paints with, or clear defaultDraw to paint the node itself; after painting
// (cdPostPaint) it may draw over the node.
using TTVAdvancedCustomDrawItemEvent =
    std::function<void(TTreeView* sender, TTreeNode* node, TCustomDrawState state,
                       TCustomDrawStage stage, bool& paintImages, bool& defaultDraw)>;

class TTreeView : public TWinControl {
    RT_PUBLISHED
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;

    TTreeNodes& Items() { return *items_; }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    // The node at a client point (on its line), or null.
    TTreeNode* GetNodeAt(int x, int y);
    // Where a client point lies relative to the nodes.
    THitTests GetHitTestInfoAt(int x, int y);

    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value) { SetStyleFlag(showButtons_, value); }
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool value) { SetStyleFlag(showLines_, value); }
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool value) { SetStyleFlag(showRoot_, value); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { SetStyleFlag(readOnly_, value); }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value) { SetStyleFlag(hideSelection_, value); }
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value) { SetStyleFlag(rowSelect_, value); }
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool value) { SetStyleFlag(hotTrack_, value); }
    int Indent() const;
    void SetIndent(int value);
    // Canvas of the custom-draw events (valid only inside them).
    TCanvas& Canvas() { return canvas_; }
    // The nodes' icons and state images (not owned; the list must outlive the tree or be
    // taken away first). A new window gets them again.
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* StateImages() const { return stateImages_; }
    void SetStateImages(TCustomImageList* value);
    // With stText or stBoth siblings stay in order: a new node goes to its place, a node whose
    // text changes moves to its new one. The order is OnCompare's, else the texts' (lstrcmpA).
    // Setting a sort type sorts every level.
    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType value);
    // Sorts the root nodes (all levels when recursive).
    void AlphaSort(bool recursive = true);

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVEditedEvent OnEdited;
    TTVCompareEvent OnCompare;
    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;
    virtual bool CanExpand(TTreeNode* node);
    virtual void Expand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Collapse(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    virtual void Delete(TTreeNode* node);
    virtual int CompareNodes(TTreeNode* node1, TTreeNode* node2);

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    void SetStyleFlag(bool& flag, bool value);
    void CNNotify(TMessage& message);
    void CustomDraw(TMessage& message);
    static TTreeNode* NodeOf(LPARAM param) { return reinterpret_cast<TTreeNode*>(param); }

    void ApplyImageList(int kind, TCustomImageList* list);
    bool KeepsOrder() const { return sortType_ == stText || sortType_ == stBoth; }
    // Sorts one level, the window's items with it.
    void SortSiblings(TTreeNode* parent, bool recursive);

    std::unique_ptr<TTreeNodes> items_;
    TCanvas canvas_;
    TCustomImageList* images_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
    bool showButtons_ = true;
    bool showLines_ = true;
    bool showRoot_ = true;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool rowSelect_ = false;
    bool hotTrack_ = false;
    int indent_ = 19;
    TSortType sortType_ = stNone;
    TTreeNode* savedSelection_ = nullptr;
    // Expansion done in code asks and reports itself; the window's notifications are ignored.
    int expandingInCode_ = 0;
};

// A progress bar; Position stays within Min..Max.
class TProgressBar : public TWinControl {
    RT_PUBLISHED
public:
    explicit TProgressBar(TComponent* owner);

    int Min() const { return min_; }
    void SetMin(int value) { SetRange(value, std::max(value, max_)); }
    int Max() const { return max_; }
    void SetMax(int value) { SetRange(std::min(min_, value), value); }
    int Position() const { return position_; }
    void SetPosition(int value);
    int Step() const { return step_; }
    void SetStep(int value) { step_ = value; }
    void StepIt() { SetPosition(position_ + step_); }
    void StepBy(int delta) { SetPosition(position_ + delta); }
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    void SetRange(int min, int max);
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 10;
    bool smooth_ = false;
};

} // namespace forms
