// What the setup's wrappers of the application's interfaces share.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"

#include <source_location>
#include <string>
#include <string_view>

namespace setupcom {

// A call that answers success must also hand out its object; a server that does not would
// otherwise take the caller down later. The object is looked at only after the call. Errors
// name the operation and the caller's file and line.
template <typename I>
void CheckObject(HRESULT result, const rt::ComPtr<I>& object, std::string_view operation,
                 std::source_location where = std::source_location::current())
{
    rt::OleCheck(result, operation, where);
    if (!object)
        rt::OleCheck(E_POINTER, operation, where);
}

// An object the wrapper was given, or E_POINTER.
template <typename I>
I* Required(const rt::ComPtr<I>& object, std::string_view operation,
            std::source_location where = std::source_location::current())
{
    if (!object)
        rt::OleCheck(E_POINTER, operation, where);
    return object.Get();
}

inline VARIANT_BOOL OleBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace setupcom
