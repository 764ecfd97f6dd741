// The e-mail address check of the error dialog: a dotted local part or a quoted string, "@", and
// dotted domain words or a domain literal.
#pragma once

#include <string>

// With requireDomainDot the domain must have at least two words.
bool IsValidEmailAddress(const std::string& address, bool requireDomainDot);
