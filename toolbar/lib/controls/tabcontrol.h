// An owner-drawn strip of tabs along any side of a page: the tabs that fit are shown, the rest
// are offered by an overflow button's menu; hot and pressed states follow the mouse (a thread
// mouse hook tells the strip that the mouse has left it), each tab has a hint, and one tab is
// selected. The skinned tab control derives from it.
#pragma once

#include "forms/framework/controls.h"
#include "forms/drawing/imagelist.h"
#include "forms/framework/menus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolbarlib {

class TQPXCustomTabControl;

// A tab's state flags.
enum : uint8_t {
    tsEnabled = 1,
    tsVisible = 2,
    tsDown = 4,
    tsSelected = 8,
    tsHot = 16,
    tsFocused = 32,
    tsSeparator = 64,
    tsDropDown = 128,
};

class TQPXCustomTab {
public:
    TQPXCustomTab() = default;
    virtual ~TQPXCustomTab() = default;
    TQPXCustomTab(const TQPXCustomTab&) = delete;
    TQPXCustomTab& operator=(const TQPXCustomTab&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    forms::TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(forms::TShortCut value) { shortCut_ = value; }
    // Off: the tab takes the largest tab size of its control.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    uint8_t State() const { return state_; }
    void SetState(uint8_t value);
    bool Enabled() const { return (state_ & tsEnabled) != 0; }
    bool Visible() const { return (state_ & tsVisible) != 0; }

    std::function<void(TQPXCustomTab* tab)> OnChange;

    virtual void Changed();
    virtual void Paint(TQPXCustomTabControl& control, forms::TCanvas& canvas,
                       const forms::TRect& rect);
    virtual int GetWidth(TQPXCustomTabControl& control, forms::TCanvas& canvas);
    virtual int GetHeight(TQPXCustomTabControl& control, forms::TCanvas& canvas);

private:
    std::string caption_;
    std::string hint_;
    forms::TShortCut shortCut_ = 0;
    bool autoSize_ = true;
    uint8_t state_ = tsEnabled | tsVisible;
};

// Makes the tabs of a control (the class of its tabs).
using TQPXTabClass = std::function<std::unique_ptr<TQPXCustomTab>()>;

// An item of the overflow menu: the tab it stands for.
class TInternalMenuItem : public forms::TMenuItem {
    RT_PUBLISHED
public:
    explicit TInternalMenuItem(forms::TComponent* owner) : TMenuItem(owner) {}
    int TabIndex = -1;
};

using TTabClickEvent = std::function<void(rt::TPersistent* sender, int index)>;
using TTabChangingEvent =
    std::function<void(rt::TPersistent* sender, int newIndex, bool& allow, int oldIndex)>;
using TTabChangeEvent = std::function<void(rt::TPersistent* sender, int newIndex, int oldIndex)>;

class TQPXCustomTabControl : public forms::TCustomControl {
    RT_PUBLISHED
public:
    explicit TQPXCustomTabControl(forms::TComponent* owner);
    ~TQPXCustomTabControl() override;

    virtual void PaintBackground(forms::TCanvas& canvas, const forms::TRect& rect);
    virtual void PaintOverflowButton(forms::TCanvas& canvas, const forms::TRect& rect);
    // The picture of a tab in the overflow menu; null when none.
    virtual forms::TGraphic* GetTabImage(int index);
    virtual TQPXTabClass GetTabClass();
    virtual void GetTabRect(int index, forms::TRect& rect);
    virtual void GetOverflowButtonRect(forms::TRect& rect);
    virtual int GetOverflowButtonHeight() { return 20; }
    virtual int GetOverflowButtonWidth() { return 20; }
    virtual int AddTab();

    void BeginUpdate();
    void EndUpdate();
    TQPXCustomTab* GetTab(int index) const { return tabs_.at(static_cast<size_t>(index)).get(); }
    int GetTabCount() const { return static_cast<int>(tabs_.size()); }
    int GetActiveTabIndex() const;
    void SetActiveTabIndex(int index);

    // 0 left, 1 right, 2 top, 3 bottom: the side of the page the strip lies on.
    int TabPosition() const { return tabPosition_; }
    void SetTabPosition(int value);
    int TabSpacing() const { return tabSpacing_; }
    void SetTabSpacing(int value);
    int XBorder() const { return xBorder_; }
    void SetXBorder(int value);
    int YBorder() const { return yBorder_; }
    void SetYBorder(int value);
    bool Vertical() const { return tabPosition_ == 0 || tabPosition_ == 1; }

    // The last tab that fits (-1 when none), the pressed tab (-1 when none), the overflow
    // button's flags (tsDown while pressed, tsHot while hot).
    int LastFittingTab() const { return lastFit_; }
    int PressedTab() const { return pressed_; }
    uint8_t OverflowButtonState() const { return overflowState_; }
    bool HasOverflow() const;
    // The tab under a client point, -1 when none.
    int TabAtPos(int x, int y);
    bool MouseHookInstalled() const { return hook_ != nullptr; }
    HHOOK MouseHook() const { return hook_; }
    // Fills the overflow menu with the tabs that do not fit (the menu's items, shown by the
    // overflow button).
    void BuildOverflowMenu();
    forms::TPopupMenu& OverflowMenu() { return *menu_; }
    forms::TCustomImageList& OverflowImages() { return *images_; }
    // The strip's size across: its natural height (horizontal strips) or width (vertical).
    int NaturalHeight();
    int NaturalWidth();

    TTabClickEvent OnTabClick;
    TTabChangingEvent OnChanging;
    TTabChangeEvent OnChange;

    // "HOOKTABCONTROLMOUSEMESSAGE", registered on first use.
    static UINT HookMessage();

protected:
    void CreateParams(forms::TCreateParams& params) override;
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;
    void MouseDown(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseMove(forms::TShiftState shift, int x, int y) override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void Resize() override;
    // A tab's change notification.
    void TabChanged(TQPXCustomTab* tab);
    void Measure();
    void Layout();
    // The tab's size as laid out (AutoSize off: the largest tab size; hidden: 0 x 0).
    forms::TSize TabSize(int index);
    forms::TRect TabArea() const;
    forms::TCanvas& MeasureCanvas();
    void EndHotTracking();

private:
    // Stores a value the layout depends on and lays out again when it changed.
    void SetLayoutValue(int& field, int value);
    // Sets the state flag on the tab at marked (none for -1) and clears it on the others up to
    // last, in one update.
    void MarkTab(uint8_t flag, int marked, int last);
    int FitTabs(bool reserveButton);
    int LastVisibleTab() const;
    void InstallHook();
    void RemoveHook();
    void ShowOverflowMenu();
    void UpdateHint(const std::string& hint);
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

    std::vector<std::unique_ptr<TQPXCustomTab>> tabs_;
    int tabPosition_ = 2;
    int xBorder_ = 0;
    int yBorder_ = 0;
    int tabSpacing_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    int lastFit_ = -1;
    int pressed_ = -1;
    uint8_t overflowState_ = 0;
    std::unique_ptr<forms::TCustomImageList> images_;
    std::unique_ptr<forms::TPopupMenu> menu_;
    int updateCount_ = 0;
    bool pending_ = true;
    HHOOK hook_ = nullptr;
    forms::TRect repaintArea_{};
    std::unique_ptr<forms::TBitmap> measureBitmap_;
};

} // namespace toolbarlib
