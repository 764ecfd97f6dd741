// The frame behaviour of a wizard page: the UI toolkit's skinned frame (its background in the
// erase, its size notices, the transparent flag), built after this engine. The layer that makes
// the product's pages gives each page one; a page given none is a plain frame.
#pragma once

#include "forms/framework/controls.h"

class ISetupPageFrame {
public:
    virtual ~ISetupPageFrame() = default;
    // Transparent: the frame paints no background of its own; its parent's shows through.
    virtual bool Transparent() const = 0;
    virtual void SetTransparent(bool Value) = 0;
    // The page's messages the frame takes. False when the page's own handling follows.
    virtual bool Dispatch(forms::TWinControl& Page, forms::TMessage& Message) = 0;
};
