#include "ui/graphicalobjects.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Selects the canvas's font into its DC for the Windows text functions and takes it out again.
class TFontSelection {
public:
    explicit TFontSelection(forms::TCanvas& canvas)
        : dc_(canvas.Handle()), old_(SelectObject(dc_, canvas.Font().Handle()))
    {
    }
    ~TFontSelection() { SelectObject(dc_, old_); }
    TFontSelection(const TFontSelection&) = delete;
    TFontSelection& operator=(const TFontSelection&) = delete;
    HDC DC() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace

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

namespace {

std::string FontDescription(HFONT font)
{
    LOGFONTA description{};
    if (!font || GetObjectA(font, sizeof(description), &description) == 0)
        return {};
    std::string key(reinterpret_cast<const char*>(&description), offsetof(LOGFONTA, lfFaceName));
    key.append(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE));
    return key;
}

} // namespace

const TTextGraphicalObject::TExtents* TTextGraphicalObject::Extents(forms::TCanvas& canvas,
                                                                    int count)
{
    std::string font = FontDescription(canvas.Font().Handle());
    if (extents_ && extents_->Source == Source && TextOffset >= extents_->First &&
        int64_t(TextOffset) + count <=
            int64_t(extents_->First) + int64_t(extents_->Prefix.size()) &&
        extents_->Font == font)
        return extents_.get();
    auto extents = std::make_shared<TExtents>();
    extents->Source = Source;
    extents->First = TextOffset;
    extents->Font = std::move(font);
    extents->Prefix.assign(size_t(count), 0);
    TFontSelection selection(canvas);
    SIZE size{};
    if (!GetTextExtentExPointA(selection.DC(), Source->data() + TextOffset, count, 0, nullptr,
                               extents->Prefix.data(), &size))
        return nullptr;
    extents->Height = size.cy;
    extents_ = std::move(extents);
    return extents_.get();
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
    TFontSelection font(canvas);
    SIZE size{};
    GetTextExtentPoint32A(font.DC(), data ? data : "", count, &size);
    SetSize(size.cx, size.cy);
}

void TTextGraphicalObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    const char* data = nullptr;
    int count = 0;
    RunSpan(data, count);
    TFontSelection font(canvas);
    RECT r{x, y, x + Width, y + Height};
    SetTextColor(font.DC(), COLORREF(forms::ColorToRGB(canvas.Font().Color())));
    if (canvas.Brush().Style() == forms::bsClear) {
        SetBkMode(font.DC(), TRANSPARENT);
    } else {
        SetBkMode(font.DC(), OPAQUE);
        SetBkColor(font.DC(), COLORREF(forms::ColorToRGB(canvas.Brush().Color())));
    }
    DrawTextA(font.DC(), data ? data : "", count, &r, DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM);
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
