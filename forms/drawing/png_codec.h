// libpng behind plain functions: errors come back as a result and a message, never as a jump
// across C++ frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace forms::png {

struct TDecoded {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    // After the decoder's transforms: 16-bit samples stripped to 8, grey expanded to 8 bits,
    // RGB in blue-green-red order; palette rows stay packed.
    int Channels = 0;
    size_t RowBytes = 0;
    std::vector<uint8_t> Rows;
    std::vector<uint8_t> Palette; // red, green, blue per entry
    std::vector<uint8_t> PaletteAlpha;
    bool HasTransparentColor = false;
    uint16_t TransparentRed = 0, TransparentGreen = 0, TransparentBlue = 0, TransparentGrey = 0;
};

// Decodes a whole PNG file. False with a message for anything that is not a sound PNG of
// acceptable size; sizes are checked before the rows are allocated.
bool Decode(const uint8_t* data, size_t size, TDecoded& result, std::string& message);

struct TEncodeJob {
    int Width = 0;
    int Height = 0;
    int BitDepth = 8;
    int ColorType = 0;
    bool Bgr = false;
    size_t RowBytes = 0;
    const uint8_t* Rows = nullptr;
    std::vector<uint8_t> Palette;
    std::vector<uint8_t> PaletteAlpha;
    bool HasTransparentColor = false;
    uint16_t TransparentRed = 0, TransparentGreen = 0, TransparentBlue = 0, TransparentGrey = 0;
};

bool Encode(const TEncodeJob& job, std::vector<uint8_t>& file, std::string& message);

} // namespace forms::png
