#include "ui/bitmaps/qpxbitmap.h"

#include "forms/drawing/icon.h"
#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "ui/bitmaps/drawingtools.h"

#include <emmintrin.h>

#include <algorithm>

using forms::TBitmap;
using forms::TRect;

RT_PUBLISH(TQPXBitmap, forms::TBitmap)

namespace {

rt::TSeam<std::optional<TAlphaBlendProc>> alphaBlendOverride;

// Made with the module's static objects, before the program's start steps run (its step for the
// bitmap tools has nothing left to do), and freed with them; the library loads on the first draw.
TDynamicDLLProc alphaBlendBinding("msimg32.dll", "AlphaBlend");

TAlphaBlendProc AlphaBlendProc()
{
    if (const auto proc = alphaBlendOverride.Get())
        return *proc;
    return reinterpret_cast<TAlphaBlendProc>(alphaBlendBinding.GetProc());
}

// Holds a canvas locked for a scope.
class TCanvasLock {
public:
    explicit TCanvasLock(forms::TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
    ~TCanvasLock() { canvas_.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    forms::TCanvas& canvas_;
};

bool SameSize(const TRect& a, const TRect& b)
{
    return RectWidth(a) == RectWidth(b) && RectHeight(a) == RectHeight(b);
}

uint8_t UnpremultiplyChannel(unsigned channel, unsigned alpha)
{
    return uint8_t(std::min(channel * 255u / alpha, 255u));
}

} // namespace

std::optional<TAlphaBlendProc> SetAlphaBlendOverride(std::optional<TAlphaBlendProc> proc)
{
    return alphaBlendOverride.Set(proc);
}

TQPXBitmap::TQPXBitmap() = default;
TQPXBitmap::~TQPXBitmap() = default;

void TQPXBitmap::Changed()
{
    forms::TBitmap::Changed();
    premultipliedValid_ = false;
    grayedCopy_.reset();
}

bool TQPXBitmap::Transparent() const
{
    return HasAlphaMask() || PixelFormat() == forms::pf32bit || opacity_ < 100 ||
           forms::TBitmap::Transparent();
}

forms::TBitmap& TQPXBitmap::GetAlphaMask()
{
    if (!alphaMask_)
        alphaMask_ = std::make_unique<TBitmap>(0, 0, forms::pf8bit);
    return *alphaMask_;
}

void TQPXBitmap::SetOpacity(uint8_t percent)
{
    percent = std::min<uint8_t>(percent, 100);
    if (percent != 0 && !IsWindowsVersionAtLeast(OSVersionWindows2000) &&
        !IsWindowsVersionAtLeast(OSVersionWindows98))
        percent = 100;
    opacity_ = percent;
    premultipliedValid_ = false;
}

void TQPXBitmap::SetGrayed(bool value)
{
    if (value == grayed_)
        return;
    grayed_ = value;
    // The premultiplied copy carries the colours it was made from.
    premultipliedValid_ = false;
}

// ---- layers ------------------------------------------------------------------------------------

std::unique_ptr<TColorLayer> TQPXBitmap::CreateColorLayer(const TRect& source, const TRect& dest)
{
    if (PixelFormat() == forms::pfDevice && GetScreenBitsPerPixel() < 24)
        SetPixelFormat(forms::pf24bit);
    TBitmap& picture = grayed_ ? GetGrayedCopy() : *this;
    std::unique_ptr<TColorLayer> layer = CreateBitmapColorLayer(picture, source);
    if (!SameSize(source, dest)) {
        auto stretched = std::make_unique<TStrectchedColorLayer>(layer.get(), true, RectWidth(dest),
                                                                 RectHeight(dest));
        layer.release();
        layer = std::move(stretched);
    }
    return layer;
}

std::unique_ptr<TAlphaLayer> TQPXBitmap::CreateAlphaLayer(const TRect& source, const TRect& dest)
{
    std::unique_ptr<TAlphaLayer> layer;
    if (PixelFormat() == forms::pf32bit)
        layer = std::make_unique<T32BitBitmapAlphaLayer>(*this, source);
    else if (HasAlphaMask())
        layer = std::make_unique<TMaskBitmapAlphaLayer>(*alphaMask_, source);
    if (opacity_ < 100 || !layer)
        layer = std::make_unique<TFixedAlphaLayer>(opacity_, layer.release());
    if (!SameSize(source, dest)) {
        auto stretched = std::make_unique<TStrectchedAlphaLayer>(layer.get(), true, RectWidth(dest),
                                                                 RectHeight(dest));
        layer.release();
        layer = std::move(stretched);
    }
    return layer;
}

std::unique_ptr<TColorLayer> TQPXBitmap::CreateImageColorLayer()
{
    const TRect whole = forms::Rect(0, 0, Width(), Height());
    return CreateColorLayer(whole, whole);
}

std::unique_ptr<TAlphaLayer> TQPXBitmap::CreateImageAlphaLayer()
{
    const TRect whole = forms::Rect(0, 0, Width(), Height());
    return CreateAlphaLayer(whole, whole);
}

// ---- cached copies -----------------------------------------------------------------------------

forms::TBitmap& TQPXBitmap::GetPremultipliedCopy()
{
    if (premultipliedValid_)
        return *premultipliedCopy_;
    // The copy of an earlier change is reused when the size stayed and every pixel is rewritten.
    const auto colors = CreateImageColorLayer();
    const auto alphas = CreateImageAlphaLayer();
    const int32_t width = std::min({colors->GetWidth(), alphas->GetWidth(), Width()});
    const int32_t height = std::min({colors->GetHeight(), alphas->GetHeight(), Height()});
    std::unique_ptr<TBitmap> copy;
    if (premultipliedCopy_ && premultipliedCopy_->Width() == Width() &&
        premultipliedCopy_->Height() == Height() && width == Width() && height == Height())
        copy = std::move(premultipliedCopy_);
    else
        copy = std::make_unique<TBitmap>(Width(), Height(), forms::pf32bit);
    {
        TCanvasLock lock(copy->Canvas());
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* c = colors->StartRow(y);
            const uint8_t* a = alphas->StartRow(y);
            auto* out = static_cast<uint8_t*>(copy->ScanLine(y));
            for (int32_t x = 0; x < width; ++x, out += 4) {
                const unsigned alpha = a ? *a : 255;
                for (int i = 0; i < 3; ++i)
                    out[i] = alpha == 0 ? 0 : alpha == 255 ? c[i] : uint8_t(c[i] * alpha / 255);
                out[3] = uint8_t(alpha);
                if (x + 1 < width) {
                    c = colors->Advance(1);
                    a = alphas->Advance(1);
                }
            }
        }
    }
    premultipliedCopy_ = std::move(copy);
    premultipliedValid_ = true;
    return *premultipliedCopy_;
}

forms::TBitmap& TQPXBitmap::GetGrayedCopy()
{
    if (!grayedCopy_) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(static_cast<const rt::TPersistent*>(static_cast<const TBitmap*>(this)));
        ConvertBitmapToGrayscale(*copy);
        grayedCopy_ = std::move(copy);
    }
    return *grayedCopy_;
}

