// Late binding on IDispatch, the way the toolbar reaches the browser's page: a member is found by
// name (GetIDsOfNames) and invoked with variants in and out. The page's objects are never asked
// for their typed interfaces, so any IDispatch that knows the names will do.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"

#include <oaidl.h>

#include <string>
#include <string_view>
#include <vector>

namespace toolbarlib {

// Invokes the member with the arguments (given in declaration order) and answers its result.
// A nil object, an unknown name or a failing call raise EOleSysError whose message begins with
// the member's name.
rt::Variant DispatchInvoke(IDispatch* object, std::wstring_view name, WORD flags,
                           const std::vector<rt::Variant>& args = {});

inline rt::Variant DispatchGet(IDispatch* object, std::wstring_view name)
{
    return DispatchInvoke(object, name, DISPATCH_PROPERTYGET);
}
void DispatchPut(IDispatch* object, std::wstring_view name, const rt::Variant& value);
inline rt::Variant DispatchCall(IDispatch* object, std::wstring_view name,
                                const std::vector<rt::Variant>& args)
{
    return DispatchInvoke(object, name, DISPATCH_METHOD, args);
}

// A property that holds an object; nil for Null, Empty or a nil interface. A value that is no
// object raises EVariantTypeCastError.
rt::ComPtr<IDispatch> DispatchGetObject(IDispatch* object, std::wstring_view name);
// A property as text; Null and Empty give "".
std::string DispatchGetText(IDispatch* object, std::wstring_view name);
// Whether a property holds something: not Null or Empty, not a nil object, not an empty text.
bool DispatchValueIsSet(const rt::Variant& value);

} // namespace toolbarlib
