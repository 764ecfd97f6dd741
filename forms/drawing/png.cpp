// TPNGObject: rows, transparency, drawing and the bitmap conversions.
#include "forms/drawing/png.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/png_codec.h"
#include "forms/drawing/graphics_internal.h"

#include <algorithm>
#include <cstring>

namespace forms {

RT_PUBLISH(TPNGObject, TGraphic)

namespace {

// A sample of a tRNS colour brought to 8 bits.
uint8_t To8Bit(uint16_t value, int depth)
{
    if (depth == 16)
        return uint8_t(value >> 8);
    if (depth == 8)
        return uint8_t(value);
    const int top = (1 << depth) - 1;
    return uint8_t((value & top) * 255 / top);
}

std::vector<uint8_t> ReadRest(rt::TStream& stream)
{
    const int64_t size = stream.Size() - stream.Position();
    if (size <= 0)
        return {};
    if (size > (int64_t(1) << 30))
        throw rt::EInvalidGraphic("PNG file too large");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    stream.ReadBuffer(data.data(), static_cast<int32_t>(size));
    return data;
}

} // namespace

TPNGObject::TPNGObject() = default;
TPNGObject::~TPNGObject() = default;

void TPNGObject::SetWidth(int)
{
    RefuseOperation("resize");
}
void TPNGObject::SetHeight(int)
{
    RefuseOperation("resize");
}

void TPNGObject::Changed()
{
    drawCache_.reset();
    paletteHandle_.Reset();
    TGraphic::Changed();
}

int TPNGObject::RowBytes() const
{
    switch (header_.ColorType) {
    case 2:
    case 6:
        return header_.Width * 3;
    case 3:
        return (header_.Width * header_.BitDepth + 7) / 8;
    default:
        return header_.Width;
    }
}

uint8_t* TPNGObject::Scanline(int row)
{
    if (row < 0 || row >= header_.Height)
        throw rt::EInvalidGraphicOperation("Scan line index out of range");
    return colors_.data() + size_t(row) * RowBytes();
}

uint8_t* TPNGObject::AlphaScanline(int row)
{
    if (alpha_.empty() || row < 0 || row >= header_.Height)
        return nullptr;
    return alpha_.data() + size_t(row) * header_.Width;
}

HPALETTE TPNGObject::Palette() const
{
    if (!paletteHandle_ && !palette_.empty()) {
        PALETTEENTRY entries[256]{};
        const int count = int(std::min<size_t>(palette_.size(), 256));
        for (int i = 0; i < count; ++i)
            entries[i] =
                PALETTEENTRY{palette_[i].rgbRed, palette_[i].rgbGreen, palette_[i].rgbBlue, 0};
        paletteHandle_.Reset(CreatePaletteOf(entries, count));
    }
    return paletteHandle_.Get();
}

void TPNGObject::LoadFromStream(rt::TStream& stream)
{
    const std::vector<uint8_t> data = ReadRest(stream);
    png::TDecoded decoded;
    std::string message;
    if (!png::Decode(data.data(), data.size(), decoded, message))
        throw rt::EInvalidGraphic("Invalid PNG image: " + message);

    TPNGHeader header{decoded.Width, decoded.Height, uint8_t(decoded.BitDepth),
                      uint8_t(decoded.ColorType), uint8_t(decoded.Interlace)};
    const int width = decoded.Width;
    const int height = decoded.Height;
    std::vector<uint8_t> colors;
    std::vector<uint8_t> alpha;
    std::vector<RGBQUAD> palette;
    std::vector<uint8_t> paletteAlpha;
    TPNGTransparencyMode mode = ptmNone;
    TColor transparent = clNone;

    for (size_t i = 0; i + 2 < decoded.Palette.size(); i += 3)
        palette.push_back(
            RGBQUAD{decoded.Palette[i + 2], decoded.Palette[i + 1], decoded.Palette[i], 0});
    const bool hasAlphaChannel = decoded.ColorType == 4 || decoded.ColorType == 6;
    if (decoded.ColorType == 3) {
        colors = std::move(decoded.Rows); // packed rows as read
        paletteAlpha = decoded.PaletteAlpha;
        paletteAlpha.resize(std::min(paletteAlpha.size(), palette.size()));
        int clear = -1;
        int clearCount = 0;
        bool partial = false;
        for (size_t i = 0; i < paletteAlpha.size(); ++i) {
            if (paletteAlpha[i] == 0) {
                clear = int(i);
                ++clearCount;
            } else if (paletteAlpha[i] != 255) {
                partial = true;
            }
        }
        if (clearCount == 1 && !partial) {
            mode = ptmBit;
            transparent =
                TColor(RGB(palette[clear].rgbRed, palette[clear].rgbGreen, palette[clear].rgbBlue));
        } else if (clearCount > 0 || partial) {
            mode = ptmPartial;
            alpha.assign(size_t(width) * height, 255);
            const int depth = decoded.BitDepth;
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = colors.data() + size_t(y) * decoded.RowBytes;
                for (int x = 0; x < width; ++x) {
                    const int bit = x * depth;
                    const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                    if (index < int(paletteAlpha.size()))
                        alpha[size_t(y) * width + x] = paletteAlpha[index];
                }
            }
        }
    } else {
        const int channels = decoded.Channels;
        const bool color = (decoded.ColorType & 2) != 0;
        const int colorBytes = color ? 3 : 1;
        colors.resize(size_t(width) * height * colorBytes);
        if (hasAlphaChannel)
            alpha.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = decoded.Rows.data() + size_t(y) * decoded.RowBytes;
            uint8_t* out = colors.data() + size_t(y) * width * colorBytes;
            for (int x = 0; x < width; ++x, in += channels) {
                std::memcpy(out + size_t(x) * colorBytes, in, size_t(colorBytes));
                if (hasAlphaChannel)
                    alpha[size_t(y) * width + x] = in[colorBytes];
            }
        }
        if (hasAlphaChannel) {
            mode = ptmPartial;
        } else if (decoded.HasTransparentColor) {
            mode = ptmBit;
            const int depth = decoded.BitDepth;
            if (color)
                transparent = TColor(RGB(To8Bit(decoded.TransparentRed, depth),
                                         To8Bit(decoded.TransparentGreen, depth),
                                         To8Bit(decoded.TransparentBlue, depth)));
            else {
                const uint8_t grey = To8Bit(decoded.TransparentGrey, depth);
                transparent = TColor(RGB(grey, grey, grey));
            }
        }
    }

    header_ = header;
    colors_ = std::move(colors);
    alpha_ = std::move(alpha);
    palette_ = std::move(palette);
    paletteAlpha_ = std::move(paletteAlpha);
    transparencyMode_ = mode;
    transparentColor_ = transparent;
    Changed();
}

