// The layered bitmap: which path draws (nothing, plain, system blend, software compose), what
// each produces, the cached copies, assignment and a screenshot of a composed picture.
#include "ui/bitmaps/qpxbitmap.h"

#include "forms/drawing/icon.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "tests/screenshot.h"
#include "tests/support.h"
#include "tests/ui/uitest.h"
#include "ui/bitmaps/drawingtools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace qpxbitmap_test {

using forms::TBitmap;
using forms::TColor;

namespace {

// Records every system blend and passes it on to the real one.
struct TBlendCall {
    BLENDFUNCTION Blend;
    int Width, Height;
};
std::vector<TBlendCall> blends;
BOOL blendAnswer = TRUE;

BOOL WINAPI RecordingAlphaBlend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy,
                                int sw, int sh, BLENDFUNCTION blend)
{
    blends.push_back({blend, w, h});
    if (!blendAnswer)
        return FALSE;
    static const auto real = reinterpret_cast<TAlphaBlendProc>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("msimg32.dll"), "AlphaBlend")));
    return real(dc, x, y, w, h, source, sx, sy, sw, sh, blend);
}

class QPXBitmap : public testing::Test {
protected:
    void SetUp() override
    {
        blends.clear();
        blendAnswer = TRUE;
        alphaBlend_.emplace(SetAlphaBlendOverride, &RecordingAlphaBlend);
    }
    void TearDown() override { alphaBlend_.reset(); }
    // The system blend looks missing: drawing composes in software.
    void WithoutSystemBlend() { alphaBlend_.emplace(SetAlphaBlendOverride, nullptr); }
    std::optional<rt::TScopedSeam<std::optional<TAlphaBlendProc>>> alphaBlend_;
};

// A 32-bit bitmap of one straight colour and alpha everywhere.
std::unique_ptr<TQPXBitmap> Filled32(int width, int height, TColor color, uint8_t alpha)
{
    auto bitmap = std::make_unique<TQPXBitmap>();
    bitmap->SetPixelFormat(forms::pf32bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = TSurface::Bgra(color) | uint32_t(alpha) << 24;
    }
    return bitmap;
}

std::unique_ptr<TQPXBitmap> Filled24(int width, int height, TColor color)
{
    auto bitmap = std::make_unique<TQPXBitmap>();
    bitmap->SetPixelFormat(forms::pf24bit);
    bitmap->SetSize(width, height);
    bitmap->Canvas().Brush().SetColor(color);
    bitmap->Canvas().FillRect(forms::Rect(0, 0, width, height));
    return bitmap;
}

} // namespace

TEST_F(QPXBitmap, OpacityZeroDrawsNothing)
{
    auto bitmap = Filled24(4, 4, forms::clRed);
    bitmap->SetOpacity(0);
    TSurface surface(8, 8, forms::clLime);
    bitmap->DrawAt(surface.DC(), 0, 0);
    forms::TCanvas canvas(surface.DC());
    canvas.Draw(0, 0, *bitmap);
    EXPECT_EQ(surface.At(1, 1), forms::clLime);
    EXPECT_TRUE(blends.empty());
}

TEST_F(QPXBitmap, OpacityOnSystemsThatCannotBlend)
{
    TQPXBitmap bitmap;
    {
        const auto nt4 = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                        TRunningWindowsVersion{OSVersionWindowsNT4, true});
        bitmap.SetOpacity(50);
        EXPECT_EQ(bitmap.Opacity(), 100);
        bitmap.SetOpacity(0);
        EXPECT_EQ(bitmap.Opacity(), 0);
    }
    {
        const auto windows98 = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                              TRunningWindowsVersion{OSVersionWindows98, true});
        bitmap.SetOpacity(50);
        EXPECT_EQ(bitmap.Opacity(), 50);
    }
    // The running system.
    bitmap.SetOpacity(40);
    EXPECT_EQ(bitmap.Opacity(), 40);
}

