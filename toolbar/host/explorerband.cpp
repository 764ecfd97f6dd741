#include "toolbar/host/explorerband.h"

#include "forms/application.h"
#include "forms/menus.h"
#include "forms/messages.h"
#include "forms/screen.h"
#include "foundation/windows/methodthunks.h"
#include "toolbar/lib/tracesink.h"

#include <algorithm>
#include <commctrl.h>
#include <shlwapi.h>
#include <string>
#include <vector>

namespace {

constexpr int kBandHeight = 23;

bool KeyHeld(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

forms::TShiftState CurrentShift()
{
    forms::TShiftState shift = 0;
    if (KeyHeld(VK_SHIFT))
        shift |= forms::ssShift;
    if (KeyHeld(VK_CONTROL))
        shift |= forms::ssCtrl;
    if (KeyHeld(VK_MENU))
        shift |= forms::ssAlt;
    return shift;
}

forms::TMenuItem* FindShortCut(forms::TMenuItem* parent, forms::TShortCut shortCut)
{
    for (int i = 0; i < parent->Count(); ++i) {
        forms::TMenuItem* item = parent->Items(i);
        if (item->ShortCut() == shortCut && item->Visible() && item->Enabled())
            return item;
        if (forms::TMenuItem* found = FindShortCut(item, shortCut))
            return found;
    }
    return nullptr;
}

} // namespace

// --- the band form --------------------------------------------------------------------------

RT_PUBLISH(TBaseExplorerBandFrm, forms::TForm)

TBaseExplorerBandFrm::TBaseExplorerBandFrm(forms::TComponent* owner) : forms::TForm(owner)
{
    SetBorderStyle(forms::bsNone);
    SetKeyPreview(true);
    SetBorderIcons(0);
    OnResize = [this](rt::TPersistent*) { AdjustToolbarWidth(); };
}

bool TBaseExplorerBandFrm::FocusChanged(bool gotFocus, bool, forms::TWinControl*)
{
    if (band_ != nullptr && !band_->Activated())
        if (IInputObjectSite* site = band_->InputObjectSite())
            site->OnFocusChangeIS(static_cast<IDeskBand*>(band_), gotFocus ? TRUE : FALSE);
    return true;
}

bool TBaseExplorerBandFrm::IsOutsideTaskbar()
{
    HWND site = band_ != nullptr ? band_->SiteWindow() : nullptr;
    char name[64] = {};
    if (site != nullptr && GetParent(site) != nullptr)
        GetClassNameA(GetParent(site), name, sizeof name);
    return std::string(name) != "Shell_TrayWnd";
}

bool TBaseExplorerBandFrm::IsShortCut(WORD key, forms::TShiftState shift)
{
    if (activePopup_ == nullptr)
        return false;
    forms::TShortCut shortCut = key;
    if (shift & forms::ssShift)
        shortCut |= forms::scShift;
    if (shift & forms::ssCtrl)
        shortCut |= forms::scCtrl;
    if (shift & forms::ssAlt)
        shortCut |= forms::scAlt;
    forms::TMenuItem* item = FindShortCut(activePopup_->Items(), shortCut);
    if (item == nullptr)
        return false;
    item->Click();
    return true;
}

void TBaseExplorerBandFrm::Dispatch(forms::TMessage& message)
{
    if (!toolbarMode_) {
        switch (message.Msg) {
        case WM_MOVE:
            if (OnBandMoved)
                OnBandMoved(this);
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (FocusChanged(message.Msg == WM_SETFOCUS, false, nullptr))
                return;
            break;
        case WM_MOUSEACTIVATE:
            FocusChanged(true, true, nullptr);
            break;
        default:
            break;
        }
    }
    forms::TForm::Dispatch(message);
}

int TBaseExplorerBandFrm::IdealWidth()
{
    forms::TToolBar* toolbar = Toolbar();
    if (toolbar == nullptr)
        return Width();
    for (int i = toolbar->ButtonCount() - 1; i >= 0; --i) {
        const forms::TRect r = toolbar->Buttons(i)->BoundsRect();
        if (r.right > 0)
            return r.right - 25;
    }
    return 0;
}

void TBaseExplorerBandFrm::AdjustToolbarWidth()
{
    forms::TToolBar* toolbar = Toolbar();
    if (toolbar == nullptr || band_ == nullptr || !toolbar->HandleAllocated())
        return;
    const RECT band = band_->RebarBandRect();
    const int available = (band.right - band.left) - band_->HeaderWidth() + 10;
    int lastRight = 0;
    for (int i = 0; i < toolbar->ButtonCount(); ++i)
        lastRight = std::max(lastRight, static_cast<int>(toolbar->Buttons(i)->BoundsRect().right));
    if (lastRight + 23 < available) {
        // Everything fits again: the whole row shows.
        if (toolbar->Width() < lastRight)
            toolbar->SetWidth(lastRight);
        return;
    }
    for (int i = 0; i < toolbar->ButtonCount(); ++i) {
        const forms::TRect r = toolbar->Buttons(i)->BoundsRect();
        if (r.right > available - 25) {
            if (r.left < toolbar->Width())
                toolbar->SetWidth(r.left);
            return;
        }
    }
    toolbar->SetWidth(available);
}

namespace {

void CopyMenuItems(forms::TMenuItem* from, forms::TMenuItem* to, forms::TComponent* owner)
{
    for (int i = 0; i < from->Count(); ++i) {
        forms::TMenuItem* source = from->Items(i);
        auto* item = new forms::TMenuItem(owner);
        item->SetCaption(source->Caption());
        item->SetImageIndex(source->ImageIndex());
        item->SetEnabled(source->Enabled());
        item->SetVisible(source->Visible());
        item->SetRadioItem(source->RadioItem());
        item->SetChecked(source->Checked());
        item->OnClick = [source](rt::TPersistent*) { source->Click(); };
        to->Add(item);
        CopyMenuItems(source, item, owner);
    }
}

} // namespace

void TBaseExplorerBandFrm::BuildChevronMenu()
{
    forms::TToolBar* toolbar = Toolbar();
    if (!chevronMenu_)
        chevronMenu_ = std::make_unique<forms::TPopupMenu>(nullptr);
    chevronMenu_->Items()->Clear();
    if (toolbar == nullptr || !toolbar->HandleAllocated())
        return;
    chevronMenu_->SetImages(toolbar->Images());
    RECT client{};
    GetClientRect(toolbar->Handle(), &client);
    for (int i = 0; i < toolbar->ButtonCount(); ++i) {
        forms::TToolButton* button = toolbar->Buttons(i);
        const forms::TRect r = button->BoundsRect();
        if (!button->Visible() || r.right <= client.right)
            continue;
        auto* item = new forms::TMenuItem(chevronMenu_.get());
        if (button->Style() == forms::tbsSeparator) {
            item->SetCaption("-");
        } else {
            item->SetCaption(button->Caption());
            item->SetImageIndex(button->ImageIndex());
            item->SetEnabled(button->Enabled());
            item->SetChecked(button->Down());
            if (button->DropdownMenu() != nullptr)
                CopyMenuItems(button->DropdownMenu()->Items(), item, chevronMenu_.get());
            else
                item->OnClick = [button](rt::TPersistent*) { button->Click(); };
        }
        chevronMenu_->Items()->Add(item);
    }
}

// --- the band -------------------------------------------------------------------------------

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
    HMODULE module = GetModuleHandleA("comctl32.dll");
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

void TBaseExplorerBand::TraceFailure(const char* method)
{
    toolbarlib::SendTraceMessage(1, std::string("The band's ") + method + " failed.");
}

HWND TBaseExplorerBand::BandWindow(bool create)
{
    if (form_ && form_->ToolbarMode())
        return toolbarWindow_;
    if (!form_ || (!create && !form_->HandleAllocated()))
        return nullptr;
    return form_->Handle();
}

HWND TBaseExplorerBand::ToolbarWindow() const
{
    return form_ && form_->ToolbarMode() ? toolbarWindow_ : nullptr;
}

HRESULT TBaseExplorerBand::GetWindow(HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    *window = nullptr;
    return Guarded("GetWindow", [&]() -> HRESULT {
        if (!form_)
            CreateForm();
        *window = BandWindow();
        return S_OK;
    });
}

HRESULT TBaseExplorerBand::ContextSensitiveHelp(BOOL enterMode)
{
    return Guarded("ContextSensitiveHelp",
                   [&]() -> HRESULT { return DoContextSensitiveHelp(enterMode); });
}

HRESULT TBaseExplorerBand::DoContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

HRESULT TBaseExplorerBand::ShowDW(BOOL show)
{
    return Guarded("ShowDW", [&]() -> HRESULT { return DoShowDW(show != FALSE); });
}

HRESULT TBaseExplorerBand::DoShowDW(bool show)
{
    if (show == !hidden_)
        return S_OK;
    if (form_) {
        forms::TWinControl* shown = form_->Toolbar();
        if (shown == nullptr)
            shown = form_.get();
        if (show) {
            shown->SetEnabled(true);
            shown->SetVisible(true);
            form_->BandShown();
        } else {
            if (inputSite_)
                inputSite_->OnFocusChangeIS(static_cast<IDeskBand*>(this), FALSE);
            shown->SetEnabled(false);
            form_->BandHidden();
        }
        shown->SetVisible(show);
        if (show && form_->ToolbarMode() && timer_)
            timer_->SetEnabled(true);
    }
    hidden_ = !show;
    return S_OK;
}

HRESULT TBaseExplorerBand::CloseDW(DWORD)
{
    return Guarded("CloseDW", [&]() -> HRESULT { return DoCloseDW(); });
}

HRESULT TBaseExplorerBand::DoCloseDW()
{
    if (form_)
        form_->BandClosing();
    closing_ = true;
    try {
        DoShowDW(false);
    } catch (...) {
        closing_ = false;
        throw;
    }
    closing_ = false;
    if (form_ && form_->ToolbarMode())
        HandOverProcs();
    inputSite_.Reset();
    site_.Reset();
    if (form_)
        DestroyBandForm();
    hidden_ = true;
    return S_OK;
}

void TBaseExplorerBand::DestroyBandForm()
{
    if (timer_)
        timer_->SetEnabled(false);
    if (form_ && form_->ToolbarMode())
        RestoreProcs();
    timer_.reset();
    if (form_)
        form_->BandDestroying();
}

HRESULT TBaseExplorerBand::ResizeBorderDW(LPCRECT, IUnknown*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT TBaseExplorerBand::GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info)
{
    if (info == nullptr)
        return E_INVALIDARG;
    return Guarded("GetBandInfo",
                   [&]() -> HRESULT { return DoGetBandInfo(bandId, viewMode, *info); });
}

HRESULT TBaseExplorerBand::DoGetBandInfo(DWORD, DWORD viewMode, DESKBANDINFO& info)
{
    if (form_) {
        const std::wstring caption = rt::TBStr(std::string_view(form_->Caption())).ToWString();
        const size_t length = std::min(caption.size(), std::size(info.wszTitle) - 1);
        std::copy_n(caption.c_str(), length, info.wszTitle);
        info.wszTitle[length] = 0;
        // A band without a shown title must not report one.
        if (!showTitle_ || caption.empty())
            info.dwMask &= ~DBIM_TITLE;
        if (info.dwMask & DBIM_MODEFLAGS)
            info.dwModeFlags = DBIMF_NORMAL;
        if (info.dwMask & DBIM_BKCOLOR)
            info.dwMask &= ~DBIM_BKCOLOR;
    }
    const int idealWidth = form_ ? form_->IdealWidth() : 0;
    switch (viewMode) {
    case DBIF_VIEWMODE_NORMAL:
        info.ptMinSize = {form_ ? form_->MinWidth() : 0, kBandHeight};
        info.ptMaxSize = {-1, kBandHeight};
        info.ptIntegral = {1, 1};
        info.ptActual = {idealWidth, kBandHeight};
        break;
    case DBIF_VIEWMODE_VERTICAL:
        info.dwMask &= ~DBIM_TITLE;
        info.ptMinSize = {kBandHeight, kBandHeight};
        info.ptMaxSize = {kBandHeight, kBandHeight};
        info.ptIntegral = {1, 1};
        info.ptActual = {idealWidth, kBandHeight};
        break;
    case DBIF_VIEWMODE_FLOATING:
        info.ptMinSize = {200, 200};
        info.ptMaxSize = {200, 200};
        info.ptActual = {200, 200};
        break;
    default:
        break;
    }
    ViewModeChanged(viewMode);
    const int dpi = forms::Screen().PixelsPerInch();
    info.ptMinSize.y = info.ptMinSize.y * dpi / 96;
    info.ptMaxSize.y = info.ptMaxSize.y * dpi / 96;
    return S_OK;
}

HRESULT TBaseExplorerBand::SetSite(IUnknown* site)
{
    return Guarded("SetSite", [&]() -> HRESULT { return DoSetSite(site); });
}

HRESULT TBaseExplorerBand::DoSetSite(IUnknown* site)
{
    if (site == nullptr)
        return S_OK;
    rt::ComPtr<IOleWindow> oleWindow;
    HWND window = nullptr;
    if (!rt::Supports(site, oleWindow) || FAILED(oleWindow->GetWindow(&window)) ||
        window == nullptr)
        return E_FAIL;
    siteWindow_ = window;
    site_ = site;
    rt::Supports(site, inputSite_);
    if (!form_)
        CreateForm();
    return form_ ? S_OK : E_FAIL;
}

HRESULT TBaseExplorerBand::GetSite(REFIID iid, void** site)
{
    if (site == nullptr)
        return E_POINTER;
    *site = nullptr;
    if (!site_)
        return E_FAIL;
    return site_->QueryInterface(iid, site);
}

void TBaseExplorerBand::CreateForm()
{
    form_.reset(CreateBandForm());
    if (!form_)
        return;
    form_->SetBand(this);
    forms::TToolBar* toolbar =
        form_->ControlCount() == 1 ? dynamic_cast<forms::TToolBar*>(form_->Controls(0)) : nullptr;
    if (toolbar != nullptr && (AllowToolbarMode() || !form_->IsOutsideTaskbar()))
        EnterToolbarMode(toolbar);
    else
        form_->SetParentWindow(siteWindow_);
    form_->Hide();
    form_->FormAttached();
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

HRESULT TBaseExplorerBand::UIActivateIO(BOOL activate, MSG*)
{
    return Guarded("UIActivateIO", [&]() -> HRESULT { return DoUIActivateIO(activate != FALSE); });
}

HRESULT TBaseExplorerBand::DoUIActivateIO(bool activate)
{
    if (form_ && activate)
        SendMessageA(BandWindow(), WM_SETFOCUS, 0, 0);
    return S_OK;
}

HWND TBaseExplorerBand::GetFocusedToolbarWindow()
{
    const HWND toolbar = ToolbarWindow();
    const HWND focus = ::GetFocus();
    if (toolbar == nullptr || focus == nullptr)
        return nullptr;
    return focus == toolbar || IsChild(toolbar, focus) ? focus : nullptr;
}

bool TBaseExplorerBand::HasFocusInBand()
{
    if (!form_)
        return false;
    if (form_->ToolbarMode())
        return GetFocusedToolbarWindow() != nullptr;
    if (!form_->HandleAllocated())
        return false;
    const HWND focus = ::GetFocus();
    return focus != nullptr && (focus == form_->Handle() || IsChild(form_->Handle(), focus));
}

HRESULT TBaseExplorerBand::HasFocusIO()
{
    return Guarded("HasFocusIO",
                   [&]() -> HRESULT { return form_ && HasFocusInBand() ? S_OK : S_FALSE; });
}

HRESULT TBaseExplorerBand::TranslateAcceleratorIO(MSG* message)
{
    if (message == nullptr)
        return S_FALSE;
    return Guarded("TranslateAcceleratorIO",
                   [&]() -> HRESULT { return DoTranslateAcceleratorIO(*message); });
}

bool TBaseExplorerBand::TabToNextControl(bool forward, bool& wrapped)
{
    wrapped = false;
    std::vector<forms::TWinControl*> list;
    form_->GetTabOrderList(list);
    std::vector<forms::TWinControl*> stops;
    for (forms::TWinControl* control : list)
        if (control->CanFocus() && control->TabStop())
            stops.push_back(control);
    if (stops.empty())
        return false;
    const auto current = std::find(stops.begin(), stops.end(), form_->ActiveControl());
    if (current == stops.end()) {
        (forward ? stops.front() : stops.back())->SetFocus();
        return true;
    }
    if (forward ? current + 1 == stops.end() : current == stops.begin()) {
        wrapped = true;
        return false;
    }
    (forward ? *(current + 1) : *(current - 1))->SetFocus();
    return true;
}

HRESULT TBaseExplorerBand::DoTranslateAcceleratorIO(const MSG& message)
{
    if (!form_)
        return S_FALSE;
    const bool toolbarMode = form_->ToolbarMode();
    HWND target = nullptr;
    if (toolbarMode) {
        target = GetFocusedToolbarWindow();
    } else if (forms::TWinControl* active = form_->ActiveControl();
               active != nullptr && active->HandleAllocated()) {
        target = active->Handle();
    }
    const bool shift = KeyHeld(VK_SHIFT);
    if (!HasFocusInBand() || target == nullptr) {
        if (toolbarMode) {
            HRESULT result = S_FALSE;
            if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !shift && !tabForward_)
                result = TabIntoBand();
            tabForward_ = false;
            return result;
        }
        if (forms::TWinControl* next = form_->FindNextControl(nullptr, !shift, true, false)) {
            next->SetFocus();
            return S_OK;
        }
        return S_FALSE;
    }
    const WPARAM key = message.wParam;
    switch (message.message) {
    case WM_CHAR:
        if (key == VK_RETURN) {
            SendMessageA(target, forms::CM_DIALOGKEY, VK_RETURN, 0);
            SendMessageA(target, forms::CM_WANTSPECIALKEY, VK_RETURN, 0);
        }
        return S_FALSE;
    case WM_KEYUP:
        return key == VK_TAB ? S_OK : S_FALSE;
    case WM_KEYDOWN:
        break;
    default:
        return S_FALSE;
    }
    if (key == VK_BACK) {
        SendMessageA(target, WM_CHAR, VK_BACK, 0);
        return S_OK;
    }
    const bool control = KeyHeld(VK_CONTROL);
    if (key == VK_TAB) {
        if (control || KeyHeld(VK_MENU) || toolbarMode)
            return S_FALSE;
        bool wrapped = false;
        // At the wrap the browser takes the focus on.
        return TabToNextControl(!shift, wrapped) ? S_OK : S_FALSE;
    }

    HRESULT result = S_OK;
    if ((control && key == 'V') || (shift && key == VK_INSERT))
        SendMessageA(target, WM_PASTE, 0, 0);
    else if (control && (key == 'C' || key == VK_INSERT))
        SendMessageA(target, WM_COPY, 0, 0);
    else if ((control && key == 'X') || (shift && key == VK_DELETE))
        SendMessageA(target, WM_CUT, 0, 0);
    else if (control && key == 'A')
        SendMessageA(target, EM_SETSEL, 0, -1);
    else if (control && key == 'Z')
        SendMessageA(target, WM_UNDO, 0, 0);
    else
        result = S_FALSE;

    if (!toolbarMode && form_->IsShortCut(static_cast<WORD>(key), CurrentShift()))
        result = S_OK;

    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
    case VK_PRIOR:
    case VK_NEXT:
        SendMessageA(target, message.message, key, static_cast<LPARAM>(key));
        SendMessageA(target, forms::CM_WANTSPECIALKEY, key, static_cast<LPARAM>(key));
        result = S_OK;
        break;
    default:
        break;
    }

