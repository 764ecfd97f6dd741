// The arguments of an IDispatch call as the handlers of the toolbar see them: in the caller's
// order (DISPPARAMS holds them last first), by-reference ones followed to their values, and
// written back into the caller's storage afterwards.
#pragma once

#include "runtime/variants/variant.h"

#include <oaidl.h>

#include <vector>

namespace toolbarlib {

// Copies of the arguments, first argument first; a by-reference argument gives its value.
std::vector<rt::Variant> DispParamsToArray(const DISPPARAMS& params);

// Writes each by-reference argument back from the array (same order as DispParamsToArray),
// converted to the argument's own type; a value that does not convert, an argument the array
// lacks and a reference to a type that cannot take a variant's value (arrays, records) stay as
// they are.
void WriteBackByRefArgs(DISPPARAMS& params, const std::vector<rt::Variant>& values);

} // namespace toolbarlib
