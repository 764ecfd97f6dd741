#include "toolbar/host/explorerband.h"

#include "forms/framework/application.h"
#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "runtime/core/scopeexit.h"
#include "toolbar/lib/branding/tracesink.h"

#include <algorithm>
#include <commctrl.h>
#include <string>
#include <vector>

namespace {

constexpr int kBandHeight = 23;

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
    {
        const auto closed = rt::ScopeExit([this] { closing_ = false; });
        DoShowDW(false);
    }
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
    // The browser is told E_FAIL for any exception here.
    return Guarded(
        "SetSite", [&]() -> HRESULT { return DoSetSite(site); }, false);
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
