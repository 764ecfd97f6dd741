// The screen: its density, its size and the mouse cursor shown over the program's windows.
// One process-wide object, reached through Screen().
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace forms {

class TCustomForm;
class TWinControl;

// Cursor identifiers: the predefined ones are negative; programs add their own with positive
// numbers through TScreen::SetCursors.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

class TScreen {
public:
    TScreen();
    virtual ~TScreen();
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    // Logical pixels per inch of the screen (LOGPIXELSY), read once; an override set for tests
    // wins while it is set.
    int PixelsPerInch() const;
    // Makes PixelsPerInch answer value; 0 goes back to the screen's own density. Returns the
    // override it replaces.
    static int SetPixelsPerInchOverride(int value);

    // Size of the primary screen in pixels.
    int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return GetSystemMetrics(SM_CYSCREEN); }

    // The cursor the program shows: crDefault lets the window under the mouse choose its own
    // (WM_SETCURSOR), any other is shown at once.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    // The cursor handle of an identifier. Predefined identifiers map to system cursors (those
    // without a system cursor of their own to the closest one); an unknown identifier gives
    // the default cursor.
    HCURSOR Cursors(TCursor index) const;
    // Registers a cursor under an identifier; the screen owns it from then on (DestroyCursor
    // when replaced or at exit). A null handle removes the identifier.
    void SetCursors(TCursor index, HCURSOR cursor);

    // --- forms and focus (kept up to date by the forms, which change them under the lock) ---
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }
    // The form that was activated last, and the control with the focus in it; null when none.
    TCustomForm* ActiveForm() const { return activeForm_; }
    TWinControl* ActiveControl() const { return activeControl_; }
    std::function<void()> OnActiveFormChange;
    std::function<void()> OnActiveControlChange;
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void SetActiveForm(TCustomForm* form);
    void SetActiveControl(TWinControl* control);

private:
    std::vector<TCustomForm*> forms_;
    TCustomForm* activeForm_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    // --- end of forms and focus ---

    mutable int pixelsPerInch_ = 0;
    TCursor cursor_ = crDefault;
    std::map<TCursor, HCURSOR> ownCursors_;
    mutable std::recursive_mutex lock_;
};

// The process-wide screen, made on first use.
TScreen& Screen();

} // namespace forms
