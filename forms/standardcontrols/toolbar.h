// A tool bar over comctl32's toolbar window: a row of buttons with captions, pictures of an image
// list, a checked state and drop-down menus. Buttons are objects of the control, kept across new
// windows; the window's command identifier of a button is its index.
#pragma once

#include "forms/framework/controls.h"
#include "forms/drawing/imagelist.h"
#include "forms/framework/menus.h"

#include <memory>
#include <string>
#include <vector>

namespace forms {

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator };

class TToolButton {
public:
    explicit TToolButton(TToolBar& owner) : owner_(owner) {}
    TToolBar& ToolBar() const { return owner_; }
    int Index() const;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Hidden buttons take no room on the bar.
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    // The menu a drop-down button shows (not owned).
    TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* value) { dropdownMenu_ = value; }
    // The button's rectangle in the bar's client area; empty while hidden or without a window.
    TRect BoundsRect() const;

    // Runs OnClick (nothing for a disabled button).
    void Click();
    TNotifyEvent OnClick;

private:
    friend class TToolBar;
    TToolBar& owner_;
    std::string caption_;
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
    bool enabled_ = true;
    bool visible_ = true;
    bool down_ = false;
    TPopupMenu* dropdownMenu_ = nullptr;
};

class TToolBar : public TWinControl {
    RT_PUBLISHED
public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;

    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int index) const { return buttons_.at(static_cast<size_t>(index)).get(); }
    // A new button at the end.
    TToolButton* AddButton(const std::string& caption, TToolButtonStyle style = tbsButton);
    int IndexOf(const TToolButton* button) const;
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    // Captions right of the pictures (a list-style bar) rather than below them.
    bool List() const { return list_; }
    void SetList(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;

private:
    friend class TToolButton;
    void UpdateButton(int index);
    void RebuildButtons();

    std::vector<std::unique_ptr<TToolButton>> buttons_;
    TCustomImageList* images_ = nullptr;
    bool list_ = true;
};

} // namespace forms
