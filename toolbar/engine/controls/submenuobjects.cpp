// Sub-menus built from child controls, their click and drop-down handlers, and their searches.
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/controls/submenuobjects.h"

#include "forms/drawing/icon.h"
#include "runtime/core/exceptions.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarengine {

using namespace forms;
using toolbarlib::SendTraceMessage;

namespace {

constexpr int kMenuImageSize = 16;

// The engine link of a child control of a type, or nil.
rt::ComPtr<IKVOControlInternal> ChildOfType(IKVOControl* child, const wchar_t* type)
{
    rt::ComPtr<IKVOControlInternal> internal;
    std::wstring childType;
    if (child == nullptr || child->GetControlType(childType) != S_OK ||
        !rt::WideSameText(childType, type))
        return {};
    rt::Supports(child, internal);
    return internal;
}

std::string RemoveAmpersands(const std::string& text)
{
    return rt::StringReplace(text, "&", "", rt::rfReplaceAll);
}

// What the searches read of an item: a list item's own texts, an ordinary menu item's caption
// with an empty value and picture name.
struct TItemTexts {
    std::wstring Value;
    std::wstring Image;
};
TItemTexts ItemTexts(TMenuItem* item)
{
    if (auto* listItem = dynamic_cast<TInternalMenuItemsListItem*>(item))
        return {listItem->Value(), listItem->ImageName()};
    return {};
}

std::wstring ParameterText(toolbarlib::IPropertyList* parameters, const wchar_t* name)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (!rt::Supports(parameters, typed))
        return {};
    const rt::TBStr key{std::wstring_view(name)};
    const rt::TBStr empty{std::wstring_view(L"")};
    rt::TBStr text;
    text.Attach(typed->GetStringDef(key.Get(), empty.Get()));
    return text.ToWString();
}

} // namespace

std::string DoubleAmpersands(const std::string& text)
{
    return rt::StringReplace(text, "&", "&&", rt::rfReplaceAll);
}

TMenuItem* TQPXQueue::Dequeue()
{
    if (items_.empty())
        return nullptr;
    TMenuItem* item = items_.front();
    items_.pop_front();
    return item;
}

// ---- TBaseSubMenuVisualObject ------------------------------------------------------------------

TBaseSubMenuVisualObject::TBaseSubMenuVisualObject(ILiveContentEngine* liveContentEngine,
                                                   IKVOControl* control)
    : TBaseVisualObject(liveContentEngine, control)
{
}

TBaseSubMenuVisualObject::~TBaseSubMenuVisualObject()
{
    FreeMenu();
}

void TBaseSubMenuVisualObject::AfterConstruction()
{
    TBaseVisualObject::AfterConstruction();
    BuildMenu();
}

void TBaseSubMenuVisualObject::ApplyParams()
{
    TBaseVisualObject::ApplyParams();
    FreeMenu();
    BuildMenu();
}

void TBaseSubMenuVisualObject::FreeMenu()
{
    popupMenu_.reset();
    imageList_.reset();
}

void TBaseSubMenuVisualObject::BuildMenu()
{
    popupMenu_ = std::make_unique<TPopupMenu>(nullptr);
    popupMenu_->OnPopup = [this](rt::TPersistent*) { DoMenuPopup(); };
    int count = 0;
    if (Control()->GetChildCount(count) != S_OK || count < 1)
        return;
    BuildTopItems();
}

void TBaseSubMenuVisualObject::BuildTopItems()
{
    imageList_ = std::make_unique<TCustomImageList>(kMenuImageSize, kMenuImageSize);
    popupMenu_->SetImages(imageList_.get());
    BuildItems(Control(), popupMenu_->Items());
}

void TBaseSubMenuVisualObject::BuildItems(IKVOControl* control, TMenuItem* parent)
{
    int count = 0;
    if (control->GetChildCount(count) != S_OK)
        return;
    for (int i = 0; i < count; ++i) {
        rt::ComPtr<IKVOControl> child;
        if (control->GetChild(i, child) != S_OK)
            continue;
        if (auto item = ChildOfType(child.Get(), L"MenuItem"))
            AddMenuItem(item.Get(), parent);
        else if (auto list = ChildOfType(child.Get(), L"MenuItemList"))
            AddListItems(list.Get(), parent);
    }
}

void TBaseSubMenuVisualObject::AddMenuItem(IKVOControlInternal* child, TMenuItem* parent)
{
    const std::string caption = rt::WideToAnsi(child->GetParamStringDef(L"Caption", L""));
    const bool visible = child->GetParamBooleanDef(L"Visible", true);
    if (caption == "-" && !visible)
        return;
    auto item = std::make_unique<TInternalMenuItem>(nullptr, child);
    item->SetCaption(DoubleAmpersands(caption));
    item->SetHint("");
    item->OnClick = [this](rt::TPersistent* sender) { MenuItemClick(sender); };
    item->SetEnabled(child->GetParamBooleanDef(L"Enabled", true));
    item->SetVisible(visible);
    const std::wstring checkedValue = child->GetParamStringDef(L"CheckedValue", L"");
    item->SetRadioItem(child->GetParamBooleanDef(L"RadioItem", false));
    item->SetChecked(
        child->GetParamBooleanDef(L"Checked", false) ||
        (!checkedValue.empty() && checkedValue == child->GetParamStringDef(L"ItemValue", L"")));
    rt::ComPtr<toolbarlib::IResourceDefinition> resources;
    rt::Supports(child, resources);
    if (const auto graphic = toolbarlib::LoadGraphicByName(L"Image", resources.Get());
        graphic && !graphic->Empty()) {
        item->SetImageIndex(AddPicture(*graphic));
        popupMenu_->SetImages(imageList_.get());
    }
    TMenuItem* added = item.get();
    parent->Add(item.release());
    added->SetVisible(visible);
    BuildItems(child, added);
}

