// Showing and hiding the toolbar's band in every Internet Explorer window. The operations need
// the whole toolbar and live beside the library's exports; the library's start-up hands them in
// with SetIEToolbarBandSwitch, and the IE actions call them through GetIEToolbarBandSwitch.
#pragma once

#include <windows.h>

#include <memory>

namespace toolbarengine {

class IIEToolbarBandSwitch {
public:
    virtual ~IIEToolbarBandSwitch() = default;
    virtual HRESULT ShowIEToolbarBand() = 0;
    virtual HRESULT HideIEToolbarBand() = 0;
};

// Sets the operations for the whole process (nil: none); answers the previous ones.
std::shared_ptr<IIEToolbarBandSwitch>
SetIEToolbarBandSwitch(std::shared_ptr<IIEToolbarBandSwitch> bandSwitch);
std::shared_ptr<IIEToolbarBandSwitch> GetIEToolbarBandSwitch();

} // namespace toolbarengine
