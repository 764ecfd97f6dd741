#include "toolbar/controls/dropdowncontainer.h"

#include "forms/framework/messages.h"
#include "foundation/windows/windowhook.h"
#include "toolbar/lib/utilities.h"

#include <utility>

using namespace forms;

namespace toolbarcontrols {

namespace {

// A thread's registration: the list holds objects of the runtime's own.
class TRegisteredContainer : public rt::TObject {
public:
    explicit TRegisteredContainer(TQPXDropDownContainer* container) : Container(container) {}
    TQPXDropDownContainer* Container;
};

// Each thread's container for its mouse hook, and for its message hook: at most one each.
toolbarlib::TQPXThreadObjectList& MouseRegistry()
{
    static toolbarlib::TQPXThreadObjectList registry(true);
    return registry;
}

toolbarlib::TQPXThreadObjectList& MessageRegistry()
{
    static toolbarlib::TQPXThreadObjectList registry(true);
    return registry;
}

TQPXDropDownContainer* Registered(toolbarlib::TQPXThreadObjectList& registry)
{
    return registry.GetCount() > 0
               ? static_cast<TRegisteredContainer*>(registry.GetItem(0))->Container
               : nullptr;
}

// Registering replaces the thread's entry.
void Register(toolbarlib::TQPXThreadObjectList& registry, TQPXDropDownContainer* container)
{
    registry.ClearThreadList();
    registry.Add(new TRegisteredContainer(container));
}

// The thread's entry goes when it is this container's.
void Unregister(toolbarlib::TQPXThreadObjectList& registry, TQPXDropDownContainer* container)
{
    if (Registered(registry) == container)
        registry.ClearThreadList();
}

// The container registers for the thread's hook, installing it when it has none.
void InstallHook(toolbarlib::TQPXThreadObjectList& registry, TQPXDropDownContainer* container,
                 TQPXWindowHookEx*& hook, int hookId,
                 LRESULT (*procedure)(void*, int, WPARAM, LPARAM))
{
    Register(registry, container);
    if (hook == nullptr)
        hook = CreateWindowHookEx(hookId, nullptr, GetCurrentThreadId(), {procedure, container});
}

void RemoveHook(toolbarlib::TQPXThreadObjectList& registry, TQPXDropDownContainer* container,
                TQPXWindowHookEx*& hook)
{
    Unregister(registry, container);
    FreeWindowHookEx(hook);
}

bool IsClickMessage(WPARAM message)
{
    return message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN ||
           message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}

// The window or one of its parents is a popup (a menu, another drop-down, a tool tip).
bool InPopupWindow(HWND window)
{
    for (; window != nullptr; window = GetParent(window))
        if (GetWindowLongPtrA(window, GWL_STYLE) & WS_POPUP)
            return true;
    return false;
}

} // namespace

// --- TQPXDropDownContainer -------------------------------------------------------------------

RT_PUBLISH(TQPXDropDownContainer, toolbarlib::TQPXDropDownControl)

TQPXDropDownContainer::TQPXDropDownContainer(TComponent* owner, HWND parentWindow)
    : TQPXDropDownControl(owner)
{
    SetParentWindow(parentWindow);
    focusTimer_ = std::make_unique<TTimer>(nullptr);
    focusTimer_->SetEnabled(false);
    focusTimer_->SetInterval(50);
    focusTimer_->SetOnTimer([this](rt::TPersistent*) { FocusTimerTick(); });
}

TQPXDropDownContainer::~TQPXDropDownContainer()
{
    focusTimer_->SetEnabled(false);
    RemoveMouseHook();
    RemoveMessageHook();
    // What is still registered for this container goes as well, hook or not.
    Unregister(MouseRegistry(), this);
    Unregister(MessageRegistry(), this);
    // The hosted control is its provider's: a window control frees its children.
    if (TWinControl* control = HostedControl(); control != nullptr && control->Parent() == this) {
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
}

UINT TQPXDropDownContainer::MouseClickMessage()
{
    static const UINT message = RegisterWindowMessageA("HOOKDROPDOWNMOUSECLICKMESSAGE");
    return message;
}

UINT TQPXDropDownContainer::HookedMessagesMessage()
{
    static const UINT message = RegisterWindowMessageA("HOOKDROPDOWNMESSAGESMESSAGE");
    return message;
}

TQPXDropDownContainer* TQPXDropDownContainer::MouseHookContainer()
{
    return Registered(MouseRegistry());
}

TQPXDropDownContainer* TQPXDropDownContainer::MessageHookContainer()
{
    return Registered(MessageRegistry());
}

void TQPXDropDownContainer::SetAutoClose(bool value)
{
    autoClose_ = value;
    if (value)
        focusOnShow_ = true;
}

void TQPXDropDownContainer::SetFocus()
{
    // The drop-down panel never takes the focus; the container does when asked.
    TWinControl::SetFocus();
}

void TQPXDropDownContainer::Popup(int x, int y)
{
    if (!shown_) {
        if (focusOnShow_)
            SetFocus();
        if (autoClose_)
            InstallMouseHook();

        // A top-level window of its own, placed inside the work area.
        const HWND window = Handle();
        ::SetParent(window, nullptr);
        POINT at{x, y};
        toolbarlib::FitPopupToWorkArea(at, Width(), Height());
        SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);

        if (focusOnShow_)
            focusWindow_ = GetFocus();
        AttachControl();
        SetVisible(true);
        shown_ = true;
        if (autoClose_)
            focusTimer_->SetEnabled(true);
    }
    if (autoClose_)
        InstallMouseHook();
}

void TQPXDropDownContainer::CloseUp()
{
    RemoveMouseHook();
    RemoveMessageHook();
    if (shown_) {
        focusTimer_->SetEnabled(false);
        if (const HWND capture = GetCapture())
            SendMessageA(capture, WM_CANCELMODE, 0, 0);
        if (HandleAllocated())
            SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        shown_ = false;
        Repaint();
        SetVisible(false);
        focusWindow_ = nullptr;
    }
    DetachControl();
}

void TQPXDropDownContainer::AttachControl()
{
    TWinControl* control = HostedControl();
    if (control == nullptr)
        return;
    const HWND focus = GetFocus();
    control->SetAlign(alClient);
    control->SetParent(this);
    control->SetVisible(true);
    if (!focusOnShow_ && focus != nullptr && GetFocus() != focus)
        ::SetFocus(focus);
}

void TQPXDropDownContainer::DetachControl()
{
    TWinControl* control = HostedControl();
    if (control == nullptr)
        return;
    control->SetVisible(false);
    control->SetParent(nullptr);
}

bool TQPXDropDownContainer::KeepsOpen(HWND window)
{
    if (window == focusWindow_ || (HandleAllocated() && window == Handle()))
        return true;
    if (window == nullptr)
        return false;
    if (TWinControl* control = HostedControl(); control != nullptr && control->HandleAllocated()) {
        const HWND hosted = control->Handle();
        if (window == hosted || IsChild(hosted, window))
            return true;
    }
    return GetParent(window) == GetDesktopWindow() || InPopupWindow(window);
}

void TQPXDropDownContainer::FocusTimerTick()
{
    if (KeepsOpen(GetFocus()))
        return;
    focusTimer_->SetEnabled(false);
    CloseUp();
}

void TQPXDropDownContainer::InstallMouseHook()
{
    InstallHook(MouseRegistry(), this, mouseHook_, WH_MOUSE, &MouseHookProc);
}

void TQPXDropDownContainer::RemoveMouseHook()
{
    RemoveHook(MouseRegistry(), this, mouseHook_);
}

void TQPXDropDownContainer::InstallMessageHook()
{
    InstallHook(MessageRegistry(), this, messageHook_, WH_GETMESSAGE, &MessageHookProc);
}

void TQPXDropDownContainer::RemoveMessageHook()
{
    RemoveHook(MessageRegistry(), this, messageHook_);
}

LRESULT TQPXDropDownContainer::MouseHookProc(void* object, int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = static_cast<TQPXDropDownContainer*>(object)->mouseHook_->Hook();
    if (code == HC_ACTION && IsClickMessage(wParam))
        if (TQPXDropDownContainer* target = Registered(MouseRegistry());
            target != nullptr && target->HandleAllocated())
            SendMessageA(target->Handle(), MouseClickMessage(), wParam, lParam);
    // The click may have closed the container and taken its hook away: the handle was read
    // before.
    return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT TQPXDropDownContainer::MessageHookProc(void* object, int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = static_cast<TQPXDropDownContainer*>(object)->messageHook_->Hook();
    if (code == HC_ACTION)
        if (TQPXDropDownContainer* target = Registered(MessageRegistry());
            target != nullptr && target->HandleAllocated()) {
            const LRESULT answer =
                SendMessageA(target->Handle(), HookedMessagesMessage(), wParam, lParam);
            if (answer >= 0)
                return answer;
        }
    return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT TQPXDropDownContainer::HandleHookedMessage(WPARAM, LPARAM)
{
    return -1;
}

void TQPXDropDownContainer::CreateParams(TCreateParams& params)
{
    TQPXDropDownControl::CreateParams(params);
    // Without a window to start under, a popup of its own from the first.
    if (params.WndParent == nullptr)
        params.Style = (params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP;
}

void TQPXDropDownContainer::Dispatch(TMessage& message)
{
    const UINT msg = message.Msg;
    if (msg == MouseClickMessage() && msg != 0) {
        const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(message.LParam);
        if (data != nullptr && !KeepsOpen(WindowFromPoint(data->pt)))
            CloseUp();
        message.Result = 0;
        return;
    }
    if (msg == HookedMessagesMessage() && msg != 0) {
        message.Result = HandleHookedMessage(message.WParam, message.LParam);
        return;
    }
    TQPXDropDownControl::Dispatch(message);
}

// --- TQPXIEDropDownContainer -----------------------------------------------------------------

RT_PUBLISH(TQPXIEDropDownContainer, TQPXDropDownContainer)

TQPXIEDropDownContainer::TQPXIEDropDownContainer(TComponent* owner, HWND parentWindow)
    : TQPXDropDownContainer(owner, parentWindow)
{
}

TQPXIEDropDownContainer::~TQPXIEDropDownContainer()
{
    RestorePageWindow();
}

void TQPXIEDropDownContainer::AttachControl()
{
    TQPXDropDownContainer::AttachControl();
    RestorePageWindow();
    TWinControl* control = HostedControl();
    if (control == nullptr || !control->HandleAllocated())
        return;
    const HWND page = GetWindow(GetWindow(control->Handle(), GW_CHILD), GW_CHILD);
    if (page == nullptr)
        return;
    pageThunk_ = AllocWndProcThunk({&TQPXIEDropDownContainer::PageWindowProc, this});
    pageWindow_ = page;
    previousPageProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pageThunk_)));
}

void TQPXIEDropDownContainer::DetachControl()
{
    RestorePageWindow();
    TQPXDropDownContainer::DetachControl();
}

void TQPXIEDropDownContainer::RestorePageWindow()
{
    if (pageThunk_ == nullptr)
        return;
    const HWND page = std::exchange(pageWindow_, nullptr);
    const WNDPROC thunk = std::exchange(pageThunk_, nullptr);
    const WNDPROC previous = std::exchange(previousPageProc_, nullptr);
    if (!IsWindow(page)) {
        FreeWndProcThunk(thunk);
        return;
    }
    // Someone who subclassed the page after us still calls our procedure: it stays, and
    // passes everything on.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(page, GWLP_WNDPROC)) != thunk)
        return;
    SetWindowLongPtrA(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    FreeWndProcThunk(thunk);
}

LRESULT TQPXIEDropDownContainer::PageWindowProc(void* object, UINT message, WPARAM wParam,
                                                LPARAM lParam)
{
    auto* self = static_cast<TQPXIEDropDownContainer*>(object);
    const HWND page = self->pageWindow_;
    const WNDPROC previous = self->previousPageProc_;
    if (message == WM_SETFOCUS)
        self->InstallMessageHook();
    else if (message == WM_KILLFOCUS)
        self->RemoveMessageHook();
    return CallWindowProcA(previous, page, message, wParam, lParam);
}

LRESULT TQPXIEDropDownContainer::HandleHookedMessage(WPARAM hookWParam, LPARAM hookLParam)
{
    const auto* hooked = reinterpret_cast<const MSG*>(hookLParam);
    if (hooked == nullptr || hooked->message < WM_KEYFIRST || hooked->message > WM_UNICHAR)
        return TQPXDropDownContainer::HandleHookedMessage(hookWParam, hookLParam);
    if (hooked->message != WM_KEYDOWN && hooked->message != WM_KEYUP)
        return 1;
    const rt::ComPtr<IOleInPlaceActiveObject> active =
        activeObject_ ? activeObject_() : rt::ComPtr<IOleInPlaceActiveObject>();
    if (!active)
        return 1;
    WPARAM key = hooked->wParam;
    switch (key) {
    case VK_CANCEL:
    case VK_BACK:
    case VK_CLEAR:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        key = 0;
        break;
    default:
        break;
    }
    MSG message{};
    message.hwnd = GetFocus();
    message.message = hooked->message;
    message.wParam = key;
    message.lParam = 1;
    return active->TranslateAccelerator(&message);
}

} // namespace toolbarcontrols
