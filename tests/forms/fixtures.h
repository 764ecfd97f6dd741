// Picture files built byte by byte for the loader tests, independent of the code under test
// (PNG chunks with zlib's deflate and CRC, BMP and ICO headers by hand).
#pragma once

#include "runtime/streams/stream.h"

#include <windows.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline void PutBE32(TBytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

template <class T> void PutLE(TBytes& out, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

inline void PngChunk(TBytes& out, const char* type, const TBytes& data)
{
    PutBE32(out, uint32_t(data.size()));
    TBytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A PNG from raw rows (without filter bytes), optional PLTE (r, g, b triples) and tRNS.
inline TBytes MakePng(int width, int height, int depth, int colorType, const TBytes& rows,
                      const TBytes& plte = {}, const TBytes& trns = {})
{
    TBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    TBytes ihdr;
    PutBE32(ihdr, uint32_t(width));
    PutBE32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colorType), 0, 0, 0});
    PngChunk(out, "IHDR", ihdr);
    if (!plte.empty())
        PngChunk(out, "PLTE", plte);
    if (!trns.empty())
        PngChunk(out, "tRNS", trns);
    const size_t rowBytes = rows.size() / size_t(height);
    TBytes filtered;
    for (int y = 0; y < height; ++y) {
        filtered.push_back(0);
        filtered.insert(filtered.end(), rows.begin() + ptrdiff_t(y * rowBytes),
                        rows.begin() + ptrdiff_t((y + 1) * rowBytes));
    }
    uLongf size = compressBound(uLong(filtered.size()));
    TBytes idat(size);
    compress(idat.data(), &size, filtered.data(), uLong(filtered.size()));
    idat.resize(size);
    PngChunk(out, "IDAT", idat);
    PngChunk(out, "IEND", {});
    return out;
}

// A 32-bit ICO image entry's data: header, colour rows bottom-up, all-opaque AND mask.
inline TBytes IcoImage32(int size, uint32_t bgra)
{
    TBytes out;
    PutLE<uint32_t>(out, 40);
    PutLE<int32_t>(out, size);
    PutLE<int32_t>(out, size * 2);
    PutLE<uint16_t>(out, 1);
    PutLE<uint16_t>(out, 32);
    for (int i = 0; i < 6; ++i)
        PutLE<uint32_t>(out, 0);
    for (int i = 0; i < size * size; ++i)
        PutLE<uint32_t>(out, bgra);
    const int maskRow = ((size + 31) / 32) * 4;
    out.insert(out.end(), size_t(maskRow) * size, 0);
    return out;
}

// An ICO file of the given images (each with its square size).
inline TBytes MakeIco(const std::vector<std::pair<int, TBytes>>& images)
{
    TBytes out;
    PutLE<uint16_t>(out, 0);
    PutLE<uint16_t>(out, 1);
    PutLE<uint16_t>(out, uint16_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& [size, data] : images) {
        out.push_back(uint8_t(size >= 256 ? 0 : size));
        out.push_back(uint8_t(size >= 256 ? 0 : size));
        out.push_back(0);
        out.push_back(0);
        PutLE<uint16_t>(out, 1);
        PutLE<uint16_t>(out, 32);
        PutLE<uint32_t>(out, uint32_t(data.size()));
        PutLE<uint32_t>(out, offset);
        offset += uint32_t(data.size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.second.begin(), image.second.end());
    return out;
}

// A BMP file: 40-byte header, the given bit count and colour table, rows given top row first
// (each already padded to 4 bytes); negative height writes them top-down.
inline TBytes MakeBmp(int width, int height, int bits, const TBytes& table, const TBytes& rows)
{
    TBytes out = {'B', 'M'};
    const uint32_t offset = 14 + 40 + uint32_t(table.size());
    PutLE<uint32_t>(out, offset + uint32_t(rows.size()));
    PutLE<uint32_t>(out, 0);
    PutLE<uint32_t>(out, offset);
    PutLE<uint32_t>(out, 40);
    PutLE<int32_t>(out, width);
    PutLE<int32_t>(out, height);
    PutLE<uint16_t>(out, 1);
    PutLE<uint16_t>(out, uint16_t(bits));
    PutLE<uint32_t>(out, 0);
    PutLE<uint32_t>(out, uint32_t(rows.size()));
    PutLE<uint32_t>(out, 2835);
    PutLE<uint32_t>(out, 2835);
    PutLE<uint32_t>(out, bits <= 8 ? uint32_t(table.size() / 4) : 0);
    PutLE<uint32_t>(out, 0);
    out.insert(out.end(), table.begin(), table.end());
    const size_t rowBytes = rows.size() / size_t(height < 0 ? -height : height);
    const int count = height < 0 ? -height : height;
    if (height < 0) {
        out.insert(out.end(), rows.begin(), rows.end());
    } else {
        for (int y = count - 1; y >= 0; --y)
            out.insert(out.end(), rows.begin() + ptrdiff_t(y * rowBytes),
                       rows.begin() + ptrdiff_t((y + 1) * rowBytes));
    }
    return out;
}

// A memory stream holding the bytes, positioned at the start.
class TBytesStream : public rt::TMemoryStream {
public:
    explicit TBytesStream(const TBytes& bytes)
    {
        if (!bytes.empty())
            WriteBuffer(bytes.data(), int32_t(bytes.size()));
        SetPosition(0);
    }
};
