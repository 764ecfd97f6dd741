// The band in toolbar mode: the rebar's, the site window's and the toolbar's window procedures
// replaced through thunks, handed over between bands of one site, and the rebar band's measures.
#include "toolbar/host/explorerband.h"

#include "forms/framework/application.h"
#include "forms/framework/messages.h"
#include "foundation/windows/methodthunks.h"
#include "runtime/core/systemlibraries.h"

#include <algorithm>
#include <commctrl.h>
#include <shlwapi.h>

// One replaced window procedure: the thunk that stands in the window's procedure slot calls
// the band's replacement with the window it serves.
class TBaseExplorerBand::TReplacedProc {
public:
    enum TKind { kRebar, kSite, kToolbar };
    TReplacedProc(TBaseExplorerBand* band, TKind kind, HWND window)
        : Band(band), Kind(kind), Window(window), Thunk(AllocWndProcThunk({&Proc, this}))
    {
    }
    TBaseExplorerBand* Band;
    TKind Kind;
    HWND Window;
    WNDPROC Thunk;

private:
    static LRESULT Proc(void* object, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<TReplacedProc*>(object);
        // The band may be removed from its site while it handles a message.
        rt::ComPtr<IUnknown> keepAlive(self->Band->GetUnknown());
        const HWND window = self->Window;
        WNDPROC previous = self->Kind == kRebar  ? self->Band->savedRebarProc_
                           : self->Kind == kSite ? self->Band->savedSiteProc_
                                                 : self->Band->savedToolbarProc_;
        LRESULT result = 0;
        try {
            bool handled = false;
            switch (self->Kind) {
            case kRebar:
                handled = self->Band->RebarProc(message, wParam, lParam, result);
                break;
            case kSite:
                handled = self->Band->SiteProc(message, wParam, lParam, result);
                break;
            case kToolbar:
                handled = self->Band->ToolbarProc(message, wParam, lParam, result);
                break;
            }
            if (handled)
                return result;
        } catch (...) {
            TraceFailure("window procedure");
        }
        if (previous == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        return IsWindowUnicode(window) ? CallWindowProcW(previous, window, message, wParam, lParam)
                                       : CallWindowProcA(previous, window, message, wParam, lParam);
    }
};

namespace {

WNDPROC SetWindowProc(HWND window, WNDPROC proc)
{
    const LONG_PTR value = reinterpret_cast<LONG_PTR>(proc);
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window)
                                         ? SetWindowLongPtrW(window, GWLP_WNDPROC, value)
                                         : SetWindowLongPtrA(window, GWLP_WNDPROC, value));
}

// The comctl32 version as major * 100 + minor (5.80 gives 580); 0 when it cannot say.
int CommonControlsVersion()
{
    // The library the controls' calls use (delay-loaded), loaded here if none was made yet.
    static const HMODULE module = rt::LoadSystemLibrary(L"comctl32.dll");
    if (module == nullptr)
        return 0;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (getVersion == nullptr || FAILED(getVersion(&info)))
        return 0;
    return static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
}

} // namespace

TBaseExplorerBand::TBaseExplorerBand()
{
    // Toolbar mode re-measures the rebar band once things have settled.
    timer_ = std::make_unique<forms::TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetInterval(150);
    timer_->SetOnTimer([this](rt::TPersistent*) {
        timer_->SetEnabled(false);
        AdjustBand();
    });
}

TBaseExplorerBand::~TBaseExplorerBand()
{
    // The form goes with the band; it must not call back into it on the way.
    if (form_)
        form_->SetBand(nullptr);
    RestoreToolbarProc();
    form_.reset();
    for (auto& replaced : replacedProcs_)
        FreeWndProcThunk(replaced->Thunk);
}

void TBaseExplorerBand::EnterToolbarMode(forms::TToolBar* toolbar)
{
    form_->toolbarMode_ = true;
    form_->toolbar_ = toolbar;
    toolbar->SetVisible(false);
    toolbar->SetParent(nullptr);
    toolbar->SetParentWindow(siteWindow_);
    toolbarWindow_ = toolbar->Handle();
    if (toolbar->TabStop())
        SetWindowLongPtrA(toolbarWindow_, GWL_STYLE,
                          GetWindowLongPtrA(toolbarWindow_, GWL_STYLE) | WS_TABSTOP);
    rebarWindow_ = GetParent(siteWindow_);
    auto replace = [this](TReplacedProc::TKind kind, HWND window, WNDPROC& saved) -> WNDPROC {
        replacedProcs_.push_back(std::make_unique<TReplacedProc>(this, kind, window));
        WNDPROC thunk = replacedProcs_.back()->Thunk;
        saved = SetWindowProc(window, thunk);
        return thunk;
    };
    if (rebarWindow_ != nullptr)
        rebarProc_ = replace(TReplacedProc::kRebar, rebarWindow_, savedRebarProc_);
    siteProc_ = replace(TReplacedProc::kSite, siteWindow_, savedSiteProc_);
    toolbarProc_ = replace(TReplacedProc::kToolbar, toolbarWindow_, savedToolbarProc_);
}

