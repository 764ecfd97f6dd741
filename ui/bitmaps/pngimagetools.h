// Bitmap layers over a decoded PNG picture, and the copy of a PNG picture into a bitmap of
// straight 32-bit pixels (how branding PNG graphics become TQPXBitmaps).
#pragma once

#include "forms/drawing/png.h"
#include "ui/bitmaps/bitmaplayers.h"

#include <memory>
#include <vector>

// The alpha scan lines of a picture; a row without one serves null.
class TPNGPartialAlphaLayer : public TAlphaLayer {
public:
    TPNGPartialAlphaLayer(forms::TPNGObject& picture, const forms::TRect& rect);
    TPNGPartialAlphaLayer(forms::TPNGObject& picture, int x, int y);
    int32_t GetHeight() override { return rect_.bottom - rect_.top; }
    int32_t GetWidth() override { return rect_.right - rect_.left; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override { return current_ ? current_ += count : nullptr; }

private:
    forms::TPNGObject& picture_;
    forms::TRect rect_;
    uint8_t* current_ = nullptr;
};

// The colour scan lines of an RGB picture (colour types 2 and 6).
class TPNGBitmapRGBLayer : public TColorLayer {
public:
    TPNGBitmapRGBLayer(forms::TPNGObject& picture, const forms::TRect& rect);
    TPNGBitmapRGBLayer(forms::TPNGObject& picture, int x, int y);
    int32_t GetHeight() override { return rect_.bottom - rect_.top; }
    int32_t GetWidth() override { return rect_.right - rect_.left; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override { return current_ += 3 * count; }

private:
    forms::TPNGObject& picture_;
    forms::TRect rect_;
    uint8_t* current_ = nullptr;
};

// The palette entries of a palette picture's packed indexes (1, 2, 4 or 8 bits).
class TPNGBitmapPaletteLayer : public TColorLayer {
public:
    TPNGBitmapPaletteLayer(forms::TPNGObject& picture, const forms::TRect& rect);
    TPNGBitmapPaletteLayer(forms::TPNGObject& picture, int x, int y);
    int32_t GetHeight() override { return rect_.bottom - rect_.top; }
    int32_t GetWidth() override { return rect_.right - rect_.left; }
    uint8_t* StartRow(int32_t row) override;
    uint8_t* Advance(int32_t count) override;

private:
    forms::TPNGObject& picture_;
    forms::TRect rect_;
    int bitsPerPixel_;
    const uint8_t* row_ = nullptr;
    int64_t bitPosition_ = 0;
    uint8_t masks_[8]{};
    uint8_t shifts_[8]{};
    std::vector<RGBQUAD> palette_;
    RGBQUAD* current_ = nullptr;
};

// A colour layer by colour type (2, 6: RGB; 3: palette); others raise
// EUnsupportedBitmapPixelFormat "Unsupported layer pixel format".
std::unique_ptr<TColorLayer> CreatePngColorLayer(forms::TPNGObject& picture);
// An alpha layer by transparency mode: opaque, one transparent colour, or partial alpha.
std::unique_ptr<TAlphaLayer> CreatePngAlphaLayer(forms::TPNGObject& picture);
// The target becomes a 32-bit bitmap of the picture's size holding its colours and alpha,
// straight (not premultiplied).
void AssignPngToBitmap(forms::TBitmap& target, forms::TPNGObject& picture);
