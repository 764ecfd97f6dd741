// How a label measures and draws its text: shared by the framework's label and the toolkit's
// labels built beside it, so that all of them size and grey out their captions alike.
#pragma once

#include "forms/drawing/graphics.h"

#include <windows.h>

#include <string>

namespace forms {

// The text a label measures: an empty caption, or a lone "&" shown as an accelerator, counts as
// one space, so that an empty label keeps the height of a line.
std::string LabelMeasureText(std::string text, bool showAccelChar);

// Draws (or with DT_CALCRECT measures) text into rect on dc, in the font already selected and
// with a transparent background: in color when enabled or measuring, otherwise embossed in the
// button highlight and shadow colours.
void DrawLabelText(HDC dc, const std::string& text, RECT& rect, UINT flags, bool enabled,
                   TColor color);

} // namespace forms
