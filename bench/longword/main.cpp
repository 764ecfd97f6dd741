// A word of n and of 8n letters ("a"), wrapped by the rich-text renderer into a column three and a
// half letters wide, and shortened in the middle ("...") to one line ten letters wide. The floor
// is DrawTextA on the same word in the same font and widths, in the same run: DT_WORDBREAK with
// DT_EDITCONTROL (which breaks a word that does not fit) for the wrap, DT_SINGLELINE with
// DT_PATH_ELLIPSIS for the shortening. Linear work grows about 8 times from n to 8n, work that
// measures the rest of the word at every line about 64 times; the floor's growth shows what the
// machine gives in this run. Prints milliseconds per run (the fastest of the rounds) and the
// growth of each.
// Usage: bench_longword [n] [rounds]   (default 4000 letters, 3 rounds)
#include "forms/drawing/bitmap.h"
#include "ui/richtext/graphicalrenderer.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

void SetFixed(TCanvasState& state)
{
    state.Font().SetName("Courier New");
    state.Font().SetHeight(-13);
}

// The fastest of the rounds, in milliseconds, of work on a word of the given length.
double Fastest(int rounds, int length, const std::function<void(const std::string&)>& work)
{
    const std::string word(size_t(length), 'a');
    double fastest = 1e18;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(word);
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, spent.count());
    }
    return fastest;
}

void Report(const char* what, int n, int rounds,
            const std::function<void(const std::string&)>& work)
{
    work(std::string(size_t(n), 'a')); // warm the font cache
    const double small = Fastest(rounds, n, work);
    const double large = Fastest(rounds, 8 * n, work);
    std::printf("%-44s n: %9.2f ms  8n: %9.2f ms  growth %5.1f\n", what, small, large,
                small > 0 ? large / small : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 4000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    TCanvasState state;
    SetFixed(state);
    forms::TBitmap target(100, 100);
    forms::TCanvas& canvas = target.Canvas();
    state.SelectInto(canvas);
    const int letter = canvas.TextWidth("a");
    const int column = 3 * letter + letter / 2;
    const int shortened = 10 * letter;
    int lines = 0;

    std::printf("word of n = %d and 8n = %d letters, fastest of %d rounds\n", n, 8 * n, rounds);
    Report("renderer, wrapped into a 3-letter column", n, rounds, [&](const std::string& word) {
        TGraphicalRenderer renderer(word);
        renderer.SetDefaultState(state);
        renderer.SetRect(forms::Rect(0, 0, column, 0));
        lines += renderer.LineCount();
    });
    Report("DrawText DT_WORDBREAK|DT_EDITCONTROL (floor)", n, rounds, [&](const std::string& word) {
        RECT rect{0, 0, column, 0};
        lines += DrawTextA(canvas.Handle(), word.data(), int(word.size()), &rect,
                           DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    });
    Report("renderer, middle ellipsis in 10 letters", n, rounds, [&](const std::string& word) {
        TGraphicalRenderer renderer(word);
        renderer.SetDefaultState(state);
        renderer.EllipsisPos = epMiddle;
        renderer.SetMaxLines(1);
        renderer.SetRect(forms::Rect(0, 0, shortened, 0));
        lines += renderer.LineCount();
    });
    Report("DrawText DT_PATH_ELLIPSIS (floor)", n, rounds, [&](const std::string& word) {
        RECT rect{0, 0, shortened, 100};
        lines += DrawTextA(canvas.Handle(), word.data(), int(word.size()), &rect,
                           DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    });
    // Keeps the work from being left out; never 0 in a run that laid anything out.
    return lines > 0 ? 0 : 1;
}
