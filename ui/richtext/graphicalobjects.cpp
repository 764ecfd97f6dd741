#include "ui/richtext/graphicalobjects.h"

#include <windows.h>

#include <algorithm>
#include <vector>

// ---- base

std::unique_ptr<TGraphicalObject> TGraphicalObject::CreateKind(int start, int length,
                                                               uint8_t kind) const
{
    std::unique_ptr<TGraphicalObject> object(
        static_cast<TGraphicalObject*>(NewInstance().release()));
    object->Kind = kind;
    object->SetRange(start, length);
    // Line breaks and the end marker take no room.
    object->SetSize(kind < okLineBreak ? -1 : 0, kind < okLineBreak ? -1 : 0);
    return object;
}

void TGraphicalObject::Assign(const ui::TRangeObject& source)
{
    ui::TRangeObject::Assign(source);
    if (auto* object = dynamic_cast<const TGraphicalObject*>(&source)) {
        Width = object->Width;
        Height = object->Height;
        Kind = object->Kind;
        VAlign = object->VAlign;
    }
}

void TGraphicalObject::SetSize(int width, int height)
{
    Width = width;
    Height = height;
}

void TGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    canvas.FillRect(forms::Rect(x, y, x + Width, y + Height));
}

int TGraphicalObject::FitChars(forms::TCanvas&, const TCanvasState*, int& extent, int)
{
    extent = 0;
    return 0;
}

int TGraphicalObject::CharExtent(forms::TCanvas&, const TCanvasState*, int)
{
    return 0;
}

// ---- text

std::unique_ptr<ui::TRangeObject> TTextGraphicalObject::NewInstance() const
{
    return std::make_unique<TTextGraphicalObject>();
}

void TTextGraphicalObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* text = dynamic_cast<const TTextGraphicalObject*>(&source)) {
        Source = text->Source;
        TextOffset = text->TextOffset;
        extents_ = text->extents_;
    }
}

void TTextGraphicalObject::Extend(int before, int after)
{
    TGraphicalObject::Extend(before, after);
    TextOffset -= before;
    Width = -1;
}

void TTextGraphicalObject::SetLength(int length)
{
    TGraphicalObject::SetLength(length);
    Width = -1;
}

bool TTextGraphicalObject::RunSpan(const char*& data, int& count) const
{
    data = nullptr;
    count = 0;
    if (!Source || TextOffset < 0 || TextOffset >= int(Source->size()) || Length() <= 0)
        return false;
    data = Source->data() + TextOffset;
    count = int(std::min<int64_t>(Length(), int64_t(Source->size()) - TextOffset));
    return true;
}

const TTextGraphicalObject::TExtents* TTextGraphicalObject::Extents(forms::TCanvas& canvas,
                                                                    int count)
{
    const forms::TFontData& font = canvas.Font().Data();
    if (extents_ && extents_->Source == Source && TextOffset >= extents_->First &&
        int64_t(TextOffset) + count <=
            int64_t(extents_->First) + int64_t(extents_->Prefix.size()) &&
        extents_->Font == font)
        return extents_.get();
    auto extents = std::make_shared<TExtents>();
    extents->Source = Source;
    extents->First = TextOffset;
    extents->Font = font;
    extents->Prefix.assign(size_t(count), 0);
    SIZE size{};
    if (!GetTextExtentExPointA(canvas.TextHandle(), Source->data() + TextOffset, count, 0,
                               nullptr, extents->Prefix.data(), &size))
        return nullptr;
    extents->Height = size.cy;
    extents_ = std::move(extents);
    return extents_.get();
}

