// TJPEGImage: a JPEG picture over libjpeg. The file is decoded when loaded (into a 24-bit
// bitmap that is drawn); the file's bytes are kept and written back unchanged. A picture made
// from a bitmap is compressed when saved, at CompressionQuality.
#pragma once

#include "forms/drawing/bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace forms {

class TJPEGImage : public TGraphic {
    RT_PUBLISHED
public:
    TJPEGImage();
    ~TJPEGImage() override;

    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Empty() const override { return bitmap_->Empty(); }
    int Width() const override { return bitmap_->Width(); }
    int Height() const override { return bitmap_->Height(); }
    // EInvalidGraphicOperation "Cannot resize a TJPEGImage".
    void SetWidth(int) override;
    void SetHeight(int) override;

    // 1..100; used when a picture made from a bitmap is saved.
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int quality);
    // Whether the file holds one grey channel.
    bool Grayscale() const { return grayscale_; }
    // The decoded pixels (24 bits).
    const TBitmap& Bitmap() const { return *bitmap_; }

    // Baseline and progressive JPEG files in grey, YCbCr, RGB, CMYK or YCCK; a damaged or
    // oversized file raises EInvalidGraphic.
    void LoadFromStream(rt::TStream& stream) override;
    void SaveToStream(rt::TStream& stream) override;

    // Copies another JPEG picture, or takes a bitmap's pixels (compressed when saved).
    void Assign(const rt::TPersistent* source) override;
    using TGraphic::Assign;

protected:
    // Into a TBitmap: the decoded pixels.
    void AssignTo(rt::TPersistent* dest) const override;

private:
    std::vector<uint8_t> data_;
    std::unique_ptr<TBitmap> bitmap_;
    int quality_ = 90;
    bool grayscale_ = false;
};

} // namespace forms