TEST_F(QPXBitmap, OpaquePicturesDrawPlainIncludingASourceCell)
{
    auto bitmap = Filled24(4, 2, forms::clRed);
    bitmap->Canvas().Brush().SetColor(forms::clBlue);
    bitmap->Canvas().FillRect(forms::Rect(2, 0, 4, 2));
    TSurface surface(10, 10, forms::clLime);
    forms::TCanvas canvas(surface.DC());
    canvas.Draw(1, 1, *bitmap);
    EXPECT_EQ(surface.At(1, 1), forms::clRed);
    EXPECT_EQ(surface.At(4, 2), forms::clBlue);
    EXPECT_EQ(surface.At(5, 1), forms::clLime);
    EXPECT_TRUE(blends.empty());
    // Only the cell asked for, stretched to the destination.
    surface.Fill(forms::clLime);
    bitmap->DrawToDC(surface.DC(), forms::Rect(2, 0, 4, 2), forms::Rect(0, 0, 4, 4));
    EXPECT_EQ(surface.At(0, 0), forms::clBlue);
    EXPECT_EQ(surface.At(3, 3), forms::clBlue);
    EXPECT_EQ(surface.At(4, 4), forms::clLime);
}

TEST_F(QPXBitmap, SystemBlendWithConstantAlpha)
{
    auto bitmap = Filled24(4, 4, forms::clWhite);
    bitmap->SetOpacity(50);
    TSurface surface(4, 4, forms::clBlack);
    bitmap->DrawAt(surface.DC(), 0, 0);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].Blend.SourceConstantAlpha, 127);
    EXPECT_EQ(blends[0].Blend.AlphaFormat, 0);
    EXPECT_EQ(blends[0].Blend.BlendOp, AC_SRC_OVER);
    EXPECT_TRUE(Near(surface.At(2, 2), RGB(127, 127, 127), 1));
}

TEST_F(QPXBitmap, SystemBlendAppliesTheOpacityOfThirtyTwoBitPicturesOnce)
{
    auto bitmap = Filled32(4, 4, forms::clWhite, 255);
    bitmap->SetOpacity(50);
    TSurface surface(4, 4, forms::clBlack);
    bitmap->DrawAt(surface.DC(), 0, 0);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].Blend.AlphaFormat, AC_SRC_ALPHA);
    EXPECT_EQ(blends[0].Blend.SourceConstantAlpha, 255);
    // Half, not a quarter.
    EXPECT_TRUE(Near(surface.At(1, 1), RGB(127, 127, 127), 1)) << std::hex << surface.At(1, 1);

    // The software path gives the same picture.
    WithoutSystemBlend();
    TSurface software(4, 4, forms::clBlack);
    bitmap->DrawAt(software.DC(), 0, 0);
    EXPECT_TRUE(Near(software.At(1, 1), surface.At(1, 1), 1));
}

TEST_F(QPXBitmap, AFailedSystemBlendIsNotChecked)
{
    blendAnswer = FALSE;
    auto bitmap = Filled32(4, 4, forms::clWhite, 128);
    TSurface surface(4, 4, forms::clBlack);
    EXPECT_NO_THROW(bitmap->DrawAt(surface.DC(), 0, 0));
    ASSERT_EQ(blends.size(), 1u);
    // The draw ends there: no software composition stands in for the failed blend.
    EXPECT_EQ(surface.At(1, 1), forms::clBlack);
}

TEST_F(QPXBitmap, SoftwareComposition)
{
    WithoutSystemBlend();
    auto bitmap = Filled32(3, 1, forms::clWhite, 128);
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(0));
    row[1] = 0xFFFF0000; // opaque red
    row[2] = 0x000000FF; // transparent blue
    TSurface surface(3, 1, forms::clBlack);
    bitmap->DrawAt(surface.DC(), 0, 0);
    EXPECT_EQ(surface.At(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(surface.At(1, 0), forms::clRed);
    EXPECT_EQ(surface.At(2, 0), forms::clBlack);

    // Over a fixed background colour instead of what the target shows.
    bitmap->SetBackgroundColor(forms::clBlue);
    TSurface overBlue(3, 1, forms::clLime);
    bitmap->DrawAt(overBlue.DC(), 0, 0);
    EXPECT_EQ(overBlue.At(2, 0), forms::clBlue);
    EXPECT_EQ(overBlue.At(0, 0), RGB(128, 128, 255));
}

// Each draw composes over what its own target shows, at the place and size asked.
TEST_F(QPXBitmap, RepeatedSoftwareDrawsComposeOverTheirOwnTarget)
{
    WithoutSystemBlend();
    auto bitmap = Filled32(2, 1, forms::clWhite, 128);
    const struct {
        TColor under;
        int x;
        TColor expected;
    } cases[] = {
        {forms::clBlack, 0, RGB(128, 128, 128)},
        {forms::clBlack, 1, RGB(128, 128, 128)},
        {forms::clRed, 0, RGB(255, 128, 128)},
        {forms::clBlue, 2, RGB(128, 128, 255)},
    };
    for (const auto& c : cases) {
        TSurface surface(4, 1, c.under);
        bitmap->DrawAt(surface.DC(), c.x, 0);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.At(x, 0), x >= c.x && x < c.x + 2 ? c.expected : c.under)
                << "under " << c.under << " at " << c.x << ", pixel " << x;
    }
    // Another size: stretched to 4 pixels, then back to 2.
    TSurface wide(4, 1, forms::clBlack);
    bitmap->DrawToDC(wide.DC(), forms::Rect(0, 0, 2, 1), forms::Rect(0, 0, 4, 1));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(wide.At(x, 0), RGB(128, 128, 128)) << x;
    TSurface small(2, 1, forms::clLime);
    bitmap->DrawAt(small.DC(), 0, 0);
    EXPECT_EQ(small.At(1, 0), RGB(128, 255, 128));
}

