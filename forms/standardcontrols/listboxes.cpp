// Combo boxes and list boxes.
#include "forms/standardcontrols/listboxes.h"

#include <algorithm>
#include <mutex>

namespace forms {

RT_PUBLISH(TComboBox, TWinControl)
RT_PUBLISH(TListBox, TWinControl)

// --- TControlItems ---------------------------------------------------------------------------

void TControlItems::Check(int index, size_t limit) const
{
    if (index < 0 || static_cast<size_t>(index) >= limit)
        throw rt::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TControlItems::ChangedWithoutWindow(int index, int change) const
{
    if (!control_.HandleAllocated() && OnChangeWithoutWindow)
        OnChangeWithoutWindow(index, change);
}

// Where a remembered item index goes when an item is inserted or deleted before it, or when
// it is deleted itself (none), as the system list moves its selection.
static int ShiftedIndex(int remembered, int index, int change)
{
    if (index < 0)
        return -1; // cleared
    if (remembered < index)
        return remembered;
    if (change < 0 && remembered == index)
        return -1;
    return remembered + change;
}

std::string TControlItems::Get(int index) const
{
    Check(index, items_.size());
    return items_[static_cast<size_t>(index)].first;
}

rt::TObject* TControlItems::GetObject(int index) const
{
    Check(index, items_.size());
    return items_[static_cast<size_t>(index)].second;
}

void TControlItems::Put(int index, const std::string& s)
{
    Check(index, items_.size());
    rt::TObject* object = items_[static_cast<size_t>(index)].second;
    Delete(index);
    InsertObject(index, s, object);
}

void TControlItems::PutObject(int index, rt::TObject* object)
{
    Check(index, items_.size());
    items_[static_cast<size_t>(index)].second = object;
}

void TControlItems::Insert(int index, const std::string& s)
{
    InsertObject(index, s, nullptr);
}

void TControlItems::InsertObject(int index, const std::string& s, rt::TObject* object)
{
    Check(index, items_.size() + 1);
    items_.insert(items_.begin() + index, {s, object});
    ChangedWithoutWindow(index, +1);
    if (control_.HandleAllocated())
        SendMessageA(control_.Handle(), messages_.Insert, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(s.c_str()));
}

void TControlItems::Delete(int index)
{
    Check(index, items_.size());
    items_.erase(items_.begin() + index);
    ChangedWithoutWindow(index, -1);
    if (control_.HandleAllocated())
        SendMessageA(control_.Handle(), messages_.Delete, static_cast<WPARAM>(index), 0);
}

void TControlItems::Clear()
{
    items_.clear();
    ChangedWithoutWindow(-1, 0);
    if (control_.HandleAllocated())
        SendMessageA(control_.Handle(), messages_.Reset, 0, 0);
}

void TControlItems::CopyToWindow(HWND window) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        SendMessageA(window, messages_.Insert, i,
                     reinterpret_cast<LPARAM>(items_[i].first.c_str()));
}

// --- TComboBox -------------------------------------------------------------------------------

namespace {

// Combo boxes come up on several threads; the hooks are read under the lock.
std::mutex& ComboBoxHooksLock()
{
    static std::mutex lock;
    return lock;
}

TComboBoxWindowHooks& ComboBoxHooks()
{
    static TComboBoxWindowHooks hooks;
    return hooks;
}

TComboBoxWindowHooks CurrentComboBoxHooks()
{
    std::lock_guard<std::mutex> guard(ComboBoxHooksLock());
    return ComboBoxHooks();
}

} // namespace

void SetComboBoxWindowHooks(TComboBoxWindowHooks hooks)
{
    std::lock_guard<std::mutex> guard(ComboBoxHooksLock());
    ComboBoxHooks() = std::move(hooks);
}

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner),
      items_(new TControlItems(*this, {CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT}))
{
    controlStyle_ = csCaptureMouse | csSetCaption | csDoubleClicks | csFixedHeight | csReflector;
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false); // a field to type or pick in, whatever its parent's colour
    items_->OnChangeWithoutWindow = [this](int index, int change) {
        itemIndex_ = ShiftedIndex(itemIndex_, index, change);
    };
}

TComboBox::~TComboBox()
{
    if (HandleAllocated())
        if (const TComboBoxWindowHooks hooks = CurrentComboBoxHooks(); hooks.Destroying)
            hooks.Destroying(this);
}

void TComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "COMBOBOX");
    static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST};
    params.Style |= styles[style_] | CBS_AUTOHSCROLL | WS_VSCROLL;
    // A simple combo box shows its list below the edit inside its own height.
    if (style_ != csSimple)
        params.Height = 200;
}

void TComboBox::CreateWnd()
{
    const std::string text = TWinControl::Text();
    TWinControl::CreateWnd();
    items_->CopyToWindow(Handle());
    SendMessageA(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    if (itemIndex_ >= 0 && itemIndex_ < items_->GetCount())
        SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    else if (style_ != csDropDownList)
        SetWindowTextA(Handle(), text.c_str());
    lastText_ = Text();
    if (const TComboBoxWindowHooks hooks = CurrentComboBoxHooks(); hooks.Created)
        hooks.Created(this);
}

void TComboBox::DestroyWnd()
{
    if (const TComboBoxWindowHooks hooks = CurrentComboBoxHooks(); hooks.Destroying)
        hooks.Destroying(this);
    itemIndex_ = ItemIndex();
    TWinControl::DestroyWnd();
}

void TComboBox::SetStyle(TComboBoxStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    RecreateWnd();
}

int TComboBox::ItemIndex() const
{
    if (!HandleAllocated())
        return itemIndex_;
    return static_cast<int>(
        SendMessageA(const_cast<TComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int value)
{
    if (value < -1 || value >= items_->GetCount())
        value = -1;
    itemIndex_ = value;
    if (HandleAllocated()) {
        SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
        lastText_ = Text();
    }
}

void TComboBox::SetMaxLength(int value)
{
    maxLength_ = value < 0 ? 0 : value;
    if (HandleAllocated())
        SendMessageA(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

bool TComboBox::DroppedDown() const
{
    return HandleAllocated() &&
           SendMessageA(const_cast<TComboBox*>(this)->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TComboBox::SetDroppedDown(bool value)
{
    SendMessageA(Handle(), CB_SHOWDROPDOWN, value ? TRUE : FALSE, 0);
}

int TComboBox::SelStart() const
{
    DWORD start = 0;
    SendMessageA(const_cast<TComboBox*>(this)->Handle(), CB_GETEDITSEL,
                 reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

int TComboBox::SelLength() const
{
    DWORD start = 0, end = 0;
    SendMessageA(const_cast<TComboBox*>(this)->Handle(), CB_GETEDITSEL,
                 reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TComboBox::Select()
{
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TComboBox::Complete()
{
    // Only text that grew at its end is completed: deleting must stay possible.
    const std::string text = Text();
    const bool grew = text.size() > lastText_.size() &&
                      _strnicmp(text.c_str(), lastText_.c_str(), lastText_.size()) == 0 &&
                      SelStart() == static_cast<int>(text.size());
    lastText_ = text;
    if (!autoComplete_ || !grew || text.empty())
        return;
    for (int i = 0; i < items_->GetCount(); ++i) {
        const std::string item = items_->Get(i);
        if (item.size() > text.size() && _strnicmp(item.c_str(), text.c_str(), text.size()) == 0) {
            // The typed part stays as typed; the completion is selected so typing replaces it.
            const std::string completed = text + item.substr(text.size());
            SetWindowTextA(Handle(), completed.c_str());
            SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(text.size(), completed.size()));
            lastText_ = completed;
            return;
        }
    }
}

void TComboBox::Dispatch(TMessage& message)
{
    if (message.Msg != CN_COMMAND) {
        TWinControl::Dispatch(message);
        return;
    }
    switch (HIWORD(message.WParam)) {
    case CBN_EDITCHANGE:
        Complete();
        Change();
        break;
    case CBN_SELCHANGE: {
        const int index = ItemIndex();
        itemIndex_ = index;
        // The edit shows the picked item only after this notification: take it now.
        if (index >= 0 && style_ != csDropDownList)
            SetWindowTextA(Handle(), items_->Get(index).c_str());
        lastText_ = Text();
        Click();
        Select();
        break;
    }
    case CBN_DROPDOWN: {
        DropDown();
        // Size the list for DropDownCount items (the window's height includes the list).
        const int itemHeight = static_cast<int>(SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0));
        const int count = std::max(1, std::min(dropDownCount_, items_->GetCount()));
        RECT rect;
        GetWindowRect(Handle(), &rect);
        SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left,
                     (rect.bottom - rect.top) + itemHeight * count + 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        break;
    }
    case CBN_CLOSEUP:
        CloseUp();
        break;
    }
}

// --- TListBox --------------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner),
      items_(new TControlItems(*this, {LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT}))
{
    controlStyle_ = csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false); // a field to type or pick in, whatever its parent's colour
    items_->OnChangeWithoutWindow = [this](int index, int change) {
        itemIndex_ = ShiftedIndex(itemIndex_, index, change);
        if (index < 0)
            selection_.clear();
        else if (change > 0 && static_cast<size_t>(index) <= selection_.size())
            selection_.insert(selection_.begin() + index, false);
        else if (change < 0 && static_cast<size_t>(index) < selection_.size())
            selection_.erase(selection_.begin() + index);
    };
}

TListBox::~TListBox() = default;

void TListBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "LISTBOX");
    params.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    if (multiSelect_)
        params.Style |= LBS_EXTENDEDSEL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    items_->CopyToWindow(Handle());
    if (multiSelect_) {
        for (size_t i = 0; i < selection_.size() && i < static_cast<size_t>(Count()); ++i)
            if (selection_[i])
                SendMessageA(Handle(), LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        if (itemIndex_ >= 0)
            SendMessageA(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(itemIndex_), FALSE);
    } else if (itemIndex_ >= 0 && itemIndex_ < Count()) {
        SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    }
}

void TListBox::DestroyWnd()
{
    itemIndex_ = ItemIndex();
    selection_.assign(static_cast<size_t>(Count()), false);
    for (int i = 0; i < Count(); ++i)
        selection_[static_cast<size_t>(i)] = Selected(i);
    TWinControl::DestroyWnd();
}

void TListBox::SetMultiSelect(bool value)
{
    if (value == multiSelect_)
        return;
    multiSelect_ = value;
    RecreateWnd();
}

int TListBox::ItemIndex() const
{
    if (!HandleAllocated())
        return itemIndex_;
    const HWND window = const_cast<TListBox*>(this)->Handle();
    if (multiSelect_) {
        const int caret = static_cast<int>(SendMessageA(window, LB_GETCARETINDEX, 0, 0));
        return caret >= 0 && Selected(caret) ? caret : -1;
    }
    return static_cast<int>(SendMessageA(window, LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int value)
{
    if (value < -1 || value >= Count())
        value = -1;
    itemIndex_ = value;
    if (!HandleAllocated())
        return;
    if (multiSelect_) {
        SendMessageA(Handle(), LB_SETSEL, FALSE, -1);
        if (value >= 0) {
            SendMessageA(Handle(), LB_SETSEL, TRUE, value);
            SendMessageA(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(value), FALSE);
        }
    } else {
        SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
    }
}

bool TListBox::Selected(int index) const
{
    if (index < 0 || index >= Count())
        throw rt::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!HandleAllocated())
        return multiSelect_ ? static_cast<size_t>(index) < selection_.size() &&
                                  selection_[static_cast<size_t>(index)]
                            : index == itemIndex_;
    return SendMessageA(const_cast<TListBox*>(this)->Handle(), LB_GETSEL,
                        static_cast<WPARAM>(index), 0) > 0;
}

void TListBox::SetSelected(int index, bool value)
{
    if (index < 0 || index >= Count())
        throw rt::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    if (!multiSelect_) {
        if (value)
            SetItemIndex(index);
        else if (ItemIndex() == index)
            SetItemIndex(-1);
        return;
    }
    if (selection_.size() < static_cast<size_t>(Count()))
        selection_.resize(static_cast<size_t>(Count()), false);
    selection_[static_cast<size_t>(index)] = value;
    if (HandleAllocated())
        SendMessageA(Handle(), LB_SETSEL, value ? TRUE : FALSE, index);
}

int TListBox::SelCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += Selected(i) ? 1 : 0;
    return count;
}

void TListBox::ClearSelection()
{
    for (int i = 0; i < Count(); ++i)
        SetSelected(i, false);
}

int TListBox::ItemAtPos(TPoint pos) const
{
    const LRESULT hit = SendMessageA(const_cast<TListBox*>(this)->Handle(), LB_ITEMFROMPOINT, 0,
                                     MAKELPARAM(pos.x, pos.y));
    if (HIWORD(hit) != 0) // outside every item
        return -1;
    return LOWORD(hit) < Count() ? LOWORD(hit) : -1;
}

void TListBox::Dispatch(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        switch (HIWORD(message.WParam)) {
        case LBN_SELCHANGE:
            itemIndex_ = ItemIndex();
            Click();
            break;
        case LBN_DBLCLK:
            DblClick();
            break;
        }
        return;
    }
    TWinControl::Dispatch(message);
}

} // namespace forms
