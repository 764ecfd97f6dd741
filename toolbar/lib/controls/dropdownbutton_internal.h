// What the drop-down button's files share.
#pragma once

#include "forms/drawing/graphics.h"

#include <windows.h>

namespace toolbarlib::detail {

// The split button's arrow part and the room an arrow takes.
constexpr int kArrowPartWidth = 12;

inline bool IsEmpty(const forms::TRect& rect)
{
    return IsRectEmpty(&rect) != FALSE;
}

inline int EdgeHeight()
{
    return GetSystemMetrics(SM_CYEDGE);
}

} // namespace toolbarlib::detail
