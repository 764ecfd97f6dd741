#include "toolbar/host/explorerband.h"

#include "forms/messages.h"
#include "forms/screen.h"
#include "toolbar/lib/tracesink.h"

#include <algorithm>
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

// --- the band -------------------------------------------------------------------------------

TBaseExplorerBand::TBaseExplorerBand()
{
    // Toolbar mode re-measures the rebar band once things have settled.
    timer_ = std::make_unique<forms::TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetInterval(150);
    timer_->SetOnTimer([this](rt::TPersistent*) { timer_->SetEnabled(false); });
}

TBaseExplorerBand::~TBaseExplorerBand()
{
    // The form goes with the band; it must not call back into it on the way.
    if (form_)
        form_->SetBand(nullptr);
    form_.reset();
}

void TBaseExplorerBand::TraceFailure(const char* method)
{
    toolbarlib::SendTraceMessage(1, std::string("The band's ") + method + " failed.");
}

HWND TBaseExplorerBand::BandWindow()
{
    return form_ ? form_->Handle() : nullptr;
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
        if (show) {
            form_->SetEnabled(true);
            form_->SetVisible(true);
            form_->BandShown();
        } else {
            if (inputSite_)
                inputSite_->OnFocusChangeIS(static_cast<IDeskBand*>(this), FALSE);
            form_->SetEnabled(false);
            form_->BandHidden();
        }
        form_->SetVisible(show);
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
    inputSite_.Reset();
    site_.Reset();
    if (form_)
        DestroyBandForm();
    hidden_ = true;
    return S_OK;
}

void TBaseExplorerBand::DestroyBandForm()
{
    timer_->SetEnabled(false);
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
    // Toolbar mode needs a form holding one toolbar control; forms here has no toolbar
    // control, so the band form stays a form parented into the site window.
    form_->SetParentWindow(siteWindow_);
    form_->Hide();
    form_->FormAttached();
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
    return nullptr;
}

bool TBaseExplorerBand::HasFocusInBand()
{
    if (!form_ || !form_->HandleAllocated())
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
    forms::TWinControl* active = form_->ActiveControl();
    HWND target = active != nullptr && active->HandleAllocated() ? active->Handle() : nullptr;
    const bool shift = KeyHeld(VK_SHIFT);
    if (!HasFocusInBand() || target == nullptr) {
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
            active->Perform(forms::CM_DIALOGKEY, VK_RETURN, 0);
            active->Perform(forms::CM_WANTSPECIALKEY, VK_RETURN, 0);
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
        if (control || KeyHeld(VK_MENU))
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

    if (form_->IsShortCut(static_cast<WORD>(key), CurrentShift()))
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
        active->Perform(forms::CM_WANTSPECIALKEY, key, static_cast<LPARAM>(key));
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
}
