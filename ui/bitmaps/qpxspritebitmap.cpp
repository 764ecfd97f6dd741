#include "ui/bitmaps/qpxspritebitmap.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/bitmaps/qpxbitmap.h"

#include <algorithm>
#include <cstdio>

using forms::TRect;

RT_PUBLISH(TQPXSpriteBitmap, forms::TGraphic)

namespace {

constexpr std::array<const char*, 9> CellNames{"A1", "C1", "B1", "A2", "B2",
                                               "C2", "A3", "B3", "C3"};

int CellIndex(const std::string& name)
{
    for (size_t i = 0; i < CellNames.size(); ++i)
        if (rt::SameText(name, CellNames[i]))
            return int(i);
    return -1;
}

bool IsEmptyRect(const TRect& r)
{
    return RectWidth(r) <= 0 || RectHeight(r) <= 0;
}

} // namespace

std::unique_ptr<forms::TGraphic> NewGraphicOfClass(const forms::TGraphic& graphic)
{
    std::unique_ptr<rt::TPersistent> made(graphic.ClassInfo().NewInstance());
    auto* result = dynamic_cast<forms::TGraphic*>(made.get());
    if (result == nullptr)
        throw rt::EInvalidGraphicOperation("Cannot copy a " + graphic.ClassName());
    made.release();
    return std::unique_ptr<forms::TGraphic>(result);
}

TQPXSpriteBitmap::TQPXSpriteBitmap()
{
    forms::TGraphic::SetTransparent(true);
}

TQPXSpriteBitmap::~TQPXSpriteBitmap() = default;

void TQPXSpriteBitmap::SetBitmap(const forms::TBitmap* bitmap)
{
    std::unique_ptr<forms::TBitmap> copy;
    if (bitmap) {
        std::unique_ptr<forms::TGraphic> made = NewGraphicOfClass(*bitmap);
        copy.reset(static_cast<forms::TBitmap*>(made.release()));
        copy->Assign(bitmap);
        copy->OnChange = [this](rt::TPersistent*) { Changed(); };
    }
    bitmap_ = std::move(copy);
    Changed();
}

void TQPXSpriteBitmap::LoadGrid(const rt::TStrings& lines)
{
    cells_.fill("0,0,0,0");
    std::array<bool, 9> seen{};
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const int index = CellIndex(line.substr(0, equals));
        if (index >= 0 && !seen[index]) {
            seen[index] = true;
            cells_[index] = line.substr(equals + 1);
        }
    }
}

std::string TQPXSpriteBitmap::CellText(const std::string& name) const
{
    const int index = CellIndex(name);
    return index < 0 ? std::string() : cells_[index];
}

void TQPXSpriteBitmap::Draw(forms::TCanvas& canvas, const TRect& rect)
{
    DrawTo(canvas.Handle(), rect, true);
}

void TQPXSpriteBitmap::DrawTo(HDC dc, const TRect& rect, bool drawCenter)
{
    if (IsEmptyRect(rect) || !bitmap_)
        return;
    // Only the visible part of the rectangle is composed: a stretched picture may be far larger
    // than what the device context shows.
    TRect clip{};
    if (GetClipBox(dc, &clip) == ERROR)
        return;
    TRect visible{};
    if (!IntersectRect(&visible, &rect, &clip))
        return;
    forms::TBitmap buffer(RectWidth(visible), RectHeight(visible), forms::pf32bit);
    BitBlt(buffer.Canvas().Handle(), 0, 0, buffer.Width(), buffer.Height(), dc, visible.left,
           visible.top, SRCCOPY);

    const unsigned flags =
        transparentColor_ != forms::clNone && bitmap_->Transparent() ? SpriteCellTransparent : 0;
    auto source = [this](const char* name) { return ParseSpriteRect(CellText(name)); };
    const TRect a1 = source("A1"), b1 = source("B1"), c1 = source("C1");
    const TRect a2 = source("A2"), b2 = source("B2"), c2 = source("C2");
    const TRect a3 = source("A3"), b3 = source("B3"), c3 = source("C3");
    const int w = RectWidth(rect);
    const int h = RectHeight(rect);
    const TRect dA1 = forms::Rect(0, 0, RectWidth(a1), RectHeight(a1));
    const TRect dC1 = forms::Rect(w - RectWidth(c1), 0, w, RectHeight(c1));
    const TRect dA3 = forms::Rect(0, h - RectHeight(a3), RectWidth(a3), h);
    const TRect dC3 = forms::Rect(w - RectWidth(c3), h - RectHeight(c3), w, h);
    const TRect dB1 = forms::Rect(dA1.right, 0, dC1.left, RectHeight(b1));
    const TRect dB3 = forms::Rect(dA3.right, h - RectHeight(b3), dC3.left, h);
    const TRect dA2 = forms::Rect(0, dA1.bottom, RectWidth(a2), dA3.top);
    const TRect dC2 = forms::Rect(w - RectWidth(c2), dC1.bottom, w, dC3.top);
    const TRect dB2 = forms::Rect(dA2.right, dB1.bottom, dC2.left, dB3.top);

    const int dx = rect.left - visible.left;
    const int dy = rect.top - visible.top;
    auto draw = [&](const TRect& src, TRect dest) {
        OffsetRect(&dest, dx, dy);
        DrawSpriteCell(*bitmap_, buffer, src, transparentColor_, flags, dest);
    };
    if (drawCenter)
        draw(b2, dB2);
    draw(b1, dB1);
    draw(c1, dC1);
    draw(a1, dA1);
    draw(a2, dA2);
    draw(c2, dC2);
    draw(a3, dA3);
    draw(c3, dC3);
    draw(b3, dB3);
    BitBlt(dc, visible.left, visible.top, buffer.Width(), buffer.Height(), buffer.Canvas().Handle(),
           0, 0, SRCCOPY);
}

