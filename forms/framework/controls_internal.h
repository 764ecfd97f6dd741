// What the control files share and nobody else needs.
#pragma once

#include "forms/framework/controls.h"

#include <functional>

namespace forms::detail {

// The control the mouse is over (for CM_MOUSEENTER / CM_MOUSELEAVE), per thread.
TControl*& MouseControl();
// Forgets a control that goes away wherever the framework remembers it.
void ControlGone(TControl* control);
// A drag whose source or target goes away ends or forgets the target.
void DragControlGone(TControl* control);
// While control is the drag's source: what the message does to the drag; true when the drag
// used it up.
bool DragMessage(TControl* control, TMessage& message);
// A drag that a button press started begins where the press was (client coordinates of the
// control), not where the cursor has got to since.
void DragStartedAt(TControl* control, TPoint point);
// Escape pressed while a drag lasts, whichever window has the focus: cancels the drag and is
// used up. False for every other message.
bool CancelDragOnEscape(const MSG& msg);
// The module whose window classes the framework registers (the program or the library).
HINSTANCE ModuleInstance();
// Runs paint with canvas drawing on dc, a WM_PAINT's DC that the canvas only borrows: the canvas
// stays locked and holds dc until paint returns or raises.
void PaintOnCanvas(TControlCanvas& canvas, HDC dc, const std::function<void()>& paint);

} // namespace forms::detail
