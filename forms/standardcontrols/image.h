// TImage: a picture (bitmap, icon, PNG, JPEG or any other kind) shown on its parent, at its own
// size in the top left corner, centred, or stretched over the control (keeping its proportion
// with Proportional); with AutoSize the control takes the picture's size.
#pragma once

#include "forms/framework/controls.h"
#include "forms/drawing/picture.h"

namespace forms {

class TImage : public TGraphicControl {
    RT_PUBLISHED
public:
    explicit TImage(TComponent* owner);

    // Assigning or changing the picture repaints the control.
    TPicture& Picture() { return picture_; }
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    // Stretching keeps the picture's proportion; a picture larger than the control is shrunk so
    // even without Stretch.
    bool Proportional() const { return proportional_; }
    void SetProportional(bool value);
    // The picture's transparent parts let the parent show through (a bitmap's transparent
    // colour, an icon's mask, a PNG's alpha). The setting is handed to every picture assigned.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // Where the picture is drawn, in client coordinates; empty without a picture.
    TRect DestRect() const;

protected:
    void Paint() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

private:
    void PictureChanged();

    TPicture picture_;
    bool center_ = false;
    bool stretch_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
    bool changing_ = false;
};

} // namespace forms
