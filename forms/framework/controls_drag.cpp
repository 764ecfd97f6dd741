// Dragging one control onto another: the source holds the mouse capture, finds the control
// under the cursor at each move and asks it whether it takes the source.
#include "forms/framework/controls.h"

#include "forms/framework/application.h"
#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"

#include <cstdlib>

namespace forms {

namespace {

struct TDrag {
    TControl* Source = nullptr;
    TControl* Target = nullptr;
    bool Accepted = false;
    bool Docking = false;
    POINT At{};    // screen
    POINT Start{}; // screen, where the drag began
    POINT Grab{};  // where the source was taken, from its top left
};

// The tool window a floating control sits in; it goes when the control docks again.
class TFloatingDockHost : public TForm {
public:
    using TForm::TForm;
};

// One drag at a time per thread, as there is one mouse capture.
TDrag& Drag()
{
    thread_local TDrag drag;
    return drag;
}

// The control at a screen point: the framework's window there (or the nearest one above it)
// and, inside it, the visible windowless child at the point.
TControl* DragTargetAt(POINT at)
{
    TWinControl* windowed = nullptr;
    for (HWND window = WindowFromPoint(at); window != nullptr && windowed == nullptr;
         window = GetParent(window))
        windowed = TWinControl::FindControl(window);
    if (windowed == nullptr)
        return nullptr;
    if (TControl* inner =
            windowed->ControlAtPos(windowed->ScreenToClient(TPoint{at.x, at.y}), false))
        return inner;
    return windowed;
}

void AskTarget(TControl* source, TControl* target, POINT at, TDragState state, bool& accept,
               bool docking)
{
    const TPoint point = target->ScreenToClient(TPoint{at.x, at.y});
    if (docking) {
        accept = true;
        static_cast<TWinControl*>(target)->DockOver(source, point.x, point.y, state, accept);
    } else {
        target->DragOver(source, point.x, point.y, state, accept);
    }
}

// The dock site for a dock drag at a screen point: the nearest dock site at or above the
// control there, outside the source, that lets the source dock at the point.
TWinControl* DockTargetAt(TControl* source, POINT at)
{
    auto* windowedSource = dynamic_cast<TWinControl*>(source);
    for (TControl* control = DragTargetAt(at); control != nullptr; control = control->Parent()) {
        auto* site = dynamic_cast<TWinControl*>(control);
        if (site == nullptr || !site->DockSite() || site == source ||
            (windowedSource != nullptr && windowedSource->ContainsControl(site)))
            continue;
        const TPoint origin = site->ClientToScreen(TPoint{0, 0});
        TRect influence{origin.x, origin.y, origin.x + site->Width(), origin.y + site->Height()};
        InflateRect(&influence, 10, 10);
        bool canDock = true;
        site->GetSiteInfo(source, influence, TPoint{at.x, at.y}, canDock);
        if (!canDock || !PtInRect(&influence, at))
            return nullptr;
        return site;
    }
    return nullptr;
}

// Where the source's top left goes when it is released at the drag's point.
POINT DropOrigin(const TDrag& drag)
{
    return POINT{drag.At.x - drag.Grab.x, drag.At.y - drag.Grab.y};
}

// The cursor left the drag threshold around where the drag began: a click is no dock drag.
bool MovedAway(const TDrag& drag)
{
    return std::abs(drag.At.x - drag.Start.x) >= GetSystemMetrics(SM_CXDRAG) ||
           std::abs(drag.At.y - drag.Start.y) >= GetSystemMetrics(SM_CYDRAG);
}

} // namespace

namespace detail {

void DragControlGone(TControl* control)
{
    TDrag& drag = Drag();
    if (drag.Target == control) {
        drag.Target = nullptr;
        drag.Accepted = false;
    }
    if (drag.Source == control)
        drag = TDrag{};
}

bool DragMessage(TControl* control, TMessage& message)
{
    TDrag& drag = Drag();
    if (drag.Source != control)
        return false;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint at = control->ClientToScreen(TPoint{message.XPos(), message.YPos()});
        drag.At = at;
        TControl* target = drag.Docking ? DockTargetAt(control, at) : DragTargetAt(at);
        bool ignored = false;
        TDragState state = dsDragMove;
        if (target != drag.Target) {
            if (drag.Target != nullptr)
                AskTarget(control, drag.Target, at, dsDragLeave, ignored, drag.Docking);
            drag.Target = target;
            state = dsDragEnter;
        }
        drag.Accepted = false;
        if (drag.Source != control)
            return true; // a handler ended the drag
        if (target != nullptr && drag.Target == target)
            AskTarget(control, target, at, state, drag.Accepted, drag.Docking);
        if (!drag.Docking)
            ::SetCursor(Screen().Cursors(drag.Accepted ? control->DragCursor() : crNoDrop));
        return true;
    }
    case WM_LBUTTONUP:
        control->EndDrag(true);
        return true;
    case WM_KEYDOWN:
        if (message.WParam == VK_ESCAPE) {
            control->EndDrag(false);
            return true;
        }
        return false;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        control->EndDrag(false);
        return false;
    default:
        // Other buttons and clicks do nothing while the drag lasts.
        return message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST;
    }
}

