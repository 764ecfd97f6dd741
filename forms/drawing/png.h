// TPNGObject: a PNG picture, decoded by libpng into rows the toolkit can walk directly.
#pragma once

#include "forms/drawing/graphic.h"

#include <cstdint>
#include <vector>

namespace forms {

class TBitmap;

// How a PNG picture is transparent: not at all, where its colour equals TransparentColor, or
// by an alpha value per pixel (AlphaScanline).
enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

// The picture's header as the file gives it. Colour types: 0 grey, 2 RGB, 3 palette, 4 grey
// with alpha, 6 RGB with alpha.
struct TPNGHeader {
    int Width = 0;
    int Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t InterlaceMethod = 0;
};

// Rows as held after loading:
// - colour types 2 and 6: Scanline has three bytes per pixel, blue, green, red (16-bit
//   samples keep their high byte);
// - colour type 3: Scanline has the palette indexes packed at the bit depth (1, 2, 4 or 8),
//   first pixel in the highest bits, as in the file;
// - colour types 0 and 4: Scanline has one grey byte per pixel (low depths scaled to 0..255).
// AlphaScanline has one byte per pixel for colour types 4 and 6, and for palette pictures in
// partial mode; it is null otherwise.
//
// Palette transparency (tRNS of a palette picture): when exactly one entry is fully transparent
// and all others opaque, the mode is ptmBit and TransparentColor is that entry's colour (so
// other entries of the same colour are transparent as well); any other use of entry alphas
// gives ptmPartial with the entries' alphas spread into AlphaScanline. A grey or RGB picture
// with tRNS is ptmBit with that colour; colour types 4 and 6 are ptmPartial.
class TPNGObject : public TGraphic {
    RT_PUBLISHED
public:
    TPNGObject();
    ~TPNGObject() override;

    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Empty() const override { return header_.Width == 0 || header_.Height == 0; }
    int Width() const override { return header_.Width; }
    int Height() const override { return header_.Height; }
    // A PNG picture is not resized: EInvalidGraphicOperation "Cannot resize a TPNGObject".
    void SetWidth(int) override;
    void SetHeight(int) override;
    bool Transparent() const override { return transparencyMode_ != ptmNone; }

    const TPNGHeader& Header() const { return header_; }
    TPNGTransparencyMode TransparencyMode() const { return transparencyMode_; }
    // The colour of ptmBit pictures; clNone otherwise.
    TColor TransparentColor() const { return transparentColor_; }
    // The palette of a palette picture (null for the others).
    HPALETTE Palette() const override;
    const std::vector<RGBQUAD>& PaletteEntries() const { return palette_; }

    uint8_t* Scanline(int row);
    uint8_t* AlphaScanline(int row);
    // The picture as straight (not premultiplied) 32-bit pixels, blue, green, red, alpha.
    void GetPixels32(std::vector<uint32_t>& pixels) const;

    // PNG files; a damaged or oversized file raises EInvalidGraphic. Saved with 8-bit samples
    // (palette pictures at their depth).
    void LoadFromStream(rt::TStream& stream) override;
    void SaveToStream(rt::TStream& stream) override;

    // Copies another PNG picture, or takes a bitmap's pixels: a 32-bit bitmap with any alpha
    // becomes RGB with alpha; other bitmaps (and 32-bit ones whose alpha bytes are all 0, as
    // GDI drawing leaves them) become RGB.
    void Assign(const rt::TPersistent* source) override;
    using TGraphic::Assign;
    void Changed() override;

protected:
    // Into a TBitmap: a 32-bit bitmap of GetPixels32.
    void AssignTo(rt::TPersistent* dest) const override;

private:
    void AssignBitmap(TBitmap& bitmap);
    int RowBytes() const;

    TPNGHeader header_;
    TPNGTransparencyMode transparencyMode_ = ptmNone;
    TColor transparentColor_ = clNone;
    std::vector<RGBQUAD> palette_;
    std::vector<uint8_t> paletteAlpha_;
    std::vector<uint8_t> colors_;
    std::vector<uint8_t> alpha_;
    mutable rt::TGdiObject<HPALETTE> paletteHandle_;
    std::unique_ptr<TBitmap> drawCache_;
};

} // namespace forms
