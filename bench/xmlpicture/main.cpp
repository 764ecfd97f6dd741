// A 20-layer XML picture (groups, gradients, rounded rectangles, an image, texts and lines):
// loaded from its document, and drawn at 800 x 600 into a 32-bit DIB section, against the same
// picture drawn with direct GDI calls as the floor. Prints loads and draws per second.
// Usage: bench_xmlpicture [rounds]   (default 1000)
#include "forms/drawing/bitmap.h"
#include "runtime/com/comguard.h"
#include "runtime/streams/streams.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int width = 800;
constexpr int height = 600;

// 20 layers: 3 groups, 2 gradients, 6 rectangles, 1 image, 4 texts, 4 pens.
const char* const Document = R"(<XML><XMLGraphic Width="800" Height="600">
<Gradient><Zone Color1="#203050" Color2="#5070A0" Percentage="60"/><Zone Color1="#5070A0" Color2="#E0E8F0" Percentage="40"/></Gradient>
<Layer Border="20">
 <Layer WidthEllips="16" HeightEllips="16" BgColor="#FFFFFF" Border="8">
  <Rectangle Left="10" Top="10" Width="Width - 20" Height="60" BgColor="#F0F0F0" BorderColor="#808080" Border="1" WidthEllips="8" HeightEllips="8"/>
  <Gradient Direction="Horizontal" Left="10" Top="80" Width="Width - 20" Height="20"><Zone Color1="#C0D0E0" Color2="#FFFFFF"/></Gradient>
  <Image Name="logo" XPos="-20" YPos="14"><StretchInfo NoStretch="1"/></Image>
  <Text Value="Nexora Setup" Left="20" Top="20" Align="Left" fontsize="14" fontcolor="#203050" fontstyle="[fsBold]"/>
  <Text Value="Choose the folders to index" Left="20" Top="110" Align="Left" fontcolor="#404040"/>
  <Text Value="A longer explanation that wraps over the width of the card and ends in an ellipsis when it runs out of room" Left="20" Top="140" Width="400" Height="60" Wrap="True" Ellipsis="End" Align="Left"/>
  <Rectangle Left="20" Top="220" Width="200" Height="30" BgColor="#E0E0E0" BorderColor="#A0A0A0" Border="1"/>
  <Rectangle Left="240" Top="220" Width="200" Height="30" BgColor="#E0E0E0" BorderColor="#A0A0A0" Border="1" WidthEllips="6" HeightEllips="6"/>
  <Pen Color="#D0D0D0" Top="270" Height="200" RepeatYOffset="20"><Line FromX="20" FromY="0" ToX="Width - 20" ToY="0"/></Pen>
  <Pen Color="#808080" PenWidth="2"><Line FromX="10" FromY="Height - 40" ToX="Width - 10" ToY="Height - 40"/></Pen>
  <Layer AlphaPct="60" Border="1">
   <Rectangle Left="Width - 220" Top="Height - 34" Width="90" Height="26" BgColor="#3070C0" BorderColor="#204080" Border="1"/>
   <Rectangle Left="Width - 120" Top="Height - 34" Width="90" Height="26" BgColor="#3070C0" BorderColor="#204080" Border="1"/>
  </Layer>
  <Text Value="Next" Left="Width - 120" Top="Height - 30" Width="90"/>
  <Pen Color="#FF0000"><Line FromX="0" FromY="0" ToX="5" ToY="5"/></Pen>
  <Pen Color="#00FF00" Style="Dot"><Line FromX="Width - 5" FromY="0" ToX="Width" ToY="5"/></Pen>
 </Layer>
</Layer>
</XMLGraphic></XML>)";

template <class F> double PerSecond(int rounds, F&& work)
{
    work(); // warm-up: caches, bindings, first-use allocations
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return rounds / elapsed.count();
}

