// Visual control objects with a popup menu built from their child controls: "MenuItem" children
// become menu items (with their own sub-items), "MenuItemList" children lists of items read from
// their "Items" PARAM, three lines per item. The menu is rebuilt after every ApplyParams and on
// every drop-down, so that it shows the values as they are then.
#pragma once

#include "forms/drawing/imagelist.h"
#include "forms/framework/menus.h"
#include "toolbar/engine/controls/controlobjects.h"

#include <deque>
#include <memory>
#include <string>

namespace toolbarengine {

// A menu item that stands for a child control ("MenuItem", or the "MenuItemList" it belongs to).
class TInternalMenuItem : public forms::TMenuItem {
public:
    TInternalMenuItem(forms::TComponent* owner, IKVOControlInternal* control)
        : forms::TMenuItem(owner), control_(control)
    {
    }
    // The child control; nil for the separators and services of a list.
    IKVOControlInternal* Control() const { return control_.Get(); }

private:
    rt::ComPtr<IKVOControlInternal> control_;
};

// An item of a "MenuItemList": the value text and picture name of its line group.
class TInternalMenuItemsListItem : public TInternalMenuItem {
public:
    using TInternalMenuItem::TInternalMenuItem;
    const std::wstring& Value() const { return value_; }
    void SetValue(const std::wstring& value) { value_ = value; }
    const std::wstring& ImageName() const { return imageName_; }
    void SetImageName(const std::wstring& value) { imageName_ = value; }

private:
    std::wstring value_;
    std::wstring imageName_;
};

// First in, first out, for the breadth-first menu searches.
class TQPXQueue {
public:
    void Enqueue(forms::TMenuItem* item) { items_.push_back(item); }
    // The first item, removed; nil when empty.
    forms::TMenuItem* Dequeue();
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::deque<forms::TMenuItem*> items_;
};

class TBaseSubMenuVisualObject : public TBaseVisualObject {
public:
    TBaseSubMenuVisualObject(ILiveContentEngine* liveContentEngine, IKVOControl* control);
    ~TBaseSubMenuVisualObject() override;

    const char* ClassName() const override { return "TBaseSubMenuVisualObject"; }
    // The visual creation, then BuildMenu.
    void AfterConstruction() override;
    // The visual base, then the menu is freed and built again.
    void ApplyParams() override;

    // Event handlers that kinds assign to their window controls.
    // A TInternalMenuItem fires "OnClick" on its child control; other senders do nothing.
    void MenuItemClick(rt::TPersistent* sender);
    // A TInternalMenuItemsListItem sets its list's ".Value", ".Caption" (without "&") and
    // ".Image", then fires the list's "OnClick"; other senders do nothing.
    void ListItemClick(rt::TPersistent* sender);
    // Fires "OnDropDown" on the control, then rebuilds the menu.
    void DropDown(rt::TPersistent* sender);

    // Nil until built.
    forms::TPopupMenu* PopupMenu() const { return popupMenu_.get(); }
    // Nil when the control has no children.
    forms::TCustomImageList* ImageList() const { return imageList_.get(); }
    // The ordinary items of the last list built.
    int ListItemCount() const { return listItemCount_; }

protected:
    // The popup menu's popup event; empty in the base.
    virtual void DoMenuPopup() {}
    // The popup menu, and when there are children the image list and the items of the top level.
    virtual void BuildMenu();
    // Frees the menu and its image list.
    void FreeMenu();
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;

private:
    // The image list and the items of the top level.
    void BuildTopItems();
    void BuildItems(IKVOControl* control, forms::TMenuItem* parent);
    void AddMenuItem(IKVOControlInternal* child, forms::TMenuItem* parent);
    void AddListItems(IKVOControlInternal* child, forms::TMenuItem* parent);
    // The image list index of a list item's picture, or -1 (failures traced).
    int ListImage(IKVOControlInternal* list, const std::wstring& imageName,
                  const std::string& caption, bool service);
    // The picture stretched onto the image list's size over the menu colour, added; its index.
    int AddPicture(forms::TGraphic& graphic);
    bool ItemExists(const std::string& caption, const std::wstring& value,
                    const std::wstring& image, forms::TMenuItem* item);
    forms::TMenuItem* FirstItem();

    std::unique_ptr<forms::TCustomImageList> imageList_;
    std::unique_ptr<forms::TPopupMenu> popupMenu_;
    std::unique_ptr<forms::TBitmap> canvas_;
    int listItemCount_ = 0;
};

// The picture stretched onto the image list's size over the menu colour, added; its index. The
// drawing surface may be kept for the next picture.
int AddMenuPicture(forms::TCustomImageList& images, forms::TGraphic& graphic,
                   forms::TBitmap& canvas);
int AddMenuPicture(forms::TCustomImageList& images, forms::TGraphic& graphic);

// "&" doubled, as captions of menu items are stored.
std::string DoubleAmpersands(const std::string& text);

} // namespace toolbarengine