void DrawSpriteCell(forms::TBitmap& image, forms::TBitmap& target, const TRect& source,
                    forms::TColor transparentColor, unsigned flags, const TRect& dest)
{
    if (IsEmptyRect(dest))
        return;
    const TRect bounds = forms::Rect(0, 0, target.Width(), target.Height());
    TRect visible{};
    if (!IntersectRect(&visible, &dest, &bounds))
        return;
    if (auto* layered = dynamic_cast<TQPXBitmap*>(&image)) {
        layered->DrawRectToBitmap(target, source, dest);
        return;
    }
    // The cell is stretched into a bitmap of its visible part, which then draws with the
    // transparent colour when asked.
    forms::TBitmap cell(RectWidth(visible), RectHeight(visible), forms::pf24bit);
    const int oldMode = SetStretchBltMode(cell.Canvas().Handle(), COLORONCOLOR);
    StretchBlt(cell.Canvas().Handle(), dest.left - visible.left, dest.top - visible.top,
               RectWidth(dest), RectHeight(dest), image.Canvas().Handle(), source.left, source.top,
               RectWidth(source), RectHeight(source), SRCCOPY);
    SetStretchBltMode(cell.Canvas().Handle(), oldMode);
    if (flags & SpriteCellTransparent) {
        cell.SetTransparentColor(transparentColor);
        cell.SetTransparent(true);
    }
    target.Canvas().Draw(visible.left, visible.top, cell);
}

bool TQPXSpriteBitmap::Empty() const
{
    return !bitmap_ || bitmap_->Empty();
}

int TQPXSpriteBitmap::Width() const
{
    return bitmap_ ? bitmap_->Width() : 0;
}

int TQPXSpriteBitmap::Height() const
{
    return bitmap_ ? bitmap_->Height() : 0;
}

bool TQPXSpriteBitmap::Transparent() const
{
    return bitmap_ && bitmap_->Transparent();
}

void TQPXSpriteBitmap::SetWidth(int)
{
    throw rt::EInvalidGraphicOperation("Cannot resize a TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::SetHeight(int)
{
    throw rt::EInvalidGraphicOperation("Cannot resize a TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::LoadFromStream(rt::TStream&)
{
    throw rt::EInvalidGraphicOperation("Unable to load TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::SaveToStream(rt::TStream&)
{
    throw rt::EInvalidGraphicOperation("Unable to save TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE)
{
    throw rt::EInvalidGraphicOperation("Unable to load TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&)
{
    throw rt::EInvalidGraphicOperation("Unable to save TQPXSpriteBitmap");
}

void TQPXSpriteBitmap::Assign(const rt::TPersistent* source)
{
    const auto* sprite = dynamic_cast<const TQPXSpriteBitmap*>(source);
    if (!sprite) {
        forms::TGraphic::Assign(source);
        return;
    }
    SetBitmap(sprite->bitmap_.get());
    cells_ = sprite->cells_;
    strings_.Assign(sprite->strings_);
    transparentColor_ = sprite->transparentColor_;
    forms::TGraphic::SetTransparent(sprite->Transparent());
}

forms::TRect ParseSpriteRect(const std::string& text)
{
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    if (items.size() != 4)
        return forms::Rect(0, 0, 0, 0);
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = rt::StrToIntDef(rt::Trim(items[i]), 0);
    return forms::Rect(values[0], values[1], values[2], values[3]);
}

void BuildSpriteGrid(int topLineHeight, int bottomLineHeight, int leftColumnWidth,
                     int rightColumnWidth, const forms::TGraphic& picture, rt::TStrings& lines)
{
    lines.Clear();
    const int w = picture.Width();
    const int h = picture.Height();
    const int x1 = leftColumnWidth;
    const int x2 = w - rightColumnWidth;
    const int y1 = topLineHeight;
    const int y2 = h - bottomLineHeight;
    auto add = [&](const char* name, int l, int t, int r, int b) {
        char line[80];
        std::snprintf(line, sizeof line, "%s=%d,%d,%d,%d", name, l, t, r, b);
        lines.Add(line);
    };
    add("A1", 0, 0, x1, y1);
    add("B1", x1, 0, x2, y1);
    add("C1", x2, 0, w, y1);
    add("A2", 0, y1, x1, y2);
    add("B2", x1, y1, x2, y2);
    add("C2", x2, y1, w, y2);
    add("A3", 0, y2, x1, h);
    add("B3", x1, y2, x2, h);
    add("C3", x2, y2, w, h);
}
