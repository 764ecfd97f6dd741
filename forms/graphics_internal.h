// Helpers shared by the graphics sources, not part of the layer's interface.
#pragma once

#include "forms/graphics.h"

namespace forms {

// The bitmap handle a pattern brush is made from.
HBITMAP BrushPatternHandle(TBitmap& bitmap);

} // namespace forms
