// Menu items, menus and popup menus.
#include "forms/framework/menus.h"

#include "forms/framework/application.h"
#include "forms/drawing/imagelist.h"
#include "runtime/core/handles.h"
#include "runtime/threads/hiddenwindow.h"

#include <algorithm>
#include <map>

namespace forms {

RT_PUBLISH(TMenuItem, TComponent)
RT_PUBLISH(TMenu, TComponent)
RT_PUBLISH(TPopupMenu, TMenu)

namespace {

// Command identifiers of the process's items. Identifiers are 16-bit in WM_COMMAND.
std::map<UINT, TMenuItem*>& Commands()
{
    static std::map<UINT, TMenuItem*> commands;
    return commands;
}

UINT NewCommand(TMenuItem* item)
{
    static UINT next = 0;
    auto& commands = Commands();
    if (commands.size() >= 0xFFFE)
        throw rt::EInvalidOperation("Too many menu items");
    do
        next = next % 0xFFFF + 1;
    while (commands.count(next) != 0);
    commands[next] = item;
    return next;
}

} // namespace

TMenuItem* FindMenuItemByCommand(UINT command)
{
    auto found = Commands().find(command);
    return found != Commands().end() ? found->second : nullptr;
}

namespace {

TPopupListHooks& PopupListHooks()
{
    static TPopupListHooks hooks;
    return hooks;
}

} // namespace

void SetPopupListHooks(TPopupListHooks hooks)
{
    PopupListHooks() = std::move(hooks);
}

HWND PopupListWindow()
{
    static HWND window = CreatePopupListWindow();
    return window;
}

HWND CreatePopupListWindow()
{
    return rt::AllocateHWnd([](UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && lParam == 0 && HIWORD(wParam) == 0) {
            if (TMenuItem* item = FindMenuItemByCommand(LOWORD(wParam))) {
                try {
                    item->Click();
                } catch (...) {
                    Application().HandleException(std::current_exception());
                }
                return 0;
            }
        }
        // F1 in an open menu asks its owner window for the item's help.
        if (msg == WM_HELP) {
            ShowHelpFor(reinterpret_cast<const HELPINFO*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    });
}

// --- TMenuItem -------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NewCommand(this))
{
}

TMenuItem::~TMenuItem()
{
    Commands().erase(command_);
    Clear();
    if (parent_ != nullptr)
        parent_->Remove(this);
}

void TMenuItem::SetChecked(bool value)
{
    checked_ = value;
    if (!value || !radioItem_ || parent_ == nullptr)
        return;
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
            sibling->checked_ = false;
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (item == nullptr)
        return;
    if (item->parent_ != nullptr)
        throw rt::EInvalidOperation("Menu inserted twice");
    if (index < 0 || index > Count())
        throw rt::EInvalidOperation("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return;
    items_.erase(found);
    item->parent_ = nullptr;
}

void TMenuItem::Delete(int index)
{
    TMenuItem* item = items_.at(static_cast<size_t>(index));
    Remove(item);
    if (item->Owner() == nullptr)
        delete item;
}

void TMenuItem::Clear()
{
    while (!items_.empty())
        Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TMenuItem::Click()
{
    if (enabled_ && OnClick)
        OnClick(this);
}

std::string ShortCutToText(TShortCut shortCut)
{
    const BYTE key = shortCut & 0xFF;
    std::string name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F24)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        name = "Num " + std::to_string(key - VK_NUMPAD0);
    else {
        static const struct {
            BYTE Key;
            const char* Name;
        } names[] = {{VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"},
                     {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},
                     {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},
                     {VK_LEFT, "Left"},  {VK_UP, "Up"},       {VK_RIGHT, "Right"},
                     {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},  {VK_DELETE, "Del"}};
        for (const auto& n : names)
            if (n.Key == key)
                name = n.Name;
    }
    if (name.empty())
        return {};
    std::string text;
    if (shortCut & scShift)
        text += "Shift+";
    if (shortCut & scCtrl)
        text += "Ctrl+";
    if (shortCut & scAlt)
        text += "Alt+";
    return text + name;
}

namespace {

// The image list's picture on the menu colour, as a bitmap a menu item can show.
HBITMAP MenuPicture(TCustomImageList& images, int index, bool enabled)
{
    HBITMAP bitmap;
    rt::TMemoryDC dc;
    {
        const rt::TWindowDC screen;
        dc.Reset(CreateCompatibleDC(screen.Get()));
        bitmap = CreateCompatibleBitmap(screen.Get(), images.Width(), images.Height());
    }
    const rt::TSelectObject selected(dc.Get(), bitmap);
    RECT all{0, 0, images.Width(), images.Height()};
    FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_MENU));
    ImageList_DrawEx(images.Handle(), index, dc.Get(), 0, 0, 0, 0, CLR_NONE, CLR_NONE,
                     enabled ? ILD_NORMAL : ILD_BLEND50);
    return bitmap;
}

} // namespace

void TMenuItem::AppendTo(HMENU menu, TCustomImageList* images, std::vector<HBITMAP>* pictures) const
{
    UINT position = 0;
    std::string text;
    for (const TMenuItem* item : items_) {
        if (!item->visible_)
            continue;
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.wID = item->command_;
        if (item->IsLine()) {
            info.fType = MFT_SEPARATOR;
            info.fMask &= ~static_cast<UINT>(MIIM_STRING);
        } else {
            info.fType = MFT_STRING | (item->radioItem_ ? MFT_RADIOCHECK : 0);
            if (item->break_ == mbBreak)
                info.fType |= MFT_MENUBREAK;
            else if (item->break_ == mbBarBreak)
                info.fType |= MFT_MENUBARBREAK;
            info.dwTypeData = const_cast<char*>(item->caption_.c_str());
            if (const std::string keys = ShortCutToText(item->shortCut_); !keys.empty()) {
                text = item->caption_ + "\t" + keys;
                info.dwTypeData = text.data();
            }
        }
        info.fState = (item->checked_ ? MFS_CHECKED : 0) | (item->enabled_ ? 0 : MFS_GRAYED) |
                      (item->default_ ? MFS_DEFAULT : 0);
        if (!item->items_.empty()) {
            HMENU sub = CreatePopupMenu();
            item->AppendTo(sub, images, pictures);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub; // destroyed with its parent menu
        }
        if (images != nullptr && pictures != nullptr && !item->IsLine() && item->imageIndex_ >= 0 &&
            item->imageIndex_ < images->Count()) {
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = MenuPicture(*images, item->imageIndex_, item->enabled_);
            pictures->push_back(info.hbmpItem);
        }
        InsertMenuItemA(menu, position++, TRUE, &info);
    }
}

// --- TMenu -----------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr))
{
}

TMenu::~TMenu()
{
    handle_.Reset();
    FreePictures();
}

void TMenu::FreePictures()
{
    for (HBITMAP picture : pictures_)
        DeleteObject(picture);
    pictures_.clear();
}

TMenuItem* TMenu::FindItem(UINT command) const
{
    TMenuItem* item = FindMenuItemByCommand(command);
    for (TMenuItem* up = item; up != nullptr; up = up->Parent())
        if (up == items_.get())
            return item;
    return nullptr;
}

HMENU TMenu::Handle()
{
    handle_.Reset(CreateMenuHandle());
    FreePictures();
    items_->AppendTo(handle_.Get(), MenuImages(), &pictures_);
    return handle_.Get();
}

bool TMenu::DispatchCommand(UINT command)
{
    TMenuItem* item = FindItem(command);
    if (item == nullptr)
        return false;
    item->Click();
    return true;
}

// --- TPopupMenu ------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner)
{
    if (PopupListHooks().Add)
        PopupListHooks().Add(this);
}

TPopupMenu::~TPopupMenu()
{
    if (PopupListHooks().Remove)
        PopupListHooks().Remove(this);
}

void TPopupMenu::DoPopup()
{
    if (OnPopup)
        OnPopup(this);
}

void TPopupMenu::Popup(int x, int y)
{
    DoPopup();
    static const UINT alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    const HWND window =
        PopupListHooks().GetWindow ? PopupListHooks().GetWindow() : PopupListWindow();
    const HMENU menu = Handle();
    // The menu's owner must be the foreground window, or the menu stays open on a click outside.
    SetForegroundWindow(window);
    TrackPopupMenu(menu, alignments[alignment_] | TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
    PostMessageA(window, WM_NULL, 0, 0);
}

} // namespace forms