void TBaseSubMenuVisualObject::AddListItems(IKVOControlInternal* child, TMenuItem* parent)
{
    rt::TStringList lines;
    lines.SetText(rt::WideToAnsi(child->GetParamStringDef(L"Items", L"")));
    const bool visible = child->GetParamBooleanDef(L"Visible", true);
    listItemCount_ = 0;
    // The current parent never climbs above the item the list fills: surplus end markers are
    // ignored.
    TMenuItem* current = parent;
    const auto append = [&](std::unique_ptr<TInternalMenuItemsListItem> item) {
        TInternalMenuItemsListItem* added = item.get();
        current->Add(item.release());
        return added;
    };
    for (int i = 0; i + 2 < lines.GetCount(); i += 3) {
        const std::string first = lines.Get(i);
        const std::string second = lines.Get(i + 1);
        const std::string third = lines.Get(i + 2);
        if (rt::SameText(first, "<separator>")) {
            auto item = std::make_unique<TInternalMenuItemsListItem>(nullptr, nullptr);
            item->SetCaption("-");
            item->SetVisible(visible);
            append(std::move(item));
        } else if (rt::SameText(first, "<service>")) {
            auto item = std::make_unique<TInternalMenuItemsListItem>(nullptr, nullptr);
            item->SetCaption(DoubleAmpersands(third));
            item->SetVisible(visible);
            item->SetImageName(rt::AnsiToWide(second));
            item->SetImageIndex(ListImage(child, item->ImageName(), third, true));
            current = append(std::move(item));
        } else if (rt::SameText(first, "</service>")) {
            if (current != parent)
                current = current->Parent();
        } else {
            auto item = std::make_unique<TInternalMenuItemsListItem>(nullptr, child);
            item->SetValue(rt::AnsiToWide(third));
            item->SetCaption(DoubleAmpersands(second));
            item->SetVisible(visible);
            item->SetImageName(rt::AnsiToWide(first));
            item->SetImageIndex(ListImage(child, item->ImageName(), second, false));
            item->OnClick = [this](rt::TPersistent* sender) { ListItemClick(sender); };
            append(std::move(item));
            ++listItemCount_;
        }
    }
}

int TBaseSubMenuVisualObject::ListImage(IKVOControlInternal* list, const std::wstring& imageName,
                                        const std::string& caption, bool service)
{
    rt::ComPtr<toolbarlib::IResourceDefinition> resources;
    rt::Supports(list, resources);
    const std::unique_ptr<TGraphic> graphic =
        toolbarlib::LoadGraphicByName(imageName, resources.Get());
    if (!graphic)
        return -1;
    const std::string failure = std::string("Could not load image for ") +
                                (service ? "service" : "item") + " with caption \"" + caption +
                                "\": ";
    try {
        if (auto* icon = dynamic_cast<TIcon*>(graphic.get())) {
            if (icon->Empty() || icon->Handle() == nullptr) {
                SendTraceMessage(1, failure + "No valid and displayable icon was found.");
                return -1;
            }
            // Icons are drawn at their own size first; the bitmap is then stretched as any other.
            TBitmap bitmap;
            bitmap.SetSize(icon->Width(), icon->Height());
            bitmap.Canvas().Brush().SetColor(clMenu);
            bitmap.Canvas().FillRect(TRect{0, 0, icon->Width(), icon->Height()});
            bitmap.Canvas().Draw(0, 0, *icon);
            return AddPicture(bitmap);
        }
        if (graphic->Empty())
            throw rt::EInvalidGraphic("The picture is empty or not valid");
        return AddPicture(*graphic);
    } catch (const rt::EInvalidGraphic& error) {
        SendTraceMessage(1, failure + error.Message() + ".");
        return -1;
    }
}

int TBaseSubMenuVisualObject::AddPicture(TGraphic& graphic)
{
    // One drawing surface for every picture of a build: the image list copies what it is given.
    if (!canvas_)
        canvas_ = std::make_unique<TBitmap>();
    return AddMenuPicture(*imageList_, graphic, *canvas_);
}

int AddMenuPicture(TCustomImageList& images, TGraphic& graphic, TBitmap& canvas)
{
    canvas.SetSize(images.Width(), images.Height());
    const TRect whole{0, 0, images.Width(), images.Height()};
    canvas.Canvas().Brush().SetColor(clMenu);
    canvas.Canvas().FillRect(whole);
    canvas.Canvas().StretchDraw(whole, graphic);
    return images.Add(canvas, nullptr);
}

