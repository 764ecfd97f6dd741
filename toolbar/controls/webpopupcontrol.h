// "WebPopup": the non-visual control whose actions "ShowPopup" and "ShowUrl" open web content
// (an address, or the HTML of the control's stream "Content") in a drop-down container below the
// toolbar. The container pops up once the page has loaded, follows the toolbar while it is shown,
// closes after a delay or when its page navigates to the branding's script command
// "CloseWindow".
#pragma once

#include "forms/framework/timers.h"
#include "toolbar/controls/dropdowncontainer.h"
#include "toolbar/controls/webpopupbrowser.h"
#include "toolbar/engine/controls/controlobjects.h"

#include <memory>
#include <string>

namespace toolbarcontrols {

// A timer that counts the milliseconds of its ticks.
class TInternalTimer : public forms::TTimer {
public:
    using forms::TTimer::TTimer;
    int Elapsed = 0;
};

// What one show asks for.
struct TWebPopupSettings {
    std::wstring Url;
    int Width = 320;
    int Height = 240;
    int CloseDelay = 0; // seconds; 0 never closes
    bool AutoClose = false;
    bool CanResize = true;
    bool ShowScrollbars = true;
    bool FocusOnShow = false;
    rt::ComPtr<IStream> Content; // loaded instead of opening Url when set
};

class TWebPopupControl : public toolbarengine::TBaseNonVisualObject {
public:
    using TBaseNonVisualObject::TBaseNonVisualObject;
    // Stops the timer, takes the page off the container and frees both.
    ~TWebPopupControl() override;

    const char* ClassName() const override { return "TWebPopupControl"; }

    // Opens the settings' page in the container; it pops up at the first completed document or
    // navigation.
    void Show(const TWebPopupSettings& settings);
    // Where the container goes: the PARAMs "Left" and "Top" when both are integers, else below
    // the host window as "Align" says; kept inside the work area.
    POINT PopupPosition();
    // Every 50 ms while shown: follow the toolbar, count, close after the delay.
    void TimerTick();

    // Nil before the first show.
    TQPXIEDropDownContainer* Container() const { return container_.get(); }
    TWebPopupBrowser* Browser() const { return browser_.get(); }
    TInternalTimer* Timer() const { return timer_.get(); }
    // Milliseconds; 0 never closes.
    int CloseDelay() const { return closeDelay_; }
    bool PendingShow() const { return pendingShow_; }

protected:
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;

private:
    HWND HostWindow() const;
    TWebPopupSettings ParamSettings();
    void RunPendingShow();
    void CheckScript(const std::wstring& url, bool& cancel);

    std::unique_ptr<TQPXIEDropDownContainer> container_;
    std::unique_ptr<TWebPopupBrowser> browser_;
    std::unique_ptr<TInternalTimer> timer_;
    int closeDelay_ = 0;
    bool showScrollbars_ = true;
    bool pendingShow_ = false;
};

// The factory of the control type table's row "WebPopup" (the table lives in the engine, below
// this folder, so whoever builds the toolbar's table hands this in).
rt::ComPtr<IUnknown> NewWebPopupControl(ILiveContentEngine* liveContentEngine,
                                        toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
