// The tree view and the progress bar over comctl32.
#include "forms/standardcontrols/comctrls.h"

#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace forms {

RT_PUBLISH(TTreeView, TWinControl)
RT_PUBLISH(TProgressBar, TWinControl)

void InitCommonControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                    ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                    ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                                    ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&init);
    });
}

// --- TTreeNode -------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView& owner, TTreeNode* parent, std::string text, void* data)
    : owner_(owner), parent_(parent), text_(std::move(text)), data_(data)
{
}

TTreeNode::~TTreeNode() = default;

int TTreeNode::Index() const
{
    const auto& siblings = owner_.items_->SiblingsOf(parent_);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* up = parent_; up != nullptr; up = up->parent_)
        ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    const auto& siblings = owner_.items_->SiblingsOf(parent_);
    const size_t next = static_cast<size_t>(Index()) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const int index = Index();
    return index > 0 ? owner_.items_->SiblingsOf(parent_)[static_cast<size_t>(index - 1)].get()
                     : nullptr;
}

void TTreeNode::ApplyState(UINT fields)
{
    if (item_ == nullptr || !owner_.HandleAllocated())
        return;
    TVITEMA item{};
    // Only what changed: the window measures the text again whenever it is given.
    item.mask = TVIF_HANDLE | fields;
    item.hItem = item_;
    item.pszText = const_cast<char*>(text_.c_str());
    item.iImage = imageIndex_;
    item.iSelectedImage = selectedIndex_;
    item.cChildren = HasChildren() ? 1 : 0;
    item.state = INDEXTOSTATEIMAGEMASK(stateIndex_ > 0 ? stateIndex_ : 0) | (cut_ ? TVIS_CUT : 0);
    item.stateMask = TVIS_STATEIMAGEMASK | TVIS_CUT;
    SendMessageA(owner_.Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::InsertIntoWindow(HWND window, HTREEITEM after)
{
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent_ != nullptr ? parent_->item_ : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask =
        TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
    insert.item.pszText = const_cast<char*>(text_.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(this);
    insert.item.iImage = imageIndex_;
    insert.item.iSelectedImage = selectedIndex_;
    insert.item.cChildren = HasChildren() ? 1 : 0;
    insert.item.state =
        INDEXTOSTATEIMAGEMASK(stateIndex_ > 0 ? stateIndex_ : 0) | (cut_ ? TVIS_CUT : 0);
    insert.item.stateMask = TVIS_STATEIMAGEMASK | TVIS_CUT;
    item_ = reinterpret_cast<HTREEITEM>(
        SendMessageA(window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    for (auto& child : children_)
        child->InsertIntoWindow(window, TVI_LAST);
    if (expanded_ && !children_.empty()) {
        ++owner_.expandingInCode_;
        SendMessageA(window, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
        --owner_.expandingInCode_;
    }
}

void TTreeNode::SetHasChildren(bool value)
{
    if (value == hasChildren_)
        return;
    hasChildren_ = value;
    ApplyState(TVIF_CHILDREN);
}

void TTreeNode::SetText(const std::string& value)
{
    const bool changed = value != text_;
    text_ = value;
    ApplyState(TVIF_TEXT);
    if (changed && owner_.KeepsOrder())
        owner_.SortSiblings(parent_, false);
}

void TTreeNode::AlphaSort(bool recursive)
{
    owner_.SortSiblings(this, recursive);
}

void TTreeNode::SetImageIndex(int value)
{
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    ApplyState(TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(int value)
{
    if (value == selectedIndex_)
        return;
    selectedIndex_ = value;
    ApplyState(TVIF_SELECTEDIMAGE);
}

void TTreeNode::SetStateIndex(int value)
{
    value = value < -1 ? -1 : value;
    if (value == stateIndex_)
        return;
    stateIndex_ = value;
    ApplyState(TVIF_STATE);
}

void TTreeNode::SetCut(bool value)
{
    cut_ = value;
    ApplyState(TVIF_STATE);
}

void TTreeNode::Expand(bool recursive)
{
    if (!expanded_ && HasChildren() && owner_.CanExpand(this)) {
        expanded_ = true;
        if (item_ != nullptr && owner_.HandleAllocated()) {
            ++owner_.expandingInCode_;
            SendMessageA(owner_.Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
            --owner_.expandingInCode_;
        }
        owner_.Expand(this);
    }
    if (recursive)
        for (auto& child : children_)
            child->Expand(true);
}

void TTreeNode::Collapse(bool recursive)
{
    if (expanded_ && owner_.CanCollapse(this)) {
        expanded_ = false;
        if (item_ != nullptr && owner_.HandleAllocated()) {
            ++owner_.expandingInCode_;
            SendMessageA(owner_.Handle(), TVM_EXPAND, TVE_COLLAPSE,
                         reinterpret_cast<LPARAM>(item_));
            --owner_.expandingInCode_;
        }
        owner_.Collapse(this);
    }
    if (recursive)
        for (auto& child : children_)
            child->Collapse(true);
}

bool TTreeNode::Selected() const
{
    return owner_.Selected() == this;
}

void TTreeNode::SetSelected(bool value)
{
    if (value)
        owner_.SetSelected(this);
    else if (Selected())
        owner_.SetSelected(nullptr);
}

TRect TTreeNode::DisplayRect(bool textOnly) const
{
    TRect rect{};
    if (item_ == nullptr || !owner_.HandleAllocated())
        return rect;
    // The message takes the item in the rectangle's first bytes.
    HTREEITEM item = item_;
    std::memcpy(&rect, &item, sizeof(item));
    if (!SendMessageA(owner_.Handle(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE,
                      reinterpret_cast<LPARAM>(&rect)))
        return TRect{};
    return rect;
}

void TTreeNode::MakeVisible()
{
    if (item_ != nullptr && owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item_));
}

void TTreeNode::DeleteChildren()
{
    while (!children_.empty())
        children_.back()->Delete();
    expanded_ = false;
    ApplyState(TVIF_CHILDREN);
}

void TTreeNode::Delete()
{
    while (!children_.empty())
        children_.back()->Delete();
    owner_.Delete(this);
    if (owner_.savedSelection_ == this)
        owner_.savedSelection_ = nullptr;
    if (item_ != nullptr && owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item_));
    TTreeNode* parent = parent_;
    auto& siblings = owner_.items_->SiblingsOf(parent);
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [this](const auto& node) { return node.get() == this; });
    std::unique_ptr<TTreeNode> self = std::move(*found);
    siblings.erase(found);
    self.reset(); // this node is gone from here on
    if (parent != nullptr && parent->children_.empty()) {
        parent->expanded_ = false;
        parent->ApplyState(TVIF_CHILDREN);
    }
}

// --- TTreeNodes ------------------------------------------------------------------------------

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent)
{
    return parent != nullptr ? parent->children_ : roots_;
}

namespace {

void Walk(TTreeNode* node, const std::function<bool(TTreeNode*)>& visit)
{
    if (!visit(node))
        return;
    for (int i = 0; i < node->Count(); ++i)
        Walk(node->Item(i), visit);
}

} // namespace

int TTreeNodes::Count() const
{
    int count = 0;
    for (const auto& root : roots_)
        Walk(root.get(), [&count](TTreeNode*) {
            ++count;
            return true;
        });
    return count;
}

TTreeNode* TTreeNodes::Item(int index) const
{
    int position = 0;
    TTreeNode* found = nullptr;
    for (const auto& root : roots_)
        Walk(root.get(), [&](TTreeNode* node) {
            if (found != nullptr)
                return false;
            if (position++ == index)
                found = node;
            return true;
        });
    if (found == nullptr)
        throw rt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return found;
}

TTreeNode* TTreeNodes::InsertAt(TTreeNode* parent, size_t position, const std::string& text,
                                void* data)
{
    auto& siblings = SiblingsOf(parent);
    auto node = std::make_unique<TTreeNode>(owner_, parent, text, data);
    TTreeNode* result = node.get();
    if (owner_.KeepsOrder())
        position = static_cast<size_t>(
            std::upper_bound(siblings.begin(), siblings.end(), result,
                             [this](TTreeNode* added, const std::unique_ptr<TTreeNode>& sibling) {
                                 return owner_.CompareNodes(added, sibling.get()) < 0;
                             }) -
            siblings.begin());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
    if (updateCount_ > 0 && owner_.HandleAllocated()) {
        // Inserted once, at EndUpdate, with what was set on it meanwhile.
        insertPending_ = true;
        return result;
    }
    if (owner_.HandleAllocated() && (parent == nullptr || parent->item_ != nullptr)) {
        const HTREEITEM after = position == 0 ? TVI_FIRST : siblings[position - 1]->item_;
        result->InsertIntoWindow(owner_.Handle(), after);
        if (parent != nullptr && parent->children_.size() == 1)
            parent->ApplyState(TVIF_CHILDREN);
    }
    return result;
}

TTreeNode* TTreeNodes::GetNode(HTREEITEM item) const
{
    if (item == nullptr || !owner_.HandleAllocated())
        return nullptr;
    TVITEMA data{};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = item;
    if (!SendMessageA(owner_.Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)))
        return nullptr;
    return TTreeView::NodeOf(data.lParam);
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text)
{
    return AddObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data)
{
    TTreeNode* parent = sibling != nullptr ? sibling->parent_ : nullptr;
    return InsertAt(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text)
{
    return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data)
{
    return InsertAt(parent, SiblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text)
{
    if (sibling == nullptr)
        return Add(nullptr, text);
    return InsertAt(sibling->parent_, static_cast<size_t>(sibling->Index()), text, nullptr);
}

void TTreeNodes::Clear()
{
    BeginUpdate();
    while (!roots_.empty())
        roots_.back()->Delete();
    EndUpdate();
}

void TTreeNodes::BeginUpdate()
{
    if (updateCount_++ == 0 && owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::InsertPending(TTreeNode* parent)
{
    auto& siblings = SiblingsOf(parent);
    HTREEITEM after = TVI_FIRST;
    bool added = false;
    for (auto& node : siblings) {
        if (node->item_ == nullptr) {
            node->InsertIntoWindow(owner_.Handle(), after);
            added = true;
        } else if (!node->children_.empty()) {
            InsertPending(node.get());
        }
        after = node->item_;
    }
    if (added && parent != nullptr) {
        parent->ApplyState(TVIF_CHILDREN);
        if (parent->expanded_) {
            ++owner_.expandingInCode_;
            SendMessageA(owner_.Handle(), TVM_EXPAND, TVE_EXPAND,
                         reinterpret_cast<LPARAM>(parent->item_));
            --owner_.expandingInCode_;
        }
    }
}

void TTreeNodes::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0 && owner_.HandleAllocated()) {
        if (insertPending_)
            InsertPending(nullptr);
        insertPending_ = false;
        SendMessageA(owner_.Handle(), WM_SETREDRAW, TRUE, 0);
        owner_.Invalidate();
    }
}

// --- TTreeView -------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner), items_(new TTreeNodes(*this))
{
    controlStyle_ = csCaptureMouse | csClickEvents | csDoubleClicks | csReflector;
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false); // a field to type or pick in, whatever its parent's colour
}

TTreeView::~TTreeView()
{
    // The window goes first: its item notifications must not reach half-destroyed nodes.
    DestroyHandle();
}

void TTreeView::CreateParams(TCreateParams& params)
{
    InitCommonControlClasses();
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_TREEVIEWA);
    params.Style |= (showButtons_ ? TVS_HASBUTTONS : 0) | (showLines_ ? TVS_HASLINES : 0) |
                    (showRoot_ ? TVS_LINESATROOT : 0) | (readOnly_ ? 0 : TVS_EDITLABELS) |
                    (hideSelection_ ? 0 : TVS_SHOWSELALWAYS) |
                    (rowSelect_ ? TVS_FULLROWSELECT : 0) | (hotTrack_ ? TVS_TRACKSELECT : 0);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
    ApplyImageList(TVSIL_NORMAL, images_);
    ApplyImageList(TVSIL_STATE, stateImages_);
    for (auto& root : items_->roots_)
        root->InsertIntoWindow(Handle(), TVI_LAST);
    if (savedSelection_ != nullptr)
        SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(savedSelection_->item_));
    savedSelection_ = nullptr;
}

void TTreeView::DestroyWnd()
{
    savedSelection_ = Selected();
    TWinControl::DestroyWnd();
    for (auto& root : items_->roots_)
        Walk(root.get(), [](TTreeNode* node) {
            node->item_ = nullptr;
            return true;
        });
}

void TTreeView::SetStyleFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    RecreateWnd();
}

int TTreeView::Indent() const
{
    if (!HandleAllocated())
        return indent_;
    return static_cast<int>(
        SendMessageA(const_cast<TTreeView*>(this)->Handle(), TVM_GETINDENT, 0, 0));
}

void TTreeView::SetIndent(int value)
{
    indent_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(value), 0);
}

void TTreeView::SetImages(TCustomImageList* value)
{
    images_ = value;
    if (HandleAllocated())
        ApplyImageList(TVSIL_NORMAL, value);
}

void TTreeView::SetStateImages(TCustomImageList* value)
{
    stateImages_ = value;
    if (HandleAllocated())
        ApplyImageList(TVSIL_STATE, value);
}

void TTreeView::ApplyImageList(int kind, TCustomImageList* list)
{
    SendMessageA(Handle(), TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                 reinterpret_cast<LPARAM>(list != nullptr ? list->Handle() : nullptr));
}

void TTreeView::SetSortType(TSortType value)
{
    if (value == sortType_)
        return;
    sortType_ = value;
    if (sortType_ != stNone)
        AlphaSort(true);
}

void TTreeView::AlphaSort(bool recursive)
{
    SortSiblings(nullptr, recursive);
}

int TTreeView::CompareNodes(TTreeNode* node1, TTreeNode* node2)
{
    int result = 0;
    if (OnCompare) {
        OnCompare(this, node1, node2, 0, result);
        return result;
    }
    if (sortType_ == stText || sortType_ == stBoth)
        result = lstrcmpA(node1->text_.c_str(), node2->text_.c_str());
    if (result == 0 && (sortType_ == stData || sortType_ == stBoth))
        result = node1->data_ < node2->data_ ? -1 : node1->data_ > node2->data_ ? 1 : 0;
    return result;
}

namespace {

// The window sorts by the places the nodes already have in the tree's own lists.
int CALLBACK CompareByPlace(LPARAM first, LPARAM second, LPARAM places)
{
    const auto& place = *reinterpret_cast<const std::unordered_map<LPARAM, size_t>*>(places);
    const size_t a = place.at(first);
    const size_t b = place.at(second);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

void TTreeView::SortSiblings(TTreeNode* parent, bool recursive)
{
    auto& siblings = items_->SiblingsOf(parent);
    const auto before = [this](const std::unique_ptr<TTreeNode>& a,
                               const std::unique_ptr<TTreeNode>& b) {
        return CompareNodes(a.get(), b.get()) < 0;
    };
    if (!std::is_sorted(siblings.begin(), siblings.end(), before)) {
        std::stable_sort(siblings.begin(), siblings.end(), before);
        const HTREEITEM parentItem = parent != nullptr ? parent->item_ : TVI_ROOT;
        if (HandleAllocated() && parentItem != nullptr) {
            std::unordered_map<LPARAM, size_t> places;
            for (size_t i = 0; i < siblings.size(); ++i)
                places[reinterpret_cast<LPARAM>(siblings[i].get())] = i;
            TVSORTCB sort{};
            sort.hParent = parentItem;
            sort.lpfnCompare = &CompareByPlace;
            sort.lParam = reinterpret_cast<LPARAM>(&places);
            SendMessageA(Handle(), TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
        }
    }
    if (recursive)
        for (auto& node : siblings)
            if (!node->children_.empty())
                SortSiblings(node.get(), true);
}

TTreeNode* TTreeView::Selected() const
{
    if (!HandleAllocated())
        return savedSelection_;
    const HWND window = const_cast<TTreeView*>(this)->Handle();
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr)
        return nullptr;
    TVITEMA data{};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = item;
    SendMessageA(window, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return NodeOf(data.lParam);
}

void TTreeView::SetSelected(TTreeNode* node)
{
    if (!HandleAllocated()) {
        savedSelection_ = node;
        return;
    }
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(node != nullptr ? node->item_ : nullptr));
}

TTreeNode* TTreeView::GetNodeAt(int x, int y)
{
    TVHITTESTINFO hit{};
    hit.pt = {x, y};
    SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem == nullptr ||
        !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON)))
        return nullptr;
    TVITEMA data{};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = hit.hItem;
    SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return NodeOf(data.lParam);
}

THitTests TTreeView::GetHitTestInfoAt(int x, int y)
{
    TVHITTESTINFO hit{};
    hit.pt = {x, y};
    SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    THitTests result = 0;
    const struct {
        UINT Flag;
        THitTest Test;
    } map[] = {{TVHT_ABOVE, htAbove},
               {TVHT_BELOW, htBelow},
               {TVHT_NOWHERE, htNowhere},
               {TVHT_ONITEMBUTTON, htOnButton},
               {TVHT_ONITEMICON, htOnIcon},
               {TVHT_ONITEMINDENT, htOnIndent},
               {TVHT_ONITEMLABEL, htOnLabel},
               {TVHT_ONITEMRIGHT, htOnRight},
               {TVHT_ONITEMSTATEICON, htOnStateIcon},
               {TVHT_TOLEFT, htToLeft},
               {TVHT_TORIGHT, htToRight}};
    for (const auto& entry : map)
        if (hit.flags & entry.Flag)
            result |= HitTestFlag(entry.Test);
    if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))
        result |= HitTestFlag(htOnItem);
    return result;
}

