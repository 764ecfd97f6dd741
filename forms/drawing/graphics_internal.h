// Helpers shared by the graphics sources, not part of the layer's interface.
#pragma once

#include "forms/drawing/graphics.h"

namespace forms {

// The bitmap handle a pattern brush is made from.
HBITMAP BrushPatternHandle(TBitmap& bitmap);

// A logical palette of the given entries (at most 256). LOGPALETTE declares a one-entry array,
// so the entries are copied into a buffer of the real size rather than written past it.
HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int count);

} // namespace forms
