// Colours of the toolkit: the process-wide library of named colours filled from a skin's colour
// file, the parser of colour texts (skin files, pictures, styles and table markup use it) and
// colour arithmetic. Colours are forms::TColor values: 0x00BBGGRR, negative for system colours,
// clNone for no colour.
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/lists/stringlist.h"

#include <cstdint>
#include <string>

// One named colour.
struct TColorConstRec {
    std::string Name;
    forms::TColor Value;
};

// ---- named colours -----------------------------------------------------------------------------
// One library per process, sorted by name ignoring ASCII case, names unique in that comparison.
// Filled and read on the user-interface thread only.

// Adds the name, or replaces the value of the name already there.
void AddNamedColor(const std::string& name, forms::TColor value);
// The record of the name, or null (also before anything was added).
const TColorConstRec* FindNamedColor(const std::string& name);
bool LookupNamedColor(const std::string& name, forms::TColor& value);
// Frees the library; the program's start clears it so.
void ClearNamedColors();
// "name=colour" lines of a colour file. Lines that begin with "//" or a blank, or are blank, are
// skipped; names and values are taken untrimmed; a name given twice takes its first line's value.
void LoadNamedColors(const rt::TStrings& lines);

// ---- colour texts ------------------------------------------------------------------------------

// One colour literal, or "[a,b,...]": the per-channel average of the listed literals.
forms::TColor ParseColorText(const std::string& text);
// One literal: "#RRGGBB", a colour identifier (clRed, clBtnFace, clHyperlink, ...), a name of the
// library, or an integer ("$" for hexadecimal); 0 when it is none of them. The result is RGB
// (system and link colours resolved), clNone staying clNone.
forms::TColor ParseColorValue(const std::string& text);
// "#RRGGBB" as a colour; clNone when the text is empty, lacks the "#" or is not hexadecimal.
forms::TColor ParseHtmlColor(const std::string& text);
// Whether ParseColorText reads the text as a colour (each literal, or each piece of a "[...]"
// list, a "#" number, an identifier, a library name or an integer) rather than falling back
// to 0 for a text it does not know.
bool IsColorText(const std::string& text);
// ParseColorText for a text that is a colour; False (color unchanged) otherwise.
bool TryParseColorText(const std::string& text, forms::TColor& color);

// ---- arithmetic --------------------------------------------------------------------------------

// weight (0-255) is color1's share; both colours are resolved to RGB first.
forms::TColor BlendColors(forms::TColor color1, forms::TColor color2, uint8_t weight);
// percent (0-100) is color1's share; above 100 raises ERangeError.
forms::TColor BlendColorsPercent(forms::TColor color1, forms::TColor color2, int percent);
// textColor when its lightness stands out enough from backColor's, else black or white.
forms::TColor GetContrastingTextColor(forms::TColor textColor, forms::TColor backColor);
// The nearest colour the screen shows; clNone, and colours the system cannot match, unchanged.
forms::TColor GetNearestSolidColor(forms::TColor color);
// The low three bytes reversed (0x00RRGGBB <-> 0x00BBGGRR).
uint32_t SwapRedBlue(uint32_t value);
