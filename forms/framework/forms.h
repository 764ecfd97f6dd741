// Scrolling containers, forms and frames.
#pragma once

#include "forms/framework/controls.h"

#include <functional>

namespace forms {

// --- scrolling -----------------------------------------------------------------------------

enum TScrollBarKind { sbHorizontal, sbVertical };

// One scroll bar of a scrolling control: the scrolled extent (Range) and where the view is.
class TControlScrollBar {
public:
    TControlScrollBar(class TScrollingWinControl& control, TScrollBarKind kind)
        : control_(control), kind_(kind)
    {
    }

    TScrollBarKind Kind() const { return kind_; }
    // The scrolled extent in pixels; with AutoScroll the children's extent.
    int Range() const { return range_; }
    void SetRange(int value);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value > 0 ? value : 1; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Whether the bar is shown now (visible and the range exceeds the view).
    bool IsScrollBarVisible() const;

private:
    friend class TScrollingWinControl;
    int ControlSize() const;
    void Update();
    void ScrollMessage(WORD code);

    TScrollingWinControl& control_;
    TScrollBarKind kind_;
    int range_ = 0;
    int position_ = 0;
    int increment_ = 8;
    bool visible_ = true;
    bool shown_ = false; // chosen by the control's UpdateScrollBars
    int view_ = 0;       // the view's extent along the bar, beside the other bar when shown
};

class TScrollingWinControl : public TWinControl {
    RT_PUBLISHED
public:
    explicit TScrollingWinControl(TComponent* owner);

    TControlScrollBar& HorzScrollBar() { return horz_; }
    TControlScrollBar& VertScrollBar() { return vert_; }
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);
    // Moves the children by the given distance (scrolling the content).
    void ScrollBy(int deltaX, int deltaY);
    // Scrolls so that the control is in view.
    void ScrollInView(TControl* control);

protected:
    void Dispatch(TMessage& message) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void CreateWnd() override;
    // With AutoScroll: the ranges from the children's extent.
    void CalcAutoRange();
    void UpdateScrollBars();

private:
    friend class TControlScrollBar;
    TControlScrollBar horz_;
    TControlScrollBar vert_;
    bool autoScroll_ = true;
    bool updatingScrollBars_ = false;
};

// Border styles of forms; other controls (panels, scroll boxes) know bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

class TScrollBox : public TScrollingWinControl {
    RT_PUBLISHED
public:
    explicit TScrollBox(TComponent* owner);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TBorderStyle borderStyle_ = bsSingle;
};

// --- forms ---------------------------------------------------------------------------------

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = uint32_t;
constexpr TBorderIcons BorderIcon(TBorderIcon icon)
{
    return TBorderIcons(1) << icon;
}

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

using TCloseEvent = std::function<void(rt::TPersistent* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(rt::TPersistent* sender, bool& canClose)>;

class TCustomForm : public TScrollingWinControl {
    RT_PUBLISHED
public:
    // Forms start hidden; Show or ShowModal (or Visible) put them up.
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form with the program's other windows disabled and returns when ModalResult is
    // set (or the form is closed: mrCancel). EInvalidOperation "Cannot make a visible window
    // modal" for a form that is visible or disabled.
    TModalResult ShowModal();
    // Asks OnCloseQuery, then OnClose decides: hide (default), free, minimise or nothing. The
    // main form's close ends the application; a modal form's close ends ShowModal.
    void Close();
    virtual bool CloseQuery();
    // Deletes the form once the messages now waiting have been handled.
    void Release();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Modal() const { return modal_; }
    bool Active() const { return active_; }

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    // A colour the window shows as see-through (a colour-keyed layered window).
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool value);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor value);

    // The control that has (or gets, when the form is activated) the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    // EInvalidOperation "Cannot focus a disabled or invisible window" for such a control.
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    TCanvas& Canvas() { return canvas_; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    TRect ClientRect() const override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void PaintWindow(HDC dc) override;
    virtual void Paint();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();

private:
    friend class TWinControl;
    friend class TControl;
    // The focus moved to control (WM_SETFOCUS): CM_EXIT and CM_ENTER along the way,
    // CM_FOCUSCHANGED to the form, the screen's active form and control.
    bool SetFocusedControl(TWinControl* control);
    // A control leaves the form, is hidden or disabled: it must not keep the focus records.
    void ControlRemoving(TWinControl* control);
    void SendCancelModeTo(TControl* sender);
    void SetActive(bool value);
    void ApplyPosition();
    void CloseModal();
    void ShowingChanged();
    void UpdateTransparency();

    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool active_ = false;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ =
        BorderIcon(biSystemMenu) | BorderIcon(biMinimize) | BorderIcon(biMaximize);
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    bool keyPreview_ = false;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clNone;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
    TControlCanvas canvas_;
};

class TForm : public TCustomForm {
    RT_PUBLISHED
public:
    explicit TForm(TComponent* owner);
};

// --- frames --------------------------------------------------------------------------------

// A reusable group of controls placed on a form or another container like one control.
class TCustomFrame : public TScrollingWinControl {
    RT_PUBLISHED
public:
    explicit TCustomFrame(TComponent* owner);
};

class TFrame : public TCustomFrame {
    RT_PUBLISHED
public:
    explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}
};

} // namespace forms
