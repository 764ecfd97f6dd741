// The toolbar's band form: when the band shows, it opens the signed content repository, builds
// the component engine from the toolbar and preferences definitions, creates the control objects
// in one row with an overflow drop-down and raises the toolbar's events; hiding the band tears
// all of it down again. It runs the browser actions only the form can (navigating, reading the
// page) and hands four browser events to the engine and the controls.
#pragma once

#include "toolbar/host/toolbarband.h"

class TIEToolbarBand;

class TWebBrowserToolbarForm : public TWebBrowserExplorerBandFrm, public IToolbarBandForm {
    RT_PUBLISHED
public:
    explicit TWebBrowserToolbarForm(forms::TComponent* owner);
    ~TWebBrowserToolbarForm() override;

    // Band form slots.
    void BandDestroying() override;
    void BandHidden() override;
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
};

// The class factory's form creator: a toolbar form without owner for the band.
TWebBrowserExplorerBandFrm* NewToolbarForm(TIEToolbarBand& band);
// A toolbar form on its own, without owner (the export CreateToolbar hands it out).
TWebBrowserExplorerBandFrm* CreateToolbarForm();
