// Locale-independent text conversions of property values, and the exact Variant type tests that
// actions and controls make before they read a parameter.
#pragma once

#include "runtime/lists/stringlist.h"
#include "runtime/text/datetime.h"
#include "runtime/variants/variant.h"

#include <string>

namespace toolbarlib {

// A decimal number with "." as separator: the integer part (a 32-bit integer text) and an
// optional fraction after the first "."; an unreadable fraction leaves the integer part alone.
// False only when the integer part is unreadable.
bool TryStrToFloatInvariant(const std::string& text, double& value);
// "yyyy-mm-dd[ hh:nn:ss]", else a whole day number, else a number as TryStrToFloatInvariant.
bool TryStrToDateTimeInvariant(const std::string& text, rt::TDateTime& value);
// The list becomes the comma-delimited items of text (quoted items keep their commas).
void AssignCommaDelimitedText(const std::string& text, rt::TStrings& list);

// Exact type codes after following by-reference variants (array and by-reference flags of the
// target are not stripped). An 8-bit string is not a "string value" here, a single is.
bool VarIsStringValue(const rt::Variant& value);
bool VarIsBooleanValue(const rt::Variant& value);
bool VarIsIntegerValue(const rt::Variant& value);

} // namespace toolbarlib
