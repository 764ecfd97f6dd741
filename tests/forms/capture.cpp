// Window capture through the window's own device context, PNG output through libpng.
#include "tests/forms/capture.h"

#include "runtime/handles.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

TWindowCapture::TWindowCapture(HWND window, const std::string& name)
{
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    if (width_ <= 0 || height_ <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    const HDC dc = GetDC(window);
    BitBlt(memory.Get(), 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
    const auto* source = static_cast<const uint32_t*>(bits);
    pixels_.assign(source, source + static_cast<size_t>(width_) * height_);
    for (uint32_t& p : pixels_)
        p &= 0x00FFFFFF;
    SelectObject(memory.Get(), old);
    if (!name.empty()) {
        const char* build = std::getenv("NEXORA_BUILD_DIR");
        const std::string folder = std::string(build != nullptr ? build : ".") + "\\screenshots";
        CreateDirectoryA(folder.c_str(), nullptr);
        fileName_ = folder + "\\" + name + ".png";
        SavePng(fileName_);
    }
}

forms::TColor TWindowCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return forms::clNone;
    const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
    return forms::TColor(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

RECT TWindowCapture::BoundsOf(forms::TColor color) const
{
    RECT r{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (At(x, y) == color) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    if (r.right == 0)
        r = RECT{0, 0, 0, 0};
    return r;
}

int TWindowCapture::Count(forms::TColor color) const
{
    int count = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (At(x, y) == color)
                ++count;
    return count;
}

void TWindowCapture::SavePng(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width_) * 3);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
            row[x * 3 + 0] = static_cast<png_byte>((p >> 16) & 0xFF);
            row[x * 3 + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<png_byte>(p & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}
