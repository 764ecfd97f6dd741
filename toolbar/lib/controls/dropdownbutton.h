// The toolbar's button: a caption (or a short one), an image, an optional drop-down arrow, hot
// tracking, themed or classic painting, a toggle mode, and a drop-down that is a popup menu or
// any windowed control shown in a resizable popup panel. Hot tracking and closing the panel on a
// click elsewhere rest on mouse hooks of the button's own thread, which report to the button
// through two registered window messages.
#pragma once

#include "forms/framework/controls.h"
#include "forms/framework/menus.h"
#include "forms/framework/timers.h"
#include "toolbar/lib/controls/dropdownpanel.h"
#include "ui/bitmaps/qpxbitmap.h"

#include <functional>
#include <memory>
#include <string>

namespace toolbarlib {

// The button's mouse state.
enum : uint8_t {
    dmMainHot = 1,
    dmMainPressed = 2,
    dmArrowHot = 4,
    dmArrowPressed = 8,
    dmDropDownInProgress = 16,
};

// Button styles: a plain button, a button whose whole face drops down (arrow inside), a split
// button with a separate 12-pixel arrow part at the right edge.
enum : int {
    dbsPlain = 0,
    dbsDropDown = 1,
    dbsSplit = 2,
};

class TQPXCustomDropDownButton;
using TGetDropDownControlEvent =
    std::function<void(rt::TPersistent* sender, forms::TWinControl*& control)>;

class TQPXCustomDropDownButton : public forms::TCustomControl {
    RT_PUBLISHED
public:
    explicit TQPXCustomDropDownButton(forms::TComponent* owner);
    ~TQPXCustomDropDownButton() override;

    // Re-layout and repaint; the image's change event calls it.
    virtual void Changed();
    // Asks OnGetDropDownControl; null when there is none.
    virtual forms::TWinControl* GetDropDownControl();
    // Drops the panel (when there is a control for it) or the menu down.
    virtual void DropDown();
    virtual void Toggle();
    // Opens and closes the panel; both may be called again harmlessly.
    virtual void Show();
    virtual void Close();

    int ButtonStyle() const { return style_; }
    void SetButtonStyle(int value);
    void CloseDropDown() { Close(); }
    bool DropDownResizable() const { return panel_->Resizable(); }
    void SetDropDownResizable(bool value) { panel_->SetResizable(value); }

    const std::string& ShortCaption() const { return shortCaption_; }
    void SetShortCaption(const std::string& value);
    bool UseShortCaption() const { return useShortCaption_; }
    void SetUseShortCaption(bool value) { SetFlag(useShortCaption_, value); }
    // The caption shown: the short one when UseShortCaption is set.
    std::string DisplayedCaption() const;
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value) { SetFlag(showCaption_, value); }
    bool ShowCaptionPrefix() const { return showCaptionPrefix_; }
    void SetShowCaptionPrefix(bool value) { SetFlag(showCaptionPrefix_, value); }
    bool ShowDropDownArrow() const { return showDropDownArrow_; }
    void SetShowDropDownArrow(bool value) { SetFlag(showDropDownArrow_, value); }
    bool Flat() const { return flat_; }
    void SetFlat(bool value) { SetFlag(flat_, value); }
    bool Themed() const { return themed_; }
    void SetThemed(bool value) { SetFlag(themed_, value); }
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool ToggleButton() const { return toggleButton_; }
    void SetToggleButton(bool value) { SetFlag(toggleButton_, value); }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    // Not owned.
    forms::TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(forms::TPopupMenu* value) { dropDownMenu_ = value; }
    // The panel's size (the width reads 0 when there is no panel).
    int DropDownControlWidth() const { return panel_ ? panel_->Width() : 0; }
    void SetDropDownControlWidth(int value);
    int DropDownControlHeight() const { return panel_->Height(); }
    void SetDropDownControlHeight(int value);

    TQPXBitmap& Image() { return *image_; }
    // Parented to the button on first use: a panel nobody opened needs no window.
    TQPXDropDownControl& Panel();
    uint8_t MouseState() const { return mouseState_; }
    bool PanelOpen() const { return open_; }
    forms::TTimer& FocusTimer() { return *timer_; }
    HHOOK MoveHook() const { return moveHook_; }
    HHOOK ClickHook() const { return clickHook_; }

    // The layout, in client coordinates.
    forms::TRect MainRect() const;
    forms::TRect ArrowRect() const;
    forms::TRect ArrowGlyphRect() const;
    forms::TRect ImageRect() const;
    forms::TRect CaptionRect();
    int NaturalWidth();

    void Click() override;

    forms::TNotifyEvent OnDropDownClick;
    TGetDropDownControlEvent OnGetDropDownControl;
    forms::TNotifyEvent OnToggle;
    // Just before a menu or the panel is shown.
    forms::TNotifyEvent OnDropDown;

    // "HOOKMOUSEMOVEMESSAGE" and "HOOKMOUSECLICKMESSAGE", registered on first use.
    static UINT MoveHookMessage();
    static UINT ClickHookMessage();

protected:
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;
    void Notification(forms::TComponent* component, forms::TOperation operation) override;
    void MouseDown(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseMove(forms::TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, forms::TShiftState shift) override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

private:
    void SetFlag(bool& field, bool value);
    void SetMouseState(uint8_t value);
    void EndHotTracking();
    void InstallMoveHook();
    void RemoveMoveHook();
    void InstallClickHook();
    void RemoveClickHook();
    // Whether a click on the window (or the focus in it) keeps the panel open.
    bool KeepsPanelOpen(HWND window, bool click);
    void SizeDropDownControl();
    void TimerTick();
    void ReleaseDropDownControl();
    void PaintThemed(forms::TCanvas& canvas);
    void PaintClassic(forms::TCanvas& canvas);
    void PaintArrow(forms::TCanvas& canvas, bool themed);
    DWORD TextFormat() const;
    static LRESULT CALLBACK MoveHookProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ClickHookProc(int code, WPARAM wParam, LPARAM lParam);

    int style_ = dbsPlain;
    std::string shortCaption_;
    bool useShortCaption_ = false;
    bool showCaption_ = true;
    bool showCaptionPrefix_ = true;
    bool showDropDownArrow_ = true;
    bool flat_ = true;
    bool themed_ = true;
    bool down_ = false;
    bool toggleButton_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
    forms::TPopupMenu* dropDownMenu_ = nullptr;
    std::unique_ptr<TQPXBitmap> image_;
    // A component owned by the button: its window goes with the button's.
    TQPXDropDownControl* panel_ = nullptr;
    std::unique_ptr<forms::TTimer> timer_;
    uint8_t mouseState_ = 0;
    HHOOK moveHook_ = nullptr;
    HHOOK clickHook_ = nullptr;
    bool open_ = false;
    HWND focusAtOpen_ = nullptr;
    // The control shown in the panel; it belongs to whoever supplied it.
    forms::TWinControl* dropControl_ = nullptr;
    // Set while painting adjusts the image's look, whose change must not repaint again.
    bool paintingImage_ = false;
};

class TQPXDropDownButton : public TQPXCustomDropDownButton {
    RT_PUBLISHED
public:
    explicit TQPXDropDownButton(forms::TComponent* owner) : TQPXCustomDropDownButton(owner) {}
};

} // namespace toolbarlib
