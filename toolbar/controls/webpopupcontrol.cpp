// The web popup control.
#include "toolbar/controls/webpopupcontrol.h"

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/properties/propertylist.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

namespace toolbarcontrols {

namespace {

constexpr unsigned kTickMs = 50;
// The page's frame is ours: no 3-D border, and no scroll bars unless asked for.
constexpr DWORD kNo3DBorder = 4;   // DOCHOSTUIFLAG_NO3DBORDER
constexpr DWORD kNoScrollBars = 8; // DOCHOSTUIFLAG_SCROLL_NO

std::wstring StringDef(toolbarlib::ITypedPropertyList* list, const wchar_t* name,
                       const wchar_t* defaultValue)
{
    rt::TBStr text;
    text.Attach(list->GetStringDef(rt::TBStr(name).Get(), rt::TBStr(defaultValue).Get()));
    return text.ToWString();
}

int IntegerDef(toolbarlib::ITypedPropertyList* list, const wchar_t* name, int defaultValue)
{
    return list->GetIntegerDef(rt::TBStr(name).Get(), defaultValue);
}

bool BooleanDef(toolbarlib::ITypedPropertyList* list, const wchar_t* name, bool defaultValue)
{
    return list->GetBooleanDef(rt::TBStr(name).Get(), defaultValue ? TRUE : FALSE) != FALSE;
}

// The browser's events must not unwind into the browser: a failure is traced.
template <typename F> void Guarded(const F& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        toolbarlib::SendTraceMessage(0, error.what());
    }
}

} // namespace

TWebPopupControl::~TWebPopupControl()
{
    if (timer_)
        timer_->SetEnabled(false);
    if (container_) {
        container_->RemoveMessageHook();
        container_->DetachControl();
    }
    container_.reset();
    browser_.reset();
    timer_.reset();
}

namespace {

enum class TWebPopupAction { ShowPopup, ShowUrl, Unknown };

const toolbarengine::TActionTable<TWebPopupAction> kWebPopupActions = {
    {L"ShowPopup", TWebPopupAction::ShowPopup},
    {L"ShowUrl", TWebPopupAction::ShowUrl},
};

} // namespace

HRESULT TWebPopupControl::GetControlActionNames(std::wstring& names)
{
    const HRESULT answer = TBaseNonVisualObject::GetControlActionNames(names);
    if (FAILED(answer))
        return answer;
    kWebPopupActions.AppendNames(names);
    return S_OK;
}

HRESULT TWebPopupControl::ExecuteControlAction(const std::wstring& name,
                                               toolbarlib::IPropertyList* parameters,
                                               rt::Variant& result)
{
    using Action = TWebPopupAction;
    switch (kWebPopupActions.Find(name, Action::Unknown)) {
    case Action::ShowPopup: {
        Show(ParamSettings());
        return S_OK;
    }
    case Action::Unknown:
        return TBaseNonVisualObject::ExecuteControlAction(name, parameters, result);
    case Action::ShowUrl:
        break;
    }
    rt::ComPtr<toolbarlib::ITypedPropertyList> list;
    if (!rt::Supports(parameters, list))
        return E_FAIL;
    TWebPopupSettings settings;
    settings.Url = StringDef(list.Get(), L"URL", L"about:blank");
    settings.Width = IntegerDef(list.Get(), L"Width", settings.Width);
    settings.Height = IntegerDef(list.Get(), L"Height", settings.Height);
    settings.CloseDelay = IntegerDef(list.Get(), L"CloseDelay", settings.CloseDelay);
    settings.AutoClose = BooleanDef(list.Get(), L"AutoClose", settings.AutoClose);
    settings.CanResize = BooleanDef(list.Get(), L"CanResize", settings.CanResize);
    settings.ShowScrollbars = BooleanDef(list.Get(), L"ShowScrollbars", settings.ShowScrollbars);
    settings.FocusOnShow = BooleanDef(list.Get(), L"FocusOnShow", settings.FocusOnShow);
    Show(settings);
    return S_OK;
}

TWebPopupSettings TWebPopupControl::ParamSettings()
{
    toolbarengine::IKVOControlInternal* control = Control();
    TWebPopupSettings settings;
    settings.Url = control->GetParamStringDef(L"URL", L"");
    settings.Width = control->GetParamIntegerDef(L"Width", settings.Width);
    settings.Height = control->GetParamIntegerDef(L"Height", settings.Height);
    settings.CloseDelay = control->GetParamIntegerDef(L"CloseDelay", settings.CloseDelay);
    settings.AutoClose = control->GetParamBooleanDef(L"AutoClose", settings.AutoClose);
    settings.CanResize = control->GetParamBooleanDef(L"CanResize", settings.CanResize);
    settings.ShowScrollbars =
        control->GetParamBooleanDef(L"ShowScrollbars", settings.ShowScrollbars);
    settings.FocusOnShow = control->GetParamBooleanDef(L"FocusOnShow", settings.FocusOnShow);
    rt::ComPtr<IUnknown> content;
    if (control->GetStream(L"Content", content) == S_OK)
        rt::Supports(content.Get(), settings.Content);
    return settings;
}

