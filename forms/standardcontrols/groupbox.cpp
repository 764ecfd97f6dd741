#include "forms/standardcontrols/groupbox.h"

#include "runtime/core/handles.h"

namespace forms {

RT_PUBLISH(TGroupBox, TCustomControl)

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner)
{
    controlStyle_ |= csAcceptsControls;
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    rect.top += CaptionHeight();
    rect.left += 2;
    rect.right -= 2;
    rect.bottom -= 2;
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
}

int TGroupBox::CaptionHeight()
{
    // Measured on the screen: the box may have no window yet.
    const rt::TWindowDC dc;
    const rt::TSelectObject font(dc.Get(), Font().Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc.Get(), "0", 1, &size);
    return size.cy;
}

void TGroupBox::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.SetFont(Font());
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    TRect client = ClientRect();
    canvas.FillRect(client);
    const std::string caption = Caption();
    const int textHeight = CaptionHeight();
    RECT frame{client.left, client.top + textHeight / 2, client.right, client.bottom};
    DrawEdge(canvas.Handle(), &frame, EDGE_ETCHED, BF_RECT);
    if (caption.empty())
        return;
    canvas.TextExtent(caption); // selects the font into the DC
    RECT text{8, 0, client.right - 8, textHeight};
    UINT flags = DT_SINGLELINE | DT_LEFT | DT_TOP;
    DrawTextA(canvas.Handle(), caption.c_str(), -1, &text, flags | DT_CALCRECT);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Rect(text.left, text.top, text.right, text.bottom));
    SetBkMode(canvas.Handle(), TRANSPARENT);
    SetTextColor(canvas.Handle(), ColorToRGB(Enabled() ? Font().Color() : clGrayText));
    DrawTextA(canvas.Handle(), caption.c_str(), -1, &text, flags);
}

void TGroupBox::Dispatch(TMessage& message)
{
    if (message.Msg == CM_TEXTCHANGED || message.Msg == CM_FONTCHANGED) {
        Realign();
        Invalidate();
    }
    TCustomControl::Dispatch(message);
}

} // namespace forms
