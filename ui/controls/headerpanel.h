// The header panel of dialog windows: an area in the window colour under a 27-pixel title band
// shaded from grey to the window colour, with an icon and the caption in bold. Children sit
// right of the icon column and below the band.
#pragma once

#include "forms/framework/controls.h"
#include "forms/drawing/icon.h"

namespace ui {

class TQPXPanel2004 : public forms::TCustomControl {
    RT_PUBLISHED
public:
    static constexpr int BandHeight = 27;

    explicit TQPXPanel2004(forms::TComponent* owner);
    ~TQPXPanel2004() override;

    // The caption's font, apart from the control's own; published as "Font".
    forms::TFont& CaptionFont() { return captionFont_; }
    forms::TFont* FontPtr() const { return &const_cast<TQPXPanel2004*>(this)->captionFont_; }
    // Takes a copy of the font.
    void SetFontPtr(forms::TFont* font);
    forms::TIcon& Icon() { return icon_; }
    forms::TIcon* IconPtr() const { return &const_cast<TQPXPanel2004*>(this)->icon_; }
    // Keeps a copy of the icon.
    void SetIcon(forms::TIcon* icon);
    int IconWidth() const { return iconWidth_; }
    void SetIconWidth(int value);
    int IconHeight() const { return iconHeight_; }
    void SetIconHeight(int value);
    bool DrawBottomFrame() const { return drawBottomFrame_; }
    void SetDrawBottomFrame(bool value);
    // Fixed at construction from the system colours of that moment.
    forms::TColor BandColorLeft() const { return bandColorLeft_; }
    forms::TColor BandColorRight() const { return bandColorRight_; }
    // Where the icon goes: (x, 5) with x centring it in the band, at least 5.
    forms::TRect IconRect() const;
    // For the published "Constraints": the control's own, set as a copy.
    forms::TSizeConstraints* ConstraintsPtr() const
    {
        return &const_cast<TQPXPanel2004*>(this)->Constraints();
    }
    void SetConstraintsPtr(forms::TSizeConstraints* value);

protected:
    void CreateParams(forms::TCreateParams& params) override;
    void AdjustClientRect(forms::TRect& rect) override;
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;

private:
    // Steps 1 to 3 of the painting: the window colour, the band and its lines.
    void PaintBackground(HDC dc);
    void FontOrIconChanged();

    forms::TIcon icon_;
    forms::TColor bandColorLeft_;
    forms::TColor bandColorRight_;
    int iconWidth_ = 32;
    int iconHeight_ = 32;
    forms::TFont captionFont_;
    bool drawBottomFrame_ = true;
};

} // namespace ui
