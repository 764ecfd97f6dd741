// The screen object: density with its test override, and the cursors.
#include "forms/drawing/screen.h"

#include "runtime/core/handles.h"
#include "runtime/core/seam.h"

#include <algorithm>

namespace forms {

namespace {

rt::TSeam<int> pixelsPerInchOverride; // 0: the screen's own

LPCSTR SystemCursorOf(TCursor index)
{
    switch (index) {
    case crCross:
        return IDC_CROSS;
    case crIBeam:
        return IDC_IBEAM;
    case crSizeNESW:
        return IDC_SIZENESW;
    case crSizeNS:
    case crVSplit:
        return IDC_SIZENS;
    case crSizeNWSE:
        return IDC_SIZENWSE;
    case crSizeWE:
    case crHSplit:
        return IDC_SIZEWE;
    case crUpArrow:
        return IDC_UPARROW;
    case crHourGlass:
    case crSQLWait:
        return IDC_WAIT;
    case crNo:
    case crNoDrop:
        return IDC_NO;
    case crAppStart:
        return IDC_APPSTARTING;
    case crHelp:
        return IDC_HELP;
    case crHandPoint:
        return IDC_HAND;
    case crSizeAll:
        return IDC_SIZEALL;
    default:
        return IDC_ARROW; // crDefault, crArrow, crDrag, crMultiDrag, unknown
    }
}

} // namespace

TScreen::TScreen() = default;

TScreen::~TScreen()
{
    for (auto& [index, cursor] : ownCursors_)
        DestroyCursor(cursor);
}

int TScreen::PixelsPerInch() const
{
    if (const int value = pixelsPerInchOverride.Get(); value > 0)
        return value;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (pixelsPerInch_ == 0) {
        const rt::TWindowDC dc;
        pixelsPerInch_ = dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
        if (pixelsPerInch_ <= 0)
            pixelsPerInch_ = 96;
    }
    return pixelsPerInch_;
}

int TScreen::SetPixelsPerInchOverride(int value)
{
    return pixelsPerInchOverride.Set(value > 0 ? value : 0);
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (cursor == crDefault) {
        // Let the window under the mouse put up its own cursor.
        POINT position;
        if (GetCursorPos(&position)) {
            const HWND window = WindowFromPoint(position);
            if (window != nullptr &&
                GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
                SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
    } else {
        ::SetCursor(Cursors(cursor));
    }
}

HCURSOR TScreen::Cursors(TCursor index) const
{
    if (index == crNone)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (const auto found = ownCursors_.find(index); found != ownCursors_.end())
            return found->second;
    }
    return LoadCursorA(nullptr, SystemCursorOf(index));
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = ownCursors_.find(index);
    if (found != ownCursors_.end()) {
        if (found->second == cursor)
            return;
        DestroyCursor(found->second);
        ownCursors_.erase(found);
    }
    if (cursor != nullptr)
        ownCursors_[index] = cursor;
}

// --- forms and focus ---

void TScreen::AddForm(TCustomForm* form)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end())
        forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeForm_ == form) {
        activeForm_ = nullptr;
        activeControl_ = nullptr;
        if (OnActiveFormChange)
            OnActiveFormChange();
    }
}

void TScreen::SetActiveForm(TCustomForm* form)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (form == activeForm_)
        return;
    activeForm_ = form;
    if (OnActiveFormChange)
        OnActiveFormChange();
}

void TScreen::SetActiveControl(TWinControl* control)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (control == activeControl_)
        return;
    activeControl_ = control;
    if (OnActiveControlChange)
        OnActiveControlChange();
}

// --- end of forms and focus ---

TScreen& Screen()
{
    static TScreen screen;
    return screen;
}

} // namespace forms
