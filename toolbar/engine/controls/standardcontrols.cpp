// Buttons, drop-downs, the image, the separator and the kinds without a window.
#include "toolbar/engine/controls/standardcontrols.h"

#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"

namespace toolbarengine {

using toolbarlib::TQPXDropDownButton;

namespace {

std::string ParamText(TBaseControlObject& object, const wchar_t* name)
{
    return rt::WideToAnsi(object.Control()->GetParamStringDef(name, L""));
}

} // namespace

std::unique_ptr<TQPXDropDownButton> NewToolbarButton(TBaseControlObject& object, int style)
{
    auto button = std::make_unique<TQPXDropDownButton>(nullptr);
    button->SetText("");
    button->SetHeight(ScaleToScreenDpi(22));
    button->SetWidth(ScaleToScreenDpi(24));
    button->SetButtonStyle(style);
    ApplyButtonTexts(object, *button);
    button->SetShowHint(true);
    button->SetAutoSize(true);
    ApplyButtonImageParams(object, *button);
    return button;
}

void ApplyButtonTexts(TBaseControlObject& object, TQPXDropDownButton& button)
{
    button.SetShortCaption(ParamText(object, L"ShortCaption"));
    button.SetUseShortCaption(object.Control()->GetParamBooleanDef(L"UseShortCaption", false));
    button.SetText(ParamText(object, L"Caption"));
    button.SetHint(ParamText(object, L"Hint"));
}

// ---- TTBButton, TTBToggleButton ----------------------------------------------------------------

TQPXDropDownButton* TTBButton::Button() const
{
    return static_cast<TQPXDropDownButton*>(const_cast<TTBButton*>(this)->GetVisualControl());
}

std::unique_ptr<forms::TWinControl> TTBButton::CreateVisualControl()
{
    auto button = NewToolbarButton(*this, toolbarlib::dbsPlain);
    button->OnClick = [this](rt::TPersistent*) { DoClick(); };
    return button;
}

HRESULT TTBButton::InitializeControl()
{
    TBaseVisualObject::InitializeControl();
    ApplyShowCaption(*this, *Button());
    return S_OK;
}

void TTBButton::ApplyParams()
{
    TBaseVisualObject::ApplyParams();
    // The texts come first: applied after the picture they would take back the alternate text
    // of a button without caption and picture.
    ApplyButtonTexts(*this, *Button());
    ApplyButtonImageParams(*this, *Button());
    ApplyShowCaption(*this, *Button());
}

void TTBButton::DoClick()
{
    FireTracedEvent(L"OnClick", "Failed to execute Button OnClick event.");
}

bool TTBToggleButton::GetDown() const
{
    return Button() != nullptr && Button()->Down();
}

void TTBToggleButton::SetDown(bool value)
{
    if (Button() != nullptr)
        Button()->SetDown(value);
}

std::unique_ptr<forms::TWinControl> TTBToggleButton::CreateVisualControl()
{
    auto button = NewToolbarButton(*this, toolbarlib::dbsPlain);
    button->SetToggleButton(true);
    button->SetDown(false);
    button->OnToggle = [this](rt::TPersistent*) { DoToggle(); };
    button->OnClick = [this](rt::TPersistent*) { DoClick(); };
    return button;
}

void TTBToggleButton::DoClick()
{
    FireTracedEvent(L"OnClick", "Failed to execute Toggle Button OnClick event.");
}

// ---- TTBDropdown, TTBDropdownButton ------------------------------------------------------------

TQPXDropDownButton* TTBDropdown::Button() const
{
    return static_cast<TQPXDropDownButton*>(const_cast<TTBDropdown*>(this)->GetVisualControl());
}

std::unique_ptr<forms::TWinControl> TTBDropdown::CreateVisualControl()
{
    auto button = NewToolbarButton(*this, style_);
    button->OnDropDown = [this](rt::TPersistent* sender) { DropDown(sender); };
    return button;
}

HRESULT TTBDropdown::InitializeControl()
{
    TBaseSubMenuVisualObject::InitializeControl();
    ApplyShowCaption(*this, *Button());
    return S_OK;
}

void TTBDropdown::ApplyParams()
{
    TBaseSubMenuVisualObject::ApplyParams();
    ApplyButtonTexts(*this, *Button());
    ApplyShowCaption(*this, *Button());
    ApplyButtonImageParams(*this, *Button());
}

void TTBDropdown::BuildMenu()
{
    TBaseSubMenuVisualObject::BuildMenu();
    if (Button() != nullptr)
        Button()->SetDropDownMenu(PopupMenu());
}

std::unique_ptr<forms::TWinControl> TTBDropdownButton::CreateVisualControl()
{
    std::unique_ptr<forms::TWinControl> button = TTBDropdown::CreateVisualControl();
    // The answer does not matter here: the split button traces nothing.
    button->OnClick = [this](rt::TPersistent*) { Control()->FireEvent(L"OnClick", nullptr); };
    return button;
}

// ---- TTBImage ----------------------------------------------------------------------------------

std::unique_ptr<forms::TWinControl> TTBImage::CreateVisualControl()
{
    const int width = Control()->GetParamIntegerDef(L"Width", 50);
    auto panel = std::make_unique<forms::TPanel>(nullptr);
    panel->SetBevelInner(forms::bvNone);
    panel->SetBevelOuter(forms::bvNone);
    panel->SetText("");
    panel->SetBounds(0, 0, width, 22);
    image_ = new forms::TImage(panel.get());
    image_->SetParent(panel.get());
    image_->SetBounds(0, 0, width, 22);
    LoadPicture();
    image_->OnClick = [this](rt::TPersistent*) {
        FireTracedEvent(L"OnClick", "Failed to execute Image OnClick event.");
    };
    return panel;
}

void TTBImage::ApplyParams()
{
    TBaseVisualObject::ApplyParams();
    LoadPicture();
}

void TTBImage::LoadPicture()
{
    rt::ComPtr<IUnknown> content;
    rt::ComPtr<IStream> stream;
    if (image_ == nullptr || Control()->GetStream(L"Content", content) != S_OK ||
        !rt::Supports(content.Get(), stream))
        return;
    rt::TOleStream source(stream.Get());
    source.SetPosition(0);
    image_->Picture().Bitmap().LoadFromStream(source);
}

// ---- TTBSeparator ------------------------------------------------------------------------------

std::unique_ptr<forms::TWinControl> TTBSeparator::CreateVisualControl()
{
    auto panel = std::make_unique<ui::TQPXPanel>(nullptr);
    panel->SetTransparent(true);
    panel->SetBevelInner(forms::bvNone);
    panel->SetBevelOuter(forms::bvNone);
    panel->SetText("");
    panel->SetBounds(0, 0, Control()->GetParamIntegerDef(L"Width", 6), ScaleToScreenDpi(22));
    line_ = new forms::TBevel(panel.get());
    line_->SetShape(forms::bsLeftLine);
    line_->SetParent(panel.get());
    const int room = panel->Width() - 2;
    if (room < 1)
        line_->SetBounds(0, 2, 0, panel->Height() - 4);
    else
        line_->SetBounds(room / 2, 2, 2, panel->Height() - 4);
    return panel;
}

HRESULT TTBSeparator::GetControlActionNames(std::wstring& names)
{
    names = AppendToCommaText(names, {L"Show", L"Hide"});
    return S_OK;
}

} // namespace toolbarengine