int TTextGraphicalObject::MeasureTogether(forms::TCanvas& canvas,
                                          std::span<TTextGraphicalObject* const> objects)
{
    if (objects.empty())
        return 0;
    const TTextGraphicalObject& first = *objects.front();
    int total = 0;
    for (const TTextGraphicalObject* object : objects) {
        const char* data = nullptr;
        int count = 0;
        if (object->Kind >= okLineBreak || object->Source != first.Source ||
            object->TextOffset != first.TextOffset + total || !object->RunSpan(data, count) ||
            count != object->Length())
            return 0;
        total += count;
    }
    auto extents = std::make_shared<TExtents>();
    extents->Source = first.Source;
    extents->First = first.TextOffset;
    extents->Font = canvas.Font().Data();
    extents->Prefix.assign(size_t(total), 0);
    SIZE size{};
    if (!GetTextExtentExPointA(canvas.TextHandle(), first.Source->data() + first.TextOffset, total,
                               0, nullptr, extents->Prefix.data(), &size))
        return 0;
    extents->Height = size.cy;
    for (TTextGraphicalObject* object : objects) {
        object->extents_ = extents;
        object->SetSize(WidthOf(*extents, object->TextOffset, object->TextOffset + object->Length()),
                        extents->Height);
    }
    return int(objects.size());
}

int TTextGraphicalObject::WidthOf(const TExtents& extents, int first, int last)
{
    auto upTo = [&extents](int offset) {
        return offset <= extents.First ? 0 : extents.Prefix[size_t(offset - extents.First - 1)];
    };
    return upTo(last) - upTo(first);
}

void TTextGraphicalObject::Measure(forms::TCanvas& canvas, const TCanvasState*)
{
    if (Kind >= okLineBreak) {
        SetSize(0, 0);
        return;
    }
    const char* data = nullptr;
    int count = 0;
    if (RunSpan(data, count)) {
        if (const TExtents* extents = Extents(canvas, count)) {
            SetSize(WidthOf(*extents, TextOffset, TextOffset + count), extents->Height);
            return;
        }
    }
    SIZE size{};
    GetTextExtentPoint32A(canvas.TextHandle(), data ? data : "", count, &size);
    SetSize(size.cx, size.cy);
}

void TTextGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    const char* data = nullptr;
    int count = 0;
    RunSpan(data, count);
    // Spaces on a clear background leave no ink unless the font underlines or strikes out, and a
    // line has about as many of them as words; left out before the font is selected.
    constexpr forms::TFontStyles lined =
        forms::FontStyle(forms::fsUnderline) | forms::FontStyle(forms::fsStrikeOut);
    if (Kind == okBlank && data && canvas.Brush().Style() == forms::bsClear &&
        !(canvas.Font().Style() & lined) &&
        std::all_of(data, data + count, [](char c) { return c == ' '; }))
        return;
    // The canvas keeps its font selected between runs: selecting a font costs more than drawing
    // a word on some displays.
    const HDC dc = canvas.TextHandle();
    RECT r{x, y, x + Width, y + Height};
    SetTextColor(dc, COLORREF(forms::ColorToRGB(canvas.Font().Color())));
    if (canvas.Brush().Style() == forms::bsClear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, COLORREF(forms::ColorToRGB(canvas.Brush().Color())));
    }
    DrawTextA(dc, data ? data : "", count, &r, DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM);
}

int TTextGraphicalObject::FitChars(forms::TCanvas& canvas, const TCanvasState*, int& extent,
                                   int maxExtent)
{
    extent = 0;
    const char* data = nullptr;
    int count = 0;
    if (!RunSpan(data, count))
        return 0;
    const TExtents* extents = Extents(canvas, count);
    if (!extents)
        return 0;
    // The prefix widths never fall: the characters that fit end before the first one past
    // the limit.
    const int64_t limit =
        int64_t(WidthOf(*extents, extents->First, TextOffset)) + std::max(maxExtent, 0);
    const auto first = extents->Prefix.begin() + (TextOffset - extents->First);
    const auto past = std::upper_bound(first, first + count, limit,
                                       [](int64_t value, int width) { return value < width; });
    const int fit = int(past - first);
    if (fit <= 0)
        return 0;
    extent = WidthOf(*extents, TextOffset, TextOffset + fit);
    return fit;
}

int TTextGraphicalObject::CharExtent(forms::TCanvas& canvas, const TCanvasState*, int index)
{
    const char* data = nullptr;
    int count = 0;
    if (index < 0 || !RunSpan(data, count))
        return 0;
    const TExtents* extents = Extents(canvas, count);
    if (!extents)
        return 0;
    return WidthOf(*extents, TextOffset, TextOffset + std::min(index + 1, count));
}

// ---- image list

