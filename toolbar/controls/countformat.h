// Captions that show a count: a PARAM's format text with one integer.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <string>

namespace toolbarcontrols {

// The format with one integer; a format that does not take one stands as it is.
inline std::string FormatCount(const std::string& format, int count)
{
    try {
        return rt::Format(format, {count});
    } catch (const rt::Exception&) {
        return format;
    }
}

inline std::string FormatCount(const std::wstring& format, int count)
{
    return FormatCount(rt::WideToAnsi(format), count);
}

} // namespace toolbarcontrols