void TBaseExplorerBand::RestoreToolbarProc()
{
    if (toolbarProc_ != nullptr && IsWindow(toolbarWindow_) &&
        GetWindowLongPtrA(toolbarWindow_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(toolbarProc_))
        SetWindowProc(toolbarWindow_, savedToolbarProc_);
    toolbarProc_ = nullptr;
}

void TBaseExplorerBand::RestoreProcs()
{
    // The toolbar is this band's own; the rebar's and the site's went to another band when
    // they were handed over.
    RestoreToolbarProc();
    if (procsHandedOver_)
        return;
    if (rebarProc_ != nullptr && IsWindow(rebarWindow_))
        SetWindowProc(rebarWindow_, savedRebarProc_);
    if (siteProc_ != nullptr && IsWindow(siteWindow_))
        SetWindowProc(siteWindow_, savedSiteProc_);
    procsHandedOver_ = true;
}

namespace {

// Runs visit on each band of the site (its identifier and desk band) until it answers true;
// false when the site has no band list or no band answered.
template <typename F> bool VisitSiteBands(IUnknown* site, F&& visit)
{
    rt::ComPtr<IBandSite> bandSite;
    if (!rt::Supports(site, bandSite))
        return false;
    DWORD id = 0;
    for (UINT i = 0; SUCCEEDED(bandSite->EnumBands(i, &id)); ++i) {
        rt::ComPtr<IDeskBand> deskBand;
        if (SUCCEEDED(bandSite->QueryBand(id, deskBand.GetAddressOf(), nullptr, nullptr, 0)) &&
            deskBand && visit(bandSite.Get(), id, deskBand.Get()))
            return true;
    }
    return false;
}

} // namespace

void TBaseExplorerBand::HandOverProcs()
{
    if (siteProc_ == nullptr)
        return;
    VisitSiteBands(site_.Get(), [this](IBandSite*, DWORD, IDeskBand* deskBand) {
        rt::ComPtr<IBandFormProcInfo> other;
        if (!rt::Supports(deskBand, other) ||
            other.Get() == static_cast<IBandFormProcInfo*>(this) ||
            other->GetSavedSiteProc() != siteProc_)
            return false;
        other->TakeOverProcs(savedRebarProc_, savedSiteProc_);
        procsHandedOver_ = true;
        return true;
    });
}

int TBaseExplorerBand::ToolbarRebarBand() const
{
    if (toolbarWindow_ == nullptr || siteWindow_ == nullptr)
        return -1;
    const int count = static_cast<int>(SendMessageW(siteWindow_, RB_GETBANDCOUNT, 0, 0));
    for (int i = count - 1; i >= 0; --i) {
        REBARBANDINFOW rb{};
        rb.cbSize = sizeof rb;
        rb.fMask = RBBIM_CHILD;
        if (SendMessageW(siteWindow_, RB_GETBANDINFOW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&rb)) &&
            rb.hwndChild == toolbarWindow_)
            return i;
    }
    return -1;
}

RECT TBaseExplorerBand::RebarBandRect() const
{
    RECT r{};
    const int index = ToolbarRebarBand();
    if (index >= 0)
        SendMessageW(siteWindow_, RB_GETRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r));
    return r;
}

void TBaseExplorerBand::AdjustBand()
{
    if (!adjust_ || !form_ || !form_->ToolbarMode() || CommonControlsVersion() <= 579)
        return;
    const int index = ToolbarRebarBand();
    if (index < 0)
        return;
    REBARBANDINFOW rb{};
    rb.cbSize = sizeof rb;
    rb.fMask = RBBIM_STYLE | RBBIM_HEADERSIZE;
    SendMessageW(siteWindow_, RB_GETBANDINFOW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&rb));
    headerWidth_ = std::min(static_cast<int>(rb.cxHeader), 256);
    rb.fMask = RBBIM_STYLE | RBBIM_IDEALSIZE;
    rb.cxIdeal = static_cast<UINT>(form_->IdealWidth() + 35);
    rb.fStyle |= RBBS_USECHEVRON | RBBS_GRIPPERALWAYS;
    if (!AllowToolbarMode())
        rb.fStyle |= RBBS_VARIABLEHEIGHT;
    SendMessageW(siteWindow_, RB_SETBANDINFOW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&rb));
    form_->AdjustToolbarWidth();
}

