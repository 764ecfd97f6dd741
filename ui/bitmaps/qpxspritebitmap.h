// Nine-slice pictures: an inner bitmap cut by two vertical and two horizontal lines into nine
// cells, drawn into a rectangle of any size so that the corners keep their size, the edges
// stretch along one axis and the centre along both. Image layers of XML pictures draw this way.
#pragma once

#include "forms/drawing/bitmap.h"
#include "runtime/lists/stringlist.h"

#include <array>
#include <memory>
#include <string>

// Cell names are a column letter (A left, B middle, C right) and a row number (1 top, 2 middle,
// 3 bottom); a cell text is "left,top,right,bottom".
class TQPXSpriteBitmap : public forms::TGraphic {
    RT_PUBLISHED
public:
    TQPXSpriteBitmap();
    ~TQPXSpriteBitmap() override;

    // A copy of the bitmap (of its own class) becomes the inner bitmap; none empties.
    void SetBitmap(const forms::TBitmap* bitmap);
    forms::TBitmap* Bitmap() const { return bitmap_.get(); }
    // "A1=l,t,r,b" lines, keys ignoring case; a cell without a line becomes "0,0,0,0".
    void LoadGrid(const rt::TStrings& lines);
    // The cell text of a name such as "B2"; empty for an unknown name.
    std::string CellText(const std::string& name) const;
    rt::TStringList& Strings() { return strings_; }

    // With a colour, cells of a plain bitmap are drawn with that colour transparent.
    forms::TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(forms::TColor color) { transparentColor_ = color; }

    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    // Without the centre the middle keeps what the device context showed.
    void DrawTo(HDC dc, const forms::TRect& rect, bool drawCenter);

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override;
    // Refused: "Cannot resize a TQPXSpriteBitmap".
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    // Refused: the picture has no file form of its own.
    void LoadFromStream(rt::TStream& stream) override;
    void SaveToStream(rt::TStream& stream) override;
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override;

    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

private:
    std::unique_ptr<forms::TBitmap> bitmap_;
    // In the order A1, C1, B1, A2, B2, C2, A3, B3, C3.
    std::array<std::string, 9> cells_;
    rt::TStringList strings_;
    forms::TColor transparentColor_ = forms::clNone;
};

// The rectangle of a cell text: exactly four comma-separated items, each trimmed and read as a
// decimal integer (0 when it is none); any other count gives the empty rectangle 0,0,0,0.
forms::TRect ParseSpriteRect(const std::string& text);
// Clears lines and writes the nine cells of the picture cut at the four line sizes.
void BuildSpriteGrid(int topLineHeight, int bottomLineHeight, int leftColumnWidth,
                     int rightColumnWidth, const forms::TGraphic& picture, rt::TStrings& lines);
// The flag of DrawSpriteCell that makes transparentColor transparent in a plain bitmap's cell.
constexpr unsigned SpriteCellTransparent = 4;
// One cell of image stretched into dest of target (a TQPXBitmap blends with its alpha and
// opacity); nothing for an empty destination.
void DrawSpriteCell(forms::TBitmap& image, forms::TBitmap& target, const forms::TRect& source,
                    forms::TColor transparentColor, unsigned flags, const forms::TRect& dest);
// A new empty picture of the graphic's own class; EInvalidGraphicOperation "Cannot copy a <class>"
// for a class that cannot make one.
std::unique_ptr<forms::TGraphic> NewGraphicOfClass(const forms::TGraphic& graphic);
