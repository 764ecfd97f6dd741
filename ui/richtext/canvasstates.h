// Drawing attributes per stretch of a text: a canvas state is a range carrying a font, a brush
// and a pen; the canvas-state list covers a whole text and applies attribute changes to
// stretches, keeping neighbours with equal attributes merged.
#pragma once

#include "forms/drawing/graphics.h"
#include "ui/richtext/ranges.h"

#include <cstdint>

// Which attributes CopyStateParts copies, one bit each.
using TCanvasStateParts = uint32_t;
enum TCanvasStatePart : uint32_t {
    FontCharset = 1u << 0,
    FontColor = 1u << 1,
    FontAdapter = 1u << 2,
    FontHeight = 1u << 3,
    FontName = 1u << 4,
    FontPitch = 1u << 5,
    FontPixelsPerInch = 1u << 6,
    FontSize = 1u << 7,
    FontStyle = 1u << 8,
    FontStyleAdd = 1u << 9,
    BrushBitmap = 1u << 10,
    BrushColor = 1u << 11,
    BrushStyle = 1u << 12,
    PenColor = 1u << 13,
    PenMode = 1u << 14,
    PenStyle = 1u << 15,
    PenWidth = 1u << 16,
};
constexpr TCanvasStateParts cspFont = 0x3FF;
constexpr TCanvasStateParts cspBrush = 0x1C00;
constexpr TCanvasStateParts cspPen = 0x1E000;

// Font sizes read from markup and pictures are held within this many points either way: larger
// glyphs show nowhere whole, and drawing them costs time and memory with their area.
constexpr int MaxStyleFontSize = 1000;
inline int HeldFontSize(int points)
{
    return points < -MaxStyleFontSize  ? -MaxStyleFontSize
           : points > MaxStyleFontSize ? MaxStyleFontSize
                                       : points;
}

class TCanvasState : public ui::TRangeObject {
public:
    // A default font and pen and a clear brush.
    TCanvasState();

    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    // The range, then font, brush and pen.
    void Assign(const ui::TRangeObject& source) override;

    forms::TFont& Font() { return font_; }
    forms::TBrush& Brush() { return brush_; }
    forms::TPen& Pen() { return pen_; }
    const forms::TFont& Font() const { return font_; }
    const forms::TBrush& Brush() const { return brush_; }
    const forms::TPen& Pen() const { return pen_; }

    // The canvas's font, brush and pen become copies of the state's.
    void SelectInto(forms::TCanvas& canvas) const;

private:
    forms::TFont font_;
    forms::TBrush brush_;
    forms::TPen pen_;
};

// Copies the chosen attributes group by group: a group with every bit set is copied whole, one
// with some bits property by property (FontStyle replaces, then FontStyleAdd unites).
void CopyStateParts(TCanvasState& target, const TCanvasState& source, TCanvasStateParts parts);
// Equal font records and colour, brush records and pen records and mode; the font's density and
// adapter are not compared.
bool SameCanvasState(const TCanvasState& a, const TCanvasState& b);

class TCanvasStates : public ui::TRangeList {
public:
    // One state covering 1 .. length: a copy of the template when given, else a default one.
    explicit TCanvasStates(int length, const TCanvasState* templateState = nullptr);

    TCanvasState& Items(int index) const;
    // Gives start .. start + length - 1 the chosen attributes of source.
    void ApplyState(int start, int length, const TCanvasState& source, TCanvasStateParts parts);
    // Joins equal neighbours from index first - 1 to last + 1.
    void MergeEqual(int first, int last);
};
