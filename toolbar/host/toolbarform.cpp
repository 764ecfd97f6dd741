#include "toolbar/host/toolbarform.h"

#include "foundation/windows/methodthunks.h"
#include "foundation/windows/threadhints.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/namedvalues/loadedtoolbars.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/host/toolbarformparts.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/bitmaps/drawingtools.h"

#include <commctrl.h>

using toolbarlib::SendTraceMessage;

namespace {

constexpr UINT kRecreateControls = 0x8001;
constexpr UINT kReservedMessage = 0x8002;
constexpr UINT kAdjustBand = 0x8003;
constexpr UINT kReleaseBranding = 0x040D;

WNDPROC SetWindowProc(HWND window, WNDPROC proc)
{
    const LONG_PTR value = reinterpret_cast<LONG_PTR>(proc);
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window)
                                         ? SetWindowLongPtrW(window, GWLP_WNDPROC, value)
                                         : SetWindowLongPtrA(window, GWLP_WNDPROC, value));
}

WNDPROC GetWindowProc(HWND window)
{
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window)
                                         ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                         : GetWindowLongPtrA(window, GWLP_WNDPROC));
}

} // namespace

// The replacement of the form window's procedure.
class TWebBrowserToolbarForm::TFormProc {
public:
    TFormProc(TWebBrowserToolbarForm* form, HWND window)
        : Form(form), Window(window), Thunk(AllocWndProcThunk({&Proc, this}))
    {
        Saved = SetWindowProc(window, Thunk);
    }
    ~TFormProc() { FreeWndProcThunk(Thunk); }
    TFormProc(const TFormProc&) = delete;
    TFormProc& operator=(const TFormProc&) = delete;

    // Puts the replaced procedure back while the window still runs this one.
    void Restore()
    {
        if (Saved != nullptr && IsWindow(Window) && GetWindowProc(Window) == Thunk)
            SetWindowProc(Window, Saved);
        Saved = nullptr;
    }
    bool Active() const { return Saved != nullptr; }

    TWebBrowserToolbarForm* Form;
    HWND Window;
    WNDPROC Thunk;
    WNDPROC Saved = nullptr;

private:
    static LRESULT Proc(void* object, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<TFormProc*>(object);
        const HWND window = self->Window;
        const WNDPROC previous = self->Saved;
        LRESULT result = 0;
        try {
            if (self->Form->FormProc(message, wParam, lParam, result))
                return result;
        } catch (...) {
            SendTraceMessage(1, "The toolbar form's window procedure failed.");
        }
        if (previous == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        return IsWindowUnicode(window) ? CallWindowProcW(previous, window, message, wParam, lParam)
                                       : CallWindowProcA(previous, window, message, wParam, lParam);
    }
};
// ---- the form ---------------------------------------------------------------------------------

RT_PUBLISH(TWebBrowserToolbarForm, TWebBrowserExplorerBandFrm)

TWebBrowserToolbarForm::TWebBrowserToolbarForm(forms::TComponent* owner)
    : TWebBrowserExplorerBandFrm(owner)
{
    SetCaption("WebBrowserToolbarForm");
    SetClientWidth(794);
    SetClientHeight(30);
    SetColor(forms::clBtnFace);
    SetTransparentColorValue(forms::clBtnFace);
    initTimer_ = std::make_unique<forms::TTimer>(nullptr);
    initTimer_->SetInterval(55);
    initTimer_->SetOnTimer([this](rt::TPersistent*) { InitTimerTimer(); });
    initTimer_->SetEnabled(true);
}

TWebBrowserToolbarForm::~TWebBrowserToolbarForm()
{
    initTimer_.reset();
    try {
        // A band freed while shown, or after a start-up that stopped half-way.
        if (engine_ || liveContentEngine_ || !controls_.empty())
            BandHidden();
    } catch (...) {
        SendTraceMessage(1, "The toolbar form's teardown failed.");
    }
    if (actions_)
        actions_->Detach();
    if (formProc_)
        formProc_->Restore();
    formProc_.reset();
    if (hintsAcquired_)
        UnregisterThreadHints();
}

void TWebBrowserToolbarForm::CreateParams(forms::TCreateParams& params)
{
    TWebBrowserExplorerBandFrm::CreateParams(params);
    params.Style |= WS_TABSTOP;
}

forms::TWinControl* TWebBrowserToolbarForm::FocusControlWindow() const
{
    rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
    return rt::Supports(focusControl_.Get(), visual) ? visual->GetVisualControl() : nullptr;
}

void TWebBrowserToolbarForm::EndUpdate()
{
    if (--updateCount_ == 0 && layoutPending_) {
        layoutPending_ = false;
        LayoutControls();
    }
}
// ---- teardown -------------------------------------------------------------------------------

void TWebBrowserToolbarForm::FreeControls()
{
    for (const auto& object : controls_) {
        if (rt::ComPtr<toolbarengine::IBaseControlObject> base; rt::Supports(object.Get(), base))
            base->FinalizeControl();
        if (rt::ComPtr<toolbarengine::IIEEventsListener> listener;
            dispatcher_ && rt::Supports(object.Get(), listener))
            dispatcher_->RemoveListener(listener.Get());
    }
    controls_.clear();
    focusControl_.Reset();
    if (overflowButton_)
        overflowButton_->CloseDropDown();
    overflowButton_.reset();
    overflowPanel_.reset();
    popupBlocker_.reset();
}

void TWebBrowserToolbarForm::BandHidden()
{
    TUpdateGuard update(*this);
    shown_ = false;
    if (engine_) {
        RaiseEngineEvent(L"OnUnload");
        if (HandleAllocated())
            toolbarengine::RemoveUserLoadedIEToolbar(Handle());
        if (!closing_) {
            const auto config = toolbarengine::GetToolbarConfig();
            config->UserConfig().SetIsToolbarMovedByUser(false);
            config->UserConfig().SetIsToolbarActivationEventCalled(false);
            RaiseEngineEvent(L"OnToolbarDeactivate");
        }
        if (actions_ && FAILED(engine_->UnregisterActions(actions_->GetUnknown())))
            SendTraceMessage(1, "Unable to unregister browser actions.");
        FreeControls();
        RaiseEngineEvent(L"OnUnload");
        FreeControls();
        engine_->Finalize();
    }
    if (actions_)
        actions_->Detach();
    actions_.Reset();
    dispatcher_.Reset();
    engine_.Reset();
    if (liveContentEngine_)
        liveContentEngine_->Uninitialize();
    liveContentEngine_.Reset();
    toolbarlib::ReleaseBrandingManager();
    CoFreeUnusedLibraries();
}

void TWebBrowserToolbarForm::BandClosing()
{
    closing_ = true;
    if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
        SetParentWindow(GetDesktopWindow());
    }
    if (formProc_)
        formProc_->Restore();
    shown_ = false;
    toolbarlib::DisableTraceSink();
}

