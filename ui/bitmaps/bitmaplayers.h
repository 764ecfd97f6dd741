// Bitmap layers: row cursors that hand out the pixels of any picture source in one of two fixed
// encodings (three colour bytes blue, green, red; or one straight alpha byte), so that the pixel
// loops of the toolkit never look at pixel formats.
#pragma once

#include "forms/drawing/bitmap.h"
#include "runtime/core/exceptions.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EBitmapLayerException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EBitmapLayerException"; }
};
RT_DECLARE_EXCEPTION(EUnsupportedBitmapPixelFormat, EBitmapLayerException);

// Layers that never limit an intersection report this size.
constexpr int32_t UnlimitedLayerSize = 2147483647;

// A cursor over rows of pixels. A returned pointer stays valid until the next call on the same
// layer; rows are walked forwards only, each from StartRow.
class TColorLayer {
public:
    virtual ~TColorLayer() = default;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    // The first pixel of row `row` (0 = the layer's first row): three bytes blue, green, red,
    // writable where the layer sits on a writable source.
    virtual uint8_t* StartRow(int32_t row) = 0;
    // Moves `count` pixels to the right in the current row.
    virtual uint8_t* Advance(int32_t count) = 0;
    // The bytes from one pixel of a row to the next when the row StartRow gives is a plain array
    // (0: one pixel for the whole row); -1 when the pixels are only had through Advance.
    virtual int PixelStride() { return -1; }
};

// As TColorLayer, with one straight alpha byte per pixel (0 transparent, 255 opaque). A layer
// may serve null for a whole row when its source has no alpha there.
class TAlphaLayer {
public:
    virtual ~TAlphaLayer() = default;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    virtual uint8_t* StartRow(int32_t row) = 0;
    virtual uint8_t* Advance(int32_t count) = 0;
    // As TColorLayer::PixelStride.
    virtual int PixelStride() { return -1; }
};

// 0, 0, width, height of a layer.
forms::TRect GetLayerBounds(TColorLayer& layer);
forms::TRect GetLayerBounds(TAlphaLayer& layer);

// The rectangle clipped to a source of the size: negative left and top become 0, right and bottom
// at most the size (and never before left and top).
forms::TRect ClipLayerRect(const forms::TRect& rect, int width, int height);

// One colour everywhere.
class TFixedBackgroundColorLayer : public TColorLayer {
public:
    explicit TFixedBackgroundColorLayer(forms::TColor color);
    int32_t GetHeight() override { return UnlimitedLayerSize; }
    int32_t GetWidth() override { return UnlimitedLayerSize; }
    uint8_t* StartRow(int32_t) override { return pixel_; }
    uint8_t* Advance(int32_t) override { return pixel_; }
    int PixelStride() override { return 0; }

private:
    uint8_t pixel_[3];
};

// Common part of the layers over a rectangle of a bitmap's scan lines.
class TBitmapRectLayer {
protected:
    TBitmapRectLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    uint8_t* Row(int32_t row, int bytesPerPixel);
    int32_t RectWidth() const { return rect_.right - rect_.left; }
    int32_t RectHeight() const { return rect_.bottom - rect_.top; }

    forms::TBitmap& bitmap_;
    forms::TRect rect_;
    uint8_t* current_ = nullptr;
};

// 24- and 32-bit bitmaps, and device-format bitmaps on a display of 24 or 32 bits.
class TRGBBitmapLayer : public TColorLayer, private TBitmapRectLayer {
public:
    TRGBBitmapLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    TRGBBitmapLayer(forms::TBitmap& bitmap, int x, int y);
    int32_t GetHeight() override { return RectHeight(); }
    int32_t GetWidth() override { return RectWidth(); }
    uint8_t* StartRow(int32_t row) override { return current_ = Row(row, bytesPerPixel_); }
    uint8_t* Advance(int32_t count) override { return current_ += count * bytesPerPixel_; }
    int PixelStride() override { return bytesPerPixel_; }
    int BytesPerPixel() const { return bytesPerPixel_; }

private:
    int bytesPerPixel_;
};

// 16-bit (5-6-5) bitmaps, each row converted into a buffer.
class T16BitPixelsBitmapLayer : public TColorLayer, private TBitmapRectLayer {
public:
    T16BitPixelsBitmapLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    T16BitPixelsBitmapLayer(forms::TBitmap& bitmap, int x, int y);
    int32_t GetHeight() override { return RectHeight(); }
    int32_t GetWidth() override { return RectWidth(); }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override { return current_ += 4 * count; }
    int PixelStride() override { return 4; }

private:
    std::vector<uint8_t> buffer_;
};

// 8-bit palette bitmaps: the palette entry of each index.
class TPaletteBitmapLayer : public TColorLayer, private TBitmapRectLayer {
public:
    TPaletteBitmapLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    TPaletteBitmapLayer(forms::TBitmap& bitmap, int x, int y);
    int32_t GetHeight() override { return RectHeight(); }
    int32_t GetWidth() override { return RectWidth(); }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override;

private:
    uint8_t* Entry();

    std::vector<RGBQUAD> palette_;
    uint8_t* index_ = nullptr;
};

