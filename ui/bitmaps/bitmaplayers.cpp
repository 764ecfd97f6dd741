#include "ui/bitmaps/bitmaplayers.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"

#include <algorithm>
#include <cmath>
#include <string>

using forms::TBitmap;
using forms::TRect;

namespace {

[[noreturn]] void UnsupportedBitmapFormat()
{
    throw rt::EInvalidGraphic("Unsupported bitmap format");
}

// Floor of a quotient as a row or column index; a zero scale (an empty target) gives 0.
int64_t SourceIndex(int64_t position, double scale)
{
    return scale > 0 ? static_cast<int64_t>(std::floor(double(position) / scale)) : 0;
}

} // namespace

forms::TRect GetLayerBounds(TColorLayer& layer)
{
    return forms::Rect(0, 0, layer.GetWidth(), layer.GetHeight());
}

forms::TRect GetLayerBounds(TAlphaLayer& layer)
{
    return forms::Rect(0, 0, layer.GetWidth(), layer.GetHeight());
}

forms::TRect ClipLayerRect(const TRect& rect, int width, int height)
{
    TRect r = rect;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::max(std::min<LONG>(r.right, width), r.left);
    r.bottom = std::max(std::min<LONG>(r.bottom, height), r.top);
    r.left = std::min<LONG>(r.left, r.right);
    r.top = std::min<LONG>(r.top, r.bottom);
    return r;
}

// ---- fixed colour ------------------------------------------------------------------------------

TFixedBackgroundColorLayer::TFixedBackgroundColorLayer(forms::TColor color)
{
    const forms::TColor rgb = forms::ColorToRGB(color);
    pixel_[0] = GetBValue(rgb);
    pixel_[1] = GetGValue(rgb);
    pixel_[2] = GetRValue(rgb);
}

// ---- bitmap layers -----------------------------------------------------------------------------

TBitmapRectLayer::TBitmapRectLayer(TBitmap& bitmap, const TRect& rect)
    : bitmap_(bitmap), rect_(ClipLayerRect(rect, bitmap.Width(), bitmap.Height()))
{
}

uint8_t* TBitmapRectLayer::Row(int32_t row, int bytesPerPixel)
{
    return static_cast<uint8_t*>(bitmap_.ScanLine(row + rect_.top)) +
           ptrdiff_t(bytesPerPixel) * rect_.left;
}

TRGBBitmapLayer::TRGBBitmapLayer(TBitmap& bitmap, const TRect& rect)
    : TBitmapRectLayer(bitmap, rect)
{
    switch (bitmap.PixelFormat()) {
    case forms::pf24bit:
        bytesPerPixel_ = 3;
        break;
    case forms::pf32bit:
        bytesPerPixel_ = 4;
        break;
    case forms::pfDevice: {
        const int depth = GetScreenBitsPerPixel();
        if (depth != 24 && depth != 32)
            throw rt::EInvalidGraphic("Unsupported bitmap format --> device bits per pixel = " +
                                      std::to_string(depth));
        // Device-format pixels are read at the size the bitmap really stores them with, whatever
        // the display's depth.
        bytesPerPixel_ = std::max(bitmap.BitsPerPixel() / 8, 3);
        break;
    }
    default:
        UnsupportedBitmapFormat();
    }
}

TRGBBitmapLayer::TRGBBitmapLayer(TBitmap& bitmap, int x, int y)
    : TRGBBitmapLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()))
{
}

T16BitPixelsBitmapLayer::T16BitPixelsBitmapLayer(TBitmap& bitmap, const TRect& rect)
    : TBitmapRectLayer(bitmap, rect)
{
    if (bitmap.PixelFormat() != forms::pf16bit)
        UnsupportedBitmapFormat();
}

T16BitPixelsBitmapLayer::T16BitPixelsBitmapLayer(TBitmap& bitmap, int x, int y)
    : T16BitPixelsBitmapLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()))
{
}