void TWebBrowserToolbarForm::BandDestroying()
{
    if (IWebBrowser2* browser = WebBrowser())
        browser->Stop();
}

// ---- engine events and values -----------------------------------------------------------------

void TWebBrowserToolbarForm::RaiseEngineEvent(const wchar_t* name)
{
    if (!engine_)
        return;
    rt::Variant ignored;
    toolbarengine::ExecuteEngineAction(engine_.Get(), name, toolbarlib::NewPropertyList().Get(),
                                       ignored);
}

void TWebBrowserToolbarForm::SetEngineValue(const std::wstring& name, const std::wstring& value)
{
    const auto parameters = toolbarlib::NewPropertyList();
    toolbarengine::AddProperty(parameters.Get(), name, rt::Variant(value));
    rt::Variant ignored;
    toolbarengine::ExecuteEngineAction(engine_.Get(), L"SetValue", parameters.Get(), ignored);
}

std::wstring TWebBrowserToolbarForm::EngineValue(const std::wstring& name)
{
    const auto parameters = toolbarlib::NewPropertyList();
    toolbarengine::AddProperty(parameters.Get(), L"ValueName", rt::Variant(name));
    rt::Variant value;
    if (FAILED(toolbarengine::ExecuteEngineAction(engine_.Get(), L"GetValue", parameters.Get(),
                                                  value)) ||
        rt::VarIsEmpty(value) || rt::VarIsNull(value))
        return {};
    return rt::VarToWideStr(value);
}

// ---- window, timer, focus -----------------------------------------------------------------------

void TWebBrowserToolbarForm::FormAttached()
{
    if (!hintsAcquired_) {
        RegisterThreadHints();
        hintsAcquired_ = true;
    }
    OnBandMoved = [this](rt::TPersistent*) { BandMoved(); };
    if (!formProc_)
        formProc_ = std::make_unique<TFormProc>(this, Handle());
}

