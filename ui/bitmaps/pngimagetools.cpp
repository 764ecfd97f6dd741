#include "ui/bitmaps/pngimagetools.h"

#include <string>

using forms::TPNGObject;
using forms::TRect;

namespace {

TRect WholeFrom(TPNGObject& picture, int x, int y)
{
    return forms::Rect(x, y, picture.Width(), picture.Height());
}

TRect ClipToPicture(TPNGObject& picture, const TRect& rect)
{
    return ClipLayerRect(rect, picture.Width(), picture.Height());
}

} // namespace

TPNGPartialAlphaLayer::TPNGPartialAlphaLayer(TPNGObject& picture, const TRect& rect)
    : picture_(picture), rect_(ClipToPicture(picture, rect))
{
}

TPNGPartialAlphaLayer::TPNGPartialAlphaLayer(TPNGObject& picture, int x, int y)
    : TPNGPartialAlphaLayer(picture, WholeFrom(picture, x, y))
{
}

uint8_t* TPNGPartialAlphaLayer::StartRow(int32_t row)
{
    uint8_t* line = picture_.AlphaScanline(row + rect_.top);
    return current_ = line ? line + rect_.left : nullptr;
}

TPNGBitmapRGBLayer::TPNGBitmapRGBLayer(TPNGObject& picture, const TRect& rect)
    : picture_(picture), rect_(ClipToPicture(picture, rect))
{
    const int type = picture.Header().ColorType;
    if (type != 2 && type != 6)
        throw rt::EInvalidGraphic("Unsupported bitmap format");
}

TPNGBitmapRGBLayer::TPNGBitmapRGBLayer(TPNGObject& picture, int x, int y)
    : TPNGBitmapRGBLayer(picture, WholeFrom(picture, x, y))
{
}

uint8_t* TPNGBitmapRGBLayer::StartRow(int32_t row)
{
    return current_ = picture_.Scanline(row + rect_.top) + 3 * ptrdiff_t(rect_.left);
}

TPNGBitmapPaletteLayer::TPNGBitmapPaletteLayer(TPNGObject& picture, const TRect& rect)
    : picture_(picture), rect_(ClipToPicture(picture, rect)),
      bitsPerPixel_(picture.Header().BitDepth)
{
    const int type = picture.Header().ColorType;
    if (type != 3)
        throw rt::EInvalidGraphic("Unsupported bitmap format (" + std::to_string(type) + ")");
    if (bitsPerPixel_ != 1 && bitsPerPixel_ != 2 && bitsPerPixel_ != 4 && bitsPerPixel_ != 8)
        throw rt::EInvalidGraphic("Unsupported bitmap format (" + std::to_string(type) + ")");
    const unsigned valueMask = (1u << bitsPerPixel_) - 1;
    for (int position = 0; position < 8; position += bitsPerPixel_) {
        shifts_[position] = uint8_t(8 - bitsPerPixel_ - position);
        masks_[position] = uint8_t(valueMask << shifts_[position]);
    }
    palette_ = picture.PaletteEntries();
    if (palette_.size() > 256)
        palette_.resize(256);
    for (RGBQUAD& entry : palette_)
        entry.rgbReserved = 0;
}

TPNGBitmapPaletteLayer::TPNGBitmapPaletteLayer(TPNGObject& picture, int x, int y)
    : TPNGBitmapPaletteLayer(picture, WholeFrom(picture, x, y))
{
}

uint8_t* TPNGBitmapPaletteLayer::StartRow(int32_t row)
{
    row_ = picture_.Scanline(row + rect_.top);
    bitPosition_ = int64_t(bitsPerPixel_) * rect_.left;
    return Advance(0);
}

uint8_t* TPNGBitmapPaletteLayer::Advance(int32_t count)
{
    bitPosition_ += int64_t(bitsPerPixel_) * count;
    const int position = int(bitPosition_ % 8);
    const unsigned index = (row_[bitPosition_ / 8] & masks_[position]) >> shifts_[position];
    if (index >= palette_.size())
        throw rt::ERangeError("Range check error");
    current_ = &palette_[index];
    return reinterpret_cast<uint8_t*>(current_);
}

std::unique_ptr<TColorLayer> CreatePngColorLayer(TPNGObject& picture)
{
    switch (picture.Header().ColorType) {
    case 2:
    case 6:
        return std::make_unique<TPNGBitmapRGBLayer>(picture, 0, 0);
    case 3:
        return std::make_unique<TPNGBitmapPaletteLayer>(picture, 0, 0);
    default:
        throw EUnsupportedBitmapPixelFormat("Unsupported layer pixel format");
    }
}

std::unique_ptr<TAlphaLayer> CreatePngAlphaLayer(TPNGObject& picture)
{
    switch (picture.TransparencyMode()) {
    case forms::ptmNone:
        return std::make_unique<TFixedAlphaLayer>(100, nullptr);
    case forms::ptmBit: {
        auto colors = CreatePngColorLayer(picture);
        auto layer = std::make_unique<TTransparentColorAlphaLayer>(
            colors.get(), picture.TransparentColor(), true);
        colors.release();
        return layer;
    }
    case forms::ptmPartial:
        return std::make_unique<TPNGPartialAlphaLayer>(picture, 0, 0);
    }
    throw EUnsupportedBitmapPixelFormat("Unsupported PNG transparency mode");
}

void AssignPngToBitmap(forms::TBitmap& target, TPNGObject& picture)
{
    target.SetPixelFormat(forms::pf32bit);
    target.SetSize(0, 0);
    target.SetSize(picture.Width(), picture.Height());
    const auto colors = CreatePngColorLayer(picture);
    const auto alphas = CreatePngAlphaLayer(picture);
    TRGBBitmapLayer colorTarget(target, 0, 0);
    T32BitBitmapAlphaLayer alphaTarget(target, 0, 0);
    const int32_t height = colors->GetHeight();
    const int32_t width = colors->GetWidth();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* c = colors->StartRow(y);
        const uint8_t* a = alphas->StartRow(y);
        uint8_t* dc = colorTarget.StartRow(y);
        uint8_t* da = alphaTarget.StartRow(y);
        for (int32_t x = 0; x < width; ++x) {
            dc[0] = c[0], dc[1] = c[1], dc[2] = c[2];
            *da = a ? *a : 255;
            if (x + 1 < width) {
                c = colors->Advance(1);
                a = alphas->Advance(1);
                dc = colorTarget.Advance(1);
                da = alphaTarget.Advance(1);
            }
        }
    }
    target.Changed();
}
