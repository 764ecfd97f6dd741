// The table builder and cell markup: text assembly, tag preparation, style rules, tag objects in
// source order with pictures read from resources, files and Base64, the check box and its seams,
// the hook order, a randomized run over generated markup and a rendered sample cell.
#include "foundation/encoders/base64.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/streams/stream.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "ui/tablecontrol/celltagobjects.h"
#include "ui/tablecontrol/tablebuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tablebuilder_test {

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// A one-cell table built from the cell's markup, with the tag objects of a control.
struct TCellFixture {
    explicit TCellFixture(const std::string& cell, const std::string& tdAttributes = {},
                          const std::string& tableAttributes = {})
        : builder(table)
    {
        builder.OnGetTagObject = [this](TQPXTableBuilder&, TBuilderCallbackObject& callback) {
            CreateCellTagObject(callback, images);
        };
        Define(cell, tdAttributes, tableAttributes);
    }
    void Define(const std::string& cell, const std::string& tdAttributes = {},
                const std::string& tableAttributes = {})
    {
        table.SetTableDefinition("<table " + tableAttributes + "><tr><td " + tdAttributes + ">" +
                                 cell + "</table>");
    }
    TCellObjectRecord& Build()
    {
        builder.Build();
        TCellObjectRecord* record =
            builder.CellObjects.FindCell(table.Rows.Items(0).Cells[0].get());
        EXPECT_NE(record, nullptr);
        return *record;
    }
    TGraphicalRenderer& Renderer() { return *Build().Renderer; }
    static Ranges RangesOf(const TCellObjectRecord& record)
    {
        Ranges result;
        for (int i = 0; i < record.Ranges->Count(); ++i)
            result.emplace_back(record.Ranges->Items(i).Start(), record.Ranges->Items(i).Length());
        return result;
    }
    // The inline objects' classes, in position order.
    static std::vector<std::string> ObjectKinds(TGraphicalRenderer& renderer)
    {
        std::vector<std::string> kinds;
        for (int i = 0; i < renderer.Objects().Count(); ++i) {
            auto& o = static_cast<TGraphicalObject&>(renderer.Objects().Items(i));
            if (o.Kind != okObject)
                continue;
            if (dynamic_cast<TCheckmarkObject*>(&o))
                kinds.push_back("check");
            else if (dynamic_cast<TBitmapGraphicalObject*>(&o))
                kinds.push_back("bitmap");
            else if (dynamic_cast<TIconGraphicalObject*>(&o))
                kinds.push_back("icon");
            else if (dynamic_cast<TImageListGraphicalObject*>(&o))
                kinds.push_back("image");
            else if (dynamic_cast<TSeparatorGraphicalObject*>(&o))
                kinds.push_back("separator");
        }
        return kinds;
    }
    template <class T> static T& NthObject(TGraphicalRenderer& renderer, int n)
    {
        for (int i = 0; i < renderer.Objects().Count(); ++i)
            if (auto* o = dynamic_cast<T*>(&renderer.Objects().Items(i)))
                if (n-- == 0)
                    return *o;
        throw std::runtime_error("no such object");
    }

    TQPXTable table;
    TQPXTableBuilder builder;
    forms::TCustomImageList* images = nullptr;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string Base64(const std::string& bytes)
{
    rt::TMemoryStream source;
    source.Write(bytes.data(), int32_t(bytes.size()));
    return Base64Encoder::TBase64Encoder::EncodeToString(source);
}

std::string TestProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

} // namespace

TEST(TableBuilder, NormalizeCellLineBreaks)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"x\r\n\r\nA", "x\r\n\nA"},
        {"\r\n\r\nA", "A"},
        {"\n\r\rA", "A"},
        {"a\r\nb\r\nc", "a\r\nb\r\nc"},
        {"a\r\n\n\r\nb", "a\r\n\n\nb"},
        {"a\r\rb", "a\r\rb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeCellLineBreaks(c.in), c.out) << c.in;
}

