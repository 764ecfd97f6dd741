// The rich-text renderer: wrapping, paragraph breaks, line limits with "...", begin ellipsis,
// vertical alignment, justification, hit tests and painting. Metrics come from a fixed-pitch font
// so that every expectation is a multiple of one character's width.
#include "tests/screenshot.h"
#include "ui/richtext/graphicalrenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace graphicalrenderer_test {

namespace {

void SetFixed(TCanvasState& state)
{
    state.Font().SetName("Courier New");
    state.Font().SetHeight(-13);
}

struct TFixture {
    // `columns` counts widths of "a"; a negative value is a width in pixels.
    explicit TFixture(const std::string& text, int columns, int height = 0)
        : renderer(text)
    {
        TCanvasState state;
        SetFixed(state);
        renderer.SetDefaultState(state);
        state.SelectInto(renderer.MeasureCanvas());
        charWidth = renderer.MeasureCanvas().TextWidth("a");
        lineHeight = renderer.MeasureCanvas().TextHeight("gH");
        renderer.SetRect(forms::Rect(0, 0, columns < 0 ? -columns : columns * charWidth, height));
    }
    // The text shown on each line (the ellipsis as "...").
    std::vector<std::string> LineTexts()
    {
        std::vector<std::string> result;
        const auto& output = renderer.Output();
        for (int i = 0; i < renderer.LineCount(); ++i) {
            const auto& line = renderer.Lines(i);
            std::string text;
            for (int k = line.Start(); k <= line.LastPos(); ++k) {
                auto* o = output[size_t(k)];
                if (o == &renderer.Ellipsis())
                    text += "...";
                else if (o->Kind < okLineBreak && o->Start() > 0)
                    text += renderer.Text().substr(size_t(o->Start() - 1), size_t(o->Length()));
            }
            result.push_back(text);
        }
        return result;
    }
    // The text of the single middle-ellipsis line, empty when the layout gave another count.
    std::string MiddleEllipsisLine()
    {
        renderer.EllipsisPos = epMiddle;
        renderer.SetMaxLines(1);
        const std::vector<std::string> lines = LineTexts();
        return lines.size() == 1 ? lines[0] : std::string();
    }
    TGraphicalRenderer renderer;
    int charWidth = 0;
    int lineHeight = 0;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(GraphicalRenderer, WrapTable)
{
    struct TCase {
        const char* text;
        int columns;
        Lines lines;
    } cases[] = {
        {"aaa aaa", 6, {"aaa", "aaa"}},
        {"aaa aaa", 8, {"aaa aaa"}},
        {"aaaa-aaaaa", 6, {"aaaa-", "aaaaa"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10,
         {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaaaaaaa", "aaaaaaaaaa"}},
        {"  aa aa aa", 5, {"  aa", "aa aa"}},
        {"a\r\nb", 5, {"a", "b"}},
        {"a\n\rb", 5, {"a", "b"}},
        {"a\r\rb", 5, {"a", "", "b"}},
        {"a\n\nb", 5, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        TFixture f(c.text, c.columns);
        EXPECT_EQ(f.LineTexts(), c.lines) << c.text;
        for (int i = 0; i < f.renderer.LineCount(); ++i) {
            EXPECT_LE(f.renderer.Lines(i).Extent, f.renderer.LayoutRect().right) << c.text;
            EXPECT_EQ(f.renderer.Lines(i).Top, i * f.lineHeight) << c.text;
        }
    }
    TFixture crcr("a\r\rb", 5);
    EXPECT_EQ(crcr.renderer.ParagraphCount(), 3);
    TFixture crlf("a\r\nb", 5);
    EXPECT_EQ(crlf.renderer.ParagraphCount(), 2);
}

TEST(GraphicalRenderer, LineAndHeightLimitsEndWithEllipsis)
{
    TFixture two("aaa bbb ccc ddd eee", 8);
    two.renderer.SetMaxLines(2);
    const Lines lines = two.LineTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "aaa bbb");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "...");
    EXPECT_LE(two.renderer.Lines(1).Extent, 8 * two.charWidth);

    TFixture one("line\r\nnext", 20);
    one.renderer.SetMaxLines(1);
    EXPECT_EQ(one.LineTexts(), Lines{"line..."});

    TFixture high("aaa bbb ccc ddd", 4, 0);
    high.renderer.SetRect(forms::Rect(0, 0, 4 * high.charWidth, 2 * high.lineHeight));
    const Lines fitted = high.LineTexts();
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_EQ(fitted[1].substr(fitted[1].size() - 3), "...");

    TFixture none("aaa", 4, 0);
    none.renderer.SetRect(forms::Rect(0, 0, 4 * none.charWidth, none.lineHeight / 2));
    EXPECT_EQ(none.renderer.LineCount(), 0);
}

TEST(GraphicalRenderer, BeginEllipsisShowsTheEndInsideAShiftedRect)
{
    TFixture f("C:\\folder\\sub\\file.txt", 12);
    f.renderer.EllipsisPos = epBegin;
    f.renderer.SetMaxLines(1);
    const Lines lines = f.LineTexts();
    ASSERT_EQ(lines.size(), 1u);
    const std::string path = "C:\\folder\\sub\\file.txt";
    EXPECT_EQ(lines[0].substr(0, 3), "...");
    EXPECT_GT(lines[0].size(), 3u);
    EXPECT_EQ(path.substr(path.size() - (lines[0].size() - 3)), lines[0].substr(3));
    EXPECT_LE(f.renderer.Lines(0).Extent, 12 * f.charWidth);
    // Right-aligned in a rectangle that does not start at 0: the line ends at the right edge.
    f.renderer.SetRect(forms::Rect(100, 0, 100 + 12 * f.charWidth, 0));
    f.renderer.Paragraphs(0).SetAlignment(2);
    forms::TRect content{};
    f.renderer.GetContentRect(content);
    EXPECT_EQ(content.right, 100 + 12 * f.charWidth);
    EXPECT_GE(content.left, 100);
}

TEST(GraphicalRenderer, VerticalAlignmentAndJustification)
{
    TFixture f("aa bb cc dd", 6, 0);
    f.renderer.SetRect(forms::Rect(0, 0, 6 * f.charWidth, 10 * f.lineHeight));
    f.renderer.VAlign = 1;
    f.renderer.Invalidate(3);
    ASSERT_EQ(f.renderer.LineCount(), 2);
    const int free = 10 * f.lineHeight - 2 * f.lineHeight;
    EXPECT_EQ(f.renderer.Lines(0).Top, free / 2);

    TFixture j("aa b cc dd", 6);
    j.renderer.Paragraphs(0).SetAlignment(3);
    ASSERT_EQ(j.renderer.LineCount(), 2);
    EXPECT_GT(j.renderer.Lines(0).Stretch, 1.0f);
    EXPECT_FLOAT_EQ(j.renderer.Lines(1).Stretch, 1.0f);
    forms::TRect content{};
    j.renderer.GetContentRect(content);
    EXPECT_EQ(content.right, 6 * j.charWidth);
}

TEST(GraphicalRenderer, HitTestAndCaretRoundTrip)
{
    const std::string text = "hello world";
    TFixture f(text, 40);
    for (int position = 1; position <= 11; ++position) {
        int x = 0;
        int top = 0;
        int bottom = 0;
        ASSERT_TRUE(f.renderer.GetCaretGeometry(position, true, x, top, bottom)) << position;
        f.renderer.DefaultState().SelectInto(f.renderer.MeasureCanvas());
        EXPECT_EQ(x, f.renderer.MeasureCanvas().TextWidth(text.substr(0, size_t(position - 1))))
            << position;
        EXPECT_EQ(bottom - top, f.renderer.Lines(0).Height);
        int hit = 0;
        ASSERT_NE(f.renderer.HitTestChar(x + 1, top, hit), nullptr);
        EXPECT_EQ(hit, position);
    }
    int hit = 0;
    EXPECT_EQ(f.renderer.HitTestChar(5, f.lineHeight * 3, hit), nullptr);
}

TEST(GraphicalRenderer, PaintsStyledTextInsideItsRect)
{
    TFixture f("red and blue words wrap here", 12);
    TCanvasState red;
    SetFixed(red);
    red.Font().SetColor(RGB(255, 0, 0));
    f.renderer.ApplyStyle(1, 3, red, FontColor);
    TCanvasState blue;
    SetFixed(blue);
    blue.Font().SetColor(RGB(0, 0, 255));
    f.renderer.ApplyStyle(9, 4, blue, FontColor);
    forms::TBitmap bitmap(200, 100);
    bitmap.Canvas().Brush().SetColor(RGB(255, 255, 255));
    bitmap.Canvas().FillRect(forms::Rect(0, 0, 200, 100));
    bitmap.Canvas().Brush().SetStyle(forms::bsClear);
    f.renderer.SetRect(forms::Rect(10, 10, 10 + 12 * f.charWidth, 0));
    f.renderer.Paint(bitmap.Canvas());
    SaveScreenshot(bitmap, "graphicalrenderer_styles");
    int reds = 0;
    int blues = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = GetPixel(bitmap.Canvas().Handle(), x, y);
            if (c == RGB(255, 255, 255))
                continue;
            EXPECT_GE(x, 10);
            EXPECT_LT(x, 10 + 12 * f.charWidth);
            reds += c == RGB(255, 0, 0);
            blues += c == RGB(0, 0, 255);
        }
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
}

// Cells in a proportional font with bold, coloured and larger italic stretches, as a table
// paints them: runs measured together keep the widths each measures alone, and cells painted one
// after another on one canvas (fonts kept selected between them) look as each painted alone.
TEST(GraphicalRenderer, CellsInARowMeasureAndPaintAsEachAlone)
{
    const std::string texts[] = {"narrow words wrap at blanks and hyphen-ated parts of a cell",
                                 "Bold, red and LARGE italic text in one cell\r\nwith a break",
                                 "a b c d e f g h i j k l m n o p q r s t u v w x y z"};
    TCanvasState base;
    base.Font().SetName("Arial");
    base.Font().SetSize(9);
    TCanvasState bold;
    bold.Font().SetStyle(forms::FontStyle(forms::fsBold));
    TCanvasState red;
    red.Font().SetColor(RGB(200, 0, 0));
    TCanvasState large;
    large.Font().SetSize(12);
    large.Font().SetStyle(forms::FontStyle(forms::fsItalic));
    auto style = [&](TGraphicalRenderer& renderer) {
        renderer.SetDefaultState(base);
        renderer.ApplyStyle(3, 9, bold, FontStyle);
        renderer.ApplyStyle(14, 6, red, FontColor);
        renderer.ApplyStyle(22, 12, large, FontSize | FontStyle);
        renderer.SetRect(forms::Rect(0, 0, 150, 0));
    };
    forms::TBitmap inARow(150, 120);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TGraphicalRenderer renderer(text);
        style(renderer);
        for (TGraphicalObject* o : renderer.Output()) {
            if (o->Kind >= okLineBreak || o == &renderer.Ellipsis())
                continue;
            const auto* state = dynamic_cast<const TCanvasState*>(renderer.States().FindObject(o->Start()));
            ASSERT_NE(state, nullptr);
            forms::TBitmap probe(1, 1);
            state->SelectInto(probe.Canvas());
            const std::string run = text.substr(size_t(o->Start() - 1), size_t(o->Length()));
            EXPECT_EQ(o->Width, probe.Canvas().TextWidth(run)) << run;
            EXPECT_EQ(o->Height, probe.Canvas().TextHeight(run)) << run;
            if (o->Kind == okBlank) {
                // Painting leaves blanks on a clear background out: drawn, they leave no ink.
                forms::TBitmap blank(o->Width + 4, o->Height + 4);
                blank.Canvas().Brush().SetColor(RGB(255, 255, 255));
                blank.Canvas().FillRect(forms::Rect(0, 0, o->Width + 4, o->Height + 4));
                state->SelectInto(blank.Canvas());
                blank.Canvas().Brush().SetStyle(forms::bsClear);
                RECT r{2, 2, 2 + o->Width, 2 + o->Height};
                DrawTextA(blank.Canvas().TextHandle(), run.data(), int(run.size()), &r,
                          DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM);
                for (int y = 0; y < o->Height + 4; ++y)
                    for (int x = 0; x < o->Width + 4; ++x)
                        ASSERT_EQ(GetPixel(blank.Canvas().Handle(), x, y), RGB(255, 255, 255));
            }
        }
        auto clear = [](forms::TBitmap& bitmap) {
            bitmap.Canvas().Brush().SetColor(RGB(255, 255, 255));
            bitmap.Canvas().FillRect(forms::Rect(0, 0, 150, 120));
            bitmap.Canvas().Brush().SetStyle(forms::bsClear);
        };
        clear(inARow);
        renderer.Paint(inARow.Canvas());
        forms::TBitmap fresh(150, 120);
        clear(fresh);
        TGraphicalRenderer again(text);
        style(again);
        again.Paint(fresh.Canvas());
        int inked = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 150; ++x) {
                const COLORREF pixel = GetPixel(inARow.Canvas().Handle(), x, y);
                inked += pixel != RGB(255, 255, 255);
                ASSERT_EQ(pixel, GetPixel(fresh.Canvas().Handle(), x, y)) << x << "," << y;
            }
        EXPECT_GT(inked, 100);
    }
    SaveScreenshot(inARow, "graphicalrenderer_cells");
}

TEST(GraphicalRenderer, MiddleEllipsisKeepsBothEnds)
{
    // Digits share one width in the test fonts, so the expected split follows from it: the
    // search stops at the first D (characters, the end marker among them) whose measured head
    // (D - D div 2 characters) and tail (the last D div 2 - 1) leave room for "..."; the head
    // shown is one character shorter, the tail one longer (with the end marker).
    const std::string text = "0123456789012345678901234567890123456789";
    TFixture f(text, 0);
    f.renderer.DefaultState().SelectInto(f.renderer.MeasureCanvas());
    const int digit = f.renderer.MeasureCanvas().TextWidth("0");
    const int dots = f.renderer.Ellipsis().Width;
    const int width = 16 * digit;
    f.renderer.SetRect(forms::Rect(0, 0, width, 0));
    const std::string line = f.MiddleEllipsisLine();
    const size_t at = line.find("...");
    ASSERT_NE(at, std::string::npos);
    const std::string head = line.substr(0, at);
    const std::string tail = line.substr(at + 3);
    int d = int(text.size()) + 1;
    while (d > 0 && (d - 2) * digit >= width - dots)
        --d;
    const int e = d / 2;
    EXPECT_EQ(int(head.size()), d - e - 1);
    EXPECT_EQ(int(tail.size()), e - 1);
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_LE(f.renderer.Lines(0).Extent, width);

    // A text that fits is shown whole.
    TFixture fits("short", 16);
    fits.renderer.EllipsisPos = epMiddle;
    fits.renderer.SetMaxLines(1);
    EXPECT_EQ(fits.LineTexts(), Lines{"short"});

    // Room for "..." alone shows it alone; no room for it shows nothing.
    TFixture narrow(text, -(dots + 1));
    narrow.renderer.EllipsisPos = epMiddle;
    narrow.renderer.SetMaxLines(1);
    EXPECT_EQ(narrow.LineTexts(), Lines{"..."});
    narrow.renderer.SetRect(forms::Rect(0, 0, dots - 1, 0));
    EXPECT_EQ(narrow.renderer.LineCount(), 0);
}

// A word far longer than its column is cut into lines of as many letters as fit, in order and
// none wider than the column; shortened in the middle it keeps both of its ends. How the work
// grows with the word's length is a benchmark's figure (bench/longword), not a test's.
TEST(GraphicalRenderer, LongWordsWrapAndShortenWhole)
{
    const std::string text(32000, 'a');
    TFixture f(text, 0);
    const int width = 3 * f.charWidth + f.charWidth / 2;
    f.renderer.SetRect(forms::Rect(0, 0, width, 0));
    const Lines lines = f.LineTexts();
    ASSERT_EQ(lines.size(), (text.size() + 2) / 3);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 3u);
        joined += line;
    }
    EXPECT_EQ(joined, text);
    for (int i = 0; i < f.renderer.LineCount(); ++i)
        ASSERT_LE(f.renderer.Lines(i).Extent, width);

    TFixture shortened(text, 10);
    const std::string line = shortened.MiddleEllipsisLine();
    const size_t at = line.find("...");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, 0u);
    EXPECT_GT(line.size(), at + 3);
    EXPECT_EQ(line.find_first_not_of('a', at + 3), std::string::npos);
    EXPECT_LE(shortened.renderer.Lines(0).Extent, 10 * shortened.charWidth);
}

