#include "toolbar/host/toolbarform.h"

RT_PUBLISH(TWebBrowserToolbarForm, TWebBrowserExplorerBandFrm)

TWebBrowserToolbarForm::TWebBrowserToolbarForm(forms::TComponent* owner)
    : TWebBrowserExplorerBandFrm(owner)
{
}

TWebBrowserToolbarForm::~TWebBrowserToolbarForm() = default;

void TWebBrowserToolbarForm::BandDestroying()
{
}
void TWebBrowserToolbarForm::BandHidden()
{
}
void TWebBrowserToolbarForm::BandShown()
{
}
void TWebBrowserToolbarForm::BandClosing()
{
}

bool TWebBrowserToolbarForm::FocusChanged(bool gotFocus, bool fromMouse,
                                          forms::TWinControl* control)
{
    return TWebBrowserExplorerBandFrm::FocusChanged(gotFocus, fromMouse, control);
}

void TWebBrowserToolbarForm::FormAttached()
{
}
int TWebBrowserToolbarForm::FocusDefaultControl()
{
    return 0;
}

void TWebBrowserToolbarForm::BandBeforeNavigate2(IUnknown*, IDispatch*, VARIANT*, VARIANT*,
                                                 VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*)
{
}
void TWebBrowserToolbarForm::BandDocumentComplete(IUnknown*, IDispatch*, VARIANT*)
{
}
void TWebBrowserToolbarForm::BandDownloadComplete(IUnknown*)
{
}
void TWebBrowserToolbarForm::BandNavigateComplete2(IUnknown*, IDispatch*, VARIANT*)
{
}

TWebBrowserExplorerBandFrm* NewToolbarForm(TIEToolbarBand&)
{
    return new TWebBrowserToolbarForm(nullptr);
}

TWebBrowserExplorerBandFrm* CreateToolbarForm()
{
    return new TWebBrowserToolbarForm(nullptr);
}
