// Identifiers of the browser's interfaces that the platform headers here declare without a
// linkable identifier: the event interfaces of the browser and of a page's window, the Flash
// player's interface and the ShellWindows class.
#pragma once

#include "runtime/com/com.h"

namespace toolbarlib {

inline constexpr IID kWebBrowserEvents2IID =
    rt::detail::ParseGuid("34A715A0-6587-11D0-924A-0020AFC7AC4D");
inline constexpr IID kWebBrowserEventsIID =
    rt::detail::ParseGuid("EAB22AC2-30C1-11CF-A7EB-0000C05BAE0B");
inline constexpr IID kHTMLWindowEvents2IID =
    rt::detail::ParseGuid("3050F625-98B5-11CF-BB82-00AA00BDCE0B");
inline constexpr IID kFlashPlayerIID =
    rt::detail::ParseGuid("D27CDB6C-AE6D-11CF-96B8-444553540000");
inline constexpr CLSID kShellWindowsClass =
    rt::detail::ParseGuid("9BA05972-F6A8-11CF-A442-00A0C90A8F39");

} // namespace toolbarlib
