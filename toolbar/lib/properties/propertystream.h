// The stored form of one property value, as named values are persisted and passed between
// toolbar instances: an identifier ("Variant", "NullValue" or "IStream") followed by the value
// in the binary property format.
#pragma once

#include "runtime/persistence/propstream.h"
#include "runtime/variants/variant.h"

namespace toolbarlib {

// False, writing nothing, for a value without a stored form (Empty, arrays, errors, dispatch
// interfaces, interfaces without IStream).
bool WritePropertyVariant(rt::TWriter& writer, const rt::Variant& value);
// Raises EReadError for bytes that are not a stored value.
bool ReadPropertyVariant(rt::TReader& reader, rt::Variant& value);

} // namespace toolbarlib