TEST(GraphicalRenderer, SingleLineEllipsisExtentsCountFromTheParagraphEdge)
{
    // Centred and right-aligned single lines in a rectangle far from x = 0 stay inside it.
    for (const TEllipsisPos pos : {epBegin, epMiddle}) {
        for (const uint8_t alignment : {uint8_t(1), uint8_t(2)}) {
            TFixture f("C:\\folder\\sub\\file.txt", 12);
            f.renderer.EllipsisPos = pos;
            f.renderer.SetMaxLines(1);
            const int left = 200;
            const int right = left + 12 * f.charWidth;
            f.renderer.SetRect(forms::Rect(left, 5, right, 0));
            f.renderer.Paragraphs(0).SetAlignment(alignment);
            ASSERT_EQ(f.renderer.LineCount(), 1);
            const auto& line = f.renderer.Lines(0);
            EXPECT_GT(line.Extent, left);
            EXPECT_LE(line.Extent, right);
            forms::TRect content{};
            f.renderer.GetContentRect(content);
            EXPECT_GE(content.left, left) << int(pos) << " " << int(alignment);
            EXPECT_LE(content.right, right) << int(pos) << " " << int(alignment);
            int x = 0;
            int top = 0;
            int bottom = 0;
            ASSERT_TRUE(f.renderer.GetCaretGeometry(
                f.renderer.Output().back()->LastPos(), false, x, top, bottom));
            EXPECT_GE(x, left);
            EXPECT_LE(x, right);
            EXPECT_EQ(top, 5);
        }
    }
}