namespace {

// Private memory the process has committed, as the system counts it.
int64_t CommittedPrivateBytes()
{
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (auto* at = static_cast<char*>(nullptr); VirtualQuery(at, &info, sizeof info) != 0;
         at = static_cast<char*>(info.BaseAddress) + info.RegionSize)
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += int64_t(info.RegionSize);
    return total;
}

} // namespace

// The destination-sized DIB of a software draw is released with the draw: a picture drawn large
// once holds no image-sized memory afterwards.
TEST_F(QPXBitmap, ASoftwareDrawReleasesItsDIB)
{
    WithoutSystemBlend();
    auto bitmap = Filled32(1, 1, forms::clWhite, 128);
    TSurface surface(2, 2, forms::clBlack);
    const int64_t before = CommittedPrivateBytes();
    bitmap->DrawToDC(surface.DC(), forms::Rect(0, 0, 1, 1), forms::Rect(0, 0, 2048, 2048));
    const int64_t after = CommittedPrivateBytes();
    EXPECT_EQ(surface.At(1, 1), RGB(128, 128, 128));
    EXPECT_LT(after - before, 4 << 20)
        << "a 2048 x 2048 draw left " << (after - before) << " bytes committed";
}

TEST_F(QPXBitmap, ASoftwareDrawWithoutRoomForItsDIBRaisesOutOfResources)
{
    WithoutSystemBlend();
    auto bitmap = Filled32(1, 1, forms::clWhite, 128);
    TSurface surface(2, 1, forms::clBlack);
    try {
        bitmap->DrawToDC(surface.DC(), forms::Rect(0, 0, 1, 1), forms::Rect(0, 0, 200000, 200000));
        ADD_FAILURE() << "no error";
    } catch (const rt::EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "OutOfResources");
    }
    EXPECT_EQ(surface.At(0, 0), forms::clBlack);
    // Nothing of the failed draw is left in the way of the next one.
    bitmap->DrawAt(surface.DC(), 1, 0);
    EXPECT_EQ(surface.At(1, 0), RGB(128, 128, 128));
}

TEST_F(QPXBitmap, AMaskAlwaysComposesInSoftware)
{
    auto bitmap = Filled24(2, 1, forms::clRed);
    TBitmap& mask = bitmap->GetAlphaMask();
    mask.SetSize(2, 1);
    static_cast<uint8_t*>(mask.ScanLine(0))[0] = 255;
    static_cast<uint8_t*>(mask.ScanLine(0))[1] = 0;
    EXPECT_TRUE(bitmap->Transparent());
    TSurface surface(2, 1, forms::clLime);
    bitmap->DrawAt(surface.DC(), 0, 0);
    EXPECT_TRUE(blends.empty());
    EXPECT_EQ(surface.At(0, 0), forms::clRed);
    EXPECT_EQ(surface.At(1, 0), forms::clLime);
}