bool TWebBrowserToolbarForm::FormProc(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    switch (message) {
    case kRecreateControls:
        if (engine_) {
            TUpdateGuard update(*this);
            FreeControls();
            CreateControls();
        }
        result = 1;
        return true;
    case kReservedMessage:
        result = 1;
        return true;
    case kAdjustBand:
        if (Band() != nullptr)
            Band()->AdjustBand();
        AdjustToolbarWidth();
        result = 1;
        return true;
    case kReleaseBranding:
        toolbarlib::ReleaseBrandingManager();
        return false;
    case WM_SHOWWINDOW:
        if (wParam == FALSE)
            shown_ = false;
        return false;
    case WM_ERASEBKGND: {
        // Once painted, a double-buffered form draws its own background into its buffer.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (!(DoubleBuffered() && backgroundPainted_ && WindowFromDC(dc) == Handle()))
            PaintParentBackground(Handle(), dc);
        backgroundPainted_ = true;
        result = 1;
        return true;
    }
    default:
        return false;
    }
}

void TWebBrowserToolbarForm::InitTimerTimer()
{
    initTimer_->SetEnabled(false);
    if (!startupRowDone_ &&
        !toolbarengine::GetToolbarConfig()->UserConfig().IsToolbarMovedByUser() &&
        HandleAllocated()) {
        const HWND rebar = GetParent(Handle());
        const int count = rebar ? static_cast<int>(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
        for (int i = count - 1; i >= 0; --i) {
            REBARBANDINFOW band{};
            band.cbSize = sizeof band;
            band.fMask = RBBIM_CHILD | RBBIM_STYLE;
            if (!SendMessageW(rebar, RB_GETBANDINFOW, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&band)) ||
                band.hwndChild != Handle())
                continue;
            band.fMask = RBBIM_STYLE;
            band.fStyle |= RBBS_BREAK;
            SendMessageW(rebar, RB_SETBANDINFOW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&band));
            break;
        }
    }
    startupRowDone_ = true;
    shown_ = true;
}

void TWebBrowserToolbarForm::BandMoved()
{
    if (shown_)
        toolbarengine::GetToolbarConfig()->UserConfig().SetIsToolbarMovedByUser(true);
}

void TWebBrowserToolbarForm::DoHide()
{
    TWebBrowserExplorerBandFrm::DoHide();
    if (!closing_)
        startupRowDone_ = false;
}

bool TWebBrowserToolbarForm::FocusChanged(bool gotFocus, bool fromMouse,
                                          forms::TWinControl* control)
{
    const HWND focus = GetFocus();
    if (HandleAllocated() && focus != nullptr && IsChild(Handle(), focus))
        return true;
    TWebBrowserExplorerBandFrm::FocusChanged(gotFocus, fromMouse, control);
    // By the keyboard or by a click: a clicked control that takes the focus takes it after this.
    if (gotFocus)
        if (forms::TWinControl* target = FocusControlWindow(); target && target->CanFocus())
            target->SetFocus();
    return true;
}

int TWebBrowserToolbarForm::FocusDefaultControl()
{
    if (forms::TWinControl* target = FocusControlWindow(); target && target->CanFocus())
        target->SetFocus();
    return 0;
}

// ---- browser events -----------------------------------------------------------------------------

void TWebBrowserToolbarForm::BandBeforeNavigate2(IUnknown* sender, IDispatch* dispatch,
                                                 VARIANT* url, VARIANT* flags,
                                                 VARIANT* targetFrameName, VARIANT* postData,
                                                 VARIANT* headers, VARIANT_BOOL* cancel)
{
    RaiseEngineEvent(L"OnBeforeNavigate");
    if (dispatcher_)
        dispatcher_->BeforeNavigate2(sender, dispatch, url, flags, targetFrameName, postData,
                                     headers, cancel);
}

void TWebBrowserToolbarForm::BandDocumentComplete(IUnknown* sender, IDispatch* dispatch,
                                                  VARIANT* url)
{
    if (dispatcher_)
        dispatcher_->DocumentComplete(sender, dispatch, url);
}

void TWebBrowserToolbarForm::BandDownloadComplete(IUnknown* sender)
{
    if (dispatcher_)
        dispatcher_->DownloadComplete(sender);
}

void TWebBrowserToolbarForm::BandNavigateComplete2(IUnknown* sender, IDispatch* dispatch,
                                                   VARIANT* url)
{
    if (dispatcher_)
        dispatcher_->NavigateComplete2(sender, dispatch, url);
}
// ---- creators -----------------------------------------------------------------------------------

TWebBrowserExplorerBandFrm* NewToolbarForm(TIEToolbarBand&)
{
    return new TWebBrowserToolbarForm(nullptr);
}

TWebBrowserExplorerBandFrm* CreateToolbarForm()
{
    return new TWebBrowserToolbarForm(nullptr);
}
