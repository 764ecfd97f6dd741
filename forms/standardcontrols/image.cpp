// The picture control.
#include "forms/standardcontrols/image.h"

namespace forms {

RT_PUBLISH(TImage, TGraphicControl)

TImage::TImage(TComponent* owner) : TGraphicControl(owner)
{
    controlStyle_ |= csReplicatable;
    picture_.OnChange = [this](rt::TPersistent*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

void TImage::SetCenter(bool value)
{
    if (value == center_)
        return;
    center_ = value;
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    if (value == stretch_)
        return;
    stretch_ = value;
    Invalidate();
}

void TImage::SetProportional(bool value)
{
    if (value == proportional_)
        return;
    proportional_ = value;
    Invalidate();
}

void TImage::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    PictureChanged();
}

void TImage::PictureChanged()
{
    // Handing the setting to the picture changes it again.
    if (changing_)
        return;
    changing_ = true;
    TGraphic* graphic = picture_.Graphic();
    if (graphic != nullptr && graphic->Transparent() != transparent_)
        graphic->SetTransparent(transparent_); // icons stay transparent whatever they are told
    changing_ = false;
    if (AutoSize())
        AdjustSize();
    Invalidate();
}

TRect TImage::DestRect() const
{
    const TGraphic* graphic = picture_.Graphic();
    if (graphic == nullptr || graphic->Empty())
        return TRect{0, 0, 0, 0};
    const TRect client = ClientRect();
    const int cw = client.right, ch = client.bottom;
    int w = graphic->Width(), h = graphic->Height();
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            // The larger side fills the client area, the other keeps the picture's proportion.
            if (static_cast<long long>(cw) * h > static_cast<long long>(ch) * w) {
                w = MulDiv(w, ch, h);
                h = ch;
            } else {
                h = MulDiv(h, cw, w);
                w = cw;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect rect{0, 0, w, h};
    if (center_)
        OffsetRect(&rect, (cw - w) / 2, (ch - h) / 2);
    return rect;
}

void TImage::Paint()
{
    TGraphic* graphic = picture_.Graphic();
    if (graphic == nullptr || graphic->Empty())
        return;
    Canvas().StretchDraw(DestRect(), *graphic);
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight)
{
    const TGraphic* graphic = picture_.Graphic();
    if (graphic == nullptr || graphic->Empty())
        return false;
    newWidth = graphic->Width();
    newHeight = graphic->Height();
    return true;
}

} // namespace forms
