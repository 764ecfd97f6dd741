// "PopupBlockerButton": a drop-down toggle button over the browser window's popup blocker. It
// shows whether popups are blocked and how many were, switches the blocker on and off, allows
// the current site or page, resets the count and opens the blocker's options. A blocked popup
// fires "OnPopupBlocked" and may animate the button, play a sound and show an alert cursor over
// the page for a few seconds.
#pragma once

#include "forms/framework/timers.h"
#include "toolbar/engine/controls/standardcontrols.h"
#include "toolbar/lib/popups/popupblocker.h"

#include <windows.h>

#include <memory>
#include <string>

namespace toolbarcontrols {

class TTBPopupBlockerControl : public toolbarengine::TTBDropdownButton {
public:
    TTBPopupBlockerControl(ILiveContentEngine* liveContentEngine,
                           toolbarengine::IKVOControl* control);
    ~TTBPopupBlockerControl() override;

    const char* ClassName() const override { return "TTBPopupBlockerControl"; }
    // The base's; then a toggle button (down while the blocker is off) bound to the blocker.
    HRESULT InitializeControl() override;
    // The base's; the blocker's events are let go, since the blocker may outlive the control.
    HRESULT FinalizeControl() override;
    // The base's; then the shared values into the blocker's settings, the binding to the
    // blocker, and the captions and picture again.
    void ApplyParams() override;

    HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown* sender, IDispatch* dispatch, VARIANT* url,
                                              VARIANT* flags, VARIANT* targetFrame,
                                              VARIANT* postData, VARIANT* headers,
                                              VARIANT_BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown* sender, IDispatch* dispatch,
                                               VARIANT* url) override;

    // Enables the blocker from "PopupBlockerEnabled" and attaches it to the browser while the
    // button is visible and the blocker enabled (else detaches it); then ResetState.
    void ApplyBlockerState();
    // Ends an animation, resets the blocker's expectations on an ordinary page, publishes the
    // counts and the allowed sites, and refreshes.
    void ResetState();
    // The button's state, captions and picture, and the menu items, from the blocker.
    void Refresh();

    // The commands. Toggle is the button's toggle event: the blocker follows the button.
    void Toggle();
    // The enable item: inverts the button's Down state (which toggles).
    void EnableItemClick();
    // Adds a site exception for the page and reloads it; a failure is traced and told to the
    // user.
    void AllowThisSite();
    void AllowThisPageOnly();
    void ResetCount();
    void ShowOptions();

    // The blocker's notifications.
    void PopupBlocked(const std::string& url, int32_t count);
    void PopupAllowed(const std::string& url);
    // The animation timer's tick.
    void Tick();

    // The caption (long or short) for the blocker's state.
    std::string Caption(bool shortForm);
    // The picture's name for a page address (the next animation frame while animating).
    std::string PictureFor(const std::string& address);

    // What the control is showing.
    const std::string& PictureName() const { return pictureName_; }
    const std::string& PageAddress() const { return pageAddress_; }
    int Countdown() const { return countdown_; }
    forms::TTimer& Timer() const { return *timer_; }
    forms::TMenuItem* EnableItem() const { return enableItem_; }
    forms::TMenuItem* AllowSiteItem() const { return allowSiteItem_; }
    forms::TMenuItem* AllowPageItem() const { return allowPageItem_; }
    // The page's content window while it is subclassed, else 0.
    HWND SubclassedWindow() const { return contentWindow_; }
    bool CursorShown() const { return cursorShown_; }
    HCURSOR AlertCursor() const { return cursor_; }
    // The temporary copy of the last alert sound played (deleted with the next one).
    const std::wstring& SoundFile() const { return soundFile_; }

protected:
    // The base's items (from child controls), then the blocker's items.
    void BuildMenu() override;
    // The allow items are disabled on a page the blocker already allows.
    void DoMenuPopup() override;

private:
    bool BooleanValue(const wchar_t* name);
    // Down := the blocker is off, without running the toggle.
    void SyncDown();
    std::string ParamText(const wchar_t* name);
    // The browser's LocationURL; empty without a browser.
    std::string LocationUrl();
    void NavigateAgain();
    void PublishCounts();
    void PublishAllowedUrls();
    // Copies the shared values into the blocker's settings.
    void CopySharedValues();
    void ShowPicture(const std::string& name);
    void StartAnimation();
    void PlayAlertSound();
    void ShowAlertCursor();
    void HideAlertCursor();
    // The last "Internet Explorer_Server" child of the browser's window, subclassed.
    void SubclassContentWindow();
    void RestoreContentWindow();
    // A copy of the STREAM in a new temporary file; empty when there is none.
    std::wstring StreamToTempFile(const wchar_t* name);
    void AllowPage(uint8_t kind);

    static LRESULT CALLBACK ContentWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);

    std::unique_ptr<forms::TTimer> timer_;
    int countdown_ = 0;
    forms::TMenuItem* enableItem_ = nullptr;
    forms::TMenuItem* allowSiteItem_ = nullptr;
    forms::TMenuItem* allowPageItem_ = nullptr;
    std::string pageAddress_;
    std::string frameName_;
    std::string pictureName_;
    HWND contentWindow_ = nullptr;
    WNDPROC previousProc_ = nullptr;
    bool unicodeWindow_ = false;
    bool cursorShown_ = false;
    HCURSOR cursor_ = nullptr;
    std::wstring soundFile_;
    bool bound_ = false;
    bool syncingDown_ = false;
};

rt::ComPtr<IUnknown> NewPopupBlockerControl(ILiveContentEngine* liveContentEngine,
                                            toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
