// The check box and radio button with the system button class's styles as properties: caption
// alignment in both directions, word wrap, push-button look, a picture (bitmap or icon) in place
// of the caption, and a transparent mode that shows the parent's background. Both size
// themselves to their caption.
#pragma once

#include "forms/drawing/picture.h"
#include "forms/standardcontrols/stdctrls.h"
#include "ui/controls/hyperlinks.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {

// The table model has alignments of its own at global scope; these are the button's (the
// vertical one is the link's TVerticalAlignment).
enum THorizontalAlignment { haLeft, haCenter, haRight };
extern const rt::TEnumInfo HorizontalAlignmentInfo;

// One design over the platform's check box and radio button; TCheckBox95 and TRadioButton95
// below are the classes to use.
template <class Base> class TEnhancedButton : public Base {
public:
    explicit TEnhancedButton(forms::TComponent* owner);
    ~TEnhancedButton() override;

    forms::TPicture& Picture() { return *picture_; }
    forms::TPicture* PicturePtr() const { return picture_.get(); }
    // Holds a copy.
    void SetPicture(forms::TPicture* value);
    THorizontalAlignment HorzAlignment() const { return horzAlignment_; }
    void SetHorzAlignment(THorizontalAlignment value);
    // vaTop sits one pixel lower than the other two: switching to or from it moves the control.
    TVerticalAlignment VertAlignment() const { return vertAlignment_; }
    void SetVertAlignment(TVerticalAlignment value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool LikeButton() const { return likeButton_; }
    void SetLikeButton(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    void SetEnabled(bool value) override;

    // The window style the last window was made with.
    DWORD ImageStyle() const { return imageStyle_; }
    bool BackgroundPainted() const { return backgroundPainted_; }
    bool NeedsParentBackground() const { return needsParentBackground_; }

protected:
    virtual void PictureChanged();
    void CreateParams(forms::TCreateParams& params) override;
    void CreateWnd() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void WndProc(forms::TMessage& message) override;
    void Dispatch(forms::TMessage& message) override;
    // The theme's button part whose size the glyph has.
    static int ThemePart();

    // Hands a bitmap or icon picture to the window.
    void SetButtonImage();
    // A new window (so that changed styles apply) with the picture handed to it.
    void RecreateWithImage();

private:
    std::unique_ptr<forms::TPicture> picture_;
    THorizontalAlignment horzAlignment_ = haLeft;
    TVerticalAlignment vertAlignment_ = vaCenter;
    bool wordWrap_ = false;
    bool likeButton_ = false;
    bool transparent_ = false;
    DWORD imageStyle_ = 0;
    bool backgroundPainted_ = false;
    bool needsParentBackground_ = false;
};

class TCheckBox95 : public TEnhancedButton<forms::TCheckBox> {
    RT_PUBLISHED
public:
    explicit TCheckBox95(forms::TComponent* owner) : TEnhancedButton(owner) {}
};

class TRadioButton95 : public TEnhancedButton<forms::TRadioButton> {
    RT_PUBLISHED
public:
    explicit TRadioButton95(forms::TComponent* owner) : TEnhancedButton(owner) {}
};

// Seams: the drawing size the active visual theme gives a button part (BP_CHECKBOX,
// BP_RADIOBUTTON) in its unchecked normal state, empty without an active theme; and the
// version of the common controls (major, minor). A null source restores the system's answer.
using TButtonThemePartSizeSource = std::function<std::optional<SIZE>(HWND window, int part)>;
TButtonThemePartSizeSource SetButtonThemePartSizeOverride(TButtonThemePartSizeSource source);
using TCommonControlsVersionSource = std::function<std::pair<int, int>()>;
TCommonControlsVersionSource SetCommonControlsVersionOverride(TCommonControlsVersionSource source);
// The common controls' version as DllGetVersion reports it; (0, 0) when it cannot be asked.
std::pair<int, int> CommonControlsVersion();

} // namespace ui
