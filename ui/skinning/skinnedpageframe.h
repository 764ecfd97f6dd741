// The skinned frame for the setup wizard's pages, whose base class comes from the installer
// engine: the page owns this object and hands it its messages.
#pragma once

#include "installer/wizard/setuppageframe.h"
#include "ui/skinning/skinnedframe.h"

#include <memory>

namespace ui {

class TSkinnedPageFrame : public ISetupPageFrame {
public:
    bool Transparent() const override { return core_.Transparent(); }
    void SetTransparent(bool Value) override { core_.SetTransparent(Value); }
    bool Dispatch(forms::TWinControl& Page, forms::TMessage& Message) override;

    TSkinnedFrameCore& Core() { return core_; }

private:
    TSkinnedFrameCore core_;
};

inline std::unique_ptr<ISetupPageFrame> NewSkinnedPageFrame()
{
    return std::make_unique<TSkinnedPageFrame>();
}

} // namespace ui
