// The header panel: window-colour area, shaded title band with its lines, icon and caption.
#include "ui/controls/headerpanel.h"

#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"

namespace ui {

using namespace forms;

RT_PUBLISH(
    TQPXPanel2004, TCustomControl,
    rt::ClassProp<TFont>("Font").Access<&Self::FontPtr, &Self::SetFontPtr>(),
    rt::ClassProp<TIcon>("Icon").Access<&Self::IconPtr, &Self::SetIcon>(),
    rt::IntegerProp("IconHeight").Access<&Self::IconHeight, &Self::SetIconHeight>().WithDefault(32),
    rt::IntegerProp("IconWidth").Access<&Self::IconWidth, &Self::SetIconWidth>().WithDefault(32),
    rt::BooleanProp("DrawBottomFrame").Access<&Self::DrawBottomFrame, &Self::SetDrawBottomFrame>(),
    rt::BooleanProp("ParentColor")
        .Access<&Self::ParentColor, &Self::SetParentColor>()
        .WithDefault(false),
    FORMS_BIDI_PROPS, FORMS_CTL3D_PROPS,
    rt::ClassProp<TSizeConstraints>("Constraints")
        .Access<&Self::ConstraintsPtr, &Self::SetConstraintsPtr>(),
    rt::BooleanProp("DockSite").Access<&Self::DockSite, &Self::SetDockSite>().WithDefault(false),
    rt::ClassProp<TPopupMenu>("PopupMenu").Access<&Self::PopupMenu, &Self::SetPopupMenu>(),
    FORMS_DRAG_PROPS)

void TQPXPanel2004::SetConstraintsPtr(TSizeConstraints* value)
{
    if (value != nullptr)
        Constraints().Assign(value);
}

TQPXPanel2004::TQPXPanel2004(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks |
                    csSetCaption);
    SetDoubleBuffered(true);
    SetColor(clWindow);
    SetParentColor(false);
    captionFont_.SetName("Arial");
    captionFont_.SetSize(10);
    captionFont_.SetStyle(FontStyle(fsBold));
    captionFont_.SetColor(clWindowText);
    icon_.SetSize(32, 32);
    bandColorLeft_ = BlendColorsPercent(BlendColorsPercent(clBtnFace, clBtnShadow, 67), clWindow,
                                        80);
    bandColorRight_ = BlendColorsPercent(clWindow, bandColorLeft_, 67);
    captionFont_.OnChange = [this](rt::TPersistent*) { FontOrIconChanged(); };
    icon_.OnChange = [this](rt::TPersistent*) { FontOrIconChanged(); };
}

TQPXPanel2004::~TQPXPanel2004()
{
    captionFont_.OnChange = nullptr;
    icon_.OnChange = nullptr;
}

void TQPXPanel2004::FontOrIconChanged()
{
    Invalidate();
    Realign();
}

void TQPXPanel2004::SetFontPtr(TFont* font)
{
    if (font != nullptr)
        captionFont_.Assign(font);
}

void TQPXPanel2004::SetIcon(TIcon* icon)
{
    icon_.Assign(icon);
    Invalidate();
}

void TQPXPanel2004::SetIconWidth(int value)
{
    if (value == iconWidth_)
        return;
    iconWidth_ = value;
    icon_.SetSize(iconWidth_, iconHeight_);
    Invalidate();
    Realign();
}

void TQPXPanel2004::SetIconHeight(int value)
{
    if (value == iconHeight_)
        return;
    iconHeight_ = value;
    icon_.SetSize(iconWidth_, iconHeight_);
    Invalidate();
    Realign();
}

void TQPXPanel2004::SetDrawBottomFrame(bool value)
{
    drawBottomFrame_ = value;
    Invalidate();
}

void TQPXPanel2004::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TQPXPanel2004::AdjustClientRect(TRect& rect)
{
    rect = TRect{iconWidth_ + 10, 33, Width() - 5, Height() - 6};
}

TRect TQPXPanel2004::IconRect() const
{
    const int d = BandHeight - iconHeight_;
    int x = d / 2 + d % 2;
    if (x < 5)
        x = 5;
    return TRect{x, 5, x + iconWidth_, 5 + iconHeight_};
}

void TQPXPanel2004::PaintBackground(HDC dc)
{
    const int w = Width();
    const int h = Height();
    const TColor window = ColorToRGB(clWindow);
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Brush().SetColor(window);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Pen().SetColor(window);
        canvas.Pen().SetWidth(1);
        canvas.FillRect(TRect{0, 0, w, h});
        canvas.SetHandle(nullptr);
    }
    const int left = 0;
    const int from = left + MulDiv(20, w, 100);
    const int to = left + MulDiv(80, w, 100);
    FillGradientRect(dc, TRect{left, 0, from, BandHeight}, bandColorLeft_, bandColorLeft_, 0);
    FillGradientRect(dc, TRect{from, 0, to, BandHeight}, bandColorLeft_, bandColorRight_, 0);
    FillGradientRect(dc, TRect{to, 0, w, BandHeight}, bandColorRight_, bandColorRight_, 0);
    const TColor line = BlendColorsPercent(bandColorLeft_, clBtnShadow, 30);
    FillGradientRect(dc, TRect{0, 0, w, 1}, line, bandColorLeft_, 0);
    FillGradientRect(dc, TRect{0, BandHeight, w, BandHeight + 1}, line, bandColorLeft_, 0);
    if (drawBottomFrame_)
        FillGradientRect(dc, TRect{0, h - 1, w, h}, line, bandColorLeft_, 0);
}

void TQPXPanel2004::Paint()
{
    TCanvas& canvas = Canvas();
    PaintBackground(canvas.Handle());
    if (!icon_.Empty())
        DrawIconStretched(canvas, IconRect(), icon_);
    const std::string caption = Caption();
    if (!caption.empty()) {
        TFont previous;
        previous.Assign(canvas.Font());
        canvas.SetFont(captionFont_);
        canvas.Brush().SetStyle(bsClear);
        const int e = BandHeight - canvas.TextHeight(caption);
        canvas.TextOut(iconWidth_ + 10, e / 2 + e % 2, caption);
        canvas.SetFont(previous);
    }
}

void TQPXPanel2004::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!(DoubleBuffered() && WindowFromDC(dc) == Handle()))
            PaintBackground(dc);
        message.Result = 1;
        return;
    }
    case WM_SIZE: {
        TCustomControl::Dispatch(message);
        if (HandleAllocated()) {
            Invalidate();
            RECT band{0, 0, Width(), BandHeight};
            RedrawWindow(Handle(), &band, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
        return;
    }
    case CM_TEXTCHANGED:
        Invalidate();
        TCustomControl::Dispatch(message);
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

} // namespace ui
