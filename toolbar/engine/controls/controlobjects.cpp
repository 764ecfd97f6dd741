// The control-object bases: what every kind registers, answers and publishes.
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/controls/controlobjects.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarengine {

using toolbarlib::SendTraceMessage;

// ---- TBaseControlObject ------------------------------------------------------------------------

TBaseControlObject::TBaseControlObject(ILiveContentEngine* liveContentEngine, IKVOControl* control)
    : liveContentEngine_(liveContentEngine)
{
    if (!rt::Supports(control, control_))
        throw rt::Exception("The control object's control is not a runtime control");
    rt::Supports(control, resources_);
}

TBaseControlObject::~TBaseControlObject() = default;

toolbarlib::THTTPRequestManager& TBaseControlObject::RequestManager()
{
    if (!requestManager_)
        requestManager_ = std::make_unique<toolbarlib::THTTPRequestManager>();
    return *requestManager_;
}

HRESULT TBaseControlObject::RunEngineAction(const std::wstring& name,
                                            toolbarlib::IPropertyList* parameters,
                                            rt::Variant& result)
{
    return control_->ExecuteAction(name, parameters, result);
}

bool TBaseControlObject::FireTracedEvent(const std::wstring& eventType,
                                         const std::string& failureText,
                                         toolbarlib::IPropertyList* values)
{
    // A reason an earlier failure left behind must not be taken for this event's.
    TakeActionFailureText();
    HRESULT answer = E_FAIL;
    std::wstring reason;
    try {
        answer = control_->FireEvent(eventType, values);
        // FireEvent's own text already names the failing action and its code.
        if (answer < 0 && (reason = TakeActionFailureText()).empty())
            reason = ActionFailureReason(answer);
    } catch (...) {
        answer = rt::ResultFromCaughtException(E_FAIL);
        reason = rt::AnsiToWide(rt::DescribeCurrentException());
    }
    if (answer < 0) {
        // The failure's own line as it stands; why, on a line of its own after it.
        SendTraceMessage(0, failureText);
        SendTraceMessage(1, reason);
    }
    return answer >= 0;
}

// ---- TBaseNonVisualObject ----------------------------------------------------------------------

TBaseNonVisualObject::TBaseNonVisualObject(ILiveContentEngine* liveContentEngine,
                                           IKVOControl* control)
    : TControlObjectInterfaces(liveContentEngine, control)
{
}

void TBaseNonVisualObject::AfterConstruction()
{
    browser_.Reset();
    RegisterOwnActions();
}

HRESULT TBaseNonVisualObject::FinalizeControl()
{
    Control()->UnregisterControlActions();
    return S_OK;
}

void TBaseNonVisualObject::DoExecute(toolbarlib::IPropertyList*, rt::Variant&)
{
    FireTracedEvent(L"OnExecute", "Failed to execute Non Visual OnExecute event.");
}

namespace {

enum class TNonVisualAction { Refresh, Execute, Unknown };

const TActionTable<TNonVisualAction> kNonVisualActions = {
    {L"Refresh", TNonVisualAction::Refresh},
    {L"Execute", TNonVisualAction::Execute},
};

} // namespace

HRESULT TBaseNonVisualObject::GetControlActionNames(std::wstring& names)
{
    kNonVisualActions.AppendNames(names);
    return S_OK;
}

HRESULT TBaseNonVisualObject::ExecuteControlAction(const std::wstring& name,
                                                   toolbarlib::IPropertyList* parameters,
                                                   rt::Variant& result)
{
    using Action = TNonVisualAction;
    switch (kNonVisualActions.Find(name, Action::Unknown)) {
    case Action::Refresh: {
        FireTracedEvent(L"OnRefresh",
                        std::string("Failed to execute ") + ClassName() + " OnRefresh event.");
        DoRefresh();
        return S_OK;
    }
    case Action::Execute: {
        DoExecute(parameters, result);
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown action to non visual control: " + name);
    return E_FAIL;
}

// ---- TBaseVisualObject -------------------------------------------------------------------------

TBaseVisualObject::TBaseVisualObject(ILiveContentEngine* liveContentEngine, IKVOControl* control)
    : TControlObjectInterfaces(liveContentEngine, control)
{
}

TBaseVisualObject::~TBaseVisualObject() = default;

void TBaseVisualObject::AfterConstruction()
{
    browser_.Reset();
    RegisterOwnActions();
    visualControl_ = CreateVisualControl();
    TBaseVisualObject::ApplyParams();
}

HRESULT TBaseVisualObject::InitializeControl()
{
    Control()->SetControlValue(GetValue());
    Control()->SetControlWidth(rt::Variant(GetWidth()));
    return S_OK;
}

HRESULT TBaseVisualObject::FinalizeControl()
{
    Control()->UnregisterControlActions();
    if (visualControl_)
        SetParentWindow(nullptr);
    return S_OK;
}

int TBaseVisualObject::GetWidth()
{
    return visualControl_ && visualControl_->Visible() ? visualControl_->Width() : 0;
}

int TBaseVisualObject::GetHeight()
{
    return visualControl_ ? visualControl_->Height() : 0;
}

bool TBaseVisualObject::GetAutoSize()
{
    return visualControl_ ? visualControl_->AutoSize() : false;
}

void TBaseVisualObject::SetParentWindow(HWND window)
{
    if (!visualControl_)
        return;
    visualControl_->SetParent(window != nullptr ? forms::TWinControl::FindControl(window)
                                                : nullptr);
    visualControl_->SetParentWindow(window);
}

void TBaseVisualObject::SetLeft(int x)
{
    if (visualControl_ && visualControl_->Left() != x)
        visualControl_->SetLeft(x);
}

void TBaseVisualObject::ApplyParams()
{
    if (!visualControl_)
        return;
    const bool visible = Control()->GetParamBooleanDef(L"Visible", true);
    if (visualControl_->Visible() != visible)
        visualControl_->SetVisible(visible);
}

void TBaseVisualObject::Enable()
{
    if (visualControl_)
        visualControl_->SetEnabled(true);
}

void TBaseVisualObject::Disable()
{
    if (visualControl_)
        visualControl_->SetEnabled(false);
}

void TBaseVisualObject::Show()
{
    if (visualControl_)
        visualControl_->SetVisible(true);
}

void TBaseVisualObject::Hide()
{
    if (visualControl_)
        visualControl_->SetVisible(false);
}

rt::Variant TBaseVisualObject::GetValue()
{
    return rt::Variant(L"");
}

namespace {

enum class TVisualAction {
    Enable,
    Disable,
    Refresh,
    Show,
    Hide,
    GetTop,
    GetLeft,
    GetBottom,
    GetRight,
    GetHeight,
    GetWidth,
    Unknown
};

const TActionTable<TVisualAction> kVisualActions = {
    {L"Enable", TVisualAction::Enable},     {L"Disable", TVisualAction::Disable},
    {L"Refresh", TVisualAction::Refresh},   {L"Show", TVisualAction::Show},
    {L"Hide", TVisualAction::Hide},         {L"GetTop", TVisualAction::GetTop},
    {L"GetLeft", TVisualAction::GetLeft},   {L"GetBottom", TVisualAction::GetBottom},
    {L"GetRight", TVisualAction::GetRight}, {L"GetHeight", TVisualAction::GetHeight},
    {L"GetWidth", TVisualAction::GetWidth},
};

} // namespace

HRESULT TBaseVisualObject::GetControlActionNames(std::wstring& names)
{
    kVisualActions.AppendNames(names);
    return S_OK;
}

HRESULT TBaseVisualObject::ExecuteControlAction(const std::wstring& name,
                                                toolbarlib::IPropertyList*, rt::Variant& result)
{
    const auto origin = [this] {
        return visualControl_ ? visualControl_->ClientOrigin() : forms::TPoint{0, 0};
    };
    using Action = TVisualAction;
    switch (kVisualActions.Find(name, Action::Unknown)) {
    case Action::Refresh: {
        FireTracedEvent(L"OnRefresh",
                        std::string("Failed to execute ") + ClassName() + " OnRefresh event.");
        ApplyParams();
        break;
    }
    case Action::Enable:
        Enable();
        break;
    case Action::Disable:
        Disable();
        break;
    case Action::Show:
        Show();
        break;
    case Action::Hide:
        Hide();
        break;
    case Action::GetLeft:
        result = rt::Variant(static_cast<int>(origin().x));
        break;
    case Action::GetTop:
        result = rt::Variant(static_cast<int>(origin().y));
        break;
    case Action::GetRight:
        result = rt::Variant(static_cast<int>(origin().x) + GetWidth());
        break;
    case Action::GetBottom:
        result = rt::Variant(static_cast<int>(origin().y) + GetHeight());
        break;
    case Action::GetHeight:
        result = rt::Variant(GetHeight());
        break;
    case Action::GetWidth:
        result = rt::Variant(GetWidth());
        break;
    case Action::Unknown:
        SendTraceMessage(0, L"Unknown action within a visual control: " + name);
        return E_FAIL;
    }
    return S_OK;
}

// ---- Buttons -----------------------------------------------------------------------------------

void ApplyButtonImageParams(TBaseControlObject& object, toolbarlib::TQPXDropDownButton& button)
{
    const std::string caption =
        rt::WideToAnsi(object.Control()->GetParamStringDef(L"Caption", L""));
    if (caption.empty())
        button.SetText("");
    const std::unique_ptr<forms::TGraphic> graphic =
        toolbarlib::LoadGraphicByName(L"Image", object.Resources());
    if (!graphic && caption.empty())
        button.SetText(
            rt::WideToAnsi(object.Control()->GetParamStringDef(L"AlternateImageText", L"")));
    if (graphic) {
        button.Image().Clear();
        button.Image().Assign(graphic.get());
    }
}

void ApplyShowCaption(TBaseControlObject& object, toolbarlib::TQPXDropDownButton& button)
{
    button.SetShowCaption(object.Control()->GetParamBooleanDef(L"ShowCaption", true));
}

} // namespace toolbarengine