bool TTreeView::CanExpand(TTreeNode* node)
{
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

void TTreeView::Expand(TTreeNode* node)
{
    if (OnExpanded)
        OnExpanded(this, node);
}

bool TTreeView::CanCollapse(TTreeNode* node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allow);
    return allow;
}

void TTreeView::Collapse(TTreeNode* node)
{
    if (OnCollapsed)
        OnCollapsed(this, node);
}

void TTreeView::Change(TTreeNode* node)
{
    if (OnChange)
        OnChange(this, node);
}

void TTreeView::Delete(TTreeNode* node)
{
    if (OnDeletion)
        OnDeletion(this, node);
}

void TTreeView::Dispatch(TMessage& message)
{
    if (message.Msg == CN_NOTIFY) {
        CNNotify(message);
        return;
    }
    TWinControl::Dispatch(message);
}

void TTreeView::CNNotify(TMessage& message)
{
    message.Result = 0;
    // Notifications while the window is made or torn down are the window's own bookkeeping.
    if (controlState_ & (csDestroyingHandle | csCreating))
        return;
    const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    const auto* tree = reinterpret_cast<NMTREEVIEWA*>(message.LParam);
    switch (header->code) {
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGINGW: {
        bool allow = true;
        if (OnChanging)
            OnChanging(this, NodeOf(tree->itemNew.lParam), allow);
        message.Result = allow ? 0 : 1;
        return;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        Change(NodeOf(tree->itemNew.lParam));
        return;
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        TTreeNode* node = NodeOf(tree->itemNew.lParam);
        if (expandingInCode_ > 0 || node == nullptr)
            return;
        const bool allow = (tree->action & TVE_EXPAND) ? CanExpand(node) : CanCollapse(node);
        message.Result = allow ? 0 : 1;
        return;
    }
    case TVN_ITEMEXPANDEDA:
    case TVN_ITEMEXPANDEDW: {
        TTreeNode* node = NodeOf(tree->itemNew.lParam);
        if (expandingInCode_ > 0 || node == nullptr)
            return;
        node->expanded_ = (tree->action & TVE_EXPAND) != 0;
        if (node->expanded_)
            Expand(node);
        else
            Collapse(node);
        return;
    }
    case TVN_BEGINLABELEDITA:
        message.Result = readOnly_ ? 1 : 0;
        return;
    case TVN_ENDLABELEDITA: {
        const auto* info = reinterpret_cast<NMTVDISPINFOA*>(message.LParam);
        TTreeNode* node = NodeOf(info->item.lParam);
        if (info->item.pszText == nullptr || node == nullptr)
            return;
        std::string text = info->item.pszText;
        if (OnEdited)
            OnEdited(this, node, text);
        node->text_ = text;
        node->ApplyState(TVIF_TEXT);
        return;
    }
    case NM_CUSTOMDRAW:
        CustomDraw(message);
        return;
    }
}