TEST(TableBuilder, TextAssemblyAndRanges)
{
    const struct {
        const char* cell;
        const char* text;
        Ranges ranges;
    } cases[] = {
        // Leading blanks and trailing spaces go; the second range starts at the break.
        {"  Hello<br>World   ", "Hello\r\nWorld", {{1, 5}, {6, 7}}},
        // A break at the very start shows no empty first line.
        {"<br>Hello", "Hello", {{0, 1}, {1, 5}}},
        // Spans: each tag governs the text after it, up to the next tag.
        {"ab<font color=$FF>cd</font>ef", "abcdef", {{1, 2}, {3, 2}, {5, 2}}},
        // CR LF CR LF keeps its two breaks as CR LF LF.
        {"a<br><br>b", "a\r\n\nb", {{1, 1}, {2, 2}, {4, 2}}},
        // No tags: one range over the whole text, never the end marker.
        {"plain", "plain", {{1, 5}}},
        {"", "", {{1, 0}}},
    };
    for (const auto& c : cases) {
        TCellFixture f(c.cell);
        TCellObjectRecord& record = f.Build();
        EXPECT_EQ(record.Renderer->Text(), c.text) << c.cell;
        EXPECT_EQ(TCellFixture::RangesOf(record), c.ranges) << c.cell;
    }
    TCellFixture breaks("a<br><br>b");
    EXPECT_EQ(breaks.Renderer().ParagraphCount(), 3);
}

TEST(TableBuilder, TagObjectsSitWhereTheirTagsStandInSourceOrder)
{
    forms::TCustomImageList images(8, 8);
    TCellFixture f("<checkbox checked>a<image index=2 framed>b<separator>c  <checkbox>   ");
    f.images = &images;
    TCellObjectRecord& record = f.Build();
    TGraphicalRenderer& r = *record.Renderer;
    EXPECT_EQ(r.Text(), "abc");
    EXPECT_EQ(TCellFixture::ObjectKinds(r),
              (std::vector<std::string>{"check", "image", "separator", "check"}));
    // Positions: check 1, a 2, image 3, b 4, separator 5, c 6, check 7 (after the trimmed end).
    EXPECT_EQ(TCellFixture::RangesOf(record), (Ranges{{0, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 1}}));
    EXPECT_TRUE(TCellFixture::NthObject<TCheckmarkObject>(r, 0).Checked);
    EXPECT_FALSE(TCellFixture::NthObject<TCheckmarkObject>(r, 1).Checked);
    auto& image = TCellFixture::NthObject<TImageListGraphicalObject>(r, 0);
    EXPECT_EQ(image.ImageIndex, 2);
    EXPECT_EQ(image.ImageList, &images);
    EXPECT_EQ(image.Border, 1);
    EXPECT_EQ(image.Start(), 3);

    // Without an image list, or without an index, an image tag makes nothing; the text stays.
    TCellFixture none("x<image index=1>y<image>z");
    EXPECT_TRUE(TCellFixture::ObjectKinds(none.Renderer()).empty());
    EXPECT_EQ(none.Renderer().Text(), "xyz");
    f.images = nullptr;
    EXPECT_EQ(TCellFixture::ObjectKinds(f.Renderer()),
              (std::vector<std::string>{"check", "separator", "check"}));
}

TEST(TableBuilder, SeparatorNamesOutsideTheirEnumerationsDrawNothing)
{
    TCellFixture f("<separator orientation=soVertical style=ssLine size=7>a"
                   "<separator orientation=diagonal style=ssDashed size=x>");
    TGraphicalRenderer& r = f.Renderer();
    auto& vertical = TCellFixture::NthObject<TSeparatorGraphicalObject>(r, 0);
    EXPECT_EQ(vertical.Orientation(), soVertical);
    EXPECT_EQ(vertical.Style, ssLine);
    EXPECT_EQ(vertical.Size, 7);
    auto& odd = TCellFixture::NthObject<TSeparatorGraphicalObject>(r, 1);
    EXPECT_GT(int(odd.Orientation()), int(soVertical));
    EXPECT_GT(int(odd.Style), int(ssBlank));
    EXPECT_EQ(odd.Size, 0);
    odd.SetSize(10, 10);
    auto drawn =
        RenderToBitmap(20, 20, [&odd](forms::TCanvas& canvas) { odd.Draw(canvas, nullptr, 0, 0); });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(PixelAt(*drawn, x, y), forms::clWhite) << x << "," << y;
}