uint8_t* T16BitPixelsBitmapLayer::StartRow(int32_t row)
{
    const int32_t width = RectWidth();
    if (width <= 0)
        return current_;
    buffer_.resize(size_t(width) * 4);
    const auto* source = reinterpret_cast<const uint16_t*>(Row(row, 2));
    for (int32_t i = 0; i < width; ++i) {
        const unsigned p = source[i];
        uint8_t* entry = &buffer_[size_t(i) * 4];
        entry[0] = uint8_t((p & 31) * 255 / 31);
        entry[1] = uint8_t(((p >> 5) & 63) * 255 / 63);
        entry[2] = uint8_t((p >> 11) * 255 / 31);
        entry[3] = 0;
    }
    return current_ = buffer_.data();
}

TPaletteBitmapLayer::TPaletteBitmapLayer(TBitmap& bitmap, const TRect& rect)
    : TBitmapRectLayer(bitmap, rect)
{
    if (bitmap.PixelFormat() != forms::pf8bit)
        UnsupportedBitmapFormat();
    // The DIB section's own colour table (selected into the bitmap's canvas), the entries the
    // pixels index.
    RGBQUAD entries[256]{};
    const UINT count =
        bitmap.Empty() ? 0 : GetDIBColorTable(bitmap.Canvas().Handle(), 0, 256, entries);
    palette_.assign(entries, entries + count);
    for (RGBQUAD& entry : palette_)
        entry.rgbReserved = 0;
}

TPaletteBitmapLayer::TPaletteBitmapLayer(TBitmap& bitmap, int x, int y)
    : TPaletteBitmapLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()))
{
}

uint8_t* TPaletteBitmapLayer::Entry()
{
    const unsigned index = *index_;
    if (index >= palette_.size())
        throw rt::ERangeError("Range check error");
    return current_ = reinterpret_cast<uint8_t*>(&palette_[index]);
}

uint8_t* TPaletteBitmapLayer::StartRow(int32_t row)
{
    index_ = Row(row, 1);
    return Entry();
}

uint8_t* TPaletteBitmapLayer::Advance(int32_t count)
{
    index_ += count;
    return Entry();
}

// ---- raw DIB -----------------------------------------------------------------------------------

TDIBitsColorLayer::TDIBitsColorLayer(const BITMAPINFOHEADER& header, void* bits)
    : header_(header), bits_(static_cast<uint8_t*>(bits))
{
    if (header.biBitCount != 24 && header.biBitCount != 32)
        UnsupportedBitmapFormat();
    bytesPerPixel_ = header.biBitCount / 8;
    rowBytes_ = ((size_t(std::max<LONG>(header.biWidth, 0)) * header.biBitCount + 31) / 32) * 4;
}

uint8_t* TDIBitsColorLayer::StartRow(int32_t row)
{
    return current_ = bits_ + size_t(row) * rowBytes_;
}

// ---- stretching --------------------------------------------------------------------------------

TStrectchedColorLayer::TStrectchedColorLayer(TColorLayer* source, bool ownsSource, int32_t width,
                                             int32_t height)
    : source_(source), ownsSource_(ownsSource), width_(width), height_(height)
{
    if (width > 0)
        scaleX_ = double(width) / double(source->GetWidth());
    if (height > 0)
        scaleY_ = double(height) / double(source->GetHeight());
}

TStrectchedColorLayer::~TStrectchedColorLayer()
{
    if (ownsSource_)
        delete source_;
}

uint8_t* TStrectchedColorLayer::StartRow(int32_t row)
{
    advanced_ = 0;
    column_ = 0;
    return current_ = source_->StartRow(int32_t(SourceIndex(row, scaleY_)));
}

uint8_t* TStrectchedColorLayer::Advance(int32_t count)
{
    advanced_ += count;
    const int64_t column = SourceIndex(advanced_, scaleX_);
    if (column > column_) {
        current_ = source_->Advance(int32_t(column - column_));
        column_ = column;
    }
    return current_;
}

TStrectchedAlphaLayer::TStrectchedAlphaLayer(TAlphaLayer* source, bool ownsSource, int32_t width,
                                             int32_t height)
    : source_(source), ownsSource_(ownsSource), width_(width), height_(height),
      scaleX_(width > 0 ? double(width) / double(source->GetWidth()) : 0),
      scaleY_(height > 0 ? double(height) / double(source->GetHeight()) : 0)
{
}

TStrectchedAlphaLayer::~TStrectchedAlphaLayer()
{
    if (ownsSource_)
        delete source_;
}

