// The standard control kinds every toolbar definition uses: buttons (plain, toggle, drop-down
// and split), an image, a separator, and two kinds that show nothing. The edit box and the HTTP
// request control have files of their own.
#pragma once

#include "forms/standardcontrols/extctrls.h"
#include "forms/standardcontrols/image.h"
#include "toolbar/engine/controls/submenuobjects.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "ui/controls/qpxpanels.h"

namespace toolbarengine {

// The button every button kind starts from: no text, 22 x 24 pixels scaled to the screen, the
// style, ShortCaption, UseShortCaption, Caption and Hint from the PARAMs, hints shown, automatic
// sizing, then ApplyButtonImageParams. The kind assigns its events.
std::unique_ptr<toolbarlib::TQPXDropDownButton> NewToolbarButton(TBaseControlObject& object,
                                                                 int style);
// The button's texts again from the PARAMs: Caption, ShortCaption, UseShortCaption, Hint.
void ApplyButtonTexts(TBaseControlObject& object, toolbarlib::TQPXDropDownButton& button);

// "Button": a plain button whose click fires "OnClick".
class TTBButton : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBButton"; }
    // The base, then ApplyShowCaption.
    HRESULT InitializeControl() override;
    void ApplyParams() override;
    toolbarlib::TQPXDropDownButton* Button() const;

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    virtual void DoClick();
};

// A button that stays down until pressed again (the base of the highlight toggle); no TYPE of
// its own.
class TTBToggleButton : public TTBButton {
public:
    using TTBButton::TTBButton;
    const char* ClassName() const override { return "TTBToggleButton"; }
    // False without a button.
    bool GetDown() const;
    void SetDown(bool value);

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    // The button's Down state changed; empty in the base.
    virtual void DoToggle() {}
    void DoClick() override;
};

// "Dropdown": the whole button drops the menu built from the child controls down.
class TTBDropdown : public TBaseSubMenuVisualObject {
public:
    TTBDropdown(ILiveContentEngine* liveContentEngine, IKVOControl* control)
        : TTBDropdown(liveContentEngine, control, toolbarlib::dbsDropDown)
    {
    }
    const char* ClassName() const override { return "TTBDropdown"; }
    HRESULT InitializeControl() override;
    // The sub-menu base (which rebuilds the menu), the button's texts, ApplyShowCaption and
    // ApplyButtonImageParams.
    void ApplyParams() override;
    toolbarlib::TQPXDropDownButton* Button() const;

protected:
    TTBDropdown(ILiveContentEngine* liveContentEngine, IKVOControl* control, int style)
        : TBaseSubMenuVisualObject(liveContentEngine, control), style_(style)
    {
    }
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    // The base build, then the button's drop-down menu is the new menu.
    void BuildMenu() override;

private:
    int style_;
};

// "DropdownButton": a split button; its main part fires "OnClick", its arrow drops the menu.
class TTBDropdownButton : public TTBDropdown {
public:
    TTBDropdownButton(ILiveContentEngine* liveContentEngine, IKVOControl* control)
        : TTBDropdown(liveContentEngine, control, toolbarlib::dbsSplit)
    {
    }
    const char* ClassName() const override { return "TTBDropdownButton"; }

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
};

// "Image": a panel holding a picture read from the STREAM "Content" (a Windows bitmap).
class TTBImage : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBImage"; }
    // The base, then the picture again.
    void ApplyParams() override;
    forms::TImage* Image() const { return image_; }

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;

private:
    // Without the stream the picture stays as it is.
    void LoadPicture();

    forms::TImage* image_ = nullptr;
};

// "Separator": a transparent panel with a vertical line in its middle; only "Show" and "Hide"
// are registered.
class TTBSeparator : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBSeparator"; }
    forms::TBevel* Line() const { return line_; }

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    HRESULT GetControlActionNames(std::wstring& names) override;

private:
    forms::TBevel* line_ = nullptr;
};

// "WordFind" and "RSSTicker": no window control; the visual actions answer 0 and do nothing.
class TTBWordFind : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBWordFind"; }

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override { return nullptr; }
};

class TTBRSSTicker : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBRSSTicker"; }

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override { return nullptr; }
};

} // namespace toolbarengine