bool TBaseExplorerBand::RemoveBandFromSite(HWND bandWindow, LPARAM code)
{
    const HWND target = bandWindow != nullptr ? bandWindow : BandWindow();
    return VisitSiteBands(site_.Get(), [&](IBandSite* bandSite, DWORD id, IDeskBand* deskBand) {
        HWND window = nullptr;
        if (FAILED(deskBand->GetWindow(&window)) || window != target)
            return false;
        if (form_)
            form_->BandRemoved(static_cast<int>(code));
        bandSite->RemoveBand(id);
        return true;
    });
}

bool TBaseExplorerBand::RebarProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->code != static_cast<UINT>(RBN_CHEVRONPUSHED) ||
            header->hwndFrom != siteWindow_)
            return false;
        const auto* chevron = reinterpret_cast<const NMREBARCHEVRON*>(lParam);
        if (static_cast<int>(chevron->uBand) != ToolbarRebarBand() || !form_)
            return false;
        form_->BuildChevronMenu();
        POINT below{chevron->rc.left, chevron->rc.bottom};
        ClientToScreen(siteWindow_, &below);
        form_->ChevronMenu()->Popup(below.x, below.y);
        result = 0;
        return true;
    }
    case WM_CONTEXTMENU: {
        const HWND over = reinterpret_cast<HWND>(wParam);
        return toolbarWindow_ != nullptr && IsWindowVisible(toolbarWindow_) &&
               (over == toolbarWindow_ || IsChild(toolbarWindow_, over));
    }
    case WM_ACTIVATE:
        activated_ = LOWORD(wParam) != WA_INACTIVE;
        return false;
    case WM_SETFOCUS:
        return !acceptFocus_ || AcceptFocusFrom(reinterpret_cast<HWND>(wParam));
    default:
        return false;
    }
}

bool TBaseExplorerBand::SiteProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_PAINT:
        if (toolbarWindow_ != nullptr)
            InvalidateRect(toolbarWindow_, nullptr, TRUE);
        return false;
    case WM_SIZE:
        if (timer_)
            timer_->SetEnabled(true);
        return false;
    case WM_COMMAND:
    case WM_NOTIFY: {
        // The toolbar's notices reach the rebar, not a form: they go back to the toolbar.
        const HWND from = message == WM_COMMAND ? reinterpret_cast<HWND>(lParam)
                          : lParam != 0         ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom
                                                : nullptr;
        forms::TToolBar* toolbar = form_ ? form_->Toolbar() : nullptr;
        if (toolbar == nullptr || from != toolbarWindow_)
            return false;
        result = toolbar->Perform(forms::CN_BASE + message, wParam, lParam);
        return true;
    }
    case 0x8064:
        RemoveBandFromSite(reinterpret_cast<HWND>(wParam), lParam);
        result = 0;
        return true;
    default:
        return false;
    }
}

bool TBaseExplorerBand::ToolbarProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SETFOCUS:
        if (tabForward_) {
            tabForward_ = false;
            PostMessageA(siteWindow_, WM_KEYDOWN, VK_TAB, 0);
        }
        if (form_)
            form_->FocusChanged(true, false, form_->Toolbar());
        return false;
    case WM_KILLFOCUS:
        if (form_)
            form_->FocusChanged(false, false, form_->Toolbar());
        return false;
    case WM_MOUSEACTIVATE:
        if (form_)
            form_->FocusChanged(true, true, form_->Toolbar());
        return false;
    case 0x8065:
        tabForward_ = true;
        result = 0;
        return true;
    case WM_SHOWWINDOW:
        if (timer_)
            timer_->SetEnabled(true);
        return false;
    case WM_COMMAND:
        if (form_ && form_->WantsCommand(LOWORD(wParam))) {
            result = form_->Perform(WM_COMMAND, wParam, 0);
            return true;
        }
        return false;
    case WM_HELP:
        result = TRUE;
        ToolbarHelp(reinterpret_cast<const HELPINFO*>(lParam));
        return true;
    default:
        return false;
    }
}

void TBaseExplorerBand::ToolbarHelp(const HELPINFO* info)
{
    if (!form_ || info == nullptr)
        return;
    // A menu item of the form's popup, else the control (or the toolbar) the help is asked on.
    if (info->iContextType == HELPINFO_MENUITEM) {
        forms::TPopupMenu* popup = form_->ActivePopup();
        if (popup != nullptr)
            forms::ShowMenuItemHelp(popup->FindItem(static_cast<UINT>(info->iCtrlId)));
        return;
    }
    if (!forms::ShowHelpFor(info))
        forms::ShowControlHelp(form_.get());
}

void TBaseExplorerBand::TakeOverProcs(WNDPROC savedRebarProc, WNDPROC savedSiteProc)
{
    savedRebarProc_ = savedRebarProc;
    savedSiteProc_ = savedSiteProc;
    if (rebarProc_ != nullptr && IsWindow(rebarWindow_))
        SetWindowProc(rebarWindow_, rebarProc_);
    if (siteProc_ != nullptr && IsWindow(siteWindow_))
        SetWindowProc(siteWindow_, siteProc_);
}
