// TJPEGImage and the libjpeg calls. As with PNG, every setjmp scope holds only plain data, so
// a libjpeg error jumps back past nothing but libjpeg's own frames.
#include "forms/drawing/jpeg.h"

#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace forms {

RT_PUBLISH(TJPEGImage, TGraphic)

namespace {

struct TErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void OnErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TErrorManager*>(info->err);
    info->err->format_message(info, errors->Message);
    longjmp(errors->Jump, 1);
}

void OnOutputMessage(j_common_ptr)
{
}

struct TDecompressor {
    jpeg_decompress_struct Info{};
    TErrorManager Errors{};
    bool Created = false;
    ~TDecompressor()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

struct THeaderFacts {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    bool Cmyk = false;
    bool Grey = false;
};

bool ReadHeader(TDecompressor& d, const uint8_t* data, size_t size, THeaderFacts& facts)
{
    d.Info.err = jpeg_std_error(&d.Errors.Base);
    d.Errors.Base.error_exit = OnErrorExit;
    d.Errors.Base.output_message = OnOutputMessage;
    if (setjmp(d.Errors.Jump))
        return false;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    d.Info.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    facts.Width = int(d.Info.image_width);
    facts.Height = int(d.Info.image_height);
    facts.Components = d.Info.num_components;
    facts.Cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
    facts.Grey = d.Info.jpeg_color_space == JCS_GRAYSCALE;
    return true;
}

// rows: one pointer per output row, each with room for width * (cmyk ? 4 : 3) bytes.
bool ReadRows(TDecompressor& d, bool cmyk, uint8_t** rows)
{
    if (setjmp(d.Errors.Jump))
        return false;
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&d.Info);
    while (d.Info.output_scanline < d.Info.output_height) {
        JSAMPROW row = rows[d.Info.output_scanline];
        jpeg_read_scanlines(&d.Info, &row, 1);
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

struct TCompressor {
    jpeg_compress_struct Info{};
    TErrorManager Errors{};
    bool Created = false;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    ~TCompressor()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
};

bool WriteRows(TCompressor& c, int width, int height, int quality, uint8_t** rows)
{
    c.Info.err = jpeg_std_error(&c.Errors.Base);
    c.Errors.Base.error_exit = OnErrorExit;
    c.Errors.Base.output_message = OnOutputMessage;
    if (setjmp(c.Errors.Jump))
        return false;
    jpeg_create_compress(&c.Info);
    c.Created = true;
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = JDIMENSION(width);
    c.Info.image_height = JDIMENSION(height);
    c.Info.input_components = 3;
    c.Info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, quality, TRUE);
    jpeg_start_compress(&c.Info, TRUE);
    while (c.Info.next_scanline < c.Info.image_height) {
        JSAMPROW row = rows[c.Info.next_scanline];
        jpeg_write_scanlines(&c.Info, &row, 1);
    }
    jpeg_finish_compress(&c.Info);
    return true;
}

} // namespace

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>())
{
    bitmap_->SetPixelFormat(pf24bit);
}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int)
{
    RefuseOperation("resize");
}
void TJPEGImage::SetHeight(int)
{
    RefuseOperation("resize");
}

void TJPEGImage::SetCompressionQuality(int quality)
{
    quality_ = quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

void TJPEGImage::LoadFromStream(rt::TStream& stream)
{
    const int64_t available = stream.Size() - stream.Position();
    if (available <= 0 || available > (int64_t(1) << 30))
        throw rt::EInvalidGraphic("JPEG image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(available));
    stream.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));

    TDecompressor d;
    THeaderFacts facts;
    if (!ReadHeader(d, data.data(), data.size(), facts))
        throw rt::EInvalidGraphic(std::string("Invalid JPEG image: ") + d.Errors.Message);
    CheckPictureSize(facts.Width, facts.Height);
    // Even flat pictures need some bits per 8 x 8 block: a file far too short for its declared
    // size is refused before the pixels are allocated.
    if (facts.Width == 0 || facts.Height == 0 ||
        int64_t(facts.Width) * facts.Height > int64_t(data.size()) * 2048 + (int64_t(1) << 20))
        throw rt::EInvalidGraphic("JPEG data is shorter than its header declares");

    auto bitmap = std::make_unique<TBitmap>(facts.Width, facts.Height, pf24bit);
    std::vector<uint8_t> cmyk;
    std::vector<uint8_t*> rows(static_cast<size_t>(facts.Height));
    if (facts.Cmyk) {
        cmyk.resize(size_t(facts.Width) * facts.Height * 4);
        for (int y = 0; y < facts.Height; ++y)
            rows[size_t(y)] = &cmyk[size_t(y) * facts.Width * 4];
    } else {
        for (int y = 0; y < facts.Height; ++y)
            rows[size_t(y)] = static_cast<uint8_t*>(bitmap->ScanLine(y));
    }
    if (!ReadRows(d, facts.Cmyk, rows.data()))
        throw rt::EInvalidGraphic(std::string("Invalid JPEG image: ") + d.Errors.Message);
    if (facts.Cmyk) {
        // Adobe writes CMYK inverted: each channel already holds 255 - ink.
        for (int y = 0; y < facts.Height; ++y) {
            auto* out = static_cast<uint8_t*>(bitmap->ScanLine(y));
            const uint8_t* in = rows[size_t(y)];
            for (int x = 0; x < facts.Width; ++x, in += 4, out += 3) {
                const int k = in[3];
                out[0] = uint8_t(in[2] * k / 255);
                out[1] = uint8_t(in[1] * k / 255);
                out[2] = uint8_t(in[0] * k / 255);
            }
        }
    }
    data_ = std::move(data);
    bitmap_ = std::move(bitmap);
    grayscale_ = facts.Grey;
    Changed();
}

void TJPEGImage::SaveToStream(rt::TStream& stream)
{
    if (!data_.empty()) {
        stream.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
        return;
    }
    if (Empty())
        return;
    std::vector<uint8_t*> rows(static_cast<size_t>(bitmap_->Height()));
    for (int y = 0; y < bitmap_->Height(); ++y)
        rows[size_t(y)] = static_cast<uint8_t*>(bitmap_->ScanLine(y));
    TCompressor c;
    if (!WriteRows(c, bitmap_->Width(), bitmap_->Height(), quality_, rows.data()))
        throw rt::EInvalidGraphic(std::string("Cannot write JPEG image: ") + c.Errors.Message);
    data_.assign(c.Buffer, c.Buffer + c.Size);
    stream.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect)
{
    bitmap_->Draw(canvas, rect);
}

void TJPEGImage::Assign(const rt::TPersistent* source)
{
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
        if (jpeg == this)
            return;
        data_ = jpeg->data_;
        bitmap_->Assign(jpeg->bitmap_.get());
        quality_ = jpeg->quality_;
        grayscale_ = jpeg->grayscale_;
        Changed();
    } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(bitmap);
        copy->SetPixelFormat(pf24bit);
        data_.clear();
        bitmap_ = std::move(copy);
        grayscale_ = false;
        Changed();
    } else {
        TGraphic::Assign(source);
    }
}

void TJPEGImage::AssignTo(rt::TPersistent* dest) const
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->Assign(bitmap_.get());
    else
        TGraphic::AssignTo(dest);
}

} // namespace forms