// ---- drawing -----------------------------------------------------------------------------------

void TQPXBitmap::Draw(forms::TCanvas& canvas, const TRect& rect)
{
    TCanvasLock lock(canvas);
    if (opacity_ == 0)
        return;
    if (opacity_ == 100 && !HasAlphaMask() && PixelFormat() != forms::pf32bit && !grayed_)
        forms::TBitmap::Draw(canvas, rect);
    else
        DrawToDC(canvas.Handle(), forms::Rect(0, 0, Width(), Height()), rect);
}

void TQPXBitmap::DrawRectToBitmap(TBitmap& bitmap, const TRect& source, const TRect& dest)
{
    TCanvasLock lock(bitmap.Canvas());
    DrawToDC(bitmap.Canvas().Handle(), source, dest);
}

void TQPXBitmap::DrawAt(HDC dc, int x, int y)
{
    DrawToDC(dc, forms::Rect(0, 0, Width(), Height()), forms::Bounds(x, y, Width(), Height()));
}

void TQPXBitmap::DrawPlain(HDC dc, const TRect& source, const TRect& dest)
{
    forms::TCanvas canvas(dc);
    if (RectsEqual(source, forms::Rect(0, 0, Width(), Height()))) {
        forms::TBitmap::Draw(canvas, dest);
        return;
    }
    // Only the source rectangle (a cell of a sprite, say), not the whole picture.
    const HDC from = Canvas().Handle();
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    if (forms::TBitmap::Transparent())
        TransparentBlt(dc, dest.left, dest.top, RectWidth(dest), RectHeight(dest), from,
                       source.left, source.top, RectWidth(source), RectHeight(source),
                       UINT(forms::ColorToRGB(TransparentColor())));
    else
        StretchBlt(dc, dest.left, dest.top, RectWidth(dest), RectHeight(dest), from, source.left,
                   source.top, RectWidth(source), RectHeight(source), SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

void TQPXBitmap::DrawToDC(HDC dc, const TRect& source, const TRect& dest)
{
    if (opacity_ == 0 || Empty() || RectWidth(dest) <= 0 || RectHeight(dest) <= 0)
        return;
    const bool is32 = PixelFormat() == forms::pf32bit;
    if (opacity_ == 100 && !HasAlphaMask() && !is32 && !grayed_) {
        DrawPlain(dc, source, dest);
        return;
    }
    const TAlphaBlendProc alphaBlend = HasAlphaMask() ? nullptr : AlphaBlendProc();
    if (!alphaBlend) {
        ComposeInSoftware(dc, source, dest);
        return;
    }
    TBitmap& picture = is32 ? GetPremultipliedCopy() : grayed_ ? GetGrayedCopy() : *this;
    TCanvasLock lock(picture.Canvas());
    // The premultiplied copy already carries the opacity in its alpha: applying it again as the
    // constant alpha would fade the picture twice.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, uint8_t(is32 ? 255 : opacity_ * 255 / 100),
                              uint8_t(is32 ? AC_SRC_ALPHA : 0)};
    // A failed blend leaves the target as it was; paint paths have no one to tell.
    alphaBlend(dc, dest.left, dest.top, RectWidth(dest), RectHeight(dest),
               picture.Canvas().Handle(), source.left, source.top, RectWidth(source),
               RectHeight(source), blend);
}

void TQPXBitmap::ComposeInSoftware(HDC dc, const TRect& source, const TRect& dest)
{
    const int width = RectWidth(dest);
    const int height = RectHeight(dest);
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    if (!memory.Valid())
        throw rt::EOutOfResources("OutOfResources");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const rt::TGdiObject<HBITMAP> dib(
        CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.Valid() || bits == nullptr)
        throw rt::EOutOfResources("OutOfResources");
    const rt::TSelectObject selected(memory.Get(), dib.Get());
    BitBlt(memory.Get(), 0, 0, width, height, dc, dest.left, dest.top, SRCCOPY);
    GdiFlush();
    const auto foreground = CreateColorLayer(source, dest);
    const auto alpha = CreateAlphaLayer(source, dest);
    std::unique_ptr<TColorLayer> background;
    if (backgroundColor_ == forms::clNone)
        background = std::make_unique<TDIBitsColorLayer>(info.bmiHeader, bits);
    else
        background = std::make_unique<TFixedBackgroundColorLayer>(backgroundColor_);
    TDIBitsColorLayer destination(info.bmiHeader, bits);
    if (foreground->GetWidth() > 0 && foreground->GetHeight() > 0)
        ComposeLayers(*foreground, *background, *alpha, destination);
    BitBlt(dc, dest.left, dest.top, width, height, memory.Get(), 0, 0, SRCCOPY);
}

namespace {

// n / 255 for 0 <= n <= 255 * 255, without a division.
inline unsigned DivideBy255(unsigned n)
{
    return (n + 1 + (n >> 8)) >> 8;
}

// Four 32-bit pixels at once: d = (a * f + (255 - a) * b) / 255 for the three colour bytes of
// each, the fourth byte of d kept. Bit for bit the scalar result.
inline void ComposeFourPixels(const uint8_t* f, const uint8_t* b, const uint8_t* a, int as,
                              uint8_t* d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i foreground = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
    const __m128i background = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    // Each pixel's alpha in all four of its bytes.
    const uint32_t a0 = a[0], a1 = a[as], a2 = a[2 * as], a3 = a[3 * as];
    const __m128i alphas = _mm_set_epi32(int(a3 * 0x01010101u), int(a2 * 0x01010101u),
                                         int(a1 * 0x01010101u), int(a0 * 0x01010101u));
    const __m128i max = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    auto half = [&](__m128i fg, __m128i bg, __m128i al) {
        const __m128i rest = _mm_sub_epi16(max, al);
        __m128i n = _mm_add_epi16(_mm_mullo_epi16(fg, al), _mm_mullo_epi16(bg, rest));
        // n / 255 as (n + 1 + (n >> 8)) >> 8, in unsigned 16-bit lanes (n <= 65025).
        n = _mm_add_epi16(_mm_add_epi16(n, one), _mm_srli_epi16(n, 8));
        return _mm_srli_epi16(n, 8);
    };
    const __m128i low = half(_mm_unpacklo_epi8(foreground, zero),
                             _mm_unpacklo_epi8(background, zero), _mm_unpacklo_epi8(alphas, zero));
    const __m128i high = half(_mm_unpackhi_epi8(foreground, zero),
                              _mm_unpackhi_epi8(background, zero), _mm_unpackhi_epi8(alphas, zero));
    const __m128i blended = _mm_packus_epi16(low, high);
    const __m128i fourth = _mm_set1_epi32(int(0xFF000000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_andnot_si128(fourth, blended),
                                                                 _mm_and_si128(fourth, target)));
}

// One row of ComposeLayers over plain arrays; a null alpha row is opaque.
void ComposeRow(const uint8_t* f, int fs, const uint8_t* b, int bs, const uint8_t* a, int as,
                uint8_t* d, int ds, int32_t width)
{
    if (a != nullptr && fs == 4 && bs == 4 && ds == 4 && as > 0) {
        // 32-bit pixels all through: four at a time, the rest below.
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, f += 16, b += 16, a += 4 * as, d += 16)
            ComposeFourPixels(f, b, a, as, d);
        width -= x;
    }
    if (a == nullptr) {
        for (int32_t x = 0; x < width; ++x, f += fs, d += ds)
            d[0] = f[0], d[1] = f[1], d[2] = f[2];
        return;
    }
    for (int32_t x = 0; x < width; ++x, f += fs, b += bs, a += as, d += ds) {
        const unsigned value = *a;
        if (value == 255) {
            d[0] = f[0], d[1] = f[1], d[2] = f[2];
        } else if (value == 0) {
            d[0] = b[0], d[1] = b[1], d[2] = b[2];
        } else {
            const unsigned rest = 255 - value;
            const uint8_t b0 = b[0], b1 = b[1], b2 = b[2]; // the background may be the target
            d[0] = uint8_t(DivideBy255(value * f[0] + rest * b0));
            d[1] = uint8_t(DivideBy255(value * f[1] + rest * b1));
            d[2] = uint8_t(DivideBy255(value * f[2] + rest * b2));
        }
    }
}

} // namespace

