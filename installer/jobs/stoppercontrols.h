// The UI toolkit's controls of the close-programs dialog and the stopper form: a header panel
// with a caption and an icon, and a form panel that a panel skin controller paints. The toolkit
// is built after this engine: the program hands its maker in at start-up; until it has, both
// forms use plain panels.
#pragma once

#include "forms/drawing/icon.h"
#include "forms/framework/controls.h"
#include "forms/framework/forms.h"
#include "forms/framework/panels.h"

#include <string>

class IStopperControls {
public:
    virtual ~IStopperControls() = default;
    // A header panel owned by Owner; its title is the control's caption.
    virtual forms::TWinControl* NewHeaderPanel(forms::TComponent* Owner) = 0;
    // The panel keeps a copy of the icon.
    virtual void SetHeaderIcon(forms::TWinControl& Panel, forms::TIcon& Icon) = 0;
    virtual forms::TCustomPanel* NewFormPanel(forms::TComponent* Owner) = 0;
    // Form's panel painted by the panel skin ServiceName of the branding's default skin (its
    // named colours registered first); nothing without a default skin. The form owns what this
    // makes.
    virtual void SkinFormPanel(forms::TForm& Form, forms::TCustomPanel& Panel,
                               const std::string& ServiceName) = 0;
};

// Not owned; null returns to the plain panels. Returns the controls it replaced.
IStopperControls* SetStopperControls(IStopperControls* Controls);
