// Menus: items with captions ("&" marks the accelerator, "-" is a separator), check marks and
// radio marks, enabled and visible states, sub-items and click events; popup menus built into a
// system menu when they are shown. A menu's commands come back as WM_COMMAND to one hidden
// window of the process (PopupListWindow), which runs the item's OnClick.
#pragma once

#include "forms/framework/component.h"
#include "forms/framework/controls.h"
#include "runtime/core/handles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

class TMenu;
class TCustomImageList;

// A keyboard shortcut: the virtual key in the low byte, with scShift, scCtrl and scAlt.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut ShortCut(WORD key, TShortCut modifiers)
{
    return static_cast<TShortCut>((key & 0xFF) | modifiers);
}
// "Ctrl+Shift+F5" and the like; empty for 0 or a key without a name.
std::string ShortCutToText(TShortCut shortCut);

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

class TMenuItem : public TComponent {
    RT_PUBLISHED
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value) { caption_ = value; }
    // A caption of "-" makes the item a separator.
    bool IsLine() const { return caption_ == "-"; }
    bool Checked() const { return checked_; }
    // Checking a radio item unchecks the radio items of its group among its siblings.
    void SetChecked(bool value);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool value) { radioItem_ = value; }
    uint8_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(uint8_t value) { groupIndex_ = value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    // Shown after the caption, right-aligned, in the menu.
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value) { shortCut_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value) { imageIndex_ = value; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    // F1 on the item (0: the help of the item above it).
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    // The item starts a new column, with a bar between the columns for mbBarBreak.
    TMenuBreak Break() const { return break_; }
    void SetBreak(TMenuBreak value) { break_ = value; }

    // Sub-items; an item takes ownership of the items added to it.
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TMenuItem* Parent() const { return parent_; }
    void Add(TMenuItem* item) { Insert(Count(), item); }
    void Insert(int index, TMenuItem* item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the sub-item.
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    int MenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }

    // The item's command identifier in WM_COMMAND (unique in the process).
    UINT Command() const { return command_; }
    // Runs OnClick (nothing for a disabled item).
    virtual void Click();
    TNotifyEvent OnClick;

    // Appends the visible sub-items to a system menu; an item with an ImageIndex in images
    // gets that picture, as a bitmap made for it and added to pictures (the caller frees them
    // after the menu).
    void AppendTo(HMENU menu, TCustomImageList* images = nullptr,
                  std::vector<HBITMAP>* pictures = nullptr) const;

private:
    std::string caption_;
    bool checked_ = false;
    bool radioItem_ = false;
    uint8_t groupIndex_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    bool default_ = false;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
    std::string hint_;
    int helpContext_ = 0;
    TMenuBreak break_ = mbNone;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    UINT command_ = 0;
};

// The item of a process-wide command identifier, or null.
TMenuItem* FindMenuItemByCommand(UINT command);
// The hidden window that receives the commands of shown menus.
HWND PopupListWindow();
// A further window like PopupListWindow, in the calling thread (free it with rt::DeallocateHWnd):
// menus shown by other threads need an owner window of their own thread.
HWND CreatePopupListWindow();

class TPopupMenu;
// Where popup menus register and find the owner window of TrackPopupMenu; unset parts keep
// PopupListWindow. Set at start-up.
struct TPopupListHooks {
    std::function<void(TPopupMenu* menu)> Add;
    std::function<void(TPopupMenu* menu)> Remove;
    std::function<HWND()> GetWindow;
};
void SetPopupListHooks(TPopupListHooks hooks);

class TMenu : public TComponent {
    RT_PUBLISHED
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    TMenuItem* Items() const { return items_.get(); }
    TMenuItem* FindItem(UINT command) const;
    // The system menu built from the items now (rebuilt on every call).
    HMENU Handle();
    // Runs the item's OnClick for a command; false when the command is not this menu's.
    bool DispatchCommand(UINT command);

protected:
    virtual HMENU CreateMenuHandle() = 0;
    // The pictures of the items (none in this class).
    virtual TCustomImageList* MenuImages() const { return nullptr; }

private:
    void FreePictures();

    std::unique_ptr<TMenuItem> items_;
    rt::TMenuHandle handle_;
    std::vector<HBITMAP> pictures_;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
    RT_PUBLISHED
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    // Runs OnPopup, then shows the menu at a screen point and returns when it closes; the
    // chosen item's OnClick runs from the command.
    virtual void Popup(int x, int y);
    // The pictures of the items with an ImageIndex (not owned).
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value) { images_ = value; }
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment value) { alignment_ = value; }
    // The control whose context menu this is, while it is shown.
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* value) { popupComponent_ = value; }
    TNotifyEvent OnPopup;

protected:
    HMENU CreateMenuHandle() override { return CreatePopupMenu(); }
    TCustomImageList* MenuImages() const override { return images_; }
    virtual void DoPopup();

private:
    TCustomImageList* images_ = nullptr;
    TPopupAlignment alignment_ = paLeft;
    TComponent* popupComponent_ = nullptr;
};

} // namespace forms