void ComposeLayers(TColorLayer& foreground, TColorLayer& background, TAlphaLayer& alpha,
                   TColorLayer& destination)
{
    int32_t width = std::min(destination.GetWidth(), foreground.GetWidth());
    int32_t height = std::min(destination.GetHeight(), foreground.GetHeight());
    if (alpha.GetWidth() < width || alpha.GetHeight() < height)
        throw rt::EInvalidGraphic("Invalid Layer Size");
    width = std::min(width, background.GetWidth());
    height = std::min(height, background.GetHeight());
    const int fs = foreground.PixelStride();
    const int bs = background.PixelStride();
    const int as = alpha.PixelStride();
    const int ds = destination.PixelStride();
    if (fs >= 0 && bs >= 0 && as >= 0 && ds > 0) {
        // Every row a plain array: one tight loop per row, no call per pixel.
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* f = foreground.StartRow(y);
            const uint8_t* b = background.StartRow(y);
            const uint8_t* a = alpha.StartRow(y);
            uint8_t* d = destination.StartRow(y);
            if (width > 0)
                ComposeRow(f, fs, b, bs, a, as, d, ds, width);
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* f = foreground.StartRow(y);
        const uint8_t* b = background.StartRow(y);
        const uint8_t* a = alpha.StartRow(y);
        uint8_t* d = destination.StartRow(y);
        for (int32_t x = 0; x < width; ++x) {
            const unsigned value = a ? *a : 255;
            if (value == 255) {
                d[0] = f[0], d[1] = f[1], d[2] = f[2];
            } else if (value == 0) {
                d[0] = b[0], d[1] = b[1], d[2] = b[2];
            } else {
                for (int i = 0; i < 3; ++i)
                    d[i] = uint8_t((value * f[i] + (255 - value) * b[i]) / 255);
            }
            // Layers move on only between pixels, so none is asked for one beyond its row.
            if (x + 1 < width) {
                f = foreground.Advance(1);
                b = background.Advance(1);
                a = alpha.Advance(1);
                d = destination.Advance(1);
            }
        }
    }
}