void TPNGObject::GetPixels32(std::vector<uint32_t>& pixels) const
{
    const int width = header_.Width;
    const int height = header_.Height;
    pixels.assign(size_t(width) * height, 0);
    const int rowBytes = RowBytes();
    const uint32_t key = transparencyMode_ == ptmBit
                             ? uint32_t(GetBValue(transparentColor_)) |
                                   uint32_t(GetGValue(transparentColor_)) << 8 |
                                   uint32_t(GetRValue(transparentColor_)) << 16
                             : 0xFFFFFFFF;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = colors_.data() + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            uint32_t bgr = 0;
            switch (header_.ColorType) {
            case 2:
            case 6:
                bgr = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 |
                      uint32_t(row[3 * x + 2]) << 16;
                break;
            case 3: {
                const int depth = header_.BitDepth;
                const int bit = x * depth;
                const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                if (index < int(palette_.size()))
                    bgr = uint32_t(palette_[index].rgbBlue) |
                          uint32_t(palette_[index].rgbGreen) << 8 |
                          uint32_t(palette_[index].rgbRed) << 16;
                break;
            }
            default:
                bgr = uint32_t(row[x]) * 0x010101u;
                break;
            }
            uint32_t a = 255;
            if (transparencyMode_ == ptmBit && bgr == key)
                a = 0;
            else if (transparencyMode_ == ptmPartial && !alpha_.empty())
                a = alpha_[size_t(y) * width + x];
            pixels[size_t(y) * width + x] = bgr | a << 24;
        }
    }
}

void TPNGObject::Draw(TCanvas& canvas, const TRect& rect)
{
    if (Empty())
        return;
    if (!drawCache_) {
        // Premultiplied for the system blend.
        auto cache = std::make_unique<TBitmap>(header_.Width, header_.Height, pf32bit);
        std::vector<uint32_t> pixels;
        GetPixels32(pixels);
        for (int y = 0; y < header_.Height; ++y) {
            auto* out = static_cast<uint32_t*>(cache->ScanLine(y));
            for (int x = 0; x < header_.Width; ++x) {
                const uint32_t p = pixels[size_t(y) * header_.Width + x];
                const uint32_t a = p >> 24;
                out[x] = a << 24 | ((p >> 16 & 0xFF) * a / 255) << 16 |
                         ((p >> 8 & 0xFF) * a / 255) << 8 | ((p & 0xFF) * a / 255);
            }
        }
        drawCache_ = std::move(cache);
    }
    const HDC target = canvas.Handle();
    const HDC source = drawCache_->Canvas().Handle();
    const int oldMode = SetStretchBltMode(target, COLORONCOLOR);
    if (transparencyMode_ == ptmNone) {
        StretchBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   source, 0, 0, header_.Width, header_.Height, SRCCOPY);
    } else {
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   source, 0, 0, header_.Width, header_.Height, blend);
    }
    SetStretchBltMode(target, oldMode);
}

