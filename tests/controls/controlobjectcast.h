// The control object behind the interface a factory hands out.
#pragma once

#include "toolbar/engine/controls/controlobjects.h"

template <typename T> T* ControlObjectAs(IUnknown* object)
{
    rt::ComPtr<toolbarengine::IBaseControlObject> base;
    rt::Supports(object, base);
    return dynamic_cast<T*>(base.Get());
}