TEST(TableBuilder, PicturesComeFromResourcesFilesAndBase64)
{
    const std::string bmpPath =
        NexoraTestPath("NEXORA_SOURCE_DIR") + "\\tests\\forms\\data\\twobytwo.bmp";
    const std::string icoPath =
        NexoraTestPath("NEXORA_SOURCE_DIR") + "\\tests\\forms\\data\\blue.ico";
    const std::string bmpData = Base64(ReadFile(bmpPath));
    const std::string icoData = Base64(ReadFile(icoPath));
    const std::string program = TestProgramPath();
    const struct {
        std::string markup;
        bool loaded;
    } bitmaps[] = {
        {"<bitmap resourcename=CELLBITMAP>", true},
        {"<bitmap resourcename=CELLBITMAP resourcefile=\"" + program + "\">", true},
        {"<bitmap resourcename=NOSUCHBITMAP>", false},
        {"<bitmap resourcename=CELLBITMAP resourcefile=\"C:\\no\\such.dll\">", false},
        {"<bitmap data=\"" + bmpData + "\">", true},
        {"<bitmap data=\"" + icoData + "\">", false},
        {"<bitmap file=\"" + bmpPath + "\">", true},
        {"<bitmap file=\"" + icoPath + "\">", false},
        {"<bitmap file=\"C:\\no\\such.bmp\">", false},
        // The first source given counts: a good file after a broken resource is not read.
        {"<bitmap resourcename=NOSUCHBITMAP file=\"" + bmpPath + "\">", false},
    };
    for (const auto& c : bitmaps) {
        TCellFixture f(c.markup + "x");
        auto& bitmap = TCellFixture::NthObject<TBitmapGraphicalObject>(f.Renderer(), 0);
        EXPECT_EQ(!bitmap.Bitmap.Empty(), c.loaded) << c.markup;
        if (c.loaded) {
            EXPECT_EQ(bitmap.Bitmap.Width(), 2) << c.markup;
        }
    }
    TCellFixture framed("<bitmap resourcename=CELLBITMAP framed transparentcolor=clRed>");
    auto& bitmap = TCellFixture::NthObject<TBitmapGraphicalObject>(framed.Renderer(), 0);
    EXPECT_EQ(bitmap.Border, 1);
    EXPECT_TRUE(bitmap.Bitmap.Transparent());
    EXPECT_EQ(bitmap.Bitmap.TransparentColor(), forms::clRed);
    TCellFixture badColor("<bitmap resourcename=CELLBITMAP transparentcolor=nocolour>");
    EXPECT_FALSE(TCellFixture::NthObject<TBitmapGraphicalObject>(badColor.Renderer(), 0)
                     .Bitmap.Transparent());

    const int cx = GetSystemMetrics(SM_CXICON);
    const struct {
        std::string markup;
        int width;
    } icons[] = {
        {"<icon resourcename=CELLICON width=16 height=16>", 16},
        {"<icon data=\"" + icoData + "\">", cx},
        {"<icon file=\"" + icoPath + "\" width=24 height=24>", 24},
        {"<icon standardicon=question>", cx},
        {"<icon standardicon=Warning>", cx},
        {"<icon standardicon=nosuchicon>", 0},
        {"<icon data=\"" + bmpData + "\">", 0},
        {"<icon resourcename=NOSUCHICON>", 0},
    };
    for (const auto& c : icons) {
        TCellFixture f(c.markup + "x");
        auto& icon = TCellFixture::NthObject<TIconGraphicalObject>(f.Renderer(), 0);
        EXPECT_EQ(icon.IconWidth, c.width) << c.markup;
        EXPECT_EQ(icon.Icon.Empty(), c.width == 0) << c.markup;
    }
}

