// Bevels (the etched lines and frames that group controls) and images, drawn on the parent.
#pragma once

#include "forms/panels.h"
#include "forms/picture.h"

namespace forms {

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
    RT_PUBLISHED
public:
    explicit TBevel(TComponent* owner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A picture shown in a control: at the top-left corner, centred, or stretched over the client
// area (proportionally with Proportional). A change of the picture repaints.
class TImage : public TGraphicControl {
    RT_PUBLISHED
public:
    explicit TImage(TComponent* owner);
    TPicture& Picture() { return picture_; }
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool value);
    // Where Paint puts the picture in client coordinates (empty without a picture).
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
};

} // namespace forms
