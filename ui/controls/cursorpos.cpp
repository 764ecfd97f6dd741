#include "ui/controls/cursorpos.h"

#include "runtime/core/seam.h"

#include <utility>

namespace ui {

namespace {

rt::TSeam<TCursorPosOverride>& Override()
{
    static rt::TSeam<TCursorPosOverride> seam;
    return seam;
}

} // namespace

bool GetMouseCursorPos(POINT& point)
{
    if (const TCursorPosOverride hook = Override().Get())
        return hook(point);
    return GetCursorPos(&point) != FALSE;
}

TCursorPosOverride SetCursorPosOverride(TCursorPosOverride source)
{
    return Override().Set(std::move(source));
}

} // namespace ui
