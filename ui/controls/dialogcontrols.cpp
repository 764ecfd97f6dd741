#include "ui/controls/dialogcontrols.h"

#include "ui/controls/enhbuttons.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/hyperlinks.h"
#include "ui/controls/qpxpanels.h"
#include "ui/skinning/skincontroller.h"

namespace ui {

using namespace forms;

namespace {

// The panels were made by these makers: anything else is a caller's fault.
TQPXPanel2004& MadeHeaderPanel(TWinControl& panel)
{
    return dynamic_cast<TQPXPanel2004&>(panel);
}

} // namespace

TWinControl* TStopperControls::NewHeaderPanel(TComponent* Owner)
{
    return new TQPXPanel2004(Owner);
}

void TStopperControls::SetHeaderIcon(TWinControl& Panel, TIcon& Icon)
{
    MadeHeaderPanel(Panel).SetIcon(&Icon);
}

TCustomPanel* TStopperControls::NewFormPanel(TComponent* Owner)
{
    return new TQPXPanel(Owner);
}

void TStopperControls::SkinFormPanel(TForm& Form, TCustomPanel& Panel,
                                     const std::string& ServiceName)
{
    SkinPanelWithDefaultSkin(Form, Panel, ServiceName);
}

TWinControl* TErrorDialogControls::NewHeaderPanel(TComponent* Owner)
{
    return new TQPXPanel2004(Owner);
}

void TErrorDialogControls::SetHeaderIcon(TWinControl& Panel, TIcon& Icon)
{
    MadeHeaderPanel(Panel).SetIcon(&Icon);
}

void TErrorDialogControls::SetHeaderDrawBottomFrame(TWinControl& Panel, bool Value)
{
    MadeHeaderPanel(Panel).SetDrawBottomFrame(Value);
}

TCheckBox* TErrorDialogControls::NewCheckBox(TComponent* Owner)
{
    return new TCheckBox95(Owner);
}

TControl* TErrorDialogControls::NewLink(TComponent* Owner)
{
    return new THyperLink(Owner);
}

} // namespace ui