uint8_t* TStrectchedAlphaLayer::StartRow(int32_t row)
{
    advanced_ = 0;
    column_ = 0;
    return current_ = source_->StartRow(int32_t(SourceIndex(row, scaleY_)));
}

uint8_t* TStrectchedAlphaLayer::Advance(int32_t count)
{
    advanced_ += count;
    const int64_t column = SourceIndex(advanced_, scaleX_);
    if (column > column_) {
        current_ = source_->Advance(int32_t(column - column_));
        column_ = column;
    }
    return current_;
}

// ---- alpha layers ------------------------------------------------------------------------------

TFixedAlphaLayer::TFixedAlphaLayer(int percent, TAlphaLayer* inner)
    : inner_(inner), value_(uint8_t(std::clamp(percent, 0, 100) * 255 / 100))
{
}

uint8_t* TFixedAlphaLayer::Apply(const uint8_t* alpha)
{
    const unsigned a = alpha ? *alpha : 255;
    output_ = uint8_t(a * value_ / 255);
    return &output_;
}

T32BitBitmapAlphaLayer::T32BitBitmapAlphaLayer(TBitmap& bitmap, const TRect& rect)
    : TBitmapRectLayer(bitmap, rect)
{
    if (bitmap.BitsPerPixel() != 32 && !bitmap.Empty())
        UnsupportedBitmapFormat();
}

T32BitBitmapAlphaLayer::T32BitBitmapAlphaLayer(TBitmap& bitmap, int x, int y)
    : T32BitBitmapAlphaLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()))
{
}

TMaskBitmapAlphaLayer::TMaskBitmapAlphaLayer(TBitmap& bitmap, const TRect& rect)
    : TBitmapRectLayer(bitmap, rect)
{
    if (bitmap.BitsPerPixel() != 8 && !bitmap.Empty())
        UnsupportedBitmapFormat();
}

TMaskBitmapAlphaLayer::TMaskBitmapAlphaLayer(TBitmap& bitmap, int x, int y)
    : TMaskBitmapAlphaLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()))
{
}

TTransparentColorAlphaLayer::TTransparentColorAlphaLayer(TColorLayer* colors, forms::TColor color,
                                                         bool ownsColors)
    : colors_(colors), ownsColors_(ownsColors), color_(forms::ColorToRGB(color))
{
}

TTransparentColorAlphaLayer::~TTransparentColorAlphaLayer()
{
    if (ownsColors_)
        delete colors_;
}

uint8_t* TTransparentColorAlphaLayer::Answer(const uint8_t* pixel)
{
    --left_;
    output_ = forms::TColor(RGB(pixel[2], pixel[1], pixel[0])) == color_ ? 0 : 255;
    return &output_;
}

uint8_t* TTransparentColorAlphaLayer::StartRow(int32_t row)
{
    left_ = GetWidth();
    if (left_ <= 0)
        return &output_;
    return Answer(colors_->StartRow(row));
}

uint8_t* TTransparentColorAlphaLayer::Advance(int32_t count)
{
    if (left_ <= 0)
        return &output_;
    return Answer(colors_->Advance(count));
}

// ---- choice by format --------------------------------------------------------------------------

std::unique_ptr<TColorLayer> CreateBitmapColorLayer(TBitmap& bitmap, const TRect& rect)
{
    const forms::TPixelFormat format = bitmap.PixelFormat();
    switch (format) {
    case forms::pfDevice:
        if (GetScreenBitsPerPixel() > 23)
            return std::make_unique<TRGBBitmapLayer>(bitmap, rect);
        break;
    case forms::pf8bit:
        return std::make_unique<TPaletteBitmapLayer>(bitmap, rect);
    case forms::pf16bit:
        return std::make_unique<T16BitPixelsBitmapLayer>(bitmap, rect);
    case forms::pf24bit:
    case forms::pf32bit:
        return std::make_unique<TRGBBitmapLayer>(bitmap, rect);
    default:
        break;
    }
    throw EUnsupportedBitmapPixelFormat("Unsupported layer pixel format (" +
                                        std::to_string(int(format)) + ")");
}

std::unique_ptr<TColorLayer> CreateBitmapColorLayer(TBitmap& bitmap, int x, int y)
{
    return CreateBitmapColorLayer(bitmap, forms::Rect(x, y, bitmap.Width(), bitmap.Height()));
}
