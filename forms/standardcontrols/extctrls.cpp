// Bevels.
#include "forms/standardcontrols/extctrls.h"

namespace forms {

RT_PUBLISH(TBevel, TGraphicControl)

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    controlStyle_ |= csReplicatable;
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value)
{
    if (value == shape_)
        return;
    shape_ = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value)
{
    if (value == style_)
        return;
    style_ = value;
    Invalidate();
}

void TBevel::Paint()
{
    // Lowered: shadow above and left, highlight below and right; raised the other way round.
    TColor first = clBtnShadow, second = clBtnHighlight;
    if (style_ == bsRaised)
        std::swap(first, second);
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    const int w = rect.right, h = rect.bottom;
    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetColor(color);
        const TPoint points[] = {Point(x1, y1), Point(x2, y2)};
        canvas.Polyline(points);
    };
    switch (shape_) {
    case bsBox:
        Frame3D(canvas, rect, first, second, 1);
        break;
    case bsFrame: {
        TRect outer{0, 0, w - 1, h - 1};
        Frame3D(canvas, outer, first, first, 1);
        TRect inner{1, 1, w, h};
        Frame3D(canvas, inner, second, second, 1);
        break;
    }
    case bsTopLine:
        line(first, 0, 0, w, 0);
        line(second, 0, 1, w, 1);
        break;
    case bsBottomLine:
        line(first, 0, h - 2, w, h - 2);
        line(second, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, h);
        line(second, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(first, w - 2, 0, w - 2, h);
        line(second, w - 1, 0, w - 1, h);
        break;
    case bsSpacer:
        break;
    }
}

} // namespace forms
