#include "toolbar/controls/options/preferencescontrols.h"

#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/preferenceframes.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"

#include <algorithm>

using namespace forms;
using toolbarengine::IKVOControl;
using toolbarengine::IKVOControlInternal;

namespace toolbarcontrols {

namespace {

// Forgets the visual control when something else (its parent going first) frees it, so that
// the preference control never frees it twice.
class TControlGuard : public TComponent {
public:
    explicit TControlGuard(TControl*& control) : TComponent(control), control_(control) {}

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == control_)
            control_ = nullptr;
    }

private:
    TControl*& control_;
};

template <class T>
rt::ComPtr<IPreferencesControl> CreateInstance(IKVOControl* link, HWND parentWindow)
{
    const auto control = rt::MakeComObject<T>(link, parentWindow);
    control->Initialize();
    return rt::ComPtr<IPreferencesControl>(static_cast<IPreferencesControl*>(control.Get()));
}

struct TClassRow {
    const wchar_t* Type;
    TPreferencesControlClass Create;
};

const TClassRow kClasses[] = {
    {L"Group", &CreateInstance<TGroupPreferencesControl>},
    {L"Checkbox", &CreateInstance<TCheckboxPreferencesControl>},
    {L"PopupBlockerOptions", &CreateInstance<TPopupBlockerPreferencesControl>},
    {L"CustomButtonsOptions", &CreateInstance<TCustomButtonsPreferencesControl>},
    {L"ComboBoxOptions", &CreateInstance<TComboBoxPreferencesControl>},
    {L"DelayOptions", &CreateInstance<TDelayPreferencesControl>},
    {L"Hyperlink", &CreateInstance<THyperlinkPreferencesControl>},
    {L"WeatherPreferences", &CreateInstance<TWeatherPreferencesControl>},
};

} // namespace

std::wstring ControlType(IKVOControl* control)
{
    std::wstring type;
    if (control == nullptr || FAILED(control->GetControlType(type)))
        type.clear();
    return type;
}

TPreferencesControlClass GetPreferencesControlClass(const std::wstring& type)
{
    for (const TClassRow& row : kClasses)
        if (rt::WideSameText(type, row.Type))
            return row.Create;
    return nullptr;
}

// --- TQPXParentedPanel ----------------------------------------------------------------------

TQPXParentedPanel::TQPXParentedPanel(TComponent* owner, HWND parentWindow) : TQPXPanel(owner)
{
    if (parentWindow != nullptr)
        SetParentWindow(parentWindow);
}

RT_PUBLISH(TQPXParentedPanel, ui::TQPXPanel)

// --- TBasePreferencesControl ----------------------------------------------------------------

TBasePreferencesControl::TBasePreferencesControl(IKVOControl* link, HWND parentWindow)
    : parentWindow_(parentWindow)
{
    rt::Supports(link, link_);
}

TBasePreferencesControl::~TBasePreferencesControl()
{
    ReplaceControl(nullptr);
}

void TBasePreferencesControl::Initialize()
{
    ReplaceControl(CreateControl());
}

void TBasePreferencesControl::ReplaceControl(TControl* control)
{
    if (control_ != nullptr) {
        TControl* old = control_;
        control_ = nullptr;
        delete old;
    }
    control_ = control;
    // Owned by the control, and told when the control goes.
    if (control_ != nullptr)
        control_->FreeNotification(new TControlGuard(control_));
}

void TBasePreferencesControl::GetValue(rt::Variant& value)
{
    value = rt::Variant(std::wstring());
}

TControl* TBasePreferencesControl::CreateControl()
{
    return nullptr;
}

void TBasePreferencesControl::Refresh()
{
}

HRESULT TBasePreferencesControl::RegisterActions()
{
    if (!link_)
        return E_FAIL;
    return link_->RegisterControlActions(this);
}

HRESULT TBasePreferencesControl::UnregisterActions()
{
    if (!link_)
        return E_FAIL;
    return link_->UnregisterControlActions();
}

HRESULT TBasePreferencesControl::Save()
{
    if (!link_)
        return E_FAIL;
    rt::Variant value;
    GetValue(value);
    link_->SetControlValue(value);
    toolbarengine::TakeActionFailureText(); // an earlier failure's reason is not this one's
    const HRESULT saved = link_->FireEvent(L"OnSavePreferences", nullptr);
    if (FAILED(saved)) {
        // FireEvent's own text already names the failing action and its code; it follows the
        // failure's own line.
        std::wstring reason = toolbarengine::TakeActionFailureText();
        if (reason.empty())
            reason = toolbarengine::ActionFailureReason(saved);
        toolbarlib::SendTraceMessage(0, L"Failed to execute OnSavePreferences event.");
        toolbarlib::SendTraceMessage(1, reason);
    }
    return S_OK;
}