int AddMenuPicture(TCustomImageList& images, TGraphic& graphic)
{
    TBitmap canvas;
    return AddMenuPicture(images, graphic, canvas);
}

void TBaseSubMenuVisualObject::MenuItemClick(rt::TPersistent* sender)
{
    auto* item = dynamic_cast<TInternalMenuItem*>(sender);
    if (item == nullptr || item->Control() == nullptr)
        return;
    item->Control()->FireEvent(L"OnClick", nullptr);
}

void TBaseSubMenuVisualObject::ListItemClick(rt::TPersistent* sender)
{
    auto* item = dynamic_cast<TInternalMenuItemsListItem*>(sender);
    if (item == nullptr || item->Control() == nullptr)
        return;
    // The item may go with the menu while its event runs: keep what it says.
    const rt::ComPtr<IKVOControlInternal> list(item->Control());
    list->SetControlValue(rt::Variant(item->Value()));
    list->SetControlValueByName(rt::Variant(L"Caption"),
                                rt::Variant(RemoveAmpersands(item->Caption())));
    list->SetControlValueByName(rt::Variant(L"Image"), rt::Variant(item->ImageName()));
    list->FireEvent(L"OnClick", nullptr);
}

void TBaseSubMenuVisualObject::DropDown(rt::TPersistent*)
{
    FireTracedEvent(L"OnDropDown", "Failed to execute SubMenu OnDropDown event.");
    FreeMenu();
    BuildMenu();
}

namespace {

enum class TSubMenuAction {
    ItemCount,
    ItemExists,
    FirstItemCaption,
    FirstItemValue,
    FirstItemImage,
    Unknown
};

const TActionTable<TSubMenuAction> kSubMenuActions = {
    {L"ItemCount", TSubMenuAction::ItemCount},
    {L"ItemExists", TSubMenuAction::ItemExists},
    {L"FirstItemCaption", TSubMenuAction::FirstItemCaption},
    {L"FirstItemValue", TSubMenuAction::FirstItemValue},
    {L"FirstItemImage", TSubMenuAction::FirstItemImage},
};

} // namespace

HRESULT TBaseSubMenuVisualObject::GetControlActionNames(std::wstring& names)
{
    TBaseVisualObject::GetControlActionNames(names);
    kSubMenuActions.AppendNames(names);
    return S_OK;
}

HRESULT TBaseSubMenuVisualObject::ExecuteControlAction(const std::wstring& name,
                                                       toolbarlib::IPropertyList* parameters,
                                                       rt::Variant& result)
{
    using Action = TSubMenuAction;
    const Action which = kSubMenuActions.Find(name, Action::Unknown);
    switch (which) {
    case Action::ItemCount: {
        result = rt::Variant(listItemCount_);
        return S_OK;
    }
    case Action::ItemExists: {
        const std::string caption = rt::WideToAnsi(ParameterText(parameters, L"Caption"));
        const std::wstring value = ParameterText(parameters, L"Value");
        const std::wstring image = ParameterText(parameters, L"Image");
        bool found = false;
        if (popupMenu_)
            for (int i = 0; i < popupMenu_->Items()->Count() && !found; ++i)
                found = ItemExists(caption, value, image, popupMenu_->Items()->Items(i));
        result = rt::Variant(found);
        return S_OK;
    }
    case Action::FirstItemCaption:
    case Action::FirstItemValue:
    case Action::FirstItemImage: {
        const bool caption = which == Action::FirstItemCaption;
        const bool value = which == Action::FirstItemValue;
        TMenuItem* first = FirstItem();
        if (first == nullptr)
            result = rt::Variant(L"");
        else if (caption)
            result = rt::Variant(first->Caption());
        else
            result = rt::Variant(value ? ItemTexts(first).Value : ItemTexts(first).Image);
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    return TBaseVisualObject::ExecuteControlAction(name, parameters, result);
}

bool TBaseSubMenuVisualObject::ItemExists(const std::string& caption, const std::wstring& value,
                                          const std::wstring& image, TMenuItem* item)
{
    const TItemTexts texts = ItemTexts(item);
    if (rt::AnsiSameText(item->Caption(), caption) && rt::WideSameText(texts.Value, value) &&
        rt::WideSameText(texts.Image, image))
        return true;
    for (int i = 0; i < item->Count(); ++i)
        if (ItemExists(caption, value, image, item->Items(i)))
            return true;
    return false;
}

TMenuItem* TBaseSubMenuVisualObject::FirstItem()
{
    if (!popupMenu_)
        return nullptr;
    TQPXQueue queue;
    for (int i = 0; i < popupMenu_->Items()->Count(); ++i)
        queue.Enqueue(popupMenu_->Items()->Items(i));
    while (queue.Count() > 0) {
        TMenuItem* item = queue.Dequeue();
        if (item->Count() > 0) {
            for (int i = 0; i < item->Count(); ++i)
                queue.Enqueue(item->Items(i));
        } else if (item->Caption() != "-")
            return item;
    }
    return nullptr;
}

} // namespace toolbarengine
