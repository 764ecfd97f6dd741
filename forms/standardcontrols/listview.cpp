// The list view.
#include "forms/standardcontrols/listview.h"

#include <algorithm>

namespace forms {

RT_PUBLISH(TListView, TWinControl)

// --- TListColumn -----------------------------------------------------------------------------

int TListColumn::Index() const
{
    for (int i = 0; i < owner_.ColumnCount(); ++i)
        if (owner_.Columns(i) == this)
            return i;
    return -1;
}

void TListColumn::Apply()
{
    if (!owner_.HandleAllocated())
        return;
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<char*>(caption_.c_str());
    column.cx = width_;
    static const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    column.fmt = formats[alignment_];
    SendMessageA(owner_.Handle(), LVM_SETCOLUMNA, static_cast<WPARAM>(Index()),
                 reinterpret_cast<LPARAM>(&column));
}

void TListColumn::SetCaption(const std::string& value)
{
    caption_ = value;
    Apply();
}

int TListColumn::Width() const
{
    if (!owner_.HandleAllocated())
        return width_;
    return static_cast<int>(
        SendMessageA(owner_.Window(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
}

void TListColumn::SetWidth(int value)
{
    width_ = std::max(value, minWidth_);
    Apply();
}

void TListColumn::SetMinWidth(int value)
{
    minWidth_ = std::max(0, value);
    if (Width() < minWidth_)
        SetWidth(minWidth_);
}

void TListColumn::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Apply();
}

// --- TListItem -------------------------------------------------------------------------------

TListItem::TListItem(TListView& owner) : owner_(owner), subItems_(new rt::TStringList)
{
    subItems_->OnChange = [this](rt::TObject*) {
        for (int i = 0; i < subItems_->Count(); ++i)
            ApplyText(i + 1);
    };
}

TListItem::~TListItem() = default;

int TListItem::Index() const
{
    return owner_.items_->IndexOf(this);
}

void TListItem::ApplyText(int column)
{
    if (!owner_.HandleAllocated() || Index() < 0)
        return;
    const std::string text = column == 0 ? caption_ : subItems_->Get(column - 1);
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(owner_.Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(Index()),
                 reinterpret_cast<LPARAM>(&item));
}

void TListItem::InsertIntoWindow(int index)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
    item.iItem = index;
    item.pszText = const_cast<char*>(caption_.c_str());
    item.lParam = reinterpret_cast<LPARAM>(this);
    item.iImage = imageIndex_;
    item.state = savedState_;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(owner_.Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    for (int i = 0; i < subItems_->Count(); ++i)
        ApplyText(i + 1);
}

void TListItem::SetCaption(const std::string& value)
{
    caption_ = value;
    ApplyText(0);
    if (owner_.sortType_ == stText || owner_.sortType_ == stBoth)
        owner_.AlphaSort();
}

void TListItem::SetImageIndex(int value)
{
    imageIndex_ = value;
    if (!owner_.HandleAllocated())
        return;
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = Index();
    item.iImage = value;
    SendMessageA(owner_.Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

bool TListItem::HasState(UINT state) const
{
    if (!owner_.HandleAllocated())
        return (savedState_ & state) != 0;
    return (SendMessageA(owner_.Window(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), state) &
            state) != 0;
}

void TListItem::SetState(UINT state, UINT mask)
{
    savedState_ = (savedState_ & ~mask) | (state & mask);
    if (!owner_.HandleAllocated())
        return;
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageA(owner_.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()),
                 reinterpret_cast<LPARAM>(&item));
}

bool TListItem::Selected() const
{
    return HasState(LVIS_SELECTED);
}
void TListItem::SetSelected(bool value)
{
    SetState(value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}
bool TListItem::Focused() const
{
    return HasState(LVIS_FOCUSED);
}
void TListItem::SetFocused(bool value)
{
    SetState(value ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

void TListItem::MakeVisible(bool partialOk)
{
    if (owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()),
                     partialOk ? TRUE : FALSE);
}

TRect TListItem::DisplayRect() const
{
    TRect rect{LVIR_BOUNDS, 0, 0, 0};
    if (!owner_.HandleAllocated() ||
        !SendMessageA(owner_.Window(), LVM_GETITEMRECT, static_cast<WPARAM>(Index()),
                      reinterpret_cast<LPARAM>(&rect)))
        return TRect{};
    return rect;
}

void TListItem::Delete()
{
    owner_.items_->Delete(Index());
}

// --- TListItems ------------------------------------------------------------------------------

TListItem* TListItems::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw rt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)].get();
}

int TListItems::IndexOf(const TListItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

TListItem* TListItems::Add()
{
    return Insert(Count());
}

TListItem* TListItems::Insert(int index)
{
    if (index < 0 || index > Count())
        throw rt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, std::make_unique<TListItem>(owner_));
    TListItem* item = items_[static_cast<size_t>(index)].get();
    if (owner_.HandleAllocated())
        item->InsertIntoWindow(index);
    return item;
}

void TListItems::Delete(int index)
{
    TListItem* item = Item(index);
    if (owner_.OnDeletion)
        owner_.OnDeletion(&owner_, item);
    if (owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    items_.erase(items_.begin() + index);
}

void TListItems::Clear()
{
    BeginUpdate();
    while (!items_.empty())
        Delete(Count() - 1);
    EndUpdate();
}

void TListItems::BeginUpdate()
{
    if (updateCount_++ == 0 && owner_.HandleAllocated())
        SendMessageA(owner_.Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0 && owner_.HandleAllocated()) {
        SendMessageA(owner_.Handle(), WM_SETREDRAW, TRUE, 0);
        owner_.Invalidate();
    }
}

// --- TListView -------------------------------------------------------------------------------

TListView::TListView(TComponent* owner) : TWinControl(owner), items_(new TListItems(*this))
{
    controlStyle_ = csCaptureMouse | csClickEvents | csDoubleClicks | csReflector;
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

TListView::~TListView()
{
    DestroyHandle();
    // Rows still there go now: their owners free what the rows hold.
    if (OnDeletion)
        for (auto& item : items_->items_)
            OnDeletion(this, item.get());
}

TListColumn* TListView::AddColumn()
{
    columns_.push_back(std::make_unique<TListColumn>(*this));
    TListColumn* column = columns_.back().get();
    if (HandleAllocated()) {
        LVCOLUMNA data{};
        data.mask = LVCF_TEXT | LVCF_WIDTH;
        data.pszText = const_cast<char*>("");
        data.cx = column->width_;
        SendMessageA(Handle(), LVM_INSERTCOLUMNA, columns_.size() - 1,
                     reinterpret_cast<LPARAM>(&data));
    }
    return column;
}

void TListView::CreateParams(TCreateParams& params)
{
    InitCommonControlClasses();
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_LISTVIEWA);
    static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    params.Style |= views[viewStyle_] | LVS_SHAREIMAGELISTS | (multiSelect_ ? 0 : LVS_SINGLESEL) |
                    (readOnly_ ? 0 : LVS_EDITLABELS) | (hideSelection_ ? 0 : LVS_SHOWSELALWAYS) |
                    (columnClick_ ? 0 : LVS_NOSORTHEADER);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::CreateWnd()
{
    TWinControl::CreateWnd();
    if (rowSelect_)
        SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     LVS_EX_FULLROWSELECT);
    if (smallImages_ != nullptr)
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(smallImages_->Handle()));
    for (size_t i = 0; i < columns_.size(); ++i) {
        LVCOLUMNA data{};
        data.mask = LVCF_WIDTH;
        data.cx = columns_[i]->width_;
        SendMessageA(Handle(), LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&data));
        columns_[i]->Apply();
    }
    reordering_ = true;
    for (size_t i = 0; i < items_->items_.size(); ++i)
        items_->items_[i]->InsertIntoWindow(static_cast<int>(i));
    reordering_ = false;
}

void TListView::SetSmallImages(TCustomImageList* value)
{
    smallImages_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(value != nullptr ? value->Handle() : nullptr));
}

void TListView::DestroyWnd()
{
    for (auto& column : columns_)
        column->width_ = column->Width();
    for (auto& item : items_->items_)
        item->savedState_ = static_cast<UINT>(SendMessageA(Handle(), LVM_GETITEMSTATE,
                                                           static_cast<WPARAM>(item->Index()),
                                                           LVIS_SELECTED | LVIS_FOCUSED));
    TWinControl::DestroyWnd();
}

void TListView::SetRowSelect(bool value)
{
    rowSelect_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     value ? LVS_EX_FULLROWSELECT : 0);
}