TEST(TableBuilder, StyleRules)
{
    TCellFixture f("a<font style=[fsBold,fsItalic] size=14 color=clRed>b"
                   "<font style=fsBold color=notacolour size=12>c"
                   "<font color=[clRed,clBlue] bgcolor=$00FF00 face=Arial size=x>d</font>e",
                   "color=$FF0000", "face=\"Courier New\" size=9 style=[fsUnderline]");
    TGraphicalRenderer& r = f.Renderer();
    auto stateAt = [&r](int position) -> TCanvasState& {
        int index = 0;
        EXPECT_TRUE(r.States().Find(position, index)) << position;
        return r.States().Items(index);
    };
    const forms::TColor cellBlue = RGB(0, 0, 255);
    // Table: face, size and underline; cell: its colour.
    EXPECT_EQ(stateAt(1).Font().Name(), "Courier New");
    EXPECT_EQ(stateAt(1).Font().Size(), 9);
    EXPECT_EQ(stateAt(1).Font().Color(), cellBlue);
    EXPECT_EQ(stateAt(1).Font().Style(), forms::FontStyle(forms::fsUnderline));
    // Bracketed styles are added to the inherited ones.
    EXPECT_EQ(stateAt(2).Font().Style(), forms::FontStyle(forms::fsUnderline) |
                                             forms::FontStyle(forms::fsBold) |
                                             forms::FontStyle(forms::fsItalic));
    EXPECT_EQ(stateAt(2).Font().Size(), 14);
    EXPECT_EQ(stateAt(2).Font().Color(), RGB(255, 0, 0));
    EXPECT_EQ(stateAt(2).Pen().Color(), RGB(255, 0, 0));
    // No brackets: no style; no colour: the cell's colour; the size still applies.
    EXPECT_EQ(stateAt(3).Font().Style(), forms::FontStyle(forms::fsUnderline));
    EXPECT_EQ(stateAt(3).Font().Color(), cellBlue);
    EXPECT_EQ(stateAt(3).Font().Size(), 12);
    // A colour list averages; a size that is no number keeps the inherited one.
    EXPECT_EQ(stateAt(4).Font().Color(), RGB(127, 0, 127));
    EXPECT_EQ(stateAt(4).Brush().Color(), RGB(0, 255, 0));
    EXPECT_EQ(stateAt(4).Font().Name(), "Arial");
    EXPECT_EQ(stateAt(4).Font().Size(), 9);
    // A closing tag returns to the cell's style.
    EXPECT_EQ(stateAt(5).Font().Color(), cellBlue);
    EXPECT_EQ(stateAt(5).Font().Size(), 9);
    EXPECT_EQ(stateAt(5).Font().Style(), forms::FontStyle(forms::fsUnderline));

    // The flags name what a style sets.
    QPXGraphicalRendererTableBuilder::TStyleObject style;
    style.Attributes.Add("hotcolor", "clRed");
    style.Attributes.Add("hotbgcolor", "clWhite");
    style.Attributes.Add("hotsize", "3");
    style.Attributes.Add("color", "clBlue");
    style.LoadFromAttributes("hot");
    EXPECT_EQ(style.Flags, TCanvasStateParts(FontColor | PenColor | BrushColor | FontSize));
    EXPECT_EQ(style.State().Font().Color(), forms::clRed);
    style.Clear();
    EXPECT_EQ(style.Flags, 0u);
    EXPECT_EQ(style.Attributes.Count(), 0);
}

TEST(TableBuilder, CellSettingsAndAlignment)
{
    const struct {
        const char* td;
        int maxLines;
        TEllipsisPos ellipsis;
        uint8_t valign;
        uint8_t align;
    } cases[] = {
        {"", 0, epEnd, 0, 0},
        {"maxlines=2 ellipsis=middle valign=middle align=center", 2, epMiddle, 1, 1},
        {"maxlines=1 ellipsis=begin valign=bottom align=right", 1, epBegin, 2, 2},
        {"valign=baseline align=justify", 0, epEnd, 2, 3},
        {"valign=top align=left", 0, epEnd, 0, 0},
    };
    for (const auto& c : cases) {
        TCellFixture f("one<br>two", c.td);
        TGraphicalRenderer& r = f.Renderer();
        EXPECT_EQ(r.MaxLines(), c.maxLines) << c.td;
        EXPECT_EQ(r.EllipsisPos, c.ellipsis) << c.td;
        EXPECT_EQ(r.VAlign, c.valign) << c.td;
        ASSERT_EQ(r.ParagraphCount(), 2) << c.td;
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(r.Paragraphs(p).Alignment, c.align) << c.td;
    }
}

