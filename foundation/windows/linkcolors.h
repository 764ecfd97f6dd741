// The browser's link colours as the pseudo colours 0x80000082..0x80000084, so
// controls can draw links the way the user's browser does.
#pragma once

#include "forms/drawing/graphics.h"

#include <string>

constexpr forms::TColor clIELink = static_cast<forms::TColor>(0x80000082);
constexpr forms::TColor clIEVisitedLink = static_cast<forms::TColor>(0x80000083);
constexpr forms::TColor clIEHoverLink = static_cast<forms::TColor>(0x80000084);

// "red,green,blue" (decimal) as a colour; anything else gives pure blue (0xFF0000).
forms::TColor ParseRGBColorText(const std::string& text);
// Reads the browser setting: 0 link, 1 visited link, 2 hover link.
forms::TColor ReadIELinkColor(int index);
// Each read once, then kept for the rest of the process.
forms::TColor GetIELinkColor();
forms::TColor GetIEVisitedLinkColor();
forms::TColor GetIEHoverLinkColor();

// Lets ColorToRGB answer the three pseudo colours.
void InstallLinkColorHook();