void DragStartedAt(TControl* control, TPoint point)
{
    TDrag& drag = Drag();
    if (drag.Source != control)
        return;
    drag.Grab = POINT{point.x, point.y};
    const TPoint at = control->ClientToScreen(point);
    drag.At = drag.Start = POINT{at.x, at.y};
}

bool CancelDragOnEscape(const MSG& msg)
{
    TControl* source = Drag().Source;
    if (source == nullptr || msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE)
        return false;
    source->EndDrag(false);
    return true;
}

} // namespace detail

void TControl::BeginDrag()
{
    if (Dragging())
        return;
    if (Drag().Source != nullptr)
        Drag().Source->EndDrag(false);
    const bool docking = dragKind_ == dkDock;
    const TStartDragEvent& started = docking ? OnStartDock : OnStartDrag;
    if (started)
        started(this);
    TDrag& drag = Drag();
    drag = TDrag{};
    drag.Source = this;
    drag.Docking = docking;
    GetCursorPos(&drag.At);
    drag.Start = drag.At;
    const TPoint origin = ClientToScreen(TPoint{0, 0});
    drag.Grab = POINT{drag.At.x - origin.x, drag.At.y - origin.y};
    SetMouseCapture(true);
    if (!docking)
        ::SetCursor(Screen().Cursors(crNoDrop));
}

bool TControl::Dragging() const
{
    return Drag().Source == this;
}

void TControl::EndDrag(bool drop)
{
    TDrag drag = Drag();
    if (drag.Source != this)
        return;
    Drag() = TDrag{};
    SetMouseCapture(false);
    TControl* target = drop && drag.Accepted ? drag.Target : nullptr;
    bool ignored = false;
    if (target == nullptr && drag.Target != nullptr)
        AskTarget(this, drag.Target, drag.At, dsDragLeave, ignored, drag.Docking);
    TPoint point{0, 0};
    if (drag.Docking) {
        auto* site = static_cast<TWinControl*>(target);
        const POINT origin = DropOrigin(drag);
        if (site != nullptr) {
            point = site->ScreenToClient(TPoint{origin.x, origin.y});
            if (!ManualDock(site, point)) {
                site = nullptr;
                point = TPoint{0, 0};
            }
        } else if (drop && MovedAway(drag)) {
            ManualFloat(TPoint{origin.x, origin.y});
        }
        if (OnEndDock)
            OnEndDock(this, site, point.x, point.y);
        return;
    }
    if (target != nullptr) {
        point = target->ScreenToClient(TPoint{drag.At.x, drag.At.y});
        target->DragDrop(this, point.x, point.y);
    }
    if (OnEndDrag)
        OnEndDrag(this, target, point.x, point.y);
}

TWinControl* TControl::HostDockSite() const
{
    return parent_ != nullptr && parent_->DockSite() ? parent_ : nullptr;
}

bool TControl::Floating() const
{
    return dynamic_cast<TFloatingDockHost*>(parent_) != nullptr;
}

bool TControl::ManualDock(TWinControl* site, TPoint at)
{
    if (site == nullptr)
        return false;
    TWinControl* host = HostDockSite();
    if (host != nullptr && host != site && !host->DoUnDock(site, this))
        return false;
    auto* floatingHost = dynamic_cast<TFloatingDockHost*>(parent_);
    SetParent(site);
    SetBounds(at.x, at.y, Width(), Height());
    if (floatingHost != nullptr)
        floatingHost->Release();
    site->DockDrop(this, at.x, at.y);
    return true;
}

bool TControl::ManualFloat(TPoint screenAt)
{
    auto* host = dynamic_cast<TFloatingDockHost*>(parent_);
    if (host == nullptr) {
        if (TWinControl* site = HostDockSite(); site != nullptr && !site->DoUnDock(nullptr, this))
            return false;
        host = new TFloatingDockHost(&Application());
        host->SetBorderStyle(bsToolWindow);
        host->SetCaption(Caption());
        host->SetClientWidth(Width());
        host->SetClientHeight(Height());
        SetParent(host);
        SetBounds(0, 0, Width(), Height());
    }
    // The client area starts at the point: move the window by what its frame takes.
    host->HandleNeeded();
    const TPoint client = host->ClientToScreen(TPoint{0, 0});
    host->SetBounds(host->Left() + screenAt.x - client.x, host->Top() + screenAt.y - client.y,
                    host->Width(), host->Height());
    host->Show();
    return true;
}

void TWinControl::GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos,
                              bool& canDock)
{
    if (OnGetSiteInfo)
        OnGetSiteInfo(this, client, influenceRect, mousePos, canDock);
}

void TWinControl::DockOver(TControl* source, int x, int y, TDragState state, bool& accept)
{
    if (OnDockOver)
        OnDockOver(this, source, x, y, state, accept);
}

void TWinControl::DockDrop(TControl* source, int x, int y)
{
    if (OnDockDrop)
        OnDockDrop(this, source, x, y);
}

bool TWinControl::DoUnDock(TWinControl* newTarget, TControl* client)
{
    bool allow = true;
    if (OnUnDock)
        OnUnDock(this, client, newTarget, allow);
    return allow;
}

void TControl::DragOver(TControl* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TControl* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

} // namespace forms
