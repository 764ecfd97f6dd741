// TIcon: ICO files, image selection, handles and drawing.
#include "forms/drawing/icon.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/bitmap_dib.h"
#include "forms/drawing/png.h"

#include "runtime/streams/streams.h"

#include <cstdlib>
#include <cstring>

namespace forms {

RT_PUBLISH(TIcon, TGraphic)

namespace {

constexpr size_t MaxIconFile = size_t(64) << 20;
constexpr int MaxIconImages = 256;

[[noreturn]] void InvalidIcon(const std::string& what)
{
    throw rt::EInvalidGraphic(what);
}

template <class T> T Value(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T> void Put(std::vector<uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

bool IsPng(const uint8_t* p, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= 8 && std::memcmp(p, signature, 8) == 0;
}

// An icon from straight 32-bit pixels (top row first): colour with alpha and a mask from it.
HICON IconFromPixels(const std::vector<uint32_t>& pixels, int width, int height)
{
    TDibInfo info = DescribeDib(pf32bit, width, -height, nullptr, 0);
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> color(CreateDibFrom(info, &bits));
    std::memcpy(bits, pixels.data(), pixels.size() * 4);
    const int maskRow = DibRowBytes(width, 1);
    std::vector<uint8_t> mask(size_t(maskRow) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[size_t(y) * width + x] >> 24) == 0)
                mask[size_t(y) * maskRow + x / 8] |= uint8_t(0x80 >> (x % 8));
    // CreateBitmap rows are word aligned; build it from the DWORD-aligned rows one by one.
    const int wordRow = ((width + 15) / 16) * 2;
    std::vector<uint8_t> words(size_t(wordRow) * height, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(&words[size_t(y) * wordRow], &mask[size_t(y) * maskRow], size_t(wordRow));
    rt::TGdiObject<HBITMAP> maskBitmap(CreateBitmap(width, height, 1, 1, words.data()));
    ICONINFO icon{TRUE, 0, 0, maskBitmap.Get(), color.Get()};
    GdiFlush();
    return CreateIconIndirect(&icon);
}

} // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

int TIcon::Width() const
{
    if (handle_)
        return handleWidth_;
    return requestedWidth_ > 0 ? requestedWidth_ : GetSystemMetrics(SM_CXICON);
}

int TIcon::Height() const
{
    if (handle_)
        return handleHeight_;
    return requestedHeight_ > 0 ? requestedHeight_ : GetSystemMetrics(SM_CYICON);
}

void TIcon::SetSize(int width, int height)
{
    if (width == requestedWidth_ && height == requestedHeight_)
        return;
    if (handle_) {
        if (data_.empty())
            RefuseOperation("resize");
        handle_.Reset();
    }
    requestedWidth_ = width;
    requestedHeight_ = height;
    Changed();
}

std::vector<TIcon::TImageInfo> TIcon::Images() const
{
    std::vector<TImageInfo> images;
    for (const TEntry& e : entries_)
        images.push_back(TImageInfo{e.Width, e.Height, e.BitCount});
    return images;
}

void TIcon::LoadFromStream(rt::TStream& stream)
{
    const int64_t available = stream.Size() - stream.Position();
    if (available < 6 || size_t(available) > MaxIconFile)
        InvalidIcon("Icon image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(available));
    stream.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    const uint8_t* p = data.data();
    const size_t size = data.size();
    const int count = Value<uint16_t>(p + 4);
    if (Value<uint16_t>(p) != 0 || Value<uint16_t>(p + 2) != 1 || count == 0 ||
        count > MaxIconImages || 6 + size_t(count) * 16 > size)
        InvalidIcon("Icon image is not valid");

    std::vector<TEntry> entries;
    for (int i = 0; i < count; ++i) {
        const uint8_t* d = p + 6 + 16 * i;
        TEntry e{};
        e.Size = Value<uint32_t>(d + 8);
        e.Offset = Value<uint32_t>(d + 12);
        if (e.Offset > size || e.Size > size - e.Offset || e.Size < 8)
            InvalidIcon("Icon image is not valid");
        const uint8_t* image = p + e.Offset;
        if (IsPng(image, e.Size)) {
            TPNGObject png;
            rt::TMemoryStream bytes;
            bytes.WriteBuffer(image, static_cast<int32_t>(e.Size));
            bytes.SetPosition(0);
            png.LoadFromStream(bytes); // EInvalidGraphic for a damaged image
            e.Width = png.Width();
            e.Height = png.Height();
            e.BitCount = 32;
            e.Png = true;
        } else {
            if (e.Size < 40 || Value<uint32_t>(image) != 40)
                InvalidIcon("Icon image is not valid");
            const int32_t width = Value<int32_t>(image + 4);
            const int32_t doubled = Value<int32_t>(image + 8);
            const int bits = Value<uint16_t>(image + 14);
            const uint32_t compression = Value<uint32_t>(image + 16);
            const uint32_t used = Value<uint32_t>(image + 32);
            if (width <= 0 || width > 1024 || doubled <= 0 || doubled > 2048 || doubled % 2 != 0 ||
                Value<uint16_t>(image + 12) != 1 || compression != BI_RGB ||
                (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
                InvalidIcon("Icon image is not valid");
            const int height = doubled / 2;
            const uint64_t colors =
                bits <= 8 ? (used != 0 && used < (1u << bits) ? used : 1u << bits) : 0;
            if (bits <= 8 && used > (1u << bits))
                InvalidIcon("Icon image is not valid");
            const uint64_t xorBytes = uint64_t(DibRowBytes(width, bits)) * height;
            const uint64_t andBytes = uint64_t(DibRowBytes(width, 1)) * height;
            uint64_t needed = 40 + colors * 4 + xorBytes + andBytes;
            if (bits == 32 && needed > e.Size)
                needed -= andBytes; // some 32-bit images leave the mask out
            if (needed > e.Size)
                InvalidIcon("Icon image data is shorter than its header declares");
            e.Width = width;
            e.Height = height;
            e.BitCount = bits;
        }
        entries.push_back(e);
    }
    handle_.Reset();
    data_ = std::move(data);
    entries_ = std::move(entries);
    Changed();
}

void TIcon::MakeHandle()
{
    if (handle_ || entries_.empty())
        return;
    const int wantWidth = requestedWidth_ > 0 ? requestedWidth_ : GetSystemMetrics(SM_CXICON);
    const int wantHeight = requestedHeight_ > 0 ? requestedHeight_ : GetSystemMetrics(SM_CYICON);
    const TEntry* best = nullptr;
    auto better = [&](const TEntry& a, const TEntry& b) {
        const int da = std::abs(a.Width - wantWidth) + std::abs(a.Height - wantHeight);
        const int db = std::abs(b.Width - wantWidth) + std::abs(b.Height - wantHeight);
        if (da != db)
            return da < db;
        const bool largerA = a.Width >= wantWidth;
        const bool largerB = b.Width >= wantWidth;
        if (largerA != largerB)
            return largerA;
        return a.BitCount > b.BitCount;
    };
    for (const TEntry& e : entries_)
        if (best == nullptr || better(e, *best))
            best = &e;
    HICON icon = nullptr;
    if (best->Png) {
        TPNGObject png;
        rt::TMemoryStream bytes;
        bytes.WriteBuffer(data_.data() + best->Offset, static_cast<int32_t>(best->Size));
        bytes.SetPosition(0);
        png.LoadFromStream(bytes);
        std::vector<uint32_t> pixels;
        png.GetPixels32(pixels);
        icon = IconFromPixels(pixels, png.Width(), png.Height());
    } else {
        icon = CreateIconFromResourceEx(data_.data() + best->Offset, best->Size, TRUE, 0x00030000,
                                        best->Width, best->Height, LR_DEFAULTCOLOR);
    }
    if (icon == nullptr)
        InvalidIcon("Icon image cannot be made into an icon");
    handle_.Reset(icon);
    handleWidth_ = best->Width;
    handleHeight_ = best->Height;
}

HICON TIcon::Handle()
{
    MakeHandle();
    return handle_.Get();
}

void TIcon::SetHandle(HICON icon)
{
    if (icon == handle_.Get())
        return;
    data_.clear();
    entries_.clear();
    handle_.Reset(icon);
    handleWidth_ = handleHeight_ = 0;
    ICONINFO info{};
    if (icon != nullptr && GetIconInfo(icon, &info)) {
        rt::TGdiObject<HBITMAP> color(info.hbmColor);
        rt::TGdiObject<HBITMAP> mask(info.hbmMask);
        BITMAP bm{};
        if (color && GetObjectA(color.Get(), sizeof(bm), &bm)) {
            handleWidth_ = bm.bmWidth;
            handleHeight_ = bm.bmHeight;
        } else if (mask && GetObjectA(mask.Get(), sizeof(bm), &bm)) {
            handleWidth_ = bm.bmWidth;
            handleHeight_ = bm.bmHeight / 2;
        }
    }
    Changed();
}

HICON TIcon::ReleaseHandle()
{
    MakeHandle();
    const HICON icon = handle_.Release();
    data_.clear();
    entries_.clear();
    Changed();
    return icon;
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const std::string& name)
{
    const HANDLE icon =
        LoadImageA(instance, name.c_str(), IMAGE_ICON, Width(), Height(), LR_DEFAULTCOLOR);
    if (icon == nullptr)
        throw rt::EResNotFound("Resource " + name + " not found");
    SetHandle(static_cast<HICON>(icon));
}

void TIcon::LoadFromResourceID(HINSTANCE instance, int id)
{
    const HANDLE icon =
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, Width(), Height(), LR_DEFAULTCOLOR);
    if (icon == nullptr)
        throw rt::EResNotFound("Resource " + std::to_string(id) + " not found");
    SetHandle(static_cast<HICON>(icon));
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect)
{
    const HICON icon = Handle();
    if (icon == nullptr)
        return;
    DrawIconEx(canvas.Handle(), rect.left, rect.top, icon, rect.right - rect.left,
               rect.bottom - rect.top, 0, nullptr, DI_NORMAL);
}

// One 32-bit image from the handle: colour with alpha, and the AND mask.
void TIcon::HandleToData(std::vector<uint8_t>& data)
{
    ICONINFO info{};
    if (!GetIconInfo(handle_.Get(), &info))
        InvalidIcon("Icon handle is not valid");
    rt::TGdiObject<HBITMAP> color(info.hbmColor);
    rt::TGdiObject<HBITMAP> mask(info.hbmMask);
    const int width = handleWidth_;
    const int height = handleHeight_;
    CheckPictureSize(width, height);
    rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    const int maskRow = DibRowBytes(width, 1);
    const int maskHeight = color ? height : height * 2;
    std::vector<uint8_t> maskBits(size_t(maskRow) * maskHeight);
    TDibInfo maskInfo = DescribeDib(pf1bit, width, maskHeight, nullptr, 0);
    GetDIBits(dc.Get(), mask.Get(), 0, UINT(maskHeight), maskBits.data(), maskInfo.Info(),
              DIB_RGB_COLORS);
    if (color) {
        TDibInfo colorInfo = DescribeDib(pf32bit, width, height, nullptr, 0);
        GetDIBits(dc.Get(), color.Get(), 0, UINT(height), pixels.data(), colorInfo.Info(),
                  DIB_RGB_COLORS);
    } else {
        // A monochrome icon: the mask's upper half (bottom-up: rows height..2h-1) is the AND
        // mask, the lower one the XOR image.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool on = maskBits[size_t(y) * maskRow + x / 8] & (0x80 >> (x % 8));
                std::memset(&pixels[(size_t(y) * width + x) * 4], on ? 0xFF : 0, 3);
            }
        maskBits.erase(maskBits.begin(), maskBits.begin() + ptrdiff_t(maskRow) * height);
    }
    const uint32_t imageSize = 40 + uint32_t(pixels.size()) + uint32_t(maskRow) * height;
    data.clear();
    Put<uint16_t>(data, 0);
    Put<uint16_t>(data, 1);
    Put<uint16_t>(data, 1);
    data.push_back(uint8_t(width >= 256 ? 0 : width));
    data.push_back(uint8_t(height >= 256 ? 0 : height));
    data.push_back(0);
    data.push_back(0);
    Put<uint16_t>(data, 1);
    Put<uint16_t>(data, 32);
    Put<uint32_t>(data, imageSize);
    Put<uint32_t>(data, 22);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height * 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    Put(data, header);
    data.insert(data.end(), pixels.begin(), pixels.end());
    data.insert(data.end(), maskBits.begin(), maskBits.begin() + ptrdiff_t(maskRow) * height);
}

void TIcon::SaveToStream(rt::TStream& stream)
{
    if (data_.empty() && handle_) {
        std::vector<uint8_t> data;
        HandleToData(data);
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        return;
    }
    if (!data_.empty())
        stream.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

void TIcon::Assign(const rt::TPersistent* source)
{
    const auto* icon = dynamic_cast<const TIcon*>(source);
    if (icon == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    if (icon == this)
        return;
    handle_.Reset();
    data_ = icon->data_;
    entries_ = icon->entries_;
    requestedWidth_ = icon->requestedWidth_;
    requestedHeight_ = icon->requestedHeight_;
    if (data_.empty() && icon->handle_) {
        handle_.Reset(CopyIcon(icon->handle_.Get()));
        handleWidth_ = icon->handleWidth_;
        handleHeight_ = icon->handleHeight_;
    }
    Changed();
}

} // namespace forms
