// 1,000 cells of 200 characters, each with three styled stretches (bold, a colour, a larger
// italic), laid out and painted by the rich-text renderer into a 300-pixel-wide rectangle; the
// floor is DrawTextA with DT_WORDBREAK on the same texts in the default style, in the same run.
// Prints microseconds per cell for both.
// Usage: bench_renderer [rounds]   (default 3; each round is 1,000 cells)
#include "forms/drawing/bitmap.h"
#include "ui/richtext/graphicalrenderer.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCells = 1000;
constexpr int kWidth = 300;

std::vector<std::string> Texts()
{
    static const char* words[] = {"table", "cell", "renderer", "wraps", "text", "at", "blanks",
                                  "and", "hyphen-ated", "words", "in", "a", "narrow", "box"};
    std::mt19937 random(42);
    std::vector<std::string> texts;
    for (int i = 0; i < kCells; ++i) {
        std::string text;
        while (text.size() < 200)
            text += std::string(words[random() % 14]) + " ";
        text.resize(200);
        texts.push_back(text);
    }
    return texts;
}

template <class F> double MicrosecondsPerCell(int rounds, F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / (double(rounds) * kCells);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> texts = Texts();
    forms::TBitmap target(kWidth, 400);
    forms::TCanvas& canvas = target.Canvas();
    TCanvasState base;
    base.Font().SetName("Arial");
    base.Font().SetSize(9);
    TCanvasState bold;
    bold.Font().SetStyle(forms::FontStyle(forms::fsBold));
    TCanvasState colour;
    colour.Font().SetColor(RGB(200, 0, 0));
    TCanvasState large;
    large.Font().SetSize(12);
    large.Font().SetStyle(forms::FontStyle(forms::fsItalic));

    auto rendererRound = [&] {
        for (const std::string& text : texts) {
            TGraphicalRenderer renderer(text);
            renderer.SetDefaultState(base);
            renderer.ApplyStyle(10, 30, bold, FontStyle);
            renderer.ApplyStyle(80, 40, colour, FontColor);
            renderer.ApplyStyle(150, 30, large, FontSize | FontStyle);
            renderer.SetRect(forms::Rect(0, 0, kWidth, 0));
            renderer.Paint(canvas);
        }
    };
    auto drawTextRound = [&] {
        base.SelectInto(canvas);
        for (const std::string& text : texts) {
            RECT rect{0, 0, kWidth, 400};
            DrawTextA(canvas.Handle(), text.data(), int(text.size()), &rect,
                      DT_WORDBREAK | DT_NOPREFIX);
        }
    };
    rendererRound(); // warm the font cache
    drawTextRound();
    const double renderer = MicrosecondsPerCell(rounds, rendererRound);
    const double drawText = MicrosecondsPerCell(rounds, drawTextRound);
    std::printf("renderer (lay out + paint, 3 styles): %8.1f us per cell\n", renderer);
    std::printf("DrawText DT_WORDBREAK (floor):         %8.1f us per cell\n", drawText);
    std::printf("ratio: %.1f\n", drawText > 0 ? renderer / drawText : 0.0);
    return 0;
}
