// The product's page base.
#include "setup/wizard/mvrsetupbasepage.h"

#include "ui/bitmaps/drawingtools.h"
#include "ui/skinning/skincontroller.h"

RT_PUBLISH(TMVRSetupBasePageFrm, TSetupBasePageFrm)

void TMVRSetupBasePageFrm::PreparePage()
{
    TSetupBasePageFrm::PreparePage();
    ui::InheritParentFontColor(this);
}

void TMVRSetupBasePageFrm::WndProc(forms::TMessage& message)
{
    // Its parent clips it and its paint is buffered: erasing nothing would leave the page black.
    // The panel behind paints the page's background instead.
    if (message.Msg == WM_ERASEBKGND && TransparentBackground()) {
        PaintParentBackground(Handle(), reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
    }
    TSetupBasePageFrm::WndProc(message);
}
