// The branding text table of the toolbar, ResourceStrings.txt: UTF-16 lines (little-endian, or
// big-endian after the mark FE FF) of the form name="text". The toolbar takes each text as
// written, without escapes or placeholders.
#pragma once

#include "foundation/lists/stringmaps.h"

#include <functional>
#include <string>

namespace toolbarlib {

// The lines of UTF-16 bytes (a leading byte-order mark skipped; line ends CR, LF or CR LF).
std::vector<std::wstring> SplitUtf16Lines(const std::string& bytes);

// Adds every line holding "=" to map: the name before the first "=", the text from the second
// character after it up to the line's last character (the quotes). A name already present keeps
// its first text; onDuplicate hears of the repeat and loading goes on.
void ParseResourceStrings(const std::string& bytes, TQPXWideStringValueMap& map,
                          const std::function<void(const std::string& name)>& onDuplicate);

} // namespace toolbarlib