void TListView::SetSortType(TSortType value)
{
    if (value == sortType_)
        return;
    sortType_ = value;
    SortIfNeeded();
}

void TListView::SortIfNeeded()
{
    if (sortType_ != stNone)
        AlphaSort();
}

int TListView::CompareItems(TListItem* item1, TListItem* item2)
{
    int result = 0;
    if (OnCompare) {
        OnCompare(this, item1, item2, 0, result);
        return result;
    }
    if (sortType_ == stText || sortType_ == stBoth)
        result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item1->caption_.c_str(), -1,
                                item2->caption_.c_str(), -1) -
                 CSTR_EQUAL;
    if (result == 0 && (sortType_ == stData || sortType_ == stBoth))
        result = item1->data_ < item2->data_ ? -1 : item1->data_ > item2->data_ ? 1 : 0;
    return result;
}

int CALLBACK TListView::CompareRows(LPARAM first, LPARAM second, LPARAM view)
{
    return reinterpret_cast<TListView*>(view)->CompareItems(reinterpret_cast<TListItem*>(first),
                                                            reinterpret_cast<TListItem*>(second));
}

void TListView::AlphaSort()
{
    auto& rows = items_->items_;
    if (!HandleAllocated()) {
        std::stable_sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
            return CompareItems(a.get(), b.get()) < 0;
        });
        return;
    }
    reordering_ = true;
    SendMessageA(Handle(), LVM_SORTITEMS, reinterpret_cast<WPARAM>(this),
                 reinterpret_cast<LPARAM>(&TListView::CompareRows));
    reordering_ = false;
    // Take the window's new order.
    std::vector<std::unique_ptr<TListItem>> sorted;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        LVITEMA data{};
        data.mask = LVIF_PARAM;
        data.iItem = i;
        SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        auto* item = reinterpret_cast<TListItem*>(data.lParam);
        for (auto& row : rows)
            if (row.get() == item)
                sorted.push_back(std::move(row));
    }
    if (sorted.size() == rows.size())
        rows = std::move(sorted);
}