TEST(TableBuilder, HooksRunInOrderAndPrepareAnswersCount)
{
    TCellFixture f("a<b>b<br>c");
    std::vector<std::string> calls;
    auto tag = [](TBuilderCallbackObject& c) {
        return c.ContentObject ? ":" + c.ContentObject->Tag : std::string();
    };
    f.builder.OnCellPrepare = [&](TQPXTableBuilder&, TBuilderCallbackObject& c, bool& cont) {
        calls.push_back("CellPrepare");
        EXPECT_TRUE(cont);
        EXPECT_EQ(c.ContentObject, nullptr);
    };
    f.builder.OnTagPrepare = [&](TQPXTableBuilder&, TBuilderCallbackObject& c, bool&) {
        calls.push_back("TagPrepare" + tag(c));
    };
    f.builder.OnGetTagText = [&](TQPXTableBuilder&, TBuilderCallbackObject& c, std::string& t) {
        calls.push_back("GetTagText" + tag(c) + "=" + (t == "\r\n" ? "CRLF" : t));
    };
    f.builder.OnGetTagObject = [&](TQPXTableBuilder&, TBuilderCallbackObject& c) {
        calls.push_back("GetTagObject" + tag(c) + "@" + std::to_string(c.Position));
    };
    f.builder.OnGetCellStyle = [&](TQPXTableBuilder&, TBuilderCallbackObject&,
                                   QPXGraphicalRendererTableBuilder::TStyleObject&) {
        calls.push_back("GetCellStyle");
    };
    f.builder.OnGetTagStyle = [&](TQPXTableBuilder&, TBuilderCallbackObject& c,
                                  QPXGraphicalRendererTableBuilder::TStyleObject&) {
        calls.push_back("GetTagStyle" + tag(c));
    };
    f.builder.OnCellReady = [&](TQPXTableBuilder&, TBuilderCallbackObject&) {
        calls.push_back("CellReady");
    };
    f.Build();
    const std::vector<std::string> expected{
        "CellPrepare",        "TagPrepare:b",  "GetTagText:b=",    "TagPrepare:br",
        "GetTagText:br=CRLF", "TagPrepare:b",  "GetTagObject:b@2", "TagPrepare:br",
        "GetTagObject:br@3",  "CellPrepare",   "GetCellStyle",     "TagPrepare:b",
        "GetTagStyle:b",      "TagPrepare:br", "GetTagStyle:br",   "CellReady",
    };
    EXPECT_EQ(calls, expected);

    // A refused tag loses its text and the text after it, up to the next tag.
    TCellFixture refused("keep<b>drop<i>kept");
    refused.builder.OnTagPrepare = [](TQPXTableBuilder&, TBuilderCallbackObject& c, bool& cont) {
        cont = c.ContentObject->Tag != "b";
    };
    TCellObjectRecord& record = refused.Build();
    EXPECT_EQ(record.Renderer->Text(), "keepkept");
    EXPECT_EQ(TCellFixture::RangesOf(record), (Ranges{{1, 4}, {5, 0}, {5, 4}}));

    // A refused cell is recorded with an empty renderer and no ranges.
    TCellFixture cell("text<b>more");
    cell.builder.OnCellPrepare = [](TQPXTableBuilder&, TBuilderCallbackObject&, bool& cont) {
        cont = false;
    };
    TCellObjectRecord& empty = cell.Build();
    EXPECT_EQ(empty.Renderer->Text(), "");
    EXPECT_EQ(empty.Ranges->Count(), 0);

    // An error raised by a handler ends the build.
    TCellFixture failing("x");
    failing.builder.OnCellReady = [](TQPXTableBuilder&, TBuilderCallbackObject&) {
        throw rt::EConvertError("handler failed");
    };
    EXPECT_THROW(failing.builder.Build(), rt::EConvertError);
}

TEST(TableBuilder, CellRecordsMapEveryCell)
{
    TQPXTable table;
    table.SetTableDefinition("<table><tr><td>a<td>b<tr><td>c</table>");
    TQPXTableBuilder builder(table);
    builder.Build();
    EXPECT_EQ(builder.CellObjects.Count(), 3);
    EXPECT_EQ(builder.CellObjects.FindCell(table.Rows.Items(1).Cells[0].get())->Renderer->Text(),
              "c");
    EXPECT_EQ(builder.CellObjects.FindCell(nullptr), nullptr);
    builder.Build(); // the previous renderers are freed and replaced
    EXPECT_EQ(builder.CellObjects.Count(), 3);
    TQPXTableCell* cell = table.Rows.Items(0).Cells[1].get();
    builder.CellObjects.AddCell(cell, std::make_unique<TGraphicalRenderer>("new"),
                                std::make_unique<ui::TRangeList>());
    EXPECT_EQ(builder.CellObjects.Count(), 3);
    EXPECT_EQ(builder.CellObjects.FindCell(cell)->Renderer->Text(), "new");
}

