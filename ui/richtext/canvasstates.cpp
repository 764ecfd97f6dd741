#include "ui/richtext/canvasstates.h"

#include <algorithm>

using ui::TRangeObject;

TCanvasState::TCanvasState()
{
    brush_.SetStyle(forms::bsClear);
}

std::unique_ptr<TRangeObject> TCanvasState::NewInstance() const
{
    return std::make_unique<TCanvasState>();
}

void TCanvasState::Assign(const TRangeObject& source)
{
    TRangeObject::Assign(source);
    if (const auto* state = dynamic_cast<const TCanvasState*>(&source)) {
        font_.Assign(state->font_);
        brush_.Assign(state->brush_);
        pen_.Assign(state->pen_);
    }
}

void TCanvasState::SelectInto(forms::TCanvas& canvas) const
{
    canvas.SetFont(font_);
    canvas.SetBrush(brush_);
    canvas.SetPen(pen_);
}

namespace {

void CopyFontParts(forms::TFont& target, const forms::TFont& source, TCanvasStateParts parts)
{
    if (parts & FontCharset)
        target.SetCharset(source.Charset());
    if (parts & FontColor)
        target.SetColor(source.Color());
    if (parts & FontAdapter)
        target.SetFontAdapter(source.FontAdapter());
    if (parts & FontHeight)
        target.SetHeight(source.Height());
    if (parts & FontName)
        target.SetName(source.Name());
    if (parts & FontPitch)
        target.SetPitch(source.Pitch());
    if (parts & FontPixelsPerInch)
        target.SetPixelsPerInch(source.PixelsPerInch());
    if (parts & FontSize)
        target.SetSize(source.Size());
    if (parts & FontStyle)
        target.SetStyle(source.Style());
    if (parts & FontStyleAdd)
        target.SetStyle(target.Style() | source.Style());
}

void CopyBrushParts(forms::TBrush& target, const forms::TBrush& source, TCanvasStateParts parts)
{
    if (parts & BrushBitmap)
        target.SetBitmap(source.Bitmap());
    if (parts & BrushColor)
        target.SetColor(source.Color());
    // After the colour: setting a colour makes a clear brush solid.
    if (parts & BrushStyle)
        target.SetStyle(source.Style());
}

void CopyPenParts(forms::TPen& target, const forms::TPen& source, TCanvasStateParts parts)
{
    if (parts & PenColor)
        target.SetColor(source.Color());
    if (parts & PenMode)
        target.SetMode(source.Mode());
    if (parts & PenStyle)
        target.SetStyle(source.Style());
    if (parts & PenWidth)
        target.SetWidth(source.Width());
}

} // namespace

void CopyStateParts(TCanvasState& target, const TCanvasState& source, TCanvasStateParts parts)
{
    if ((parts & cspFont) == cspFont)
        target.Font().Assign(source.Font());
    else if (parts & cspFont)
        CopyFontParts(target.Font(), source.Font(), parts);
    if ((parts & cspBrush) == cspBrush)
        target.Brush().Assign(source.Brush());
    else if (parts & cspBrush)
        CopyBrushParts(target.Brush(), source.Brush(), parts);
    if ((parts & cspPen) == cspPen)
        target.Pen().Assign(source.Pen());
    else if (parts & cspPen)
        CopyPenParts(target.Pen(), source.Pen(), parts);
}

bool SameCanvasState(const TCanvasState& a, const TCanvasState& b)
{
    return a.Font().Data() == b.Font().Data() && a.Font().Color() == b.Font().Color() &&
           a.Brush().Data() == b.Brush().Data() && a.Pen().Data() == b.Pen().Data() &&
           a.Pen().Mode() == b.Pen().Mode();
}

TCanvasStates::TCanvasStates(int length, const TCanvasState* templateState)
{
    auto state = std::make_unique<TCanvasState>();
    if (templateState)
        state->Assign(*templateState);
    state->SetRange(1, length);
    Add(std::move(state));
}

TCanvasState& TCanvasStates::Items(int index) const
{
    return static_cast<TCanvasState&>(ui::TRangeList::Items(index));
}

void TCanvasStates::ApplyState(int start, int length, const TCanvasState& source,
                               TCanvasStateParts parts)
{
    const int end = start + length - 1;
    int first = 0;
    Find(start, first);
    TCanvasState* state = &Items(first);
    if (state->Start() < start) {
        state = static_cast<TCanvasState*>(&SplitAt(first, start - state->Start()));
        ++first;
    }
    int i = first;
    while (state && state->LastPos() <= end) {
        CopyStateParts(*state, source, parts);
        ++i;
        state = i < Count() ? &Items(i) : nullptr;
    }
    if (state && end >= state->Start()) {
        SplitAt(i, start + length - state->Start());
        CopyStateParts(*state, source, parts);
    }
    MergeEqual(first, std::min(i, Count() - 1));
}

void TCanvasStates::MergeEqual(int first, int last)
{
    int right = std::min(last + 1, Count() - 1);
    if (right < 0)
        return;
    TCanvasState* p = &Items(right);
    const int low = std::max(first - 1, 0);
    for (int idx = right - 1; idx >= low; --idx) {
        TCanvasState* q = &Items(idx);
        if (SameCanvasState(*q, *p)) {
            q->Extend(0, p->Length());
            Delete(right);
        }
        p = q;
        right = idx;
    }
}