// ---- assignment --------------------------------------------------------------------------------

void TQPXBitmap::Assign(const rt::TPersistent* source)
{
    grayedCopy_.reset();
    if (const auto* other = dynamic_cast<const TQPXBitmap*>(source)) {
        if (other == this)
            return;
        forms::TBitmap::Assign(source);
        if (other->HasAlphaMask())
            GetAlphaMask().Assign(static_cast<const rt::TPersistent*>(other->alphaMask_.get()));
        else
            alphaMask_.reset();
        backgroundColor_ = other->backgroundColor_;
        opacity_ = other->opacity_;
        grayed_ = other->grayed_;
        Changed();
    } else if (dynamic_cast<const TBitmap*>(source)) {
        alphaMask_.reset();
        opacity_ = 100;
        forms::TBitmap::Assign(source);
    } else if (const auto* graphic = dynamic_cast<const forms::TGraphic*>(source)) {
        alphaMask_.reset();
        opacity_ = 100;
        auto& picture = const_cast<forms::TGraphic&>(*graphic);
        if (picture.Transparent()) {
            AssignTransparentGraphic(picture);
        } else {
            SetPixelFormat(forms::pf24bit);
            SetSize(picture.Width(), picture.Height());
            Canvas().Draw(0, 0, picture);
        }
        Changed();
    } else {
        forms::TBitmap::Assign(source);
    }
}

