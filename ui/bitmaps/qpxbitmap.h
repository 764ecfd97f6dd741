// TQPXBitmap: the toolkit's bitmap. A forms::TBitmap that draws with an opacity, with per-pixel
// alpha (straight 32-bit pixels, or a separate one-byte-per-pixel mask), over a fixed background
// colour, or in grey. Drawing goes through the system alpha blend when it exists and composes
// pixels through bitmap layers otherwise.
#pragma once

#include "forms/drawing/bitmap.h"
#include "ui/bitmaps/bitmaplayers.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

class TQPXBitmap : public forms::TBitmap {
    RT_PUBLISHED
public:
    TQPXBitmap();
    ~TQPXBitmap() override;

    // From a TQPXBitmap: pixels, mask, background, opacity and grey flag. From another bitmap:
    // its pixels at full opacity, no mask. From any other picture: a transparent one becomes
    // 32-bit pixels with alpha (AssignTransparentGraphic), an opaque one a 24-bit copy.
    void Assign(const rt::TPersistent* source) override;
    using forms::TBitmap::Assign;
    // Drops both cached copies after the change notification.
    void Changed() override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    bool Transparent() const override;

    // The alpha of bitmaps that are not 32-bit: one byte per pixel, made empty on first request.
    forms::TBitmap& GetAlphaMask();
    bool HasAlphaMask() const { return alphaMask_ && !alphaMask_->Empty(); }
    // clNone (the default) composes over what the target shows.
    forms::TColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(forms::TColor color) { backgroundColor_ = color; }
    // Percent, default 100; 0 draws nothing. Systems before Windows 2000 (98 on the 9x family)
    // cannot blend: there any value but 0 becomes 100.
    uint8_t Opacity() const { return opacity_; }
    void SetOpacity(uint8_t percent);
    bool Grayed() const { return grayed_; }
    void SetGrayed(bool value);

    // The source rectangle of the picture stretched into the destination rectangle of a DC.
    void DrawToDC(HDC dc, const forms::TRect& source, const forms::TRect& dest);
    void DrawRectToBitmap(forms::TBitmap& bitmap, const forms::TRect& source,
                          const forms::TRect& dest);
    void DrawAt(HDC dc, int x, int y);

    // The layers drawing walks, sized to the destination; the caller owns them.
    std::unique_ptr<TColorLayer> CreateColorLayer(const forms::TRect& source,
                                                  const forms::TRect& dest);
    std::unique_ptr<TAlphaLayer> CreateAlphaLayer(const forms::TRect& source,
                                                  const forms::TRect& dest);
    std::unique_ptr<TColorLayer> CreateImageColorLayer();
    std::unique_ptr<TAlphaLayer> CreateImageAlphaLayer();

    // Cached until the picture changes: the 32-bit premultiplied copy handed to the system blend
    // (opacity and mask applied), and the grey copy.
    forms::TBitmap& GetPremultipliedCopy();
    forms::TBitmap& GetGrayedCopy();

    // The picture drawn over white and over black; the difference gives the alpha.
    void AssignTransparentGraphic(forms::TGraphic& graphic);

private:
    void ComposeInSoftware(HDC dc, const forms::TRect& source, const forms::TRect& dest);
    void DrawPlain(HDC dc, const forms::TRect& source, const forms::TRect& dest);

    std::unique_ptr<forms::TBitmap> alphaMask_;
    std::unique_ptr<forms::TBitmap> grayedCopy_;
    std::unique_ptr<forms::TBitmap> premultipliedCopy_;
    bool premultipliedValid_ = false;
    forms::TColor backgroundColor_ = forms::clNone;
    uint8_t opacity_ = 100;
    bool grayed_ = false;
};

// Composes foreground over background with the alpha into the destination, over the area the
// foreground and destination share (limited to the background). EInvalidGraphic "Invalid Layer
// Size" when the alpha does not cover that area.
void ComposeLayers(TColorLayer& foreground, TColorLayer& background, TAlphaLayer& alpha,
                   TColorLayer& destination);

// msimg32's AlphaBlend. An override (tests) replaces the bound routine, a null one makes it look
// missing (drawing composes in software), an empty optional restores the system's.
using TAlphaBlendProc = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                      BLENDFUNCTION);
std::optional<TAlphaBlendProc> SetAlphaBlendOverride(std::optional<TAlphaBlendProc> proc);
