// "CustomButtons": a row of the user's own link buttons read from the PARAM "Buttons" (lines
// that alternate a name and an address); a button opens its address in the browser.
#pragma once

#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/lib/controls/dropdownbutton.h"

#include <string>
#include <vector>

namespace toolbarcontrols {

// A button that remembers the address it opens.
class TQPXDropDownButtonWithURL : public toolbarlib::TQPXDropDownButton {
public:
    using toolbarlib::TQPXDropDownButton::TQPXDropDownButton;
    std::string Url;
};

class TTBCustomButtonsControl : public toolbarengine::TBaseVisualObject {
public:
    TTBCustomButtonsControl(ILiveContentEngine* liveContentEngine,
                            toolbarengine::IKVOControl* control);
    ~TTBCustomButtonsControl() override;

    const char* ClassName() const override { return "TTBCustomButtonsControl"; }
    // The base's, then the buttons again.
    HRESULT InitializeControl() override;
    void ApplyParams() override;

    // The buttons in order, left to right.
    const std::vector<TQPXDropDownButtonWithURL*>& Buttons() const { return buttons_; }
    // Runs "Navigate" with the button's address.
    void ButtonClick(rt::TPersistent* sender);

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;

private:
    // Frees the buttons and adds one per (name, address) pair of the PARAM "Buttons"; the panel
    // then ends at the last button's right edge.
    void Rebuild();
    void FreeButtons();
    void AddButton(const std::string& name, const std::string& url);

    std::vector<TQPXDropDownButtonWithURL*> buttons_;
    int updateCount_ = 0;
};

rt::ComPtr<IUnknown> NewCustomButtonsControl(ILiveContentEngine* liveContentEngine,
                                             toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
