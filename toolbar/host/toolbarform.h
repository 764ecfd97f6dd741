// The toolbar's band form: when the band shows, it opens the signed content repository, builds
// the component engine from the toolbar and preferences definitions, creates the control objects
// in one row with an overflow drop-down and raises the toolbar's events; hiding the band tears
// all of it down again. It runs the browser actions only the form can (navigating, reading the
// page) and hands four browser events to the engine and the controls.
#pragma once

#include "config/toolbarcominterfaces.h"
#include "network/repository/livecontentengineinterface.h"
#include "toolbar/host/ieeventsdispatcher.h"
#include "toolbar/host/toolbarband.h"
#include "toolbar/lib/properties/propertylist.h"

#include <memory>
#include <string>
#include <vector>

namespace toolbarengine {
struct IKVOControlInternal;
}
namespace toolbarlib {
class TPopupBlocker;
class TQPXDropDownButton;
class TSkinnedFrm;
} // namespace toolbarlib

class TIEToolbarBand;
class TToolbarFormActions;

class TWebBrowserToolbarForm : public TWebBrowserExplorerBandFrm, public IToolbarBandForm {
    RT_PUBLISHED
public:
    // Hidden, 794 by 30, the button face colour; the start-up timer (55 ms) runs from here.
    explicit TWebBrowserToolbarForm(forms::TComponent* owner);
    ~TWebBrowserToolbarForm() override;

    // Band form slots.
    void BandDestroying() override;
    // The teardown: events, controls, engines (see the .cpp).
    void BandHidden() override;
    // The start-up: repository, definitions, engine, controls, events (see the .cpp).
    void BandShown() override;
    void BandClosing() override;
    bool FocusChanged(bool gotFocus, bool fromMouse, forms::TWinControl* control) override;
    int MinWidth() override { return 200; }
    int IdealWidth() override { return 500; }
    void FormAttached() override;
    int FocusDefaultControl() override;
    void AdjustToolbarWidth() override {}

    // The browser's events, from the band.
    void BandBeforeNavigate2(IUnknown* sender, IDispatch* dispatch, VARIANT* url, VARIANT* flags,
                             VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers,
                             VARIANT_BOOL* cancel) override;
    void BandDocumentComplete(IUnknown* sender, IDispatch* dispatch, VARIANT* url) override;
    void BandDownloadComplete(IUnknown* sender) override;
    void BandNavigateComplete2(IUnknown* sender, IDispatch* dispatch, VARIANT* url) override;

    // The browser actions the form offers the engine, by name (ignoring case); E_FAIL for a name
    // it does not know.
    HRESULT ExecuteBrowserAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result);

    // Lays the controls out in one row; those that do not fit go into the overflow drop-down.
    void LayoutControls();

    // What the toolbar holds now (nil or empty outside start-up and teardown).
    IComponentEngine* Engine() const { return engine_.Get(); }
    ILiveContentEngine* LiveContentEngine() const { return liveContentEngine_.Get(); }
    IIEEventsDispatcher* Dispatcher() const { return dispatcher_.Get(); }
    const std::vector<rt::ComPtr<IUnknown>>& ControlObjects() const { return controls_; }
    // Where the last start spent its time, in milliseconds (for measuring the start).
    struct TStartTimes {
        double Engines = 0;
        double ControlObjects = 0;
        double InitializeControls = 0;
        double Layout = 0;
    };
    const TStartTimes& StartTimes() const { return startTimes_; }
    toolbarlib::TPopupBlocker* PopupBlocker() const { return popupBlocker_.get(); }
    toolbarlib::TQPXDropDownButton* OverflowButton() const { return overflowButton_.get(); }
    toolbarlib::TSkinnedFrm* OverflowPanel() const { return overflowPanel_.get(); }
    forms::TWinControl* FocusControlWindow() const;
    bool IsShown() const { return shown_; }
    bool StartupRowDone() const { return startupRowDone_; }
    forms::TTimer* InitTimer() const { return initTimer_.get(); }

protected:
    void CreateParams(forms::TCreateParams& params) override;
    void Resize() override;
    void AlignControls(forms::TControl* control, forms::TRect& rect) override;
    void DoHide() override;

private:
    class TUpdateGuard;
    class TFormProc;

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    bool StartEngines();
    void CreateControls();
    void CreateControlObject(toolbarengine::IKVOControlInternal* control, int& x);
    void FreeControls();
    void RaiseEngineEvent(const wchar_t* name);
    void SetEngineValue(const std::wstring& name, const std::wstring& value);
    std::wstring EngineValue(const std::wstring& name);
    void InitTimerTimer();
    void BandMoved();
    bool FormProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void RestoreFormProc();

    HRESULT Navigate(toolbarlib::IPropertyList* parameters);
    HRESULT GetBrowserSelectedText(rt::Variant& result);
    HRESULT ShowCheckboxDialog(toolbarlib::IPropertyList* parameters);

    rt::ComPtr<IIEEventsDispatcher> dispatcher_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<IComponentEngine> engine_;
    rt::ComPtr<TToolbarFormActions> actions_;
    std::vector<rt::ComPtr<IUnknown>> controls_;
    TStartTimes startTimes_;
    rt::ComPtr<IUnknown> focusControl_;
    std::unique_ptr<toolbarlib::TPopupBlocker> popupBlocker_;
    std::unique_ptr<toolbarlib::TSkinnedFrm> overflowPanel_;
    std::unique_ptr<toolbarlib::TQPXDropDownButton> overflowButton_;
    HWND controlsWindow_ = nullptr;
    int updateCount_ = 0;
    bool layoutPending_ = false;
    int layoutRunning_ = 0;
    forms::TSize panelSize_{};
    std::unique_ptr<TFormProc> formProc_;
    std::unique_ptr<forms::TTimer> initTimer_;
    bool shown_ = false;
    bool startupRowDone_ = false;
    bool backgroundPainted_ = false;
    bool closing_ = false;
    bool hintsAcquired_ = false;
};

// The class factory's form creator: a toolbar form without owner for the band.
TWebBrowserExplorerBandFrm* NewToolbarForm(TIEToolbarBand& band);
// A toolbar form on its own, without owner (the export CreateToolbar hands it out).
TWebBrowserExplorerBandFrm* CreateToolbarForm();
// Fills the rows of the control type table whose control objects live with the toolbar's own
// controls (once per process; the form does it before it creates controls).
void FillControlTypeTable();
