// Panels: bevels, border, background and caption.
#include "forms/framework/panels.h"

namespace forms {

namespace {
const char* const bevelNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
const char* const alignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const borderStyleNames[] = {"bsNone", "bsSingle"};
} // namespace

const rt::TEnumInfo BevelCutInfo{"TBevelCut", bevelNames};
const rt::TEnumInfo AlignmentInfo{"TAlignment", alignmentNames};
const rt::TEnumInfo PanelBorderStyleInfo{"TBorderStyle", borderStyleNames};

RT_PUBLISH(TCustomPanel, TCustomControl)
RT_PUBLISH(TPanel, TCustomPanel, FORMS_PANEL_BEVEL_PROPS,
           rt::EnumerationProp("BorderStyle", PanelBorderStyleInfo)
               .Access<&Self::BorderStyle, &Self::SetBorderStyle>()
               .WithDefault(bsNone),
           FORMS_PANEL_COLOR_PROPS)

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width)
{
    --rect.bottom;
    --rect.right;
    for (int i = 0; i < width; ++i) {
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetColor(topColor);
        const TPoint top[] = {Point(rect.left, rect.bottom), Point(rect.left, rect.top),
                              Point(rect.right, rect.top)};
        canvas.Polyline(top);
        canvas.Pen().SetColor(bottomColor);
        const TPoint bottom[] = {Point(rect.right, rect.top), Point(rect.right, rect.bottom),
                                 Point(rect.left - 1, rect.bottom)};
        canvas.Polyline(bottom);
        InflateRect(&rect, -1, -1);
    }
    ++rect.bottom;
    ++rect.right;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    controlStyle_ = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque |
                    csDoubleClicks | csReplicatable | csParentBackground;
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    if (borderStyle_ != bsNone)
        params.Style |= WS_BORDER;
    params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

int TCustomPanel::FrameWidth() const
{
    int width = BorderWidth();
    if (bevelOuter_ != bvNone)
        width += bevelWidth_;
    if (bevelInner_ != bvNone)
        width += bevelWidth_;
    return width;
}

void TCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect); // the border width
    int bevels = 0;
    if (bevelOuter_ != bvNone)
        bevels += bevelWidth_;
    if (bevelInner_ != bvNone)
        bevels += bevelWidth_;
    InflateRect(&rect, -bevels, -bevels);
}

void TCustomPanel::Paint()
{
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        const TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        if (cut == bvSpace)
            Frame3D(canvas, rect, Color(), Color(), bevelWidth_);
        else
            Frame3D(canvas, rect, top, bottom, bevelWidth_);
    };
    bevel(bevelOuter_);
    Frame3D(canvas, rect, Color(), Color(), BorderWidth());
    bevel(bevelInner_);
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(rect);
    const std::string caption = Caption();
    if (caption.empty())
        return;
    canvas.Brush().SetStyle(bsClear);
    canvas.SetFont(Font());
    UINT format = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
    format |= alignment_ == taLeftJustify    ? DT_LEFT
              : alignment_ == taRightJustify ? DT_RIGHT
                                             : DT_CENTER;
    format = DrawTextBiDiModeFlags(format);
    const HDC dc = canvas.Handle();
    canvas.TextExtent(std::string("W")); // selects the font and colour into the DC
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font().Color())));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, caption.c_str(), -1, &rect, format);
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    if (value == bevelInner_)
        return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    if (value == bevelOuter_)
        return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value)
{
    if (value == bevelWidth_ || value < 1)
        return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomPanel::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_BORDERCHANGED:
        Invalidate();
        break;
    case WM_SIZE:
        TCustomControl::Dispatch(message);
        if (fullRepaint_)
            Invalidate();
        return;
    }
    TCustomControl::Dispatch(message);
}

} // namespace forms
