// The toolbar's edit box.
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/controls/editbox.h"

#include "forms/framework/messages.h"
#include "runtime/core/exceptions.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/bitmaps/drawingtools.h"

#include <commctrl.h>

namespace toolbarengine {

namespace {

constexpr UINT_PTR kEditSubclassId = 0x45444954; // "EDIT"
constexpr int kSplitterWidth = 9;

} // namespace

// ---- TQPXInternalEditPanel ---------------------------------------------------------------------

void TQPXInternalEditPanel::Dispatch(forms::TMessage& message)
{
    ui::TQPXPanel::Dispatch(message);
    if (message.Msg == WM_SETFOCUS && comboBox_ != nullptr && comboBox_->HandleAllocated() &&
        IsWindowVisible(comboBox_->Handle()) && IsWindowEnabled(comboBox_->Handle()))
        ::SetFocus(comboBox_->Handle());
}

// ---- TQPXEditBoxComboBox -----------------------------------------------------------------------

TQPXEditBoxComboBox::~TQPXEditBoxComboBox()
{
    Unhook();
}

void TQPXEditBoxComboBox::CreateWnd()
{
    forms::TComboBox::CreateWnd();
    edit_ = FindWindowExA(Handle(), nullptr, "Edit", nullptr);
    if (edit_ != nullptr)
        SetWindowSubclass(edit_, EditProc, kEditSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TQPXEditBoxComboBox::DestroyWnd()
{
    Unhook();
    forms::TComboBox::DestroyWnd();
}

void TQPXEditBoxComboBox::Unhook()
{
    if (edit_ != nullptr)
        RemoveWindowSubclass(edit_, EditProc, kEditSubclassId);
    edit_ = nullptr;
}

LRESULT CALLBACK TQPXEditBoxComboBox::EditProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<TQPXEditBoxComboBox*>(data);
    switch (message) {
    case WM_CHAR: {
        char key = static_cast<char>(wParam);
        try {
            self->KeyPress(key);
        } catch (...) {
            // Nothing may unwind through the system's window procedure.
        }
        if (key == 0)
            return 0;
        wParam = static_cast<unsigned char>(key);
        break;
    }
    case WM_SETFOCUS: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        try {
            if (self->OnEnter)
                self->OnEnter(self);
        } catch (...) {
            // Nothing may unwind through the system's window procedure.
            toolbarlib::SendTraceMessage(1, L"The edit box's focus handler failed: " +
                                                rt::AnsiToWide(rt::DescribeCurrentException()));
        }
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, EditProc, kEditSubclassId);
        if (self->edit_ == window)
            self->edit_ = nullptr;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// ---- TTBEditBox --------------------------------------------------------------------------------

TQPXInternalEditPanel* TTBEditBox::Panel() const
{
    return static_cast<TQPXInternalEditPanel*>(const_cast<TTBEditBox*>(this)->GetVisualControl());
}

std::unique_ptr<forms::TWinControl> TTBEditBox::CreateVisualControl()
{
    IKVOControlInternal* control = Control();
    const int maxWidth = control->GetParamIntegerDef(L"MaxWidth", 500);
    const int minWidth = control->GetParamIntegerDef(L"MinWidth", 50);
    if (maxWidth < 0 || minWidth < 0)
        throw rt::EInvalidOperation("The edit box's MaxWidth and MinWidth must be 0 or more");
    auto panel = std::make_unique<TQPXInternalEditPanel>(nullptr);
    panel->SetText("");
    panel->SetBevelInner(forms::bvNone);
    panel->SetBevelOuter(forms::bvNone);
    panel->SetHeight(ScaleToScreenDpi(21));
    panel->SetWidth(control->GetParamIntegerDef(L"Width", ScaleToScreenDpi(50)));
    panel->Constraints().SetMaxWidth(maxWidth);
    panel->Constraints().SetMinWidth(minWidth);
    panel->SetTransparent(true);

    comboBox_ = new TQPXEditBoxComboBox(panel.get());
    comboBox_->SetHeight(ScaleToScreenDpi(21));
    comboBox_->SetAutoComplete(control->GetParamBooleanDef(L"AutoCompletion", false));
    comboBox_->SetLeft(0);
    comboBox_->SetTop(0);
    comboBox_->SetDropDownCount(control->GetParamIntegerDef(L"DisplayElementCount", 8));
    comboBox_->OnKeyPress = [this](rt::TPersistent*, char& key) { KeyPress(key); };
    comboBox_->OnChange = [this](rt::TPersistent*) { PublishValue(); };
    comboBox_->OnSelect = [this](rt::TPersistent*) { Select(); };
    comboBox_->OnDropDown = [this](rt::TPersistent*) { FillHistory(); };
    comboBox_->OnEnter = [this](rt::TPersistent*) { FillHistory(); };
    panel->SetComboBox(comboBox_);

    if (control->GetParamBooleanDef(L"ShowResizeSplitter", false)) {
        comboBox_->SetWidth(panel->Width() - kSplitterWidth - 2);
        splitter_ = new toolbarlib::TQPXCustomControlSplitter(panel.get());
        splitter_->SetTarget(panel.get());
        splitter_->SetAlign(forms::alRight);
        splitter_->SetHeight(ScaleToScreenDpi(21));
        splitter_->SetWidth(kSplitterWidth);
        splitter_->SetResizeStep(5);
        splitter_->OnTargetResized = [this](rt::TPersistent*) { SplitterMoved(); };
    } else
        comboBox_->SetWidth(panel->Width());
    return panel;
}

HRESULT TTBEditBox::InitializeControl()
{
    TBaseVisualObject::InitializeControl();
    comboBox_->SetParent(Panel());
    if (splitter_ != nullptr)
        splitter_->SetParent(Panel());
    return S_OK;
}

void TTBEditBox::ApplyParams()
{
    TBaseVisualObject::ApplyParams();
    comboBox_->SetAutoComplete(Control()->GetParamBooleanDef(L"AutoCompletion", false));
}

rt::Variant TTBEditBox::GetValue()
{
    return rt::Variant(rt::Trim(comboBox_->Text()));
}

void TTBEditBox::PublishValue()
{
    Control()->SetControlValue(GetValue());
}

void TTBEditBox::KeyPress(char& key)
{
    if (key != VK_RETURN)
        return;
    PublishValue();
    FireTracedEvent(L"OnSubmit", "Failed to execute EditBox OnSubmit event.");
    key = 0;
}

void TTBEditBox::Select()
{
    PublishValue();
    FireTracedEvent(L"OnSelect", "Failed to execute EditBox OnSelect event.");
}

void TTBEditBox::FillHistory()
{
    rt::TStringList history;
    toolbarlib::AssignCommaDelimitedText(
        rt::WideToAnsi(Control()->GetParamStringDef(L"History", L"")), history);
    // Emptying the list must not take the text being typed with it.
    const std::string text = comboBox_->Text();
    comboBox_->Items().Clear();
    for (int i = history.GetCount() - 1; i >= 0; --i)
        comboBox_->Items().Add(history.Get(i));
    if (comboBox_->Text() != text)
        comboBox_->SetText(text);
}

void TTBEditBox::SplitterMoved()
{
    comboBox_->SetWidth(Panel()->Width() - (splitter_ ? splitter_->Width() + 2 : 0));
    Control()->SetControlWidth(rt::Variant(Panel()->Width()));
    FireTracedEvent(L"OnResize", "Failed to execute EditBox OnResize event.");
}

namespace {

enum class TEditBoxAction { Clear, SetText, Unknown };

const TActionTable<TEditBoxAction> kEditBoxActions = {
    {L"Clear", TEditBoxAction::Clear},
    {L"SetText", TEditBoxAction::SetText},
};

} // namespace

HRESULT TTBEditBox::GetControlActionNames(std::wstring& names)
{
    TBaseVisualObject::GetControlActionNames(names);
    kEditBoxActions.AppendNames(names);
    return S_OK;
}

HRESULT TTBEditBox::ExecuteControlAction(const std::wstring& name,
                                         toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    using Action = TEditBoxAction;
    switch (kEditBoxActions.Find(name, Action::Unknown)) {
    case Action::Clear: {
        comboBox_->SetItemIndex(-1);
        comboBox_->SetText("");
        Control()->SetControlValue(rt::Variant(""));
        return S_OK;
    }
    case Action::SetText: {
        rt::TBStr text;
        if (parameters != nullptr &&
            parameters->GetString(rt::TBStr(std::wstring_view(L"Value")).Get(), text.Out()) ==
                S_OK) {
            comboBox_->SetText(text.ToString());
            Control()->SetControlValue(rt::Variant(text.ToString()));
        }
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    return TBaseVisualObject::ExecuteControlAction(name, parameters, result);
}

} // namespace toolbarengine