TEST(GraphicalRenderer, EndEllipsisNeverPassesTheRectangle)
{
    // A box narrower than "..." ends the cut text without it instead of painting past its edge.
    TFixture probe("x", 10);
    const int dots = probe.renderer.Ellipsis().Width;
    for (const int maxLines : {0, 1, 2}) {
        TFixture f("aaa bbb ccc ddd", -(dots - 1), 0);
        f.renderer.SetRect(forms::Rect(0, 0, dots - 1, f.lineHeight + f.lineHeight / 2));
        f.renderer.SetMaxLines(maxLines);
        for (int i = 0; i < f.renderer.LineCount(); ++i)
            EXPECT_LE(f.renderer.Lines(i).Extent, dots - 1) << maxLines;
        for (auto* o : f.renderer.Output())
            EXPECT_NE(o, &f.renderer.Ellipsis()) << maxLines;
    }
}

namespace {

// What ink a pixel shows: 0 red, 1 green, 2 blue, 3 grey or black, -1 none (white). Text is
// smoothed, so a thin glyph may hold no pixel of its exact colour.
int InkOf(COLORREF pixel)
{
    const int c[3] = {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
    const int high = std::max({c[0], c[1], c[2]});
    const int low = std::min({c[0], c[1], c[2]});
    if (low > 230)
        return -1;
    if (high - low < 8)
        return 3;
    for (int k = 0; k < 3; ++k)
        if (c[k] == high && c[k] - c[(k + 1) % 3] > 60 && c[k] - c[(k + 2) % 3] > 60)
            return k;
    return -1;
}

// The columns of the bitmap that hold some pixel of the ink.
std::vector<int> ColumnsOf(forms::TBitmap& bitmap, int ink)
{
    std::vector<int> columns;
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            if (InkOf(GetPixel(bitmap.Canvas().Handle(), x, y)) == ink) {
                columns.push_back(x);
                break;
            }
    return columns;
}

} // namespace

// A line's runs are painted font by font, not in their order: each run still lands in its own
// place in its own colour, and "..." takes the style of the run it follows, or the default style
// when it comes first, whatever the canvas held before.
TEST(GraphicalRenderer, RunsPaintedFontByFontKeepTheirPlacesAndStyles)
{
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    const std::string text = "aaaa bbbb cccc dddd eeee ffff";
    TCanvasState base;
    base.Font().SetName("Arial");
    base.Font().SetSize(10);
    TGraphicalRenderer renderer(text);
    renderer.SetDefaultState(base);
    for (int word = 0; word < 6; ++word) {
        TCanvasState style;
        style.Font().SetColor(colours[word % 3]);
        style.Font().SetStyle(word % 2 ? forms::FontStyle(forms::fsBold) : 0);
        renderer.ApplyStyle(1 + 5 * word, 4, style, FontColor | FontStyle);
    }
    renderer.SetRect(forms::Rect(0, 0, 400, 0));
    forms::TBitmap bitmap(400, 40);
    bitmap.Canvas().Brush().SetColor(RGB(255, 255, 255));
    bitmap.Canvas().FillRect(forms::Rect(0, 0, 400, 40));
    bitmap.Canvas().Brush().SetStyle(forms::bsClear);
    renderer.Paint(bitmap.Canvas());
    SaveScreenshot(bitmap, "graphicalrenderer_fonts");
    int x = 0;
    for (TGraphicalObject* o : renderer.Output()) {
        const int left = x;
        x += std::max(o->Width, 0);
        if (o->Kind != okWord)
            continue;
        const int word = (o->Start() - 1) / 5;
        SCOPED_TRACE(word);
        for (int ink = 0; ink < 4; ++ink) {
            const std::vector<int> columns = ColumnsOf(bitmap, ink);
            const bool inside = std::any_of(columns.begin(), columns.end(), [&](int column) {
                return column >= left && column < x;
            });
            EXPECT_EQ(inside, ink == word % 3) << ink;
        }
    }

    auto paintCut = [&](TEllipsisPos pos, forms::TBitmap& target) {
        TGraphicalRenderer cut(text);
        cut.SetDefaultState(base);
        TCanvasState red;
        red.Font().SetColor(colours[0]);
        cut.ApplyStyle(1, int(text.size()), red, FontColor);
        cut.EllipsisPos = pos;
        cut.SetMaxLines(1);
        cut.SetRect(forms::Rect(0, 0, 80, 0));
        target.Canvas().Brush().SetColor(RGB(255, 255, 255));
        target.Canvas().FillRect(forms::Rect(0, 0, 100, 30));
        // What an earlier paint left on the canvas.
        TCanvasState blue;
        blue.Font().SetColor(colours[2]);
        blue.Font().SetSize(14);
        blue.SelectInto(target.Canvas());
        target.Canvas().Brush().SetStyle(forms::bsClear);
        cut.Paint(target.Canvas());
        EXPECT_NE(std::find(cut.Output().begin(), cut.Output().end(), &cut.Ellipsis()),
                  cut.Output().end());
        return cut.Ellipsis().Width;
    };
    forms::TBitmap end(100, 30);
    paintCut(epEnd, end);
    SaveScreenshot(end, "graphicalrenderer_end_ellipsis");
    EXPECT_FALSE(ColumnsOf(end, 0).empty());
    EXPECT_TRUE(ColumnsOf(end, 3).empty());
    EXPECT_TRUE(ColumnsOf(end, 2).empty());
    forms::TBitmap begin(100, 30);
    const int dots = paintCut(epBegin, begin);
    SaveScreenshot(begin, "graphicalrenderer_begin_ellipsis");
    const std::vector<int> grey = ColumnsOf(begin, 3);
    ASSERT_FALSE(grey.empty());
    EXPECT_LT(grey.back(), dots);
    EXPECT_TRUE(ColumnsOf(begin, 2).empty());
}

// More fonts in one cell than a thread keeps measuring bitmaps for: each run is still measured
// in its own font.
TEST(GraphicalRenderer, ManyFontsInOneCellMeasureAsEachAlone)
{
    std::string text;
    for (int word = 0; word < 24; ++word)
        text += "Wide word ";
    TGraphicalRenderer renderer(text);
    for (int word = 0; word < 24; ++word) {
        TCanvasState style;
        style.Font().SetSize(6 + word);
        renderer.ApplyStyle(1 + 10 * word, 10, style, FontSize);
    }
    renderer.SetRect(forms::Rect(0, 0, 300, 0));
    for (int round = 0; round < 2; ++round) {
        renderer.Invalidate(2);
        for (TGraphicalObject* o : renderer.Output()) {
            if (o->Kind >= okLineBreak)
                continue;
            const auto* state =
                dynamic_cast<const TCanvasState*>(renderer.States().FindObject(o->Start()));
            ASSERT_NE(state, nullptr);
            forms::TBitmap probe(1, 1);
            state->SelectInto(probe.Canvas());
            const std::string run = text.substr(size_t(o->Start() - 1), size_t(o->Length()));
            EXPECT_EQ(o->Width, probe.Canvas().TextWidth(run)) << run << " " << round;
            EXPECT_EQ(o->Height, probe.Canvas().TextHeight(run)) << run << " " << round;
        }
    }
}

}  // namespace graphicalrenderer_test
