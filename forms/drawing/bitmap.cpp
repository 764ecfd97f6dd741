// TBitmap: DIB sections, format changes, drawing and transparency.
#include "forms/drawing/bitmap.h"
#include "forms/drawing/bitmap_dib.h"
#include "forms/drawing/graphics_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace forms {

namespace {

const char* const pixelFormatNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                        "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};

// Selects a bitmap into a fresh memory DC for the length of a copy.
class TSelectedBitmap {
public:
    explicit TSelectedBitmap(HBITMAP bitmap)
        : dc_(CreateCompatibleDC(nullptr)), selected_(dc_.Get(), bitmap)
    {
    }
    HDC DC() const { return dc_.Get(); }

private:
    rt::TMemoryDC dc_;
    rt::TSelectObject selected_; // declared after the context: let go of before it
};

} // namespace

const rt::TEnumInfo PixelFormatInfo{"TPixelFormat", pixelFormatNames};

RT_PUBLISH(TBitmapCanvas, TCanvas)
RT_PUBLISH(TBitmap, TGraphic)

void CheckPictureSize(int64_t width, int64_t height)
{
    if (width < 0 || height < 0 || width > MaxPictureSide || height > MaxPictureSide ||
        width * height > MaxPicturePixels)
        throw rt::EInvalidGraphic("Picture size out of range (" + std::to_string(width) + " x " +
                                  std::to_string(height) + ")");
}

HBITMAP BrushPatternHandle(TBitmap& bitmap)
{
    return bitmap.Handle();
}

HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int count)
{
    count = std::clamp(count, 0, 256);
    std::vector<BYTE> buffer(offsetof(LOGPALETTE, palPalEntry) + 256 * sizeof(PALETTEENTRY));
    LOGPALETTE header{};
    header.palVersion = 0x300;
    header.palNumEntries = WORD(count);
    std::memcpy(buffer.data(), &header, offsetof(LOGPALETTE, palPalEntry));
    std::memcpy(buffer.data() + offsetof(LOGPALETTE, palPalEntry), entries,
                size_t(count) * sizeof(PALETTEENTRY));
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(buffer.data()));
}

// --- TBitmapCanvas -------------------------------------------------------------------------

void TBitmapCanvas::FreeContext()
{
    DropHandle();
}

void TBitmapCanvas::CreateHandle()
{
    rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc)
        throw rt::EOutOfResources("Out of system resources");
    if (bitmap_ != nullptr && bitmap_->handle_) {
        SelectObject(dc.Get(), bitmap_->handle_.Get());
        if (const HPALETTE palette = bitmap_->Palette()) {
            SelectPalette(dc.Get(), palette, TRUE);
            RealizePalette(dc.Get());
        }
    }
    TakeHandle(std::move(dc));
}

// --- TBitmap -------------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format)
{
    pixelFormat_ = format;
    Recreate(width, height, format, nullptr, 0, false);
}

TBitmap::~TBitmap()
{
    if (canvas_)
        canvas_->FreeContext();
}

int TBitmap::BitsPerPixel() const
{
    return Empty() ? 0 : DibBitsOf(pixelFormat_);
}

int TBitmap::RowBytes() const
{
    return DibRowBytes(width_, BitsPerPixel());
}

TBitmapCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TBitmapCanvas>(this);
        canvas_->OnChange = [this](rt::TPersistent*) { Changed(); };
    }
    return *canvas_;
}

void TBitmap::TakeDib(HBITMAP dib, void* bits, int width, int height, TPixelFormat format,
                      const TDibInfo* info)
{
    info_ = dib != nullptr && info != nullptr ? std::make_unique<TDibInfo>(*info) : nullptr;
    if (canvas_)
        canvas_->FreeContext();
    handle_.Reset(dib);
    palette_.Reset();
    bits_ = bits;
    width_ = dib != nullptr ? width : 0;
    height_ = dib != nullptr ? height : 0;
    pixelFormat_ = format;
}

void TBitmap::Recreate(int width, int height, TPixelFormat format, const RGBQUAD* colors,
                       int colorCount, bool keepPixels)
{
    CheckPictureSize(width, height);
    if (width == 0 || height == 0) {
        TakeDib(nullptr, nullptr, 0, 0, format, nullptr);
        return;
    }
    TDibInfo info = DescribeDib(format, width, height, colors, colorCount);
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> dib(CreateDibFrom(info, &bits));
    if (keepPixels && handle_) {
        // A bitmap is selected into one DC at a time: the canvas lets go of it first.
        if (canvas_)
            canvas_->FreeContext();
        GdiFlush();
        TSelectedBitmap from(handle_.Get());
        TSelectedBitmap to(dib.Get());
        BitBlt(to.DC(), 0, 0, std::min(width, width_), std::min(height, height_), from.DC(), 0, 0,
               SRCCOPY);
        GdiFlush();
    }
    TakeDib(dib.Release(), bits, width, height, format, &info);
}

