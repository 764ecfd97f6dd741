// The drop-down button's painting: themed or classic face, caption, arrow, image, focus.
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/controls/dropdownbutton_internal.h"

#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "toolbar/lib/controls/themedelements.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"

using namespace forms;
using toolbarlib::detail::EdgeHeight;
using toolbarlib::detail::IsEmpty;

namespace toolbarlib {

void TQPXCustomDropDownButton::Paint()
{
    TCanvas& canvas = Canvas();
    const rt::TSavedDC saved(canvas.Handle());
    ::PaintParentBackground(Handle(), canvas.Handle());
    if (themed_ && ThemesEnabled())
        PaintThemed(canvas);
    else
        PaintClassic(canvas);

    const TRect image = ImageRect();
    if (!IsEmpty(image)) {
        paintingImage_ = true;
        const auto painted = rt::ScopeExit([this] { paintingImage_ = false; });
        image_->SetGrayed(!Enabled());
        image_->SetBackgroundColor(clBtnFace);
        image_->SetOpacity(Enabled() ? 100 : 80);
        image_->Draw(canvas, image);
    }

    if (Focused() && !(SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        SetTextColor(canvas.Handle(), RGB(0, 0, 0));
        SetBkColor(canvas.Handle(), RGB(255, 255, 255));
        const RECT client = ClientRect();
        DrawFocusRect(canvas.Handle(), &client);
    }
}

void TQPXCustomDropDownButton::PaintThemed(TCanvas& canvas)
{
    const HWND window = Handle();
    const HDC dc = canvas.Handle();
    TThemedState state = TThemedState::Normal;
    if (!Enabled())
        state = TThemedState::Disabled;
    if (mouseState_ & (dmMainHot | dmArrowHot))
        state = TThemedState::Hot;
    TThemedState arrowState = state;
    if (((mouseState_ & dmMainPressed) && (mouseState_ & dmMainHot)) || down_)
        state = TThemedState::Pressed;
    if ((mouseState_ & dmArrowPressed) && (mouseState_ & dmArrowHot))
        arrowState = TThemedState::Pressed;

    const TRect main = MainRect();
    TRect arrow = ArrowRect();
    if (!flat_) {
        if (!IsEmpty(arrow)) {
            arrow.left -= EdgeHeight();
            DrawThemedElement(window, dc, TThemedElement::PushButton, arrowState, arrow);
        }
        DrawThemedElement(window, dc, TThemedElement::PushButton, state, main);
    } else if (style_ == dbsSplit) {
        DrawThemedElement(window, dc, TThemedElement::ToolbarSplitButton, state, main);
        if (!IsEmpty(arrow))
            DrawThemedElement(window, dc, TThemedElement::ToolbarSplitButtonDropDown, arrowState,
                              arrow);
    } else {
        DrawThemedElement(window, dc, TThemedElement::ToolbarDropDownButton, state, main);
    }

    const TRect caption = CaptionRect();
    if (!IsEmpty(caption)) {
        const rt::TSelectObject selectedFont(dc, Font().Handle());
        DrawThemedText(window, dc, DisplayedCaption(), TextFormat(), !Enabled(), caption);
    }
    PaintArrow(canvas, true);
}

void TQPXCustomDropDownButton::PaintArrow(TCanvas& canvas, bool themed)
{
    const TRect glyph = ArrowGlyphRect();
    if (IsEmpty(glyph) || !showDropDownArrow_)
        return;
    const TColor enabledColor =
        Enabled() ? clBtnText : ::BlendColorsPercent(clBtnShadow, clBtnFace, 50);
    auto triangle = [&](int x, int y, TColor color) {
        canvas.Pen().SetColor(color);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(color);
        const TPoint points[] = {Point(x, y), Point(x + 4, y), Point(x + 2, y + 2)};
        canvas.Polygon(points);
    };
    const int middle = glyph.top + (glyph.bottom - glyph.top) / 2;
    if (themed) {
        const int shift = flat_ ? 1 : 0;
        triangle(glyph.left - shift, middle - 1 - shift, enabledColor);
    } else if (Enabled()) {
        triangle(glyph.left, middle, clBtnText);
    } else {
        triangle(glyph.left + 1, middle + 1, clBtnHighlight);
        triangle(glyph.left, middle, clBtnShadow);
    }
}

void TQPXCustomDropDownButton::PaintClassic(TCanvas& canvas)
{
    const HDC dc = canvas.Handle();
    const bool hot = (mouseState_ & (dmMainHot | dmArrowHot)) != 0;
    const bool mainPushed = ((mouseState_ & dmMainPressed) && (mouseState_ & dmMainHot)) || down_;
    const bool arrowPushed = (mouseState_ & dmArrowPressed) && (mouseState_ & dmArrowHot);
    TRect main = MainRect(), arrow = ArrowRect();
    if (flat_) {
        if (mainPushed)
            DrawEdge(dc, &main, BDR_SUNKENOUTER, BF_RECT);
        else if (hot)
            DrawEdge(dc, &main, BDR_RAISEDINNER, BF_RECT);
        if (!IsEmpty(arrow)) {
            if (arrowPushed)
                DrawEdge(dc, &arrow, BDR_SUNKENOUTER, BF_RECT);
            else if (hot)
                DrawEdge(dc, &arrow, BDR_RAISEDINNER, BF_RECT);
        }
    } else {
        UINT state = DFCS_BUTTONPUSH | DFCS_TRANSPARENT;
        if (!Enabled())
            state |= DFCS_INACTIVE;
        if (hot)
            state |= DFCS_HOT;
        if (mainPushed)
            state |= DFCS_PUSHED;
        DrawFrameControl(dc, &main, DFC_BUTTON, state);
        if (!IsEmpty(arrow))
            DrawFrameControl(dc, &arrow, DFC_BUTTON,
                             DFCS_BUTTONPUSH | DFCS_TRANSPARENT | (arrowPushed ? DFCS_PUSHED : 0));
    }
    PaintArrow(canvas, false);

    TRect caption = CaptionRect();
    if (IsEmpty(caption))
        return;
    const std::string text = DisplayedCaption();
    canvas.Font().Assign(&Font());
    canvas.Brush().SetStyle(bsClear);
    const rt::TSelectObject selectedFont(dc, canvas.Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    if (!Enabled()) {
        TRect lit = caption;
        OffsetRect(&lit, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawTextA(dc, text.c_str(), -1, &lit, TextFormat());
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(Font().Color()));
    }
    DrawTextA(dc, text.c_str(), -1, &caption, TextFormat());
}

} // namespace toolbarlib
