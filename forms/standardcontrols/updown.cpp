#include "forms/standardcontrols/updown.h"

#include "forms/standardcontrols/comctrls.h"

#include <commctrl.h>

#include <algorithm>

namespace forms {

RT_PUBLISH(TUpDown, TWinControl)

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner)
{
    SetBounds(Left(), Top(), 16, 24);
}

void TUpDown::CreateParams(TCreateParams& params)
{
    InitCommonControlClasses();
    TWinControl::CreateParams(params);
    CreateSubClass(params, UPDOWN_CLASSA);
    params.Style |= UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | (wrap_ ? UDS_WRAP : 0);
}

void TUpDown::CreateWnd()
{
    // The system's control makes itself 14 pixels wide; the control keeps the width it was given.
    const int width = Width();
    TWinControl::CreateWnd();
    if (Width() != width)
        SetWindowPos(Handle(), nullptr, 0, 0, width, Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyRange();
    UDACCEL accel{0, static_cast<UINT>(increment_)};
    SendMessageA(Handle(), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    ApplyBuddy();
}

void TUpDown::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == associate_) {
        associate_ = nullptr;
        if (HandleAllocated())
            SendMessageA(Handle(), UDM_SETBUDDY, 0, 0);
    }
}

int TUpDown::Clamped(int value) const
{
    return std::clamp(value, std::min(min_, max_), std::max(min_, max_));
}

void TUpDown::ApplyRange()
{
    if (HandleAllocated())
        SendMessageA(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

// The buddy first, so that the position set next is written into it.
void TUpDown::ApplyBuddy()
{
    if (!HandleAllocated())
        return;
    SendMessageA(Handle(), UDM_SETBUDDY,
                 reinterpret_cast<WPARAM>(associate_ != nullptr ? associate_->Handle() : nullptr),
                 0);
    SendMessageA(Handle(), UDM_SETPOS32, 0, position_);
}

void TUpDown::PlaceAtAssociate()
{
    if (associate_ != nullptr)
        SetBounds(associate_->Left() + associate_->Width(), associate_->Top(), Width(),
                  associate_->Height());
}

void TUpDown::SetAssociate(TWinControl* value)
{
    if (value == associate_)
        return;
    if (associate_ != nullptr)
        associate_->RemoveFreeNotification(this);
    associate_ = value;
    if (associate_ != nullptr)
        associate_->FreeNotification(this);
    PlaceAtAssociate();
    ApplyBuddy();
}

void TUpDown::SetMin(int value)
{
    if (value == min_)
        return;
    min_ = value;
    position_ = Clamped(position_);
    ApplyRange();
    ApplyBuddy();
}

void TUpDown::SetMax(int value)
{
    if (value == max_)
        return;
    max_ = value;
    position_ = Clamped(position_);
    ApplyRange();
    ApplyBuddy();
}

int TUpDown::Position() const
{
    if (HandleAllocated()) {
        BOOL error = FALSE;
        position_ =
            static_cast<int>(SendMessageA(const_cast<TUpDown*>(this)->Handle(), UDM_GETPOS32, 0,
                                          reinterpret_cast<LPARAM>(&error)));
    }
    return position_;
}

void TUpDown::SetPosition(int value)
{
    position_ = Clamped(value);
    if (HandleAllocated())
        SendMessageA(Handle(), UDM_SETPOS32, 0, position_);
}

void TUpDown::SetIncrement(int value)
{
    increment_ = std::max(1, value);
    if (HandleAllocated()) {
        UDACCEL accel{0, static_cast<UINT>(increment_)};
        SendMessageA(Handle(), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    }
}

void TUpDown::SetWrap(bool value)
{
    if (value == wrap_)
        return;
    wrap_ = value;
    if (HandleAllocated()) {
        position_ = Position();
        RecreateWnd();
    }
}

} // namespace forms
