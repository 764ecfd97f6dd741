// What the setup's wrappers of the application's interfaces share.
#pragma once

#include "runtime/com.h"
#include "runtime/exceptions.h"

#include <string>

namespace setupcom {

// A call that answers success must also hand out its object; a server that does not would
// otherwise take the caller down later. The object is looked at only after the call.
template <typename I> void CheckObject(HRESULT result, const rt::ComPtr<I>& object)
{
    rt::OleCheck(result);
    if (!object)
        rt::OleCheck(E_POINTER);
}

// An object the wrapper was given, or E_POINTER.
template <typename I> I* Required(const rt::ComPtr<I>& object)
{
    if (!object)
        rt::OleCheck(E_POINTER);
    return object.Get();
}

inline VARIANT_BOOL OleBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace setupcom
