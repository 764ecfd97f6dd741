// Transparent panels with inner margins.
#include "ui/controls/qpxpanels.h"

#include "ui/bitmaps/drawingtools.h"

namespace ui {

using namespace forms;

RT_PUBLISH(TQPXCustomPanel, TCustomPanel)
RT_PUBLISH(TQPXPanel, TQPXCustomPanel, FORMS_PANEL_BEVEL_PROPS,
           rt::EnumerationProp("BorderStyle", PanelBorderStyleInfo)
               .Access<&Self::BorderStyle, &Self::SetBorderStyle>()
               .WithDefault(bsNone),
           FORMS_PANEL_COLOR_PROPS,
           rt::BooleanProp("Transparent").Access<&Self::Transparent, &Self::SetTransparent>(),
           rt::IntegerProp("LeftMargin").Access<&Self::LeftMargin, &Self::SetLeftMargin>(),
           rt::IntegerProp("RightMargin").Access<&Self::RightMargin, &Self::SetRightMargin>(),
           rt::IntegerProp("TopMargin").Access<&Self::TopMargin, &Self::SetTopMargin>(),
           rt::IntegerProp("BottomMargin").Access<&Self::BottomMargin, &Self::SetBottomMargin>())

TQPXCustomPanel::TQPXCustomPanel(TComponent* owner) : TCustomPanel(owner) {}

void TQPXCustomPanel::SetTransparent(bool value)
{
    transparent_ = value;
    Invalidate();
}

void TQPXCustomPanel::SetMargin(int& margin, int value)
{
    margin = value;
    Realign();
}

void TQPXCustomPanel::SetLeftMargin(int value) { SetMargin(leftMargin_, value); }
void TQPXCustomPanel::SetRightMargin(int value) { SetMargin(rightMargin_, value); }
void TQPXCustomPanel::SetTopMargin(int value) { SetMargin(topMargin_, value); }
void TQPXCustomPanel::SetBottomMargin(int value) { SetMargin(bottomMargin_, value); }

void TQPXCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomPanel::AdjustClientRect(rect);
    rect.left += leftMargin_;
    rect.right -= rightMargin_;
    rect.top += topMargin_;
    rect.bottom -= bottomMargin_;
}

void TQPXCustomPanel::Paint()
{
    if (!transparent_) {
        TCustomPanel::Paint();
        return;
    }
    TCanvas& canvas = Canvas();
    const HDC dc = canvas.Handle();
    PaintParentBackground(Handle(), dc);
    const std::string caption = Caption();
    if (!caption.empty()) {
        TRect rect = ClientRect();
        canvas.Brush().SetStyle(bsClear);
        canvas.SetFont(Font());
        const int h = canvas.TextHeight(std::string("W"));
        rect.top = (rect.top + rect.bottom - h) / 2;
        rect.bottom = rect.top + h;
        UINT format = DT_EXPANDTABS | DT_VCENTER;
        format |= Alignment() == taLeftJustify    ? DT_LEFT
                  : Alignment() == taRightJustify ? DT_RIGHT
                                                  : DT_CENTER;
        format = DrawTextBiDiModeFlags(format);
        if (Tag() == 222)
            format |= DT_NOPREFIX;
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font().Color())));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, caption.c_str(), -1, &rect, format);
    }
    PaintControls(dc, nullptr);
}

void TQPXCustomPanel::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!(erased_ && DoubleBuffered() && WindowFromDC(dc) == Handle())) {
            PaintParentBackground(Handle(), dc);
            erased_ = true;
        }
        message.Result = 1;
        return;
    }
    case WM_SIZE:
        if (HandleAllocated())
            InvalidateRect(Handle(), nullptr, TRUE);
        TCustomPanel::Dispatch(message);
        return;
    default:
        TCustomPanel::Dispatch(message);
    }
}

} // namespace ui
