// The band's focus and key routing: activation, the focus question, tab stops and the keys the
// browser hands the band before it translates them.
#include "toolbar/host/explorerband.h"

#include "forms/framework/messages.h"

#include <algorithm>
#include <commctrl.h>
#include <vector>

namespace {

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

} // namespace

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
