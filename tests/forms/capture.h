// Captures a window's client area as pixels and saves it as a PNG under build/screenshots/, so
// that a person can look at what a test drew.
#pragma once

#include "forms/drawing/graphics.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TWindowCapture {
public:
    // Paints what is pending in the window and its children, then copies the client area.
    // A name saves the picture as build/screenshots/<name>.png.
    explicit TWindowCapture(HWND window, const std::string& name = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixel as a TColor (0x00BBGGRR).
    forms::TColor At(int x, int y) const;
    // The smallest rectangle holding every pixel of the colour; empty when there is none.
    RECT BoundsOf(forms::TColor color) const;
    // How many pixels have the colour.
    int Count(forms::TColor color) const;
    // Where the PNG went (empty when no name was given).
    const std::string& FileName() const { return fileName_; }

private:
    void Save(const std::string& name);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_; // top-down, 0x00RRGGBB
    std::string fileName_;
};