void TQPXBitmap::AssignTransparentGraphic(forms::TGraphic& graphic)
{
    if (auto* icon = dynamic_cast<forms::TIcon*>(&graphic))
        icon->Handle();
    const int width = graphic.Width();
    const int height = graphic.Height();
    TBitmap onWhite(width, height, forms::pf24bit);
    TBitmap onBlack(width, height, forms::pf24bit);
    for (auto [bitmap, color] : {std::pair{&onWhite, forms::clWhite}, {&onBlack, forms::clBlack}}) {
        bitmap->Canvas().Brush().SetColor(color);
        bitmap->Canvas().FillRect(forms::Rect(0, 0, width, height));
        bitmap->Canvas().Draw(0, 0, graphic);
    }
    SetPixelFormat(forms::pf32bit);
    SetSize(0, 0);
    SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* w = static_cast<const uint8_t*>(onWhite.ScanLine(y));
        const auto* b = static_cast<const uint8_t*>(onBlack.ScanLine(y));
        auto* out = static_cast<uint8_t*>(ScanLine(y));
        for (int x = 0; x < width; ++x, w += 3, b += 3, out += 4) {
            const unsigned d = w[0] > b[0] ? w[0] - b[0] : 0;
            if (d == 255) {
                out[0] = out[1] = out[2] = 255;
                out[3] = 0;
                continue;
            }
            const unsigned alpha = 255 - d;
            for (int i = 0; i < 3; ++i)
                out[i] = UnpremultiplyChannel(b[i], alpha);
            out[3] = uint8_t(alpha);
        }
    }
}
