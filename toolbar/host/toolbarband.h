// The toolbar's band: it makes the toolbar form through the creator it is given and hands it
// four of the browser's events.
#pragma once

#include "toolbar/host/webbrowserband.h"

#include <functional>
#include <string>

// What the toolbar form hears of the browser through its band. The arguments are the browser's
// own (by-reference ones writable: a set cancel flag stops the navigation).
class IToolbarBandForm {
public:
    virtual void BandBeforeNavigate2(IUnknown* sender, IDispatch* dispatch, VARIANT* url,
                                     VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                     VARIANT* headers, VARIANT_BOOL* cancel) = 0;
    virtual void BandDocumentComplete(IUnknown* sender, IDispatch* dispatch, VARIANT* url) = 0;
    virtual void BandDownloadComplete(IUnknown* sender) = 0;
    virtual void BandNavigateComplete2(IUnknown* sender, IDispatch* dispatch, VARIANT* url) = 0;

protected:
    ~IToolbarBandForm() = default;
};

class TIEToolbarBand;
// Makes the toolbar form of a band, without owner; the form implements IToolbarBandForm to hear
// the browser's events. The class factory hands the band its creator.
using TToolbarFormCreator = std::function<TWebBrowserExplorerBandFrm*(TIEToolbarBand& band)>;

class TIEToolbarBand : public TWebBrowserExplorerBand {
public:
    explicit TIEToolbarBand(TToolbarFormCreator creator);

    TWebBrowserExplorerBandFrm* ToolbarForm() const { return toolbarForm_; }

protected:
    HRESULT DoCloseDW() override;
    HRESULT DoGetClassID(CLSID& classID) override;
    TBaseExplorerBandFrm* CreateBandForm() override;
    bool HasFocusInBand() override;
    bool AllowToolbarMode() override { return true; }
    HRESULT TabIntoBand() override;

private:
    IToolbarBandForm* FormEvents() const;

    TToolbarFormCreator creator_;
    TWebBrowserExplorerBandFrm* toolbarForm_ = nullptr;
    std::string classIdText_;
};
