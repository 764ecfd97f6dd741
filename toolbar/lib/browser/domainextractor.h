// The host name of an address, by a table-driven scanner: http, https and nntp addresses give
// their host (an at sign inside it kept), ftp addresses their host without user, password and
// port, mailto addresses the part after the at sign. Anything else is refused.
#pragma once

#include "foundation/core/exceptions.h"

#include <string>
#include <string_view>

namespace toolbarlib {

// "Invalid address": an address the extractor refuses, or one the popup blocker cannot store.
RT_DECLARE_EXCEPTION(EInvalidAddress, EQPXException);

class TDomainExtractor {
public:
    // The host; raises EInvalidAddress "Invalid address". Backslashes count as slashes; the
    // letters of the scheme match in any case, the host keeps its own.
    static std::string Extract(std::string_view address);
};

} // namespace toolbarlib
