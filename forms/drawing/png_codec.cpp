// The libpng calls. Each setjmp scope below holds only plain data: a libpng error jumps back
// into the function that armed it, past nothing but libpng's own frames and the memory reader.
#include "forms/drawing/png_codec.h"

#include "forms/drawing/bitmap.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace forms::png {

namespace {

struct TContext {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
    std::vector<uint8_t>* Output = nullptr;
    char Message[200] = {};
};

void OnError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<TContext*>(png_get_error_ptr(png));
    std::strncpy(context->Message, message != nullptr ? message : "PNG error",
                 sizeof(context->Message) - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

void ReadData(png_structp png, png_bytep buffer, size_t count)
{
    auto* context = static_cast<TContext*>(png_get_io_ptr(png));
    if (count > context->Size - context->Position)
        png_error(png, "PNG data is shorter than its chunks declare");
    std::memcpy(buffer, context->Data + context->Position, count);
    context->Position += count;
}

void WriteData(png_structp png, png_bytep buffer, size_t count)
{
    auto* context = static_cast<TContext*>(png_get_io_ptr(png));
    context->Output->insert(context->Output->end(), buffer, buffer + count);
}

void FlushData(png_structp)
{
}

// Owns the read structures; destroyed outside the setjmp scopes.
struct TReader {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

struct THeaderFacts {
    png_uint_32 Width, Height;
    int BitDepth, ColorType, Interlace;
};

bool ReadHeader(TReader& reader, TContext& context, THeaderFacts& facts)
{
    if (setjmp(png_jmpbuf(reader.Png)))
        return false;
    png_set_read_fn(reader.Png, &context, ReadData);
    png_set_user_limits(reader.Png, MaxPictureSide, MaxPictureSide);
    png_set_chunk_malloc_max(reader.Png, 8u << 20);
    png_read_info(reader.Png, reader.Info);
    png_get_IHDR(reader.Png, reader.Info, &facts.Width, &facts.Height, &facts.BitDepth,
                 &facts.ColorType, &facts.Interlace, nullptr, nullptr);
    if (facts.BitDepth == 16)
        png_set_strip_16(reader.Png);
    if (facts.ColorType == PNG_COLOR_TYPE_GRAY && facts.BitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(reader.Png);
    if (facts.ColorType & PNG_COLOR_MASK_COLOR)
        png_set_bgr(reader.Png);
    if (facts.Interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(reader.Png);
    png_read_update_info(reader.Png, reader.Info);
    return true;
}

bool ReadRows(TReader& reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader.Png)))
        return false;
    png_read_image(reader.Png, rows);
    return true;
}

struct TWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TWriter() { png_destroy_write_struct(&Png, &Info); }
};

bool WriteAll(TWriter& writer, TContext& context, const TEncodeJob& job, png_bytepp rows,
              png_colorp palette, int paletteCount, png_color_16p transparent)
{
    if (setjmp(png_jmpbuf(writer.Png)))
        return false;
    png_set_write_fn(writer.Png, &context, WriteData, FlushData);
    png_set_IHDR(writer.Png, writer.Info, png_uint_32(job.Width), png_uint_32(job.Height),
                 job.BitDepth, job.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (paletteCount > 0)
        png_set_PLTE(writer.Png, writer.Info, palette, paletteCount);
    if (!job.PaletteAlpha.empty())
        png_set_tRNS(writer.Png, writer.Info, job.PaletteAlpha.data(), int(job.PaletteAlpha.size()),
                     nullptr);
    else if (transparent != nullptr)
        png_set_tRNS(writer.Png, writer.Info, nullptr, 0, transparent);
    png_write_info(writer.Png, writer.Info);
    if (job.Bgr)
        png_set_bgr(writer.Png);
    png_write_image(writer.Png, rows);
    png_write_end(writer.Png, nullptr);
    return true;
}

} // namespace

bool Decode(const uint8_t* data, size_t size, TDecoded& result, std::string& message)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        message = "Not a PNG file";
        return false;
    }
    TContext context;
    context.Data = data;
    context.Size = size;
    TReader reader;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (reader.Png != nullptr)
        reader.Info = png_create_info_struct(reader.Png);
    if (reader.Info == nullptr) {
        message = "Out of memory";
        return false;
    }
    THeaderFacts facts{};
    if (!ReadHeader(reader, context, facts)) {
        message = context.Message;
        return false;
    }
    const int64_t width = facts.Width;
    const int64_t height = facts.Height;
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide ||
        width * height > MaxPicturePixels) {
        message = "Picture size out of range";
        return false;
    }
    result.Width = int(width);
    result.Height = int(height);
    result.BitDepth = facts.BitDepth;
    result.ColorType = facts.ColorType;
    result.Interlace = facts.Interlace;
    result.Channels = png_get_channels(reader.Png, reader.Info);
    result.RowBytes = png_get_rowbytes(reader.Png, reader.Info);
    // Deflate expands at most about 1032 times: a file too short for its rows is refused
    // before they are allocated.
    const uint64_t rawRow = (uint64_t(width) * facts.BitDepth * result.Channels + 7) / 8 + 1;
    if (rawRow * uint64_t(height) > uint64_t(size) * 1032 + 4096) {
        message = "PNG data is shorter than its header declares";
        return false;
    }
    if (facts.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(reader.Png, reader.Info, &palette, &count) == 0 || count <= 0) {
            message = "PNG palette missing";
            return false;
        }
        for (int i = 0; i < count; ++i) {
            result.Palette.push_back(palette[i].red);
            result.Palette.push_back(palette[i].green);
            result.Palette.push_back(palette[i].blue);
        }
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p color = nullptr;
    if (png_get_tRNS(reader.Png, reader.Info, &alphas, &alphaCount, &color) != 0) {
        if (facts.ColorType == PNG_COLOR_TYPE_PALETTE && alphas != nullptr) {
            result.PaletteAlpha.assign(alphas, alphas + alphaCount);
        } else if (color != nullptr) {
            result.HasTransparentColor = true;
            result.TransparentRed = color->red;
            result.TransparentGreen = color->green;
            result.TransparentBlue = color->blue;
            result.TransparentGrey = color->gray;
        }
    }
    result.Rows.resize(result.RowBytes * size_t(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = result.Rows.data() + row * result.RowBytes;
    if (!ReadRows(reader, rows.data())) {
        message = context.Message;
        return false;
    }
    return true;
}

bool Encode(const TEncodeJob& job, std::vector<uint8_t>& file, std::string& message)
{
    TContext context;
    context.Output = &file;
    TWriter writer;
    writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (writer.Png != nullptr)
        writer.Info = png_create_info_struct(writer.Png);
    if (writer.Info == nullptr) {
        message = "Out of memory";
        return false;
    }
    std::vector<png_bytep> rows(size_t(job.Height));
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = const_cast<png_bytep>(job.Rows + row * job.RowBytes);
    std::vector<png_color> palette(job.Palette.size() / 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = png_color{job.Palette[3 * i], job.Palette[3 * i + 1], job.Palette[3 * i + 2]};
    png_color_16 transparent{};
    transparent.red = job.TransparentRed;
    transparent.green = job.TransparentGreen;
    transparent.blue = job.TransparentBlue;
    transparent.gray = job.TransparentGrey;
    if (!WriteAll(writer, context, job, rows.data(), palette.data(), int(palette.size()),
                  job.HasTransparentColor ? &transparent : nullptr)) {
        message = context.Message;
        return false;
    }
    return true;
}

} // namespace forms::png