void TTreeView::CustomDraw(TMessage& message)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(message.LParam);
    message.Result = CDRF_DODEFAULT;
    if (!OnAdvancedCustomDrawItem)
        return;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        message.Result = CDRF_NOTIFYITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT:
    case CDDS_ITEMPOSTPAINT: {
        TTreeNode* node = NodeOf(draw->nmcd.lItemlParam);
        if (node == nullptr)
            return;
        const UINT itemState = draw->nmcd.uItemState;
        TCustomDrawState state = 0;
        state |= (itemState & CDIS_SELECTED) ? TCustomDrawState(cdsSelected) : 0u;
        state |= (itemState & CDIS_FOCUS) ? TCustomDrawState(cdsFocused) : 0u;
        state |= (itemState & CDIS_HOT) ? TCustomDrawState(cdsHot) : 0u;
        state |= (itemState & CDIS_DISABLED) ? TCustomDrawState(cdsDisabled) : 0u;
        state |= (itemState & CDIS_GRAYED) ? TCustomDrawState(cdsGrayed) : 0u;
        const bool pre = draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT;
        canvas_.SetHandle(draw->nmcd.hdc);
        canvas_.Font().Assign(Font());
        const auto textColor = static_cast<TColor>(draw->clrText);
        const auto backColor = static_cast<TColor>(draw->clrTextBk);
        canvas_.Font().SetColor(textColor);
        canvas_.Brush().SetColor(backColor);
        bool paintImages = true;
        bool defaultDraw = true;
        auto dropOnFailure = rt::ScopeExit([this] { canvas_.SetHandle(nullptr); });
        OnAdvancedCustomDrawItem(this, node, state, pre ? cdPrePaint : cdPostPaint, paintImages,
                                 defaultDraw);
        dropOnFailure.Release();
        if (pre) {
            // What the handler changed on the canvas is what the tree paints with.
            if (canvas_.Font().Color() != textColor)
                draw->clrText = static_cast<COLORREF>(ColorToRGB(canvas_.Font().Color()));
            if (canvas_.Brush().Color() != backColor)
                draw->clrTextBk = static_cast<COLORREF>(ColorToRGB(canvas_.Brush().Color()));
            SelectObject(draw->nmcd.hdc, canvas_.Font().Handle());
            message.Result = defaultDraw ? (CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT) : CDRF_SKIPDEFAULT;
        }
        canvas_.SetHandle(nullptr);
        return;
    }
    }
}

// --- TProgressBar ----------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    controlStyle_ = 0;
    SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& params)
{
    InitCommonControlClasses();
    TWinControl::CreateParams(params);
    CreateSubClass(params, PROGRESS_CLASSA);
    if (smooth_)
        params.Style |= PBS_SMOOTH;
}

void TProgressBar::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
    SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    position_ = std::clamp(position_, min_, max_);
    if (HandleAllocated()) {
        SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
        SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    }
}

void TProgressBar::SetPosition(int value)
{
    position_ = std::clamp(value, min_, max_);
    if (HandleAllocated())
        SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetSmooth(bool value)
{
    if (value == smooth_)
        return;
    smooth_ = value;
    RecreateWnd();
}

} // namespace forms