std::unique_ptr<ui::TRangeObject> TImageListGraphicalObject::NewInstance() const
{
    return std::make_unique<TImageListGraphicalObject>();
}

void TImageListGraphicalObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* object = dynamic_cast<const TImageListGraphicalObject*>(&source)) {
        ImageList = object->ImageList;
        ImageIndex = object->ImageIndex;
        Border = object->Border;
    }
}

void TImageListGraphicalObject::Measure(forms::TCanvas&, const TCanvasState*)
{
    const int w = ImageList ? ImageList->Width() : 0;
    const int h = ImageList ? ImageList->Height() : 0;
    SetSize(w + 2 * Border, h + 2 * Border);
}

void TImageListGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    if (Border != 0)
        canvas.FrameRect(forms::Rect(x, y, x + Width, y + Height));
    if (ImageList)
        ImageList->Draw(canvas, x + Border, y + Border, ImageIndex, true);
}

// ---- separator

std::unique_ptr<ui::TRangeObject> TSeparatorGraphicalObject::NewInstance() const
{
    return std::make_unique<TSeparatorGraphicalObject>();
}

void TSeparatorGraphicalObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* object = dynamic_cast<const TSeparatorGraphicalObject*>(&source)) {
        Style = object->Style;
        SetOrientation(object->Orientation());
        Size = object->Size;
    }
}

void TSeparatorGraphicalObject::SetOrientation(TSeparatorGraphicalObjectOrientation orientation)
{
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    WidthMode = orientation == soHorizontal ? 1 : 0;
    VAlign = orientation == soHorizontal ? 0 : 4;
}

void TSeparatorGraphicalObject::Measure(forms::TCanvas&, const TCanvasState*)
{
    const int thickness = Size != 0 ? Size : (Style == ssLine ? 5 : 3);
    if (orientation_ == soHorizontal)
        Height = thickness; // the layout gives the width
    else
        SetSize(thickness, 5);
}

void TSeparatorGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    // A style or orientation outside the enumerations (from markup naming neither) draws nothing.
    if (Style != ssLine || orientation_ > soVertical)
        return;
    if (orientation_ == soHorizontal) {
        canvas.MoveTo(x, y + 2);
        canvas.LineTo(x + Width, y + 2);
    } else {
        canvas.MoveTo(x + 2, y);
        canvas.LineTo(x + 2, y + Height);
    }
}

// ---- bitmap

std::unique_ptr<ui::TRangeObject> TBitmapGraphicalObject::NewInstance() const
{
    return std::make_unique<TBitmapGraphicalObject>();
}

void TBitmapGraphicalObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* object = dynamic_cast<const TBitmapGraphicalObject*>(&source)) {
        Bitmap.Assign(&object->Bitmap);
        Border = object->Border;
    }
}

void TBitmapGraphicalObject::Measure(forms::TCanvas&, const TCanvasState*)
{
    SetSize(Bitmap.Width() + 2 * Border, Bitmap.Height() + 2 * Border);
}

void TBitmapGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    if (Border != 0)
        canvas.Rectangle(x, y, x + Width, y + Height);
    canvas.Draw(x + Border, y + Border, Bitmap);
}

// ---- icon

TIconGraphicalObject::TIconGraphicalObject()
    : IconWidth(GetSystemMetrics(SM_CXSMICON)), IconHeight(GetSystemMetrics(SM_CYSMICON))
{
}

std::unique_ptr<ui::TRangeObject> TIconGraphicalObject::NewInstance() const
{
    return std::make_unique<TIconGraphicalObject>();
}

void TIconGraphicalObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* object = dynamic_cast<const TIconGraphicalObject*>(&source)) {
        Icon.Assign(&object->Icon);
        Border = object->Border;
    }
}

void TIconGraphicalObject::Measure(forms::TCanvas&, const TCanvasState*)
{
    SetSize(IconWidth + 2 * Border, IconHeight + 2 * Border);
}

void TIconGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    if (Border != 0)
        canvas.FrameRect(forms::Rect(x, y, x + Width, y + Height));
    if (!Icon.Empty())
        canvas.Draw(x + Border, y + Border, Icon);
}