TEST_F(QPXBitmap, SoftwareStretchingRepeatsPixels)
{
    WithoutSystemBlend();
    auto bitmap = Filled32(2, 1, forms::clRed, 255);
    static_cast<uint32_t*>(bitmap->ScanLine(0))[1] = 0xFF0000FF;
    TSurface surface(6, 2, forms::clLime);
    bitmap->DrawToDC(surface.DC(), forms::Rect(0, 0, 2, 1), forms::Rect(1, 0, 5, 2));
    std::vector<TColor> row;
    for (int x = 0; x < 6; ++x)
        row.push_back(surface.At(x, 1));
    EXPECT_EQ(row, (std::vector<TColor>{forms::clLime, forms::clRed, forms::clRed, forms::clBlue,
                                        forms::clBlue, forms::clLime}));
}

TEST_F(QPXBitmap, GrayedPicturesDrawGrey)
{
    for (bool software : {false, true}) {
        if (software)
            WithoutSystemBlend();
        auto bitmap = Filled24(2, 2, forms::clRed);
        bitmap->SetGrayed(true);
        TSurface surface(2, 2, forms::clLime);
        bitmap->DrawAt(surface.DC(), 0, 0);
        EXPECT_EQ(surface.At(1, 1), RGB(77, 77, 77)) << software;
    }
}

TEST_F(QPXBitmap, PremultipliedCopy)
{
    auto bitmap = Filled32(2, 1, RGB(0, 100, 200), 128);
    static_cast<uint32_t*>(bitmap->ScanLine(0))[1] = 0x00FFFFFF; // alpha 0
    TBitmap& copy = bitmap->GetPremultipliedCopy();
    const auto* p = static_cast<const uint8_t*>(copy.ScanLine(0));
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{100, 50, 0, 128}));
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{0, 0, 0, 0}));
    // The bitmap keeps its straight pixels; the copy follows opacity changes.
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap->ScanLine(0))[0], 200);
    bitmap->SetOpacity(50);
    const auto* faded = static_cast<const uint8_t*>(bitmap->GetPremultipliedCopy().ScanLine(0));
    EXPECT_EQ(faded[3], 128 * 127 / 255);
}

TEST_F(QPXBitmap, CopiesAreDroppedWhenThePictureChanges)
{
    auto bitmap = Filled24(2, 2, forms::clRed);
    EXPECT_EQ(bitmap->GetGrayedCopy().Canvas().Pixels(0, 0), RGB(77, 77, 77));
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap->GetPremultipliedCopy().ScanLine(1))[2], 255);
    bitmap->Canvas().Brush().SetColor(forms::clWhite);
    bitmap->Canvas().FillRect(forms::Rect(0, 0, 2, 2));
    EXPECT_EQ(bitmap->GetGrayedCopy().Canvas().Pixels(0, 0), forms::clWhite);
    // The premultiplied copy is made again in place, and anew when the size changed.
    const auto* white = static_cast<const uint8_t*>(bitmap->GetPremultipliedCopy().ScanLine(1));
    EXPECT_EQ((std::vector<int>{white[4], white[5], white[6], white[7]}),
              (std::vector<int>{255, 255, 255, 255}));
    bitmap->SetSize(3, 1);
    EXPECT_EQ(bitmap->GetPremultipliedCopy().Width(), 3);
    EXPECT_EQ(bitmap->GetPremultipliedCopy().Height(), 1);
}

TEST_F(QPXBitmap, TransparencyFlag)
{
    auto opaque = Filled24(2, 2, forms::clRed);
    EXPECT_FALSE(opaque->Transparent());
    opaque->SetOpacity(99);
    EXPECT_TRUE(opaque->Transparent());
    EXPECT_TRUE(Filled32(1, 1, forms::clRed, 255)->Transparent());
}

TEST_F(QPXBitmap, ComposeRefusesAShortAlphaLayer)
{
    auto picture = Filled24(4, 4, forms::clRed);
    TBitmap mask(2, 4, forms::pf8bit);
    TRGBBitmapLayer foreground(*picture, 0, 0);
    TFixedBackgroundColorLayer background(forms::clBlack);
    TMaskBitmapAlphaLayer alpha(mask, 0, 0);
    auto target = Filled24(4, 4, forms::clLime);
    TRGBBitmapLayer destination(*target, 0, 0);
    try {
        ComposeLayers(foreground, background, alpha, destination);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Invalid Layer Size");
    }
}

