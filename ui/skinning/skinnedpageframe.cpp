#include "ui/skinning/skinnedpageframe.h"

namespace ui {

bool TSkinnedPageFrame::Dispatch(forms::TWinControl& Page, forms::TMessage& Message)
{
    return core_.Dispatch(Page, Message, [this, &Page](forms::TCanvas& canvas) {
        core_.PaintBackground(Page, canvas);
    });
}

} // namespace ui
