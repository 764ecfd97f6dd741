// The parameters of "GetCookieValue" for the cookie manager's tests.
#pragma once

#include "runtime/variants/variant.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/properties/propertylist.h"

inline rt::ComPtr<toolbarlib::ITypedPropertyList> CookieParameters(const wchar_t* domain,
                                                                   const wchar_t* name)
{
    auto list = toolbarlib::NewPropertyList();
    toolbarengine::AddProperty(list.Get(), L"CookieDomain", rt::Variant(domain));
    toolbarengine::AddProperty(list.Get(), L"CookieName", rt::Variant(name));
    return list;
}
