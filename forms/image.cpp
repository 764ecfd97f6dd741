// The picture control.
#include "forms/image.h"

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
    Invalidate();
}

TRect TImage::DestRect()
{
    TGraphic* graphic = picture_.Graphic();
    if (graphic == nullptr || graphic->Empty())
        return TRect{0, 0, 0, 0};
    const TRect client = ClientRect();
    if (stretch_)
        return client;
    const int w = graphic->Width();
    const int h = graphic->Height();
    if (!center_)
        return Rect(0, 0, w, h);
    const int x = (client.right - w) / 2;
    const int y = (client.bottom - h) / 2;
    return Rect(x, y, x + w, y + h);
}

void TImage::Paint()
{
    TGraphic* graphic = picture_.Graphic();
    if (graphic == nullptr || graphic->Empty())
        return;
    Canvas().StretchDraw(DestRect(), *graphic);
}

} // namespace forms
