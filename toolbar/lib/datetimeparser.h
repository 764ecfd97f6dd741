// A date-time read from text by a format picture (cookie expiry dates and the like).
#pragma once

#include "runtime/text/datetime.h"

#include <string>
#include <vector>

namespace toolbarlib {

// Picture letters (any case): d, m, y, h, n, s, z, "am/pm", "ampm", "a/p", quoted literals, and
// c, ddddd, dddddd, t, tt for the locale's formats. monthNames serve "mmm" and longer. Without
// useGivenAmPm the locale's AM and PM texts are used. With gmt and "GMT" in the text the result
// is turned from GMT into local time. Raises EConvertError for what does not make a date-time.
rt::TDateTime ParseDateTimeByFormat(const std::string& text, const std::string& picture,
                                    const std::vector<std::string>& monthNames, bool gmt,
                                    bool useGivenAmPm, const std::string& amText,
                                    const std::string& pmText);

// The local time zone's bias in minutes (UTC = local + bias) that the GMT conversion uses;
// a hook replaces the system's answer (nil restores it).
using TTimeZoneBiasHook = int (*)();
TTimeZoneBiasHook SetTimeZoneBiasHook(TTimeZoneBiasHook hook);

} // namespace toolbarlib
