#include "ui/cursorpos.h"

#include <utility>

namespace ui {

namespace {

TCursorPosOverride& Override()
{
    static TCursorPosOverride source;
    return source;
}

} // namespace

bool GetMouseCursorPos(POINT& point)
{
    if (Override())
        return Override()(point);
    return GetCursorPos(&point) != FALSE;
}

TCursorPosOverride SetCursorPosOverride(TCursorPosOverride source)
{
    return std::exchange(Override(), std::move(source));
}

} // namespace ui