// A raw 24- or 32-bit DIB; row 0 is the first row in memory.
class TDIBitsColorLayer : public TColorLayer {
public:
    TDIBitsColorLayer(const BITMAPINFOHEADER& header, void* bits);
    int32_t GetHeight() override
    {
        return header_.biHeight < 0 ? -header_.biHeight : header_.biHeight;
    }
    int32_t GetWidth() override { return header_.biWidth; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override { return current_ += count * bytesPerPixel_; }
    int PixelStride() override { return bytesPerPixel_; }

private:
    BITMAPINFOHEADER header_;
    uint8_t* bits_;
    int bytesPerPixel_;
    size_t rowBytes_;
    uint8_t* current_ = nullptr;
};

// Nearest-neighbour resampling of a colour layer to another size.
class TStrectchedColorLayer : public TColorLayer {
public:
    TStrectchedColorLayer(TColorLayer* source, bool ownsSource, int32_t width, int32_t height);
    ~TStrectchedColorLayer() override;
    int32_t GetHeight() override { return height_; }
    int32_t GetWidth() override { return width_; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override;

private:
    TColorLayer* source_;
    bool ownsSource_;
    int32_t width_;
    int32_t height_;
    double scaleX_ = 0;
    double scaleY_ = 0;
    int64_t advanced_ = 0;
    int64_t column_ = 0;
    uint8_t* current_ = nullptr;
};

// An opacity, alone or applied to an inner alpha layer (which it owns).
class TFixedAlphaLayer : public TAlphaLayer {
public:
    TFixedAlphaLayer(int percent, TAlphaLayer* inner);
    int32_t GetHeight() override { return inner_ ? inner_->GetHeight() : UnlimitedLayerSize; }
    int32_t GetWidth() override { return inner_ ? inner_->GetWidth() : UnlimitedLayerSize; }
    uint8_t* StartRow(int32_t row) override
    {
        return Apply(inner_ ? inner_->StartRow(row) : nullptr);
    }
    uint8_t* Advance(int32_t count) override
    {
        return Apply(inner_ ? inner_->Advance(count) : nullptr);
    }
    uint8_t Value() const { return value_; }

private:
    uint8_t* Apply(const uint8_t* alpha);

    std::unique_ptr<TAlphaLayer> inner_;
    uint8_t value_;
    uint8_t output_ = 0;
};

// The fourth byte of each pixel of a 32-bit bitmap.
class T32BitBitmapAlphaLayer : public TAlphaLayer, private TBitmapRectLayer {
public:
    T32BitBitmapAlphaLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    T32BitBitmapAlphaLayer(forms::TBitmap& bitmap, int x, int y);
    int32_t GetHeight() override { return RectHeight(); }
    int32_t GetWidth() override { return RectWidth(); }
    uint8_t* StartRow(int32_t row) override { return current_ = Row(row, 4) + 3; }
    uint8_t* Advance(int32_t count) override { return current_ += 4 * count; }
    int PixelStride() override { return 4; }
};

// A mask bitmap of one byte per pixel.
class TMaskBitmapAlphaLayer : public TAlphaLayer, private TBitmapRectLayer {
public:
    TMaskBitmapAlphaLayer(forms::TBitmap& bitmap, const forms::TRect& rect);
    TMaskBitmapAlphaLayer(forms::TBitmap& bitmap, int x, int y);
    int32_t GetHeight() override { return RectHeight(); }
    int32_t GetWidth() override { return RectWidth(); }
    uint8_t* StartRow(int32_t row) override { return current_ = Row(row, 1); }
    uint8_t* Advance(int32_t count) override { return current_ += count; }
    int PixelStride() override { return 1; }
};

// Nearest-neighbour resampling of an alpha layer to another size.
class TStrectchedAlphaLayer : public TAlphaLayer {
public:
    TStrectchedAlphaLayer(TAlphaLayer* source, bool ownsSource, int32_t width, int32_t height);
    ~TStrectchedAlphaLayer() override;
    int32_t GetHeight() override { return height_; }
    int32_t GetWidth() override { return width_; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override;

private:
    TAlphaLayer* source_;
    bool ownsSource_;
    int32_t width_;
    int32_t height_;
    double scaleX_;
    double scaleY_;
    int64_t advanced_ = 0;
    int64_t column_ = 0;
    uint8_t* current_ = nullptr;
};

// 0 where a colour layer's pixel equals a colour, else 255. Never reads the colour layer beyond
// the row's last pixel: further requests repeat the last answer.
class TTransparentColorAlphaLayer : public TAlphaLayer {
public:
    TTransparentColorAlphaLayer(TColorLayer* colors, forms::TColor color, bool ownsColors);
    ~TTransparentColorAlphaLayer() override;
    int32_t GetHeight() override { return colors_->GetHeight(); }
    int32_t GetWidth() override { return colors_->GetWidth(); }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override;

private:
    uint8_t* Answer(const uint8_t* pixel);

    TColorLayer* colors_;
    bool ownsColors_;
    forms::TColor color_;
    int32_t left_ = 0;
    uint8_t output_ = 255;
};

// A colour layer for a rectangle of a bitmap, chosen by its pixel format; formats without one
// raise EUnsupportedBitmapPixelFormat "Unsupported layer pixel format (<ordinal>)".
std::unique_ptr<TColorLayer> CreateBitmapColorLayer(forms::TBitmap& bitmap,
                                                    const forms::TRect& rect);
std::unique_ptr<TColorLayer> CreateBitmapColorLayer(forms::TBitmap& bitmap, int x, int y);
