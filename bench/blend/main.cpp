// A 1920 x 1080 picture of straight 32-bit pixels with varying alpha drawn over a 32-bit
// background: composed in software through the bitmap layers, and by the system's AlphaBlend
// (from the cached premultiplied copy), against a memcpy of the same bytes as the floor.
// Prints megapixels per second for each. Usage: bench_blend [rounds]   (default 20)
#include "ui/bitmaps/qpxbitmap.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

template <class F> double MegapixelsPerSecond(int rounds, F&& work)
{
    work(); // warm-up: caches, bindings, first-use allocations
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return double(width) * height * rounds / elapsed.count() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: bench_blend [rounds]\n");
        return 2;
    }

    TQPXBitmap picture;
    picture.SetPixelFormat(forms::pf32bit);
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(picture.ScanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = uint32_t((x * 255 / width) << 24) | uint32_t(y & 0xFF) << 8 | 0xC0;
    }

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> background(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!background.Valid() || !dc.Valid()) {
        std::fprintf(stderr, "cannot make the background\n");
        return 1;
    }
    const HGDIOBJ old = SelectObject(dc.Get(), background.Get());
    std::memset(bits, 0x40, size_t(width) * height * 4);

    SetAlphaBlendOverride(nullptr);
    const double software = MegapixelsPerSecond(rounds, [&] { picture.DrawAt(dc.Get(), 0, 0); });
    // The pixel loop alone, without the DIB copies in and out of the target.
    const double layersOnly = MegapixelsPerSecond(rounds, [&] {
        const auto foreground = picture.CreateImageColorLayer();
        const auto alpha = picture.CreateImageAlphaLayer();
        TDIBitsColorLayer under(info.bmiHeader, bits);
        TDIBitsColorLayer target(info.bmiHeader, bits);
        ComposeLayers(*foreground, under, *alpha, target);
    });
    SetAlphaBlendOverride(std::nullopt);
    const double system = MegapixelsPerSecond(rounds, [&] {
        picture.DrawAt(dc.Get(), 0, 0);
        GdiFlush();
    });
    // What the software path pays the system around its loop: a new DIB per draw, the target
    // copied into it and the result copied back; and the two copies alone through one DIB kept
    // between draws.
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    void* scratchBits = nullptr;
    rt::TGdiObject<HBITMAP> scratch(
        CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &scratchBits, nullptr, 0));
    const auto copyInAndOut = [&](HDC into) {
        BitBlt(into, 0, 0, width, height, dc.Get(), 0, 0, SRCCOPY);
        GdiFlush();
        BitBlt(dc.Get(), 0, 0, width, height, into, 0, 0, SRCCOPY);
        GdiFlush();
    };
    const HGDIOBJ kept = SelectObject(memory.Get(), scratch.Get());
    const double copies = MegapixelsPerSecond(rounds, [&] { copyInAndOut(memory.Get()); });
    SelectObject(memory.Get(), kept);
    const double freshCopies = MegapixelsPerSecond(rounds, [&] {
        rt::TMemoryDC fresh(CreateCompatibleDC(nullptr));
        void* freshBits = nullptr;
        rt::TGdiObject<HBITMAP> freshScratch(
            CreateDIBSection(fresh.Get(), &info, DIB_RGB_COLORS, &freshBits, nullptr, 0));
        const HGDIOBJ previous = SelectObject(fresh.Get(), freshScratch.Get());
        copyInAndOut(fresh.Get());
        SelectObject(fresh.Get(), previous);
    });
    std::vector<uint8_t> copy(size_t(width) * height * 4);
    const double floor =
        MegapixelsPerSecond(rounds, [&] { std::memcpy(copy.data(), bits, copy.size()); });
    SelectObject(dc.Get(), old);

    std::printf("%dx%d, %d rounds\n", width, height, rounds);
    std::printf("software layers   %8.1f MP/s\n", software);
    std::printf("  compose loop    %8.1f MP/s\n", layersOnly);
    std::printf("  a new DIB per draw and its two copies     %8.1f MP/s\n", freshCopies);
    std::printf("  (the two copies alone, through a kept DIB %8.1f MP/s)\n", copies);
    std::printf("AlphaBlend        %8.1f MP/s\n", system);
    std::printf("whole software draw against AlphaBlend: %.2fx\n", system > 0 ? software / system : 0.0);
    std::printf("memcpy (floor)    %8.1f MP/s\n", floor);
    return 0;
}
