// The pieces the rich-text renderer lays out: runs of text and inline pictures, separators and
// check boxes, each a range over the renderer's character positions that measures and draws
// itself on a canvas.
#pragma once

#include "forms/drawing/bitmap.h"
#include "forms/drawing/graphics.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/imagelist.h"
#include "ui/richtext/canvasstates.h"
#include "ui/richtext/ranges.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// What the line breaking sees.
enum TGraphicalObjectKind : uint8_t {
    okWord = 0,
    okBlank = 1,
    okHyphen = 2,
    okObject = 3,
    okLineBreak = 4,
    okEnd = 5,
};

class TGraphicalObject : public ui::TRangeObject {
public:
    // A new object of this object's class: Kind is set first, then the range.
    std::unique_ptr<TGraphicalObject> CreateKind(int start, int length, uint8_t kind) const;
    void Assign(const ui::TRangeObject& source) override;

    void SetSize(int width, int height);
    void ResetSize() { SetSize(-1, -1); }
    virtual void Measure(forms::TCanvas& canvas, const TCanvasState* state) = 0;
    // Draws with the top-left corner at x, y; this base fills (0, 0, Width, Height) with the
    // brush.
    virtual void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y);
    // How many leading characters fit into maxExtent pixels; extent is their width.
    virtual int FitChars(forms::TCanvas& canvas, const TCanvasState* state, int& extent,
                         int maxExtent);
    // The width of the characters 0 .. index.
    virtual int CharExtent(forms::TCanvas& canvas, const TCanvasState* state, int index);

    int Width = -1; // -1: not measured yet
    int Height = -1;
    uint8_t Kind = okWord;
    uint8_t VAlign = 0;    // 0 default, 1 top, 2 middle, 3 bottom, 4 full height
    uint8_t WidthMode = 0; // 0 own width, 1 rest of the line, 2 up to the next tab stop
};

using TGraphicalObjectList = ui::TRangeList;

// A run of the renderer's text, kept as an offset into that text (which outlives the object).
class TTextGraphicalObject : public TGraphicalObject {
public:
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    // The run's start moves back with the range's front; the width must be measured again.
    void Extend(int before, int after) override;
    void SetLength(int length) override;

    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;
    int FitChars(forms::TCanvas& canvas, const TCanvasState* state, int& extent,
                 int maxExtent) override;
    int CharExtent(forms::TCanvas& canvas, const TCanvasState* state, int index) override;

    // The run is Source[TextOffset .. TextOffset + Length - 1], cut at the text's end.
    const std::string* Source = nullptr;
    int TextOffset = 0;

    // Measures the objects with one call in the canvas's current font, as Measure would one by
    // one: each object's run follows the one before it in the same text. Answers how many were
    // measured (0 when the runs do not follow each other or the call fails).
    static int MeasureTogether(forms::TCanvas& canvas, std::span<TTextGraphicalObject* const> objects);

private:
    // Every prefix width of a stretch of the text in one font. A run is measured once; the
    // pieces the layout cuts it into share the widths, so fitting and caret queries search them
    // instead of measuring the rest of a long word again.
    struct TExtents {
        const std::string* Source = nullptr;
        int First = 0;           // offset in Source of the first character measured
        std::vector<int> Prefix; // Prefix[i]: width of the characters First .. First + i
        int Height = 0;
        forms::TFontData Font; // the canvas's font makes its handle from these alone
    };

    // The characters of the run that the text really holds; false when there are none.
    bool RunSpan(const char*& data, int& count) const;
    // The widths for the run in the canvas's current font, measured when missing.
    const TExtents* Extents(forms::TCanvas& canvas, int count);
    // The width of the text's characters at offsets first .. last - 1, from the extents.
    static int WidthOf(const TExtents& extents, int first, int last);

    std::shared_ptr<const TExtents> extents_;
};

class TImageListGraphicalObject : public TGraphicalObject {
public:
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;

    forms::TCustomImageList* ImageList = nullptr; // not owned
    int ImageIndex = -1;
    uint8_t Border = 0;
};

enum TSeparatorGraphicalObjectOrientation : uint8_t { soHorizontal, soVertical };
enum TSeparatorGraphicalObjectStyle : uint8_t { ssLine, ssBlank };

class TSeparatorGraphicalObject : public TGraphicalObject {
public:
    TSeparatorGraphicalObject() { WidthMode = 1; }
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;

    TSeparatorGraphicalObjectOrientation Orientation() const { return orientation_; }
    // Horizontal takes the rest of its line; vertical spans the full layout height.
    void SetOrientation(TSeparatorGraphicalObjectOrientation orientation);

    TSeparatorGraphicalObjectStyle Style = ssLine;
    int Size = 0; // 0: 5 for a line, 3 for a blank

private:
    TSeparatorGraphicalObjectOrientation orientation_ = soHorizontal;
};

class TBitmapGraphicalObject : public TGraphicalObject {
public:
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;

    forms::TBitmap Bitmap;
    uint8_t Border = 0;
};

class TIconGraphicalObject : public TGraphicalObject {
public:
    TIconGraphicalObject();
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;

    forms::TIcon Icon;
    uint8_t Border = 0;
    int IconWidth; // the system's small-icon size
    int IconHeight;
};
