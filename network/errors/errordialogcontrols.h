// The UI toolkit's controls of the error dialog: the header panel (icon, caption, a frame line
// along its bottom edge), the check boxes and the links. The toolkit is built after this layer:
// the program hands its maker in at start-up; until it has, the dialog uses small controls of
// its own.
#pragma once

#include "forms/drawing/icon.h"
#include "forms/framework/controls.h"
#include "forms/standardcontrols/stdctrls.h"

class IErrorDialogControls {
public:
    virtual ~IErrorDialogControls() = default;
    // A header panel owned by Owner; its title is the control's caption.
    virtual forms::TWinControl* NewHeaderPanel(forms::TComponent* Owner) = 0;
    // The panel keeps a copy of the icon.
    virtual void SetHeaderIcon(forms::TWinControl& Panel, forms::TIcon& Icon) = 0;
    virtual void SetHeaderDrawBottomFrame(forms::TWinControl& Panel, bool Value) = 0;
    virtual forms::TCheckBox* NewCheckBox(forms::TComponent* Owner) = 0;
    // A link: its caption is the text, OnClick its action; it may size itself to the text.
    virtual forms::TControl* NewLink(forms::TComponent* Owner) = 0;
};

// Not owned; null returns to the dialog's own controls. Returns the controls it replaced.
IErrorDialogControls* SetErrorDialogControls(IErrorDialogControls* Controls);
