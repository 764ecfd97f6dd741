// The preference kinds that host a ready-made frame: popup blocker, custom buttons, choice
// (combo box), delay and weather location. The five frames of this library are registered under
// their class names from the start (a test may put another in place); a kind whose frame is not
// registered shows nothing and saves only its value and "OnSavePreferences".
//
// Order of a frame-backed kind: the frame loads from the control link when the control is
// registered with its page; Save publishes the value and runs "OnSavePreferences" first, then
// lets the frame store its own values.
#pragma once

#include "toolbar/controls/options/preferencescontrols.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"

#include <functional>
#include <string>

namespace toolbarcontrols {

class TBasePreferencesControlFrm : public toolbarlib::TSkinnedFrm {
    RT_PUBLISHED
public:
    // Transparent; the window is a child of parentWindow (when given) until it gets a parent.
    TBasePreferencesControlFrm(forms::TComponent* owner, HWND parentWindow);

    virtual void Load(toolbarengine::IKVOControlInternal* link);
    virtual void Save(toolbarengine::IKVOControlInternal* link);
    // The value the hosting kind publishes as "<id>.Value" (the choice, delay and weather
    // frames answer theirs); empty here.
    virtual void GetValue(rt::Variant& value);

    HWND ParentWindowHandleGiven() const { return parentWindow_; }

private:
    HWND parentWindow_;
};

// Makes a frame of one class for the parent window; the caller owns it.
using TPreferencesFrameFactory = std::function<TBasePreferencesControlFrm*(HWND parentWindow)>;
// Registers the factory of a frame class ("TPopupBlockerPreferencesFrm", ...); an empty factory
// takes the registration away. Answers the one replaced.
TPreferencesFrameFactory RegisterPreferencesFrame(const std::string& frameClass,
                                                  TPreferencesFrameFactory factory);

class TFramePreferencesControl : public TBasePreferencesControl {
public:
    TFramePreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow,
                             const char* frameClass, bool framePublishesValue);

    // Inherited, then the frame loads from the link.
    HRESULT RegisterActions() override;
    // Inherited (the value, "OnSavePreferences"), then the frame saves.
    HRESULT Save() override;
    TBasePreferencesControlFrm* Frame() const;

protected:
    forms::TControl* CreateControl() override;
    void GetValue(rt::Variant& value) override;

private:
    const char* frameClass_;
    bool framePublishesValue_;
};

class TPopupBlockerPreferencesControl : public TFramePreferencesControl {
public:
    TPopupBlockerPreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow)
        : TFramePreferencesControl(link, parentWindow, "TPopupBlockerPreferencesFrm", false)
    {
    }
};

class TCustomButtonsPreferencesControl : public TFramePreferencesControl {
public:
    TCustomButtonsPreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow)
        : TFramePreferencesControl(link, parentWindow, "TCustomButtonsPreferencesControlFrm", false)
    {
    }
};

class TComboBoxPreferencesControl : public TFramePreferencesControl {
public:
    TComboBoxPreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow)
        : TFramePreferencesControl(link, parentWindow, "TComboBoxPreferencesControlFrm", true)
    {
    }
};

class TDelayPreferencesControl : public TFramePreferencesControl {
public:
    TDelayPreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow)
        : TFramePreferencesControl(link, parentWindow, "TDelayPreferencesControlFrm", true)
    {
    }
};

class TWeatherPreferencesControl : public TFramePreferencesControl {
public:
    TWeatherPreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow)
        : TFramePreferencesControl(link, parentWindow, "TWeatherPreferencesControlFrm", true)
    {
    }
};

} // namespace toolbarcontrols
