#include "toolbar/controls/custombuttons.h"

#include "runtime/core/scopeexit.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actions.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/controls/qpxpanels.h"

namespace toolbarcontrols {

using namespace toolbarengine;

TTBCustomButtonsControl::TTBCustomButtonsControl(ILiveContentEngine* liveContentEngine,
                                                 IKVOControl* control)
    : TBaseVisualObject(liveContentEngine, control)
{
}

TTBCustomButtonsControl::~TTBCustomButtonsControl()
{
    FreeButtons();
}

std::unique_ptr<forms::TWinControl> TTBCustomButtonsControl::CreateVisualControl()
{
    auto panel = std::make_unique<ui::TQPXPanel>(nullptr);
    panel->SetTransparent(true);
    panel->SetAutoSize(false);
    panel->SetBorderStyle(forms::bsNone);
    panel->SetBevelInner(forms::bvNone);
    panel->SetBevelOuter(forms::bvNone);
    panel->SetText("");
    panel->SetBounds(0, 0, 0, ScaleToScreenDpi(22));
    ui::TQPXPanel* raw = panel.get();
    panel->OnResize = [raw](rt::TPersistent*) {
        if (raw->Height() != ScaleToScreenDpi(22))
            raw->SetHeight(ScaleToScreenDpi(22));
    };
    return panel;
}

HRESULT TTBCustomButtonsControl::InitializeControl()
{
    TBaseVisualObject::InitializeControl();
    Rebuild();
    return S_OK;
}

void TTBCustomButtonsControl::ApplyParams()
{
    TBaseVisualObject::ApplyParams();
    Rebuild();
}

void TTBCustomButtonsControl::FreeButtons()
{
    for (TQPXDropDownButtonWithURL* button : buttons_)
        delete button;
    buttons_.clear();
}

void TTBCustomButtonsControl::Rebuild()
{
    ++updateCount_;
    {
        const auto updated = rt::ScopeExit([this] { --updateCount_; });
        FreeButtons();
        rt::TStringList lines;
        lines.SetText(rt::WideToAnsi(Control()->GetParamStringDef(L"Buttons", L"")));
        for (int i = 0; i + 1 < lines.GetCount(); i += 2)
            AddButton(lines.Strings(i), lines.Strings(i + 1));
    }
    if (updateCount_ == 0 && GetVisualControl() != nullptr) {
        const int width = buttons_.empty() ? 0 : buttons_.back()->Left() + buttons_.back()->Width();
        GetVisualControl()->SetWidth(width);
    }
}

void TTBCustomButtonsControl::AddButton(const std::string& name, const std::string& url)
{
    forms::TWinControl* panel = GetVisualControl();
    const int left = buttons_.empty() ? 0 : buttons_.back()->Left() + buttons_.back()->Width();
    auto* button = new TQPXDropDownButtonWithURL(nullptr);
    buttons_.push_back(button);
    button->SetText(name);
    button->SetHint(url);
    button->SetShowHint(true);
    button->Url = url;
    button->SetShowCaptionPrefix(false);
    button->SetParent(panel);
    button->SetAlign(forms::alLeft);
    button->SetAutoSize(true);
    button->SetLeft(left);
    button->SetHeight(ScaleToScreenDpi(22));
    button->OnClick = [this](rt::TPersistent* sender) { ButtonClick(sender); };
}

void TTBCustomButtonsControl::ButtonClick(rt::TPersistent* sender)
{
    auto* button = dynamic_cast<TQPXDropDownButtonWithURL*>(sender);
    if (button == nullptr)
        return;
    auto parameters = toolbarlib::NewPropertyList();
    AddProperty(parameters.Get(), L"Uri", rt::Variant(rt::AnsiToWide(button->Url)));
    rt::Variant result;
    RunEngineAction(L"Navigate", parameters.Get(), result);
}

rt::ComPtr<IUnknown> NewCustomButtonsControl(ILiveContentEngine* liveContentEngine,
                                             IKVOControlInternal* control)
{
    return NewControlObject<TTBCustomButtonsControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
