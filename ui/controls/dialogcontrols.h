// The toolkit's controls for the dialogs of the layers built before it: the header panel, form
// panel and panel skin of the installer's close-programs dialog and stopper form, and the header
// panel, check boxes and links of the error dialog. The program hands these in at start-up.
#pragma once

#include "installer/jobs/stoppercontrols.h"
#include "network/errors/errordialogcontrols.h"

namespace ui {

// TQPXPanel2004 header, TQPXPanel form panel, skinned by a TQPXPanelSkinController.
class TStopperControls : public IStopperControls {
public:
    forms::TWinControl* NewHeaderPanel(forms::TComponent* Owner) override;
    void SetHeaderIcon(forms::TWinControl& Panel, forms::TIcon& Icon) override;
    forms::TCustomPanel* NewFormPanel(forms::TComponent* Owner) override;
    void SkinFormPanel(forms::TForm& Form, forms::TCustomPanel& Panel,
                       const std::string& ServiceName) override;
};

// TQPXPanel2004 header, TCheckBox95 check boxes, THyperLink links.
class TErrorDialogControls : public IErrorDialogControls {
public:
    forms::TWinControl* NewHeaderPanel(forms::TComponent* Owner) override;
    void SetHeaderIcon(forms::TWinControl& Panel, forms::TIcon& Icon) override;
    void SetHeaderDrawBottomFrame(forms::TWinControl& Panel, bool Value) override;
    forms::TCheckBox* NewCheckBox(forms::TComponent* Owner) override;
    forms::TControl* NewLink(forms::TComponent* Owner) override;
};

} // namespace ui
