// BMP files and BITMAP resources for TBitmap.
#include "forms/drawing/bitmap.h"
#include "forms/drawing/bitmap_dib.h"

#include "runtime/streams/streams.h"

#include <cstring>
#include <vector>

namespace forms {

namespace {

[[noreturn]] void Invalid(const char* what)
{
    throw rt::EInvalidGraphic(what);
}

template <class T> T ReadValue(const BYTE* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

} // namespace

void TBitmap::LoadFromStream(rt::TStream& stream)
{
    const int64_t size = stream.Size() - stream.Position();
    if (size <= 0) {
        Clear();
        return;
    }
    ReadDIB(stream, size, true);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name)
{
    rt::TResourceStream stream(instance, name, MAKEINTRESOURCEA(2)); // RT_BITMAP
    ReadDIB(stream, stream.Size(), false);
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id)
{
    rt::TResourceStream stream(instance, id, MAKEINTRESOURCEA(2));
    ReadDIB(stream, stream.Size(), false);
}

// Reads a DIB (with the file header when fileHeader) from the next `size` bytes of stream.
// Every declared size and offset is checked against those bytes before anything is made.
void TBitmap::ReadDIB(rt::TStream& stream, int64_t size, bool fileHeader)
{
    int64_t used = 0;
    auto read = [&](void* buffer, int64_t count) {
        if (count < 0 || used + count > size)
            Invalid("Bitmap data is shorter than its header declares");
        stream.ReadBuffer(buffer, static_cast<int32_t>(count));
        used += count;
    };

    int64_t pixelOffset = -1;
    if (fileHeader) {
        BYTE file[14];
        read(file, sizeof(file));
        if (file[0] != 'B' || file[1] != 'M')
            Invalid("Bitmap image is not valid");
        pixelOffset = ReadValue<DWORD>(file + 10);
    }

    BYTE header[124] = {};
    read(header, 4);
    const DWORD headerSize = ReadValue<DWORD>(header);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 108 && headerSize != 124)
        Invalid("Bitmap image is not valid");
    read(header + 4, headerSize - 4);

    TDibInfo info;
    BITMAPINFOHEADER& h = info.Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    bool topDown = false;
    DWORD compression = BI_RGB;
    if (headerSize == 12) {
        h.biWidth = ReadValue<WORD>(header + 4);
        h.biHeight = ReadValue<WORD>(header + 6);
        h.biPlanes = ReadValue<WORD>(header + 8);
        h.biBitCount = ReadValue<WORD>(header + 10);
    } else {
        h.biWidth = ReadValue<LONG>(header + 4);
        const LONG height = ReadValue<LONG>(header + 8);
        topDown = height < 0;
        if (height == LONG(0x80000000))
            Invalid("Bitmap image is not valid");
        h.biHeight = topDown ? -height : height;
        h.biPlanes = ReadValue<WORD>(header + 12);
        h.biBitCount = ReadValue<WORD>(header + 14);
        compression = ReadValue<DWORD>(header + 16);
        h.biClrUsed = ReadValue<DWORD>(header + 32);
    }
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biPlanes != 1)
        Invalid("Bitmap image is not valid");
    CheckPictureSize(h.biWidth, h.biHeight);
    const WORD bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Invalid("Bitmap image is not valid");
    if (compression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
        h.biCompression = BI_BITFIELDS;
        auto* masks = reinterpret_cast<DWORD*>(info.Colors);
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = ReadValue<DWORD>(header + 40 + 4 * i);
        } else {
            BYTE raw[12];
            read(raw, sizeof(raw));
            for (int i = 0; i < 3; ++i)
                masks[i] = ReadValue<DWORD>(raw + 4 * i);
        }
        if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
            Invalid("Bitmap image is not valid");
    } else if (compression != BI_RGB) {
        Invalid("Unsupported bitmap compression");
    }

    // Colour table: the palette of 1 to 8 bit pictures; an optional one of deeper pictures
    // is skipped (the file header's offset passes over it, resources are read on).
    const int full = bits <= 8 ? 1 << bits : 0;
    if (h.biClrUsed > 4096 || (bits <= 8 && int(h.biClrUsed) > full))
        Invalid("Bitmap image is not valid");
    const int entries = bits <= 8 ? (h.biClrUsed != 0 ? int(h.biClrUsed) : full) : int(h.biClrUsed);
    const int entrySize = headerSize == 12 ? 3 : 4;
    std::vector<BYTE> table(size_t(entries) * entrySize);
    if (!table.empty())
        read(table.data(), static_cast<int64_t>(table.size()));
    if (bits <= 8) {
        for (int i = 0; i < entries; ++i)
            std::memcpy(&info.Colors[i], &table[size_t(i) * entrySize], 3);
        h.biClrUsed = DWORD(entries);
    } else if (h.biCompression != BI_BITFIELDS) {
        h.biClrUsed = 0;
    }

    if (pixelOffset >= 0) {
        if (pixelOffset < used || pixelOffset > size)
            Invalid("Bitmap data is shorter than its header declares");
        const int64_t skip = pixelOffset - used;
        std::vector<BYTE> gap(static_cast<size_t>(skip));
        if (skip > 0)
            read(gap.data(), skip);
    }
    const int rowBytes = DibRowBytes(h.biWidth, bits);
    if (int64_t(rowBytes) * h.biHeight > size - used)
        Invalid("Bitmap data is shorter than its header declares");

    void* pixels = nullptr;
    rt::TGdiObject<HBITMAP> dib(CreateDibFrom(info, &pixels));
    for (int row = 0; row < h.biHeight; ++row) {
        // File rows run bottom-up unless the height was negative.
        const int top = topDown ? row : h.biHeight - 1 - row;
        read(DibRow(pixels, h.biWidth, h.biHeight, bits, top), rowBytes);
    }
    TakeDib(dib.Release(), pixels, h.biWidth, h.biHeight, FormatOfDib(info), &info);
    Changed();
}

void TBitmap::SaveToStream(rt::TStream& stream)
{
    if (Empty() || !handle_)
        return;
    TDibInfo info = *info_;
    BITMAPINFOHEADER& h = info.Header;
    const int rowBytes = DibRowBytes(width_, h.biBitCount);
    h.biSizeImage = DWORD(rowBytes) * DWORD(height_);
    const int tableBytes = h.biCompression == BI_BITFIELDS ? 12
                           : h.biBitCount <= 8             ? int(DibColorCount(h)) * 4
                                                           : 0;
    if (h.biBitCount <= 8)
        h.biClrUsed = DWORD(DibColorCount(h));
    const DWORD offset = 14 + sizeof(BITMAPINFOHEADER) + DWORD(tableBytes);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = offset;
    file.bfSize = offset + h.biSizeImage;
    stream.WriteBuffer(&file, 14);
    stream.WriteBuffer(&h, sizeof(h));
    if (tableBytes > 0)
        stream.WriteBuffer(info.Colors, tableBytes);
    GdiFlush();
    stream.WriteBuffer(bits_, static_cast<int32_t>(h.biSizeImage));
}

} // namespace forms