    if (result == S_FALSE && TranslateMessage(&message)) {
        SendMessageA(target, WM_KEYDOWN, key, static_cast<LPARAM>(key));
        SendMessageA(target, message.message, message.wParam, message.lParam);
        SendMessageA(target, WM_KEYUP, key, message.lParam);
        result = S_OK;
    }
    return result;
}

HRESULT TBaseExplorerBand::GetClassID(CLSID* classID)
{
    if (classID == nullptr)
        return E_POINTER;
    return Guarded("GetClassID", [&]() -> HRESULT { return DoGetClassID(*classID); });
}

HRESULT TBaseExplorerBand::IsDirty()
{
    return S_FALSE;
}

HRESULT TBaseExplorerBand::Load(IStream*)
{
    return S_OK;
}

HRESULT TBaseExplorerBand::Save(IStream*, BOOL)
{
    return S_OK;
}

HRESULT TBaseExplorerBand::GetSizeMax(ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT TBaseExplorerBand::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT, UINT)
{
    return Guarded("QueryContextMenu",
                   [&]() -> HRESULT { return DoQueryContextMenu(menu, index, firstId); });
}

HRESULT TBaseExplorerBand::DoQueryContextMenu(HMENU menu, UINT index, UINT firstId)
{
    forms::TPopupMenu* popup = form_ ? form_->ActivePopup() : nullptr;
    if (popup == nullptr)
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    bool allow = true;
    if (form_->OnPopup)
        form_->OnPopup(form_.get(), allow);
    if (!allow)
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    if (popup->OnPopup)
        popup->OnPopup(popup);
    forms::TMenuItem* items = popup->Items();
    UINT position = index;
    for (int i = 0; i < items->Count(); ++i) {
        forms::TMenuItem* item = items->Items(i);
        if (!item->Visible())
            continue;
        const std::wstring caption = rt::TBStr(std::string_view(item->Caption())).ToWString();
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = item->IsLine() ? MFT_SEPARATOR : MFT_STRING;
        if (item->IsLine())
            info.fMask &= ~MIIM_STRING;
        if (item->RadioItem())
            info.fType |= MFT_RADIOCHECK;
        if (item->Break() == forms::mbBreak)
            info.fType |= MFT_MENUBREAK;
        else if (item->Break() == forms::mbBarBreak)
            info.fType |= MFT_MENUBARBREAK;
        if (item->Checked())
            info.fState |= MFS_CHECKED;
        if (item->Default())
            info.fState |= MFS_DEFAULT;
        if (!item->Enabled())
            info.fState |= MFS_DISABLED;
        info.wID = firstId + static_cast<UINT>(i);
        info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
        InsertMenuItemW(menu, position++, TRUE, &info);
    }
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(items->Count()));
}

HRESULT TBaseExplorerBand::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    if (info == nullptr)
        return E_INVALIDARG;
    return Guarded("InvokeCommand", [&]() -> HRESULT { return DoInvokeCommand(*info); });
}

HRESULT TBaseExplorerBand::DoInvokeCommand(const CMINVOKECOMMANDINFO& info)
{
    forms::TPopupMenu* popup = form_ ? form_->ActivePopup() : nullptr;
    const UINT_PTR verb = reinterpret_cast<UINT_PTR>(info.lpVerb);
    if (popup == nullptr || HIWORD(verb) != 0 ||
        static_cast<int>(LOWORD(verb)) >= popup->Items()->Count())
        return E_FAIL;
    popup->Items()->Items(LOWORD(verb))->Click();
    return S_OK;
}

HRESULT TBaseExplorerBand::GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT)
{
    return E_NOTIMPL;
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