void TBitmap::SetSize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    if (Empty() || !handle_) {
        Recreate(width, height, pixelFormat_, nullptr, 0, false);
    } else {
        // Same format and colour table, the pixels of the part that stays.
        TDibInfo info = *info_;
        CheckPictureSize(width, height);
        if (width == 0 || height == 0) {
            TakeDib(nullptr, nullptr, 0, 0, pixelFormat_, nullptr);
        } else {
            info.Header.biWidth = width;
            info.Header.biHeight = height;
            void* bits = nullptr;
            rt::TGdiObject<HBITMAP> dib(CreateDibFrom(info, &bits));
            GdiFlush();
            const int rows = std::min(height, height_);
            const int bytes = std::min(DibRowBytes(width, info.Header.biBitCount),
                                       DibRowBytes(width_, info.Header.biBitCount));
            for (int row = 0; row < rows; ++row)
                std::memcpy(DibRow(bits, width, height, info.Header.biBitCount, row), ScanLine(row),
                            static_cast<size_t>(bytes));
            TakeDib(dib.Release(), bits, width, height, pixelFormat_, &info);
        }
    }
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == pixelFormat_)
        return;
    if (format == pfCustom || format < pfDevice || format > pfCustom)
        throw rt::EInvalidGraphic("Invalid pixel format");
    if (Empty())
        pixelFormat_ = format;
    else
        Recreate(width_, height_, format, nullptr, 0, true);
    Changed();
}

void* TBitmap::ScanLine(int row)
{
    if (row < 0 || row >= height_ || bits_ == nullptr)
        throw rt::EInvalidGraphicOperation("Scan line index out of range");
    GdiFlush();
    return DibRow(bits_, width_, height_, BitsPerPixel(), row);
}

void TBitmap::SetHandle(HBITMAP bitmap)
{
    if (bitmap == handle_.Get())
        return;
    rt::TGdiObject<HBITMAP> taken(bitmap);
    BITMAP data{};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof(data), &data) == 0) {
        TakeDib(nullptr, nullptr, 0, 0, pixelFormat_, nullptr);
        Changed();
        return;
    }
    DIBSECTION section{};
    const bool isDib = GetObjectA(bitmap, sizeof(section), &section) == sizeof(section);
    TDibInfo info = isDib ? DibInfoOf(bitmap)
                          : DescribeDib(DibFormatOf(data.bmBitsPixel * data.bmPlanes), data.bmWidth,
                                        data.bmHeight, nullptr, 0);
    info.Header.biHeight = std::abs(info.Header.biHeight);
    CheckPictureSize(info.Header.biWidth, info.Header.biHeight);
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> dib(CreateDibFrom(info, &bits));
    {
        TSelectedBitmap from(bitmap);
        TSelectedBitmap to(dib.Get());
        BitBlt(to.DC(), 0, 0, info.Header.biWidth, info.Header.biHeight, from.DC(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    TakeDib(dib.Release(), bits, info.Header.biWidth, info.Header.biHeight, FormatOfDib(info),
            &info);
    Changed();
}

HBITMAP TBitmap::ReleaseHandle()
{
    if (canvas_)
        canvas_->FreeContext();
    const HBITMAP handle = handle_.Release();
    TakeDib(nullptr, nullptr, 0, 0, pixelFormat_, nullptr);
    Changed();
    return handle;
}

HPALETTE TBitmap::Palette() const
{
    if (!palette_ && handle_ && DibBitsOf(pixelFormat_) <= 8) {
        const TDibInfo& info = *info_;
        const int count = DibColorCount(info.Header);
        PALETTEENTRY entries[256]{};
        for (int i = 0; i < count && i < 256; ++i)
            entries[i] = PALETTEENTRY{info.Colors[i].rgbRed, info.Colors[i].rgbGreen,
                                      info.Colors[i].rgbBlue, 0};
        palette_.Reset(CreatePaletteOf(entries, count));
    }
    return palette_.Get();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    if (Empty())
        return;
    const HDC target = canvas.Handle();
    const HDC source = Canvas().Handle();
    const int oldMode = SetStretchBltMode(target, COLORONCOLOR);
    if (Transparent()) {
        TransparentBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       source, 0, 0, width_, height_,
                       static_cast<UINT>(ColorToRGB(TransparentColor())));
    } else {
        StretchBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   source, 0, 0, width_, height_, canvas.CopyMode());
    }
    SetStretchBltMode(target, oldMode);
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
    if (mode == transparentMode_)
        return;
    if (mode == tmAuto)
        transparentColor_ = clDefault;
    else
        transparentColor_ = TransparentColor();
    transparentMode_ = mode;
    Changed();
}

TColor TBitmap::TransparentColor()
{
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clDefault;
    return Canvas().Pixels(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
    if (color == transparentColor_)
        return;
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::Clear()
{
    TakeDib(nullptr, nullptr, 0, 0, pixelFormat_, nullptr);
    Changed();
}

void TBitmap::Assign(const rt::TPersistent* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    const auto* bitmap = dynamic_cast<const TBitmap*>(source);
    if (bitmap == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this)
        return;
    if (bitmap->Empty() || !bitmap->handle_) {
        TakeDib(nullptr, nullptr, 0, 0, bitmap->pixelFormat_, nullptr);
    } else {
        TDibInfo info = *bitmap->info_;
        void* bits = nullptr;
        rt::TGdiObject<HBITMAP> dib(CreateDibFrom(info, &bits));
        GdiFlush();
        std::memcpy(bits, bitmap->bits_,
                    size_t(DibRowBytes(bitmap->width_, info.Header.biBitCount)) * bitmap->height_);
        TakeDib(dib.Release(), bits, bitmap->width_, bitmap->height_, bitmap->pixelFormat_, &info);
    }
    transparentMode_ = bitmap->transparentMode_;
    transparentColor_ = bitmap->transparentColor_;
    if (Transparent() != bitmap->Transparent())
        TGraphic::SetTransparent(bitmap->Transparent());
    Changed();
}

} // namespace forms
