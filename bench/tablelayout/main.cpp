// A 50-row x 8-column table definition (fixed, auto, percentage and proportional columns and
// rows, column and row spans) parsed and laid out repeatedly; the floor is the same text split
// at its tags with std::string::find. Prints microseconds per parse, per layout and per split.
// Usage: bench_tablelayout [rounds]   (default 10000)
#include "ui/tables/minihtml.h"
#include "ui/tables/visualtables.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program is counted, so that a parse can be told apart into its
// allocations and the rest.
static size_t g_allocations = 0;

void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

std::string Definition()
{
    std::string d = "<table border=4 cellspacing=2 cellpadding=3>"
                    "<col width=40><col><col width=20%><col width=*><col width=2* maxwidth=200>"
                    "<col width=60px><col width=10%><col>";
    for (int r = 0; r < 50; ++r) {
        d += r % 7 == 0 ? "<tr height=*>" : r % 5 == 0 ? "<tr height=24>" : "<tr>";
        for (int c = 0; c < 8; ++c) {
            if (r % 6 == 0 && c == 2) {
                d += "<td colspan=2>span";
                ++c;
            } else if (r % 9 == 0 && c == 5) {
                d += "<td rowspan=2 align=right>tall";
            } else if (r % 9 == 1 && c == 5) {
                continue;
            } else {
                d += "<td nowrap>cell <b>" + std::to_string(r * 8 + c) + "</b> text";
            }
        }
    }
    return d + "</table>";
}

template <class F> double MicrosecondsPer(int rounds, F&& work)
{
    work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const std::string definition = Definition();
    TQPXTable table;
    table.OnGetCellWidth = [](TQPXTable&, TQPXTableCell& cell, int& width) {
        width = 8 * int(cell.Content.size());
    };
    table.OnGetCellHeight = [](TQPXTable&, TQPXTableCell& cell, int width, int& height) {
        height = width > 0 ? 16 * (1 + 8 * int(cell.Content.size()) / width) : 16;
    };
    table.SetBounds(0, 0, 900, 1400);
    table.SetTableDefinition(definition);

    const double parse = MicrosecondsPer(rounds, [&] { table.ParseDefinition(); });
    const size_t allocationsBefore = g_allocations;
    table.ParseDefinition();
    const size_t allocationsPerParse = g_allocations - allocationsBefore;
    const double layout = MicrosecondsPer(rounds, [&] { table.Layout(); });
    TQPXMiniHtmlParser tokenizer;
    size_t tokens = 0;
    tokenizer.OnToken = [&](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind, const std::string&, bool&) {
        ++tokens;
    };
    const double tokenize = MicrosecondsPer(rounds, [&] {
        tokens = 0;
        tokenizer.Parse(definition);
    });
    size_t tags = 0;
    const double split = MicrosecondsPer(rounds, [&] {
        tags = 0;
        for (size_t at = definition.find('<'); at != std::string::npos;
             at = definition.find('<', at + 1))
            ++tags;
    });
    std::printf("table %d x %d, %zu tags, %zu bytes, %d rounds\n", table.RowCount(),
                table.ColCount(), tags, definition.size(), rounds);
    std::printf("parse:  %9.2f us (%.1fx the floor)\n"
                "  of which tokenizing %zu tokens: %9.2f us\n"
                "  and %zu allocations (with their release in the next parse)\n"
                "layout: %9.2f us\nfloor (split at tags): %9.2f us\n",
                parse, parse / split, tokens, tokenize, allocationsPerParse, layout, split);
    return 0;
}