void Gradient(HDC dc, RECT r, COLORREF from, COLORREF to, bool vertical)
{
    TRIVERTEX v[2] = {{r.left, r.top, COLOR16(GetRValue(from) << 8), COLOR16(GetGValue(from) << 8),
                       COLOR16(GetBValue(from) << 8), 0},
                      {r.right, r.bottom, COLOR16(GetRValue(to) << 8), COLOR16(GetGValue(to) << 8),
                       COLOR16(GetBValue(to) << 8), 0}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void Box(HDC dc, int l, int t, int r, int b, COLORREF fill, COLORREF frame, int ellipse)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (ellipse)
        RoundRect(dc, l, t, r, b, ellipse, ellipse);
    else
        Rectangle(dc, l, t, r, b);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int width, int style)
{
    HPEN pen = CreatePen(style, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Text(HDC dc, const char* text, RECT r, UINT flags, COLORREF color, int height, int weight)
{
    HFONT font =
        CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextA(dc, text, -1, &r, flags);
    SelectObject(dc, old);
    DeleteObject(font);
}

// The same picture with plain GDI: no expressions, no layer objects, one off-screen blend.
void DrawDirect(HDC dc, HDC logo, HDC scratch)
{
    Gradient(dc, {0, 0, width, 360}, RGB(0x20, 0x30, 0x50), RGB(0x50, 0x70, 0xA0), true);
    Gradient(dc, {0, 360, width, height}, RGB(0x50, 0x70, 0xA0), RGB(0xE0, 0xE8, 0xF0), true);
    HRGN round = CreateRoundRectRgn(20, 20, 780, 580, 16, 16);
    SelectClipRgn(dc, round);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT card{20, 20, 780, 580};
    FillRect(dc, &card, white);
    DeleteObject(white);
    Box(dc, 38, 38, 762, 98, RGB(0xF0, 0xF0, 0xF0), RGB(0x80, 0x80, 0x80), 8);
    Gradient(dc, {38, 108, 762, 128}, RGB(0xC0, 0xD0, 0xE0), RGB(255, 255, 255), false);
    BitBlt(dc, 700, 42, 32, 32, logo, 0, 0, SRCCOPY);
    Text(dc, "Nexora Setup", {48, 48, 772, 572}, DT_LEFT | DT_SINGLELINE, RGB(0x20, 0x30, 0x50),
         -19, FW_BOLD);
    Text(dc, "Choose the folders to index", {48, 138, 772, 572}, DT_LEFT | DT_SINGLELINE,
         RGB(0x40, 0x40, 0x40), -11, FW_NORMAL);
    Text(dc,
         "A longer explanation that wraps over the width of the card and ends in an ellipsis "
         "when it runs out of room",
         {48, 168, 448, 228}, DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS, 0, -11, FW_NORMAL);
    Box(dc, 48, 248, 248, 278, RGB(0xE0, 0xE0, 0xE0), RGB(0xA0, 0xA0, 0xA0), 0);
    Box(dc, 268, 248, 468, 278, RGB(0xE0, 0xE0, 0xE0), RGB(0xA0, 0xA0, 0xA0), 6);
    for (int y = 298; y < 498; y += 20)
        Line(dc, 48, y, 752, y, RGB(0xD0, 0xD0, 0xD0), 1, PS_SOLID);
    Line(dc, 38, 532, 762, 532, RGB(0x80, 0x80, 0x80), 2, PS_SOLID);
    BitBlt(scratch, 0, 0, 200, 30, dc, 528, 538, SRCCOPY);
    Box(scratch, 0, 0, 90, 26, RGB(0x30, 0x70, 0xC0), RGB(0x20, 0x40, 0x80), 0);
    Box(scratch, 100, 0, 190, 26, RGB(0x30, 0x70, 0xC0), RGB(0x20, 0x40, 0x80), 0);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 153, 0};
    AlphaBlend(dc, 528, 538, 200, 30, scratch, 0, 0, 200, 30, blend);
    Text(dc, "Next", {628, 542, 718, 572}, DT_CENTER | DT_SINGLELINE, 0, -11, FW_NORMAL);
    Line(dc, 28, 28, 33, 33, RGB(255, 0, 0), 1, PS_SOLID);
    Line(dc, 767, 28, 772, 33, RGB(0, 255, 0), 1, PS_DOT);
    SelectClipRgn(dc, nullptr);
    DeleteObject(round);
}

rt::TGdiObject<HBITMAP> Dib(int w, int h)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return rt::TGdiObject<HBITMAP>(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: bench_xmlpicture [rounds]\n");
        return 2;
    }
    rt::TComInitGuard com;

    forms::TBitmap logo(32, 32, forms::pf24bit);
    logo.Canvas().Brush().SetColor(RGB(0, 120, 215));
    logo.Canvas().FillRect(forms::Rect(0, 0, 32, 32));
    auto handler = [&](TXMLGraphic&, TXMLGraphicExternalData& request) {
        if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request))
            image->SetGraphic(&logo, false);
    };

    const std::string document(Document);
    const double loads = PerSecond(rounds, [&] {
        TXMLGraphic picture;
        picture.OnExternalData = handler;
        rt::TStringStream stream(document);
        picture.LoadFromStream(stream);
    });

    rt::TGdiObject<HBITMAP> target = Dib(width, height);
    rt::TGdiObject<HBITMAP> scratchBitmap = Dib(200, 30);
    rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
    rt::TMemoryDC scratch(CreateCompatibleDC(nullptr));
    if (!target.Valid() || !scratchBitmap.Valid() || !dc.Valid() || !scratch.Valid()) {
        std::fprintf(stderr, "cannot make the drawing surfaces\n");
        return 1;
    }
    const HGDIOBJ old = SelectObject(dc.Get(), target.Get());
    const HGDIOBJ oldScratch = SelectObject(scratch.Get(), scratchBitmap.Get());

    TXMLGraphic picture;
    picture.OnExternalData = handler;
    rt::TStringStream stream(document);
    picture.LoadFromStream(stream);
    forms::TCanvas canvas(dc.Get());
    const double draws =
        PerSecond(rounds, [&] { picture.Draw(canvas, forms::Rect(0, 0, width, height)); });
    const double direct =
        PerSecond(rounds, [&] { DrawDirect(dc.Get(), logo.Canvas().Handle(), scratch.Get()); });

    SelectObject(scratch.Get(), oldScratch);
    SelectObject(dc.Get(), old);
    std::printf("XML picture, 20 layers, %d x %d, %d rounds\n", width, height, rounds);
    std::printf("  loads per second:               %10.1f\n", loads);
    std::printf("  draws per second:               %10.1f\n", draws);
    std::printf("  direct GDI draws per second:    %10.1f  (floor)\n", direct);
    std::printf("  picture draw / direct draw time: %9.2f\n", direct / draws);
    return 0;
}