// Random pictures composed through every kind of row: 32-bit rows four pixels at a time with a
// remainder, 24-bit rows, a mask, a fixed colour, a stretched (pixel by pixel) layer, in place
// and not. Every byte must equal the simple blend (a f + (255 - a) b) / 255, and the fourth byte
// of a 32-bit target stays as it was.
TEST_F(QPXBitmap, ComposedPixelsEqualTheSimpleBlend)
{
    std::mt19937 random(4711);
    auto fill = [&](TBitmap& bitmap, int bytes) {
        for (int y = 0; y < bitmap.Height(); ++y) {
            auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
            for (int i = 0; i < bitmap.Width() * bytes; ++i)
                row[i] = uint8_t(random() % 4 == 0 ? (random() % 2) * 255 : random());
        }
    };
    for (int width : {1, 3, 4, 5, 17, 64}) {
        for (int kind = 0; kind < 6; ++kind) {
            const int height = 3;
            TBitmap picture(width, height, forms::pf32bit);
            fill(picture, 4);
            TBitmap mask(width, height, forms::pf8bit);
            fill(mask, 1);
            const bool target24 = kind == 2;
            TBitmap target(width, height, target24 ? forms::pf24bit : forms::pf32bit);
            fill(target, target24 ? 3 : 4);
            TBitmap before(width, height, target.PixelFormat());
            for (int y = 0; y < height; ++y)
                std::memcpy(before.ScanLine(y), target.ScanLine(y),
                            size_t(width) * (target24 ? 3 : 4));
            TBitmap under(width, height, forms::pf32bit);
            fill(under, 4);

            TRGBBitmapLayer foreground(picture, 0, 0);
            std::unique_ptr<TAlphaLayer> alpha;
            if (kind == 1)
                alpha = std::make_unique<TMaskBitmapAlphaLayer>(mask, 0, 0);
            else if (kind == 4)
                alpha = std::make_unique<TStrectchedAlphaLayer>(
                    new T32BitBitmapAlphaLayer(picture, 0, 0), true, width, height);
            else
                alpha = std::make_unique<T32BitBitmapAlphaLayer>(picture, 0, 0);
            const forms::TColor fixed = RGB(10, 200, 77);
            std::unique_ptr<TColorLayer> background;
            if (kind == 3)
                background = std::make_unique<TFixedBackgroundColorLayer>(fixed);
            else if (kind == 5)
                background = std::make_unique<TRGBBitmapLayer>(under, 0, 0);
            else
                background = std::make_unique<TRGBBitmapLayer>(target, 0, 0); // in place
            TRGBBitmapLayer destination(target, 0, 0);
            ComposeLayers(foreground, *background, *alpha, destination);

            const int bytes = target24 ? 3 : 4;
            for (int y = 0; y < height; ++y) {
                const auto* f = static_cast<const uint8_t*>(picture.ScanLine(y));
                const auto* m = static_cast<const uint8_t*>(mask.ScanLine(y));
                const auto* old = static_cast<const uint8_t*>(before.ScanLine(y));
                const auto* u = static_cast<const uint8_t*>(under.ScanLine(y));
                const auto* d = static_cast<const uint8_t*>(target.ScanLine(y));
                for (int x = 0; x < width; ++x) {
                    const unsigned a = kind == 1 ? m[x] : f[x * 4 + 3];
                    for (int c = 0; c < 3; ++c) {
                        const unsigned b = kind == 3   ? (c == 0   ? GetBValue(fixed)
                                                          : c == 1 ? GetGValue(fixed)
                                                                   : GetRValue(fixed))
                                           : kind == 5 ? u[x * 4 + c]
                                                       : old[x * bytes + c];
                        ASSERT_EQ(d[x * bytes + c],
                                  uint8_t((a * f[x * 4 + c] + (255 - a) * b) / 255))
                            << "width " << width << " kind " << kind << " at " << x << "," << y;
                    }
                    if (bytes == 4) {
                        ASSERT_EQ(d[x * 4 + 3], old[x * 4 + 3]);
                    }
                }
            }
        }
    }
}

