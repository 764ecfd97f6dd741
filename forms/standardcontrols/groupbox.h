// A group box: an etched frame with its caption in the top edge, holding child controls inside
// the frame.
#pragma once

#include "forms/framework/controls.h"

namespace forms {

class TGroupBox : public TCustomControl {
    RT_PUBLISHED
public:
    explicit TGroupBox(TComponent* owner);

protected:
    // Children are placed inside the frame, below the caption.
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;

private:
    int CaptionHeight();
};

} // namespace forms