TEST(TableBuilder, CheckBoxFollowsColourDepthAndTheme)
{
    // Without themes: the check images.
    TCheckmarkThemeServices classic;
    classic.Active = [] { return false; };
    const auto system = rt::ScopedSeam(SetCheckmarkThemeServicesOverride, classic);
    TCheckmarkObject check;
    forms::TBitmap canvasBitmap(4, 4);
    {
        const auto high = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 32);
        check.Measure(canvasBitmap.Canvas(), nullptr);
        EXPECT_EQ(check.Width, 13);
        EXPECT_EQ(check.Height, 13);
    }
    {
        const auto low = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 8);
        check.Measure(canvasBitmap.Canvas(), nullptr);
        EXPECT_EQ(check.Width, 11);
        EXPECT_EQ(check.Height, 11);
    }
    {
        const auto failed = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 0);
        check.Measure(canvasBitmap.Canvas(), nullptr);
        EXPECT_EQ(check.Width, 11);
    }
    const auto high = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 24);
    // Unthemed: image 1 has the tick, image 0 none; fuchsia stays transparent.
    check.Measure(canvasBitmap.Canvas(), nullptr);
    auto draw = [&check](bool checked) {
        check.Checked = checked;
        return RenderToBitmap(
            13, 13, [&check](forms::TCanvas& canvas) { check.Draw(canvas, nullptr, 0, 0); });
    };
    auto count = [](forms::TBitmap& bitmap, forms::TColor color) {
        int n = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                n += PixelAt(bitmap, x, y) == color;
        return n;
    };
    auto unchecked = draw(false);
    auto checked = draw(true);
    EXPECT_EQ(count(*unchecked, forms::clBlack), 0);
    EXPECT_GT(count(*checked, forms::clBlack), 4);
    EXPECT_EQ(count(*checked, forms::TColor(0xFF00FF)), 0);
    EXPECT_EQ(PixelAt(*unchecked, 12, 12), forms::clWhite); // transparent corner

    // Themed: the theme's size and drawing, told the state.
    std::vector<bool> drawn;
    TCheckmarkThemeServices theme;
    theme.Active = [] { return true; };
    theme.PartSize = [](HDC, SIZE& size) {
        size = {17, 15};
        return true;
    };
    theme.DrawPart = [&drawn](HDC, const RECT& rect, bool state) {
        EXPECT_EQ(rect.right - rect.left, 17);
        drawn.push_back(state);
    };
    const auto themeSeam = rt::ScopedSeam(SetCheckmarkThemeServicesOverride, theme);
    check.Measure(canvasBitmap.Canvas(), nullptr);
    EXPECT_EQ(check.Width, 17);
    EXPECT_EQ(check.Height, 15);
    draw(true);
    draw(false);
    EXPECT_EQ(drawn, (std::vector<bool>{true, false}));
    TCheckmarkObject copy;
    copy.Assign(check);
    EXPECT_FALSE(copy.Checked);
    EXPECT_EQ(copy.VAlign, 2);
}