TListItem* TListView::GetNextSelected(TListItem* after) const
{
    const int start = after != nullptr ? after->Index() : -1;
    if (!HandleAllocated()) {
        for (int i = start + 1; i < items_->Count(); ++i)
            if (items_->Item(i)->savedState_ & LVIS_SELECTED)
                return items_->Item(i);
        return nullptr;
    }
    const int index = static_cast<int>(
        SendMessageA(Window(), LVM_GETNEXTITEM, static_cast<WPARAM>(start), LVNI_SELECTED));
    return index >= 0 && index < items_->Count() ? items_->Item(index) : nullptr;
}

TListItem* TListView::Selected() const
{
    return GetNextSelected(nullptr);
}

void TListView::SetSelected(TListItem* item)
{
    ClearSelection();
    if (item != nullptr) {
        item->SetState(LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        item->MakeVisible(false);
    }
}

int TListView::SelCount() const
{
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(Window(), LVM_GETSELECTEDCOUNT, 0, 0));
    int count = 0;
    for (auto& item : items_->items_)
        count += (item->savedState_ & LVIS_SELECTED) ? 1 : 0;
    return count;
}

void TListView::ClearSelection()
{
    for (auto& item : items_->items_)
        if (item->Selected())
            item->SetSelected(false);
}

void TListView::SelectAll()
{
    for (auto& item : items_->items_)
        item->SetSelected(true);
}

TListItem* TListView::ItemFocused() const
{
    for (auto& item : items_->items_)
        if (item->Focused())
            return item.get();
    return nullptr;
}

TListItem* TListView::GetItemAt(int x, int y)
{
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const int index =
        static_cast<int>(SendMessageA(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index >= 0 && index < items_->Count() && (hit.flags & LVHT_ONITEM) ? items_->Item(index)
                                                                              : nullptr;
}

void TListView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_NOTIFY:
        CNNotify(message);
        return;
    case WM_NOTIFY: {
        // The header's width changes: no column narrower than its minimum.
        const auto* header = reinterpret_cast<NMHEADERA*>(message.LParam);
        if ((header->hdr.code == HDN_ITEMCHANGINGA || header->hdr.code == HDN_ITEMCHANGINGW) &&
            header->pitem != nullptr && (header->pitem->mask & HDI_WIDTH) && header->iItem >= 0 &&
            header->iItem < ColumnCount() &&
            header->pitem->cxy < columns_[static_cast<size_t>(header->iItem)]->minWidth_) {
            message.Result = TRUE;
            return;
        }
        break;
    }
    }
    TWinControl::Dispatch(message);
}

void TListView::CNNotify(TMessage& message)
{
    message.Result = 0;
    if (reordering_ || (controlState_ & (csDestroyingHandle | csCreating)))
        return;
    const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(message.LParam);
        auto* item = reinterpret_cast<TListItem*>(change->lParam);
        if ((change->uChanged & LVIF_STATE) && item != nullptr && OnChange)
            OnChange(this, item, ctState);
        return;
    }
    case LVN_BEGINLABELEDITA:
    case LVN_BEGINLABELEDITW:
        message.Result = readOnly_ ? 1 : 0;
        return;
    case LVN_ENDLABELEDITA: {
        const auto* info = reinterpret_cast<NMLVDISPINFOA*>(message.LParam);
        auto* item = reinterpret_cast<TListItem*>(info->item.lParam);
        if (info->item.pszText != nullptr && item != nullptr) {
            item->caption_ = info->item.pszText;
            message.Result = 1;
        }
        return;
    }
    }
}

} // namespace forms