namespace {

enum class TBasePreferencesAction { Refresh, Unknown };

const toolbarengine::TActionTable<TBasePreferencesAction> kBasePreferencesActions = {
    {L"Refresh", TBasePreferencesAction::Refresh},
};

} // namespace

HRESULT STDMETHODCALLTYPE TBasePreferencesControl::GetActionNames(BSTR* names)
{
    return toolbarengine::ProvideActionNames(names, [](std::wstring& text) {
        kBasePreferencesActions.AppendNames(text);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TBasePreferencesControl::ExecuteAction(BSTR name,
                                                                 toolbarlib::IPropertyList*,
                                                                 VARIANT* result)
{
    return toolbarengine::ProvideAction(
        name, result, [this](const std::wstring& action, rt::Variant&) {
            if (kBasePreferencesActions.Find(action, TBasePreferencesAction::Unknown) ==
                TBasePreferencesAction::Refresh) {
                Refresh();
                return S_OK;
            }
            toolbarlib::SendTraceMessage(0, L"Unknown Base preference action: " + action);
            return E_FAIL;
        });
}

HRESULT STDMETHODCALLTYPE TBasePreferencesControl::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

// --- TParentPreferencesControl --------------------------------------------------------------

TParentPreferencesControl::~TParentPreferencesControl()
{
    ClearChildren();
}

void TParentPreferencesControl::Initialize()
{
    TBasePreferencesControl::Initialize();
    CreateChildren();
}

HRESULT TParentPreferencesControl::Save()
{
    const HRESULT result = TBasePreferencesControl::Save();
    for (const auto& child : children_)
        child->Save();
    return result;
}

void TParentPreferencesControl::ClearChildren()
{
    children_.clear();
}

void TParentPreferencesControl::AddChild(IPreferencesControl* child)
{
    children_.emplace_back(child);
}

void TParentPreferencesControl::CreateChildren()
{
    if (childrenCreated_)
        return;
    childrenCreated_ = true;
    ClearChildren();
    IKVOControlInternal* link = GetControlLink();
    if (link == nullptr)
        return;
    HWND parent = nullptr;
    if (auto* windowed = dynamic_cast<TWinControl*>(GetControl()))
        parent = windowed->Handle();
    int count = 0;
    if (FAILED(link->GetChildCount(count)))
        return;
    for (int i = 0; i < count; ++i) {
        rt::ComPtr<IKVOControl> child;
        if (link->GetChild(i, child) != S_OK || !child)
            continue;
        if (const TPreferencesControlClass create =
                GetPreferencesControlClass(ControlType(child.Get())))
            if (const auto made = create(child.Get(), parent))
                AddChild(made.Get());
    }
}

// --- TGroupPreferencesControl ---------------------------------------------------------------

TControl* TGroupPreferencesControl::CreateControl()
{
    auto* panel = new TQPXParentedPanel(nullptr, ParentWindow());
    panel->SetTransparent(true);
    panel->SetBevelOuter(bvNone);
    label_ = new TLabel(panel);
    label_->SetParent(panel);
    label_->SetCaption(rt::WideToAnsi(GetControlLink()->GetParamStringDef(L"Caption", L"")));
    label_->Font().SetSize(10);
    label_->Font().SetStyle(forms::FontStyle(fsBold));
    label_->SetTransparent(true);
    label_->SetAutoSize(true);
    label_->SetLeft(0);
    label_->SetTop(0);
    panel->SetAnchors(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight));
    colCount_ = std::max(1, GetControlLink()->GetParamIntegerDef(L"ColCount", 1));
    return panel;
}

void TGroupPreferencesControl::AddChild(IPreferencesControl* child)
{
    TParentPreferencesControl::AddChild(child);
    if (TControl* control = child->GetControl())
        control->SetParent(static_cast<TWinControl*>(GetControl()));
}

void TGroupPreferencesControl::CreateChildren()
{
    TParentPreferencesControl::CreateChildren();
    Layout();
}

HRESULT TGroupPreferencesControl::RegisterActions()
{
    const HRESULT result = TParentPreferencesControl::RegisterActions();
    for (int i = 0; i < ChildCount(); ++i)
        Child(i)->RegisterActions();
    if (TControl* panel = GetControl())
        panel->OnResize = [this](rt::TPersistent*) {
            if (colCount_ > 1)
                Layout();
        };
    return result;
}

HRESULT TGroupPreferencesControl::UnregisterActions()
{
    if (TControl* panel = GetControl())
        panel->OnResize = nullptr;
    const HRESULT result = TParentPreferencesControl::UnregisterActions();
    for (int i = 0; i < ChildCount(); ++i)
        Child(i)->UnregisterActions();
    return result;
}

void TGroupPreferencesControl::Layout()
{
    TControl* panel = GetControl();
    if (panel == nullptr || lockCount_ > 0 ||
        (panel->Width() == lastWidth_ && panel->Height() == lastHeight_))
        return;
    lastWidth_ = panel->Width();
    lastHeight_ = panel->Height();
    ++lockCount_;
    ++layoutCount_;
    {
        const auto unlock = rt::ScopeExit([this] { --lockCount_; });
        const int top0 = label_->Top() + label_->Height() + 5;
        int x = 10;
        int y = top0;
        const int n = ChildCount();
        const int rows = n / colCount_ + n % colCount_;
        const int columnWidth = panel->Width() / colCount_;
        int columnRight = x;
        for (int i = 0; i < n; ++i) {
            TControl* c = Child(i)->GetControl();
            if (c == nullptr)
                continue;
            if (n >= colCount_ && i > 0 && rows > 0 && i % rows == 0) {
                // A control wider than its column pushes the next column on.
                x = std::max(x + columnWidth, columnRight) + 10;
                y = top0;
            }
            const int w = colCount_ > 1 ? std::max(c->Width(), columnWidth) : c->Width();
            IKVOControlInternal* link = Child(i)->GetControlLink();
            const int indent = link ? link->GetParamIntegerDef(L"Indent", 0) : 0;
            const int vIndent = link ? link->GetParamIntegerDef(L"VIndent", 0) : 0;
            c->SetBounds(x + indent, y + vIndent, w, c->Height());
            columnRight = std::max(columnRight, c->Left() + c->Width());
            y += c->Height() + 5 + vIndent;
            panel->SetHeight(std::max(panel->Height(), y));
            panel->SetWidth(std::max(panel->Width(), c->Left() + c->Width()));
        }
    }
    // The layout widens and lengthens the panel itself: that size counts as laid out, so that
    // a later notice of it does not lay out (and widen) again.
    lastWidth_ = panel->Width();
    lastHeight_ = panel->Height();
}

// --- TCheckboxPreferencesControl ------------------------------------------------------------

ui::TCheckBox95* TCheckboxPreferencesControl::CheckBox() const
{
    return dynamic_cast<ui::TCheckBox95*>(
        const_cast<TCheckboxPreferencesControl*>(this)->GetControl());
}

TControl* TCheckboxPreferencesControl::CreateControl()
{
    IKVOControlInternal* link = GetControlLink();
    auto box = std::make_unique<ui::TCheckBox95>(nullptr);
    box->SetCaption(rt::WideToAnsi(link->GetParamStringDef(L"Caption", L"")));
    const bool checked = link->GetParamBooleanDef(L"Value", true);
    box->SetChecked(checked);
    link->SetControlValue(rt::Variant(checked));
    box->SetEnabled(link->GetParamBooleanDef(L"Enabled", true));
    box->SetTransparent(true);
    box->SetAutoSize(true);
    box->OnClick = [this](rt::TPersistent*) { Changed(); };
    return box.release();
}

void TCheckboxPreferencesControl::Changed()
{
    rt::Variant value;
    GetValue(value);
    GetControlLink()->SetControlValue(value);
    GetControlLink()->FireEvent(L"OnChange", nullptr);
}

void TCheckboxPreferencesControl::GetValue(rt::Variant& value)
{
    const ui::TCheckBox95* box = CheckBox();
    value = rt::Variant(std::wstring(box != nullptr && box->Checked() ? L"True" : L"False"));
}

void TCheckboxPreferencesControl::Refresh()
{
    if (ui::TCheckBox95* box = CheckBox())
        box->SetEnabled(GetControlLink()->GetParamBooleanDef(L"Enabled", true));
}

// --- THyperlinkPreferencesControl -----------------------------------------------------------

ui::THyperLink* THyperlinkPreferencesControl::Link() const
{
    return dynamic_cast<ui::THyperLink*>(
        const_cast<THyperlinkPreferencesControl*>(this)->GetControl());
}

TControl* THyperlinkPreferencesControl::CreateControl()
{
    auto* link = new ui::THyperLink(nullptr);
    link->SetCaption(rt::WideToAnsi(GetControlLink()->GetParamStringDef(L"Caption", L"")));
    link->SetAutoSize(true);
    link->OnClick = [this](rt::TPersistent*) { GetControlLink()->FireEvent(L"OnClick", nullptr); };
    return link;
}

} // namespace toolbarcontrols
