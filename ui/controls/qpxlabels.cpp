#include "ui/controls/qpxlabels.h"

#include "forms/standardcontrols/labeltext.h"
#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "runtime/core/handles.h"

namespace ui {

using namespace forms;

// AutoSize declares what a new label starts with.
RT_PUBLISH(
    TQPXLabel, TGraphicControl,
    rt::BooleanProp("AutoSize").Access<&Self::AutoSize, &Self::SetAutoSize>().WithDefault(true),
    rt::EnumerationProp("Alignment", AlignmentInfo)
        .Access<&Self::Alignment, &Self::SetAlignment>()
        .WithDefault(taLeftJustify),
    rt::ClassProp<TWinControl>("FocusControl")
        .Access<&Self::FocusControl, &Self::SetFocusControl>(),
    rt::BooleanProp("ShowAccelChar")
        .Access<&Self::ShowAccelChar, &Self::SetShowAccelChar>()
        .WithDefault(true),
    rt::BooleanProp("Transparent")
        .Access<&Self::Transparent, &Self::SetTransparent>()
        .WithDefault(false),
    rt::EnumerationProp("Layout", TextLayoutInfo)
        .Access<&Self::Layout, &Self::SetLayout>()
        .WithDefault(tlTop),
    rt::BooleanProp("WordWrap").Access<&Self::WordWrap, &Self::SetWordWrap>().WithDefault(true),
    rt::EnumerationProp("Ellipsis", EllipsisInfo).Access<&Self::Ellipsis, &Self::SetEllipsis>(),
    rt::EnumerationProp("VerticalAlignment", VerticalAlignmentInfo)
        .Access<&Self::VerticalAlignment, &Self::SetVerticalAlignment>()
        .WithDefault(vaTop),
    FORMS_BIDI_PROPS, FORMS_DRAG_PROPS, FORMS_FONT_CONSTRAINTS_PROPS,
    rt::ClassProp<TPopupMenu>("PopupMenu").Access<&Self::PopupMenu, &Self::SetPopupMenu>())

TQPXLabel::TQPXLabel(TComponent* owner) : TGraphicControl(owner)
{
    controlStyle_ |= csOpaque | csReplicatable;
    SetBounds(0, 0, 65, 17);
    SetAutoSize(true);
}

UINT TQPXLabel::EllipsisFlag() const
{
    if (AutoSize())
        return 0;
    return ellipsis_ == elEnd ? DT_END_ELLIPSIS : ellipsis_ == elPath ? DT_PATH_ELLIPSIS : 0;
}

UINT TQPXLabel::DrawFlags() const
{
    UINT flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0);
    flags |= alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
    return flags | EllipsisFlag();
}

void TQPXLabel::DoDrawText(TRect& rect, UINT flags)
{
    const bool measuring = (flags & DT_CALCRECT) != 0;
    const std::string text =
        measuring ? LabelMeasureText(GetLabelText(), showAccelChar_) : GetLabelText();
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    flags = DrawTextBiDiModeFlags(flags);
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(Font());
    const HDC dc = canvas.Handle();
    const rt::TSelectObject selectedFont(dc, canvas.Font().Handle());
    if (!measuring && verticalAlignment_ != vaTop) {
        RECT measured = rect;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags | DT_CALCRECT);
        const int room = (rect.bottom - rect.top) - (measured.bottom - measured.top);
        OffsetRect(&rect, 0, verticalAlignment_ == vaCenter ? room / 2 : room);
    }
    DrawLabelText(dc, text, rect, flags, Enabled(), Font().Color());
}

void TQPXLabel::Paint()
{
    TRect box = ClientRect();
    if (!Transparent()) {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(box);
    }
    Canvas().Brush().SetStyle(bsClear);
    // Layout moves the text first; VerticalAlignment moves it again inside DoDrawText.
    if (layout_ != tlTop) {
        TRect measured = box;
        DoDrawText(measured, DrawFlags() | DT_CALCRECT);
        const int room = Height() - measured.bottom;
        OffsetRect(&box, 0, layout_ == tlBottom ? room : room / 2);
    }
    DoDrawText(box, DrawFlags());
}

bool TQPXLabel::CanAutoSize(int& newWidth, int& newHeight)
{
    TGraphicControl::CanAutoSize(newWidth, newHeight);
    // Measured on a screen DC: the label may not sit on a window yet.
    const rt::TWindowDC dc;
    const std::string text = LabelMeasureText(GetLabelText(), showAccelChar_);
    const rt::TSelectObject font(dc.Get(), Font().Handle());
    RECT box{0, 0, newWidth, newHeight};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | EllipsisFlag();
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    DrawTextA(dc.Get(), text.c_str(), static_cast<int>(text.size()), &box, flags);
    if (!wordWrap_)
        newWidth = box.right;
    newHeight = box.bottom;
    return true;
}

void TQPXLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TQPXLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    Invalidate();
}

void TQPXLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    AdjustSize();
    Invalidate();
}

void TQPXLabel::SetLayout(TTextLayout value)
{
    if (value == layout_)
        return;
    layout_ = value;
    Invalidate();
}

void TQPXLabel::SetEllipsis(TEllipsis value)
{
    if (value == ellipsis_)
        return;
    ellipsis_ = value;
    Invalidate();
}

void TQPXLabel::SetVerticalAlignment(TVerticalAlignment value)
{
    if (value == verticalAlignment_)
        return;
    verticalAlignment_ = value;
    Invalidate();
}

void TQPXLabel::SetTransparent(bool value)
{
    if (value == Transparent())
        return;
    if (value)
        controlStyle_ &= ~csOpaque;
    else
        controlStyle_ |= csOpaque;
    Invalidate();
}

void TQPXLabel::SetAutoSize(bool value)
{
    TGraphicControl::SetAutoSize(value);
    if (value)
        ellipsis_ = elNone;
}

void TQPXLabel::SetFocusControl(TWinControl* control)
{
    if (focusControl_ != nullptr)
        focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control != nullptr)
        control->FreeNotification(this);
}

void TQPXLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_)
        focusControl_ = nullptr;
}

void TQPXLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustSize();
}

void TQPXLabel::Dispatch(TMessage& message)
{
    DispatchLabelMessage(message, focusControl_, showAccelChar_);
}

} // namespace ui