// Generated and mutated cell markup: building and laying out ends in a result (or the builder's
// own errors, of which it has none for markup), and every line fits its rectangle.
TEST(TableBuilder, RandomizedCellMarkup)
{
    const std::vector<std::string> pieces{
        "word ",
        "longerword",
        "-",
        "  ",
        "a-b",
        "<br>",
        "</font>",
        "<font color=clRed size=",
        "14>",
        "<font style=[fsBold,fsItalic] face=Arial>",
        "<font bgcolor=$00FF00 color=[clRed,",
        "<checkbox checked>",
        "<checkbox>",
        "<separator orientation=soVertical>",
        "<separator size=3>",
        "<image index=0>",
        "<icon standardicon=question width=8 height=8>",
        "<bitmap resourcename=CELLBITMAP>",
        "<bitmap data=QUJD>",
        "<icon data=###>",
        "\t",
        "x",
        "<",
        ">",
        "\"",
        "=",
        "<td>",
        "<tr>",
    };
    std::mt19937 random(20261213);
    forms::TCustomImageList images(8, 8);
    const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 32);
    TCellFixture f("");
    f.images = &images;
    auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
    int built = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string cell;
        const int count = 1 + pick(8);
        for (int i = 0; i < count; ++i)
            cell += pieces[size_t(pick(int(pieces.size())))];
        const int mutations = pick(4);
        for (int i = 0; i < mutations && !cell.empty(); ++i) {
            const size_t at = size_t(pick(int(cell.size())));
            switch (pick(3)) {
            case 0:
                cell.erase(at, 1);
                break;
            case 1:
                cell.insert(at, 1, char(pick(256)));
                break;
            default:
                cell[at] = char(pick(256));
                break;
            }
        }
        const std::string td = pick(2) ? "maxlines=" + std::to_string(pick(3)) : std::string();
        const char* ellipsis[] = {"", " ellipsis=begin", " ellipsis=middle"};
        f.Define(cell, td + ellipsis[pick(3)]);
        try {
            f.builder.Build();
        } catch (const std::exception& e) {
            FAIL() << "round " << round << ": " << e.what() << " in " << cell;
        }
        for (int i = 0; i < f.builder.CellObjects.Count(); ++i) {
            TGraphicalRenderer& r = *f.builder.CellObjects.Records(i).Renderer;
            const int left = pick(50);
            const int width = 1 + pick(300);
            const int height = pick(2) ? 0 : 1 + pick(100);
            r.SetRect(forms::Rect(left, 0, left + width, height));
            ++built;
            for (int k = 0; k < r.LineCount(); ++k) {
                // A line without objects (an empty paragraph) shows nothing.
                const TLineInformation& line = r.Lines(k);
                if (line.Length() == 0)
                    continue;
                ASSERT_LE(line.Extent, left + width)
                    << "round " << round << " line " << k << " width " << width << " lines "
                    << r.MaxLines() << " ellipsis " << int(r.EllipsisPos) << ": " << cell;
                if (height > 0) {
                    ASSERT_LE(line.Top + line.Height, height)
                        << "round " << round << " line " << k << " width " << width << " lines "
                        << r.MaxLines() << " ellipsis " << int(r.EllipsisPos) << " count "
                        << r.LineCount() << " length " << line.Length() << ": " << cell;
                }
            }
        }
    }
    EXPECT_GT(built, 9000);
}

TEST(TableBuilder, RendersASampleCell)
{
    const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, 32);
    TCellFixture f("<checkbox checked> <font color=clRed style=[fsBold]>Red bold</font> "
                   "<icon resourcename=CELLICON width=16 height=16> plain text <font "
                   "color=clBlue style=[fsItalic,fsUnderline]>blue italic</font> and more words "
                   "than fit in two lines of this narrow cell",
                   "maxlines=2", "face=Arial size=9");
    TGraphicalRenderer& r = f.Renderer();
    const int width = 200;
    r.SetRect(forms::Rect(4, 4, 4 + width, 0));
    ASSERT_EQ(r.LineCount(), 2);
    EXPECT_EQ(r.Output().back(), &r.Ellipsis());
    auto bitmap = RenderToBitmap(
        width + 8, 44,
        [&r](forms::TCanvas& canvas) {
            canvas.Brush().SetStyle(forms::bsClear);
            r.Paint(canvas);
        },
        "tablebuilder_cell");
    int red = 0;
    int blue = 0;
    int black = 0;
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) {
            const forms::TColor c = PixelAt(*bitmap, x, y);
            red += Near(c, RGB(255, 0, 0), 40);
            blue += Near(c, RGB(0, 0, 255), 40);
            black += c == forms::clBlack;
            ASSERT_TRUE(x >= 4 || c == forms::clWhite) << x << "," << y;
            ASSERT_TRUE(x < 4 + width || c == forms::clWhite) << x << "," << y;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);
    EXPECT_GT(black, 10);
}

}  // namespace tablebuilder_test
