// Standard controls over the system's USER32 classes: push buttons, check boxes and radio
// buttons (BUTTON), one- and multi-line edits (EDIT), and the windowless label. Each is a thin
// class: the system class paints and handles input; the control keeps its state across window
// recreation and turns the notifications its parent reflects back (CN_COMMAND) into events.
#pragma once

#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "runtime/lists/stringlist.h"

#include <functional>
#include <memory>
#include <string>

namespace forms {

// True when caption marks key as its accelerator ("&Save" for 's' or 'S'; "&&" is no mark).
bool IsAccel(char key, const std::string& caption);

// --- buttons ---------------------------------------------------------------------------------

class TButton : public TWinControl {
    RT_PUBLISHED
public:
    explicit TButton(TComponent* owner);

    // The button Enter presses (drawn with the default frame) and the one Escape presses.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // Set on the button's form when it is clicked (a modal form then closes).
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    void Click() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box; with AllowGrayed a click steps unchecked -> checked -> grayed -> unchecked.
// Every change of State, by the user or in code, fires OnClick.
class TCheckBox : public TWinControl {
    RT_PUBLISHED
public:
    explicit TCheckBox(TComponent* owner);

    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState value);
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    // The user's click: the next state.
    virtual void Toggle();

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = taRightJustify;
    bool wordWrap_ = false;
};

// A radio button; checking one unchecks the other radio buttons of the same parent and fires
// its OnClick.
class TRadioButton : public TWinControl {
    RT_PUBLISHED
public:
    explicit TRadioButton(TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;

private:
    bool checked_ = false;
    TAlignment alignment_ = taRightJustify;
    bool wordWrap_ = false;
};

// --- label -----------------------------------------------------------------------------------

enum TTextLayout { tlTop, tlCenter, tlBottom };
extern const rt::TEnumInfo TextLayoutInfo;

// Text drawn on the parent. Its accelerator ("&Name") focuses FocusControl.
class TLabel : public TGraphicControl {
    RT_PUBLISHED
public:
    explicit TLabel(TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    // Transparent: the parent shows through; otherwise the label fills itself with Color.
    bool Transparent() const { return (controlStyle_ & csOpaque) == 0; }
    void SetTransparent(bool value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    // AutoSize: as wide as the caption (or the width kept with WordWrap), as high as its lines.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    // Draws (or with DT_CALCRECT measures) the caption into rect on dc.
    virtual void DoDrawText(HDC dc, TRect& rect, UINT flags);
    UINT DrawFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

// --- edits -----------------------------------------------------------------------------------

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit;
// Called after an edit's window was made, and before it is destroyed: lets a layer above give
// every edit of the program behaviour of its own. Set at start-up.
struct TEditWindowHooks {
    std::function<void(TCustomEdit* edit)> Created;
    std::function<void(TCustomEdit* edit)> Destroying;
};
void SetEditWindowHooks(TEditWindowHooks hooks);

class TCustomEdit : public TWinControl {
    RT_PUBLISHED
public:
    explicit TCustomEdit(TComponent* owner);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    // Selection in 0-based character positions, as the edit counts them.
    int SelStart();
    void SetSelStart(int value);
    int SelLength();
    void SetSelLength(int value);
    std::string SelText();
    void SelectAll();
    bool Modified();
    void SetModified(bool value);

    // The text changed (by the user or in code).
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;
    virtual void Change();

private:
    int maxLength_ = 0;
    bool readOnly_ = false;
    char passwordChar_ = 0;
};

class TEdit : public TCustomEdit {
    RT_PUBLISHED
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

// A multi-line edit; Lines reads and writes its text line by line.
class TMemo : public TCustomEdit {
    RT_PUBLISHED
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    rt::TStrings& Lines() { return *lines_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<rt::TStrings> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
};

} // namespace forms