void TPNGObject::SaveToStream(rt::TStream& stream)
{
    if (Empty())
        return;
    png::TEncodeJob job;
    job.Width = header_.Width;
    job.Height = header_.Height;
    std::vector<uint8_t> rows;
    const int width = header_.Width;
    switch (header_.ColorType) {
    case 3:
        job.ColorType = 3;
        job.BitDepth = header_.BitDepth;
        job.RowBytes = size_t(RowBytes());
        job.Rows = colors_.data();
        for (const RGBQUAD& c : palette_) {
            job.Palette.push_back(c.rgbRed);
            job.Palette.push_back(c.rgbGreen);
            job.Palette.push_back(c.rgbBlue);
        }
        job.PaletteAlpha = paletteAlpha_;
        break;
    case 2:
    case 6:
        job.Bgr = true;
        if (alpha_.empty()) {
            job.ColorType = 2;
            job.RowBytes = size_t(width) * 3;
            job.Rows = colors_.data();
        } else {
            job.ColorType = 6;
            job.RowBytes = size_t(width) * 4;
            rows.resize(job.RowBytes * header_.Height);
            for (size_t i = 0; i < alpha_.size(); ++i) {
                std::memcpy(&rows[4 * i], &colors_[3 * i], 3);
                rows[4 * i + 3] = alpha_[i];
            }
            job.Rows = rows.data();
        }
        break;
    default:
        if (alpha_.empty()) {
            job.ColorType = 0;
            job.RowBytes = size_t(width);
            job.Rows = colors_.data();
        } else {
            job.ColorType = 4;
            job.RowBytes = size_t(width) * 2;
            rows.resize(job.RowBytes * header_.Height);
            for (size_t i = 0; i < alpha_.size(); ++i) {
                rows[2 * i] = colors_[i];
                rows[2 * i + 1] = alpha_[i];
            }
            job.Rows = rows.data();
        }
        break;
    }
    if (transparencyMode_ == ptmBit && header_.ColorType != 3) {
        job.HasTransparentColor = true;
        job.TransparentRed = GetRValue(transparentColor_);
        job.TransparentGreen = GetGValue(transparentColor_);
        job.TransparentBlue = GetBValue(transparentColor_);
        job.TransparentGrey = GetRValue(transparentColor_);
    }
    std::vector<uint8_t> file;
    std::string message;
    if (!png::Encode(job, file, message))
        throw rt::EInvalidGraphic("Cannot write PNG image: " + message);
    stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

void TPNGObject::Assign(const rt::TPersistent* source)
{
    if (const auto* png = dynamic_cast<const TPNGObject*>(source)) {
        if (png == this)
            return;
        header_ = png->header_;
        transparencyMode_ = png->transparencyMode_;
        transparentColor_ = png->transparentColor_;
        palette_ = png->palette_;
        paletteAlpha_ = png->paletteAlpha_;
        colors_ = png->colors_;
        alpha_ = png->alpha_;
        Changed();
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(const_cast<rt::TPersistent*>(source))) {
        AssignBitmap(*bitmap);
    } else {
        TGraphic::Assign(source);
    }
}

void TPNGObject::AssignBitmap(TBitmap& bitmap)
{
    TBitmap copy;
    copy.Assign(&bitmap);
    if (copy.PixelFormat() != pf32bit)
        copy.SetPixelFormat(pf24bit);
    const int width = copy.Width();
    const int height = copy.Height();
    bool anyAlpha = false;
    if (copy.PixelFormat() == pf32bit)
        for (int y = 0; y < height && !anyAlpha; ++y) {
            const auto* row = static_cast<const uint8_t*>(copy.ScanLine(y));
            for (int x = 0; x < width && !anyAlpha; ++x)
                anyAlpha = row[4 * x + 3] != 0;
        }
    const int step = copy.PixelFormat() == pf32bit ? 4 : 3;
    std::vector<uint8_t> colors(size_t(width) * height * 3);
    std::vector<uint8_t> alpha(anyAlpha ? size_t(width) * height : 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(copy.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            std::memcpy(&colors[(size_t(y) * width + x) * 3], row + step * x, 3);
            if (anyAlpha)
                alpha[size_t(y) * width + x] = row[step * x + 3];
        }
    }
    header_ = TPNGHeader{width, height, 8, uint8_t(anyAlpha ? 6 : 2), 0};
    colors_ = std::move(colors);
    alpha_ = std::move(alpha);
    palette_.clear();
    paletteAlpha_.clear();
    transparencyMode_ = anyAlpha ? ptmPartial : ptmNone;
    transparentColor_ = clNone;
    Changed();
}

void TPNGObject::AssignTo(rt::TPersistent* dest) const
{
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (bitmap == nullptr) {
        TGraphic::AssignTo(dest);
        return;
    }
    std::vector<uint32_t> pixels;
    GetPixels32(pixels);
    bitmap->Clear();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(header_.Width, header_.Height);
    for (int y = 0; y < header_.Height; ++y)
        std::memcpy(bitmap->ScanLine(y), &pixels[size_t(y) * header_.Width],
                    size_t(header_.Width) * 4);
    bitmap->Changed();
}

} // namespace forms
