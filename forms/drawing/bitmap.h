// TBitmap: a picture in memory, always held as a DIB section so that its rows can be read and
// written directly (ScanLine) and it can be drawn through its own canvas.
#pragma once

#include "forms/drawing/graphic.h"

#include <cstdint>
#include <memory>
#include <string>

namespace forms {

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};
extern const rt::TEnumInfo PixelFormatInfo;
enum TTransparentMode { tmAuto, tmFixed };

// Pictures whose sides or pixel count exceed these are refused before anything is allocated.
constexpr int MaxPictureSide = 32767;
constexpr int64_t MaxPicturePixels = int64_t(1) << 26;
// Raises EInvalidGraphic unless 0 <= width, height <= MaxPictureSide and the pixel count is
// within MaxPicturePixels.
void CheckPictureSize(int64_t width, int64_t height);

class TBitmap;
struct TDibInfo;

// The canvas of a bitmap: a memory DC with the bitmap selected, made when first drawn on.
class TBitmapCanvas : public TCanvas {
    RT_PUBLISHED
public:
    explicit TBitmapCanvas(TBitmap* bitmap = nullptr) : bitmap_(bitmap) {}
    // Lets go of the memory DC (the bitmap's handle is about to change).
    void FreeContext();

protected:
    void CreateHandle() override;

private:
    TBitmap* bitmap_;
};

class TBitmap : public TGraphic {
    RT_PUBLISHED
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = pf24bit);
    ~TBitmap() override;

    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Resizing keeps the pixels of the part that stays; new pixels are black (zero).
    void SetWidth(int width) override { SetSize(width, height_); }
    void SetHeight(int height) override { SetSize(width_, height); }
    void SetSize(int width, int height);

    // pfDevice bitmaps are held as 32-bit DIB sections. Changing the format converts the
    // pixels (to the nearest palette entry for palette formats); pfCustom cannot be set.
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    // Bits per pixel of the DIB section (0 when empty).
    int BitsPerPixel() const;
    // Bytes from one row to the next.
    int RowBytes() const;

    // The first byte of row `row`, row 0 being the top row. The pointer stays valid until
    // the size, format or handle changes. EInvalidGraphicOperation for a row out of range.
    void* ScanLine(int row);

    // The DIB section; made (as an empty 0 x 0 bitmap: none) on demand.
    HBITMAP Handle() const { return handle_.Get(); }
    bool HandleAllocated() const { return handle_.Valid(); }
    // Takes over any bitmap handle: its pixels are copied into a DIB section of the same
    // depth and the handle is deleted.
    void SetHandle(HBITMAP bitmap);
    // Gives the DIB section to the caller; the bitmap is empty afterwards.
    HBITMAP ReleaseHandle();
    // The palette of a palette format (1, 4, 8 bits), made from the colour table.
    HPALETTE Palette() const override;

    TBitmapCanvas& Canvas();

    bool Transparent() const override { return TGraphic::Transparent(); }
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);
    // tmAuto: the colour of the bottom-left pixel; tmFixed: the colour set. Setting clDefault
    // goes back to tmAuto.
    TColor TransparentColor();
    void SetTransparentColor(TColor color);

    // BMP files: Windows (40, 108, 124-byte headers) and OS/2 (12-byte header) forms, 1, 4, 8,
    // 16, 24 and 32 bits, uncompressed or with bit fields. Saved as a 40-byte header BMP.
    void LoadFromStream(rt::TStream& stream) override;
    void SaveToStream(rt::TStream& stream) override;
    // A BITMAP resource of a module.
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);
    void LoadFromResourceID(HINSTANCE instance, int id);

    // Copies another bitmap deeply (pixels, format, palette, transparency); nil empties.
    void Assign(const rt::TPersistent* source) override;
    using TGraphic::Assign;

    // Drops the bitmap (0 x 0), keeping the pixel format.
    void Clear();

private:
    friend class TBitmapCanvas;
    // Makes a DIB section of the format and size; colour table for palette formats.
    void Recreate(int width, int height, TPixelFormat format, const RGBQUAD* colors, int colorCount,
                  bool keepPixels);
    void ReadDIB(rt::TStream& stream, int64_t size, bool fileHeader);
    void TakeDib(HBITMAP dib, void* bits, int width, int height, TPixelFormat format,
                 const TDibInfo* info);

    rt::TGdiObject<HBITMAP> handle_;
    // The DIB section's header and colour table, kept because the section is usually selected
    // into the canvas's DC, where it cannot be asked for them.
    std::unique_ptr<TDibInfo> info_;
    mutable rt::TGdiObject<HPALETTE> palette_;
    void* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    TPixelFormat pixelFormat_ = pfDevice;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clDefault;
    std::unique_ptr<TBitmapCanvas> canvas_;
};

} // namespace forms