HWND TWebPopupControl::HostWindow() const
{
    forms::TCustomForm* form = HostForm();
    return form != nullptr && form->HandleAllocated() ? form->Handle() : nullptr;
}

void TWebPopupControl::Show(const TWebPopupSettings& settings)
{
    pendingShow_ = false;
    if (container_) {
        container_->RemoveMessageHook();
        container_->DetachControl();
    } else {
        container_ = std::make_unique<TQPXIEDropDownContainer>(nullptr, HostWindow());
        container_->SetControlProvider(
            [this]() -> forms::TWinControl* { return browser_ ? browser_->Control() : nullptr; });
        container_->SetActiveObjectProvider([this] {
            return browser_ ? browser_->InPlaceActiveObject()
                            : rt::ComPtr<IOleInPlaceActiveObject>();
        });
        timer_ = std::make_unique<TInternalTimer>(nullptr);
        timer_->SetEnabled(false);
        timer_->SetOnTimer([this](rt::TPersistent*) { TimerTick(); });
    }

    browser_.reset();
    browser_ = CreateWebPopupBrowser();

    container_->SetAutoClose(settings.AutoClose);
    container_->SetFocusOnShow(settings.FocusOnShow);
    container_->SetWidth(settings.Width);
    container_->SetHeight(settings.Height);
    container_->SetCanResize(settings.CanResize);
    closeDelay_ = settings.CloseDelay * 1000;
    showScrollbars_ = settings.ShowScrollbars;

    browser_->OnGetHostInfo = [this](DOCHOSTUIINFO& info) {
        info.dwFlags |= showScrollbars_ ? kNo3DBorder : kNo3DBorder | kNoScrollBars;
        return S_OK;
    };
    browser_->OnShowContextMenu = [] { return S_OK; };
    browser_->OnComplete = [this] { Guarded([this] { RunPendingShow(); }); };
    browser_->OnBeforeNavigate = [this](const std::wstring& url, bool& cancel) {
        Guarded([&] { CheckScript(url, cancel); });
    };

    browser_->Navigate(L"about:blank");
    if (settings.Content)
        browser_->LoadFromStream(settings.Content.Get());
    else
        browser_->Navigate(settings.Url);

    timer_->SetEnabled(false);
    timer_->SetInterval(kTickMs);
    pendingShow_ = true;
}

void TWebPopupControl::RunPendingShow()
{
    if (!pendingShow_ || !container_ || !timer_)
        return;
    pendingShow_ = false;
    const POINT at = PopupPosition();
    const bool wasShown = container_->Shown();
    container_->Popup(at.x, at.y);
    // Popping up a shown container attaches nothing: the new page takes the old one's place
    // here, or the container would stay empty.
    if (wasShown)
        container_->AttachControl();
    timer_->Elapsed = 0;
    timer_->SetEnabled(true);
}

POINT TWebPopupControl::PopupPosition()
{
    const int width = container_ ? container_->Width() : 0;
    const int height = container_ ? container_->Height() : 0;
    POINT at{};
    int32_t left = 0, top = 0;
    if (Control()->GetParamInteger(L"Left", left) == S_OK &&
        Control()->GetParamInteger(L"Top", top) == S_OK) {
        at = POINT{left, top};
    } else {
        RECT host{};
        if (const HWND window = HostWindow())
            GetWindowRect(window, &host);
        const int hostWidth = host.right - host.left;
        const std::wstring align = Control()->GetParamStringDef(L"Align", L"");
        at.x = host.left;
        if (rt::WideSameText(align, L"Right"))
            at.x = host.left + hostWidth - width;
        else if (rt::WideSameText(align, L"Center"))
            at.x = host.left + (hostWidth - width) / 2;
        at.y = host.bottom;
    }
    toolbarlib::FitPopupToWorkArea(at, width, height);
    return at;
}

void TWebPopupControl::TimerTick()
{
    if (!container_ || !timer_)
        return;
    if (!container_->Visible()) {
        timer_->SetEnabled(false);
        return;
    }
    const POINT at = PopupPosition();
    SetWindowPos(container_->Handle(), nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    timer_->Elapsed += kTickMs;
    if (closeDelay_ > 0 && timer_->Elapsed >= closeDelay_) {
        container_->CloseUp();
        timer_->SetEnabled(false);
    }
}

void TWebPopupControl::CheckScript(const std::wstring& url, bool& cancel)
{
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const std::string prefix = branding ? branding->GetResourceString("CustomHTMLScript") : "";
    std::string command;
    // Without a script prefix every address would read as a command.
    if (prefix.empty() || !toolbarlib::ExtractAfterPrefix(prefix, rt::WideToAnsi(url), command))
        return;
    cancel = true;
    if (rt::SameText(command, "CloseWindow")) {
        if (container_)
            container_->CloseUp();
        if (const HWND host = HostWindow())
            ::SetFocus(host);
        return;
    }
    toolbarlib::SendTraceMessage(0,
                                 rt::Format("%0:s is not a supported Script method.", {command}));
}

rt::ComPtr<IUnknown> NewWebPopupControl(ILiveContentEngine* liveContentEngine,
                                        toolbarengine::IKVOControlInternal* control)
{
    return toolbarengine::NewControlObject<TWebPopupControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