TEST_F(QPXBitmap, AssignKeepsOrResetsTheLayeredState)
{
    auto source = Filled24(2, 2, forms::clRed);
    source->SetOpacity(40);
    source->SetBackgroundColor(forms::clBlue);
    source->GetAlphaMask().SetSize(2, 2);
    TQPXBitmap copy;
    copy.Assign(source.get());
    EXPECT_EQ(copy.Opacity(), 40);
    EXPECT_EQ(copy.BackgroundColor(), forms::clBlue);
    EXPECT_TRUE(copy.HasAlphaMask());
    EXPECT_EQ(copy.Canvas().Pixels(1, 1), forms::clRed);

    TBitmap plain(3, 3, forms::pf24bit);
    copy.Assign(&plain);
    EXPECT_EQ(copy.Opacity(), 100);
    EXPECT_FALSE(copy.HasAlphaMask());
    EXPECT_EQ(copy.Width(), 3);
}

TEST_F(QPXBitmap, AssigningAnIconTakesAlphaFromWhiteAndBlack)
{
    // Left half opaque dark red, right half transparent.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> color(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    for (int i = 0; i < 256; ++i)
        static_cast<uint32_t*>(bits)[i] = i % 16 < 8 ? 0xFF800000u : 0;
    rt::TGdiObject<HBITMAP> mask(CreateBitmap(16, 16, 1, 1, nullptr));
    ICONINFO iconInfo{TRUE, 0, 0, mask.Get(), color.Get()};
    forms::TIcon icon;
    icon.SetHandle(CreateIconIndirect(&iconInfo));

    TQPXBitmap bitmap;
    bitmap.Assign(&icon);
    ASSERT_EQ(bitmap.PixelFormat(), forms::pf32bit);
    ASSERT_EQ(bitmap.Width(), 16);
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(5));
    EXPECT_EQ((std::vector<int>{row[0], row[1], row[2], row[3]}),
              (std::vector<int>{0, 0, 0x80, 255}));
    const uint8_t* clear = row + 4 * 12;
    EXPECT_EQ((std::vector<int>{clear[0], clear[1], clear[2], clear[3]}),
              (std::vector<int>{255, 255, 255, 0}));
}

TEST_F(QPXBitmap, ComposedPictureScreenshot)
{
    auto picture = RenderToBitmap(
        160, 80,
        [](forms::TCanvas& canvas) {
            FillGradientRect(canvas.Handle(), forms::Rect(0, 0, 160, 80), forms::clNavy,
                             forms::clSkyBlue, gdHorizontal);
            auto disc = Filled32(60, 60, forms::clYellow, 0);
            for (int y = 0; y < 60; ++y) {
                auto* row = static_cast<uint8_t*>(disc->ScanLine(y));
                for (int x = 0; x < 60; ++x) {
                    const int dx = x - 30, dy = y - 30;
                    row[4 * x + 3] = dx * dx + dy * dy < 900 ? 200 : 0;
                }
            }
            disc->DrawAt(canvas.Handle(), 10, 10);
            const auto noSystemBlend = rt::ScopedSeam(SetAlphaBlendOverride, nullptr);
            disc->SetOpacity(50);
            disc->DrawAt(canvas.Handle(), 90, 10);
        },
        "ui_composed");
    EXPECT_TRUE(Exists(ScreenshotFolder() + "\\ui_composed.png"));
    // The disc's centre blends yellow over the gradient; its corners show the gradient.
    const TColor centre = PixelAt(*picture, 40, 40);
    EXPECT_GT(GetRValue(centre), 150);
    EXPECT_GT(GetGValue(centre), 150);
    EXPECT_LT(GetRValue(PixelAt(*picture, 11, 11)), 100);
    const TColor faded = PixelAt(*picture, 120, 40);
    EXPECT_GT(GetRValue(faded), 80);
    EXPECT_LT(GetRValue(faded), GetRValue(centre));
}

TEST_F(QPXBitmap, DeviceFormatOnAShallowDisplayIsReadAsTwentyFourBits)
{
    WithoutSystemBlend();
    const auto shallow = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 16);
    auto bitmap = std::make_unique<TQPXBitmap>();
    bitmap->SetSize(2, 2); // device format
    bitmap->Canvas().Brush().SetColor(forms::clWhite);
    bitmap->Canvas().FillRect(forms::Rect(0, 0, 2, 2));
    bitmap->SetOpacity(50);
    TSurface surface(2, 2, forms::clBlack);
    bitmap->DrawAt(surface.DC(), 0, 0);
    EXPECT_EQ(bitmap->PixelFormat(), forms::pf24bit);
    EXPECT_EQ(surface.At(1, 1), RGB(127, 127, 127));
}

}  // namespace qpxbitmap_test
