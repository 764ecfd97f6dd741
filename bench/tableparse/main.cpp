// Table definitions of 1k, 10k and 100k cells (or attributes) parsed into the table model (whose
// attribute maps are foundation string maps), each printed next to two figures of the same run:
// the same text tokenized with every attribute list put into a foundation string map
// (TQPXStringValueMap: sorted, a repeated name ignored) kept per element, and the floor, the same
// text tokenized with every attribute list split into a plain sorted vector of pairs kept per
// element. Growth from 10k to 100k near 10x is linear, near 100x quadratic. Also the private
// memory the string maps keep committed and reserved, and how many maps hold pairs.
// Usage: bench_tableparse [workload name part] [largest n, default 100000]   (under Wine)
#include "foundation/lists/stringmaps.h"
#include "ui/tables/minihtml.h"
#include "ui/tables/visualtables.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using TPairs = std::vector<std::pair<std::string, std::string>>;

double Milliseconds(const std::function<void()>& work)
{
    const auto start = TClock::now();
    work();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

double Best(const std::function<void()>& work)
{
    double best = Milliseconds(work);
    for (int run = 1; run < 3; ++run)
        best = std::min(best, Milliseconds(work));
    return best;
}

// The process's private memory, committed and only reserved, from a walk of its address space.
struct TPrivateMemory {
    size_t Committed = 0;
    size_t Reserved = 0;
};

TPrivateMemory PrivateMemory()
{
    TPrivateMemory memory;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto* at = static_cast<const char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION info{};
    while (at < system.lpMaximumApplicationAddress &&
           VirtualQuery(at, &info, sizeof(info)) == sizeof(info)) {
        if (info.Type == MEM_PRIVATE && info.State == MEM_COMMIT)
            memory.Committed += info.RegionSize;
        else if (info.Type == MEM_PRIVATE && info.State == MEM_RESERVE)
            memory.Reserved += info.RegionSize;
        at = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    }
    return memory;
}

// n cells of 250 to a row, each with an attribute (short, so that 100k cells fit the 1 MiB a
// definition is read up to).
std::string AttributedCells(int n)
{
    std::string d = "<table border=1>";
    for (int i = 0; i < n; ++i) {
        if (i % 250 == 0)
            d += "<tr>";
        d += "<td a=1>";
    }
    return d + "</table>";
}

// n cells of 250 to a row, each holding a tag with an attribute: a content object with a map.
std::string CellsWithTags(int n)
{
    std::string d = "<table>";
    for (int i = 0; i < n; ++i) {
        if (i % 250 == 0)
            d += "<tr>";
        d += "<td><i a>";
    }
    return d + "</table>";
}

// One cell with n distinct bare attributes in random order: every add lands inside the map.
std::string OneCellManyAttributes(int n)
{
    std::vector<int> order(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::string d = "<table><tr><td";
    for (const int i : order)
        d += " a" + std::to_string(i);
    return d + ">x</table>";
}

// The attribute lines of a token, split at the first "=", in the order written.
TPairs Lines(const std::string& text)
{
    TPairs lines;
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(i, end - i);
        i = end;
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        const size_t eq = line.find('=');
        lines.emplace_back(line.substr(0, eq),
                           eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    return lines;
}

// The tokenizer with each attribute token handed to a sink.
struct TTokenizer {
    TQPXMiniHtmlParser tokenizer;
    std::function<void(const std::string&)> sink;

    explicit TTokenizer(std::function<void(const std::string&)> attributes)
        : sink(std::move(attributes))
    {
        tokenizer.OnToken = [this](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind kind,
                                   const std::string& text, bool&) {
            if (kind == mhAttributes)
                sink(text);
        };
    }
};

// The floor: each attribute list into a sorted vector, kept per element.
struct TFloor {
    std::vector<TPairs> elements;
    TTokenizer tokenizer{[this](const std::string& text) {
        TPairs pairs;
        for (auto& [name, value] : Lines(text)) {
            const auto at = std::lower_bound(
                pairs.begin(), pairs.end(), name,
                [](const auto& pair, const std::string& key) { return pair.first < key; });
            if (at == pairs.end() || at->first != name)
                pairs.insert(at, {std::move(name), std::move(value)});
        }
        elements.push_back(std::move(pairs));
    }};

    void Parse(const std::string& text)
    {
        elements.clear();
        tokenizer.tokenizer.Parse(text);
    }
};

// The same with a foundation string map per element, as the lists are added in the order written.
struct TStringMaps {
    std::vector<std::unique_ptr<TQPXStringValueMap>> elements;
    TTokenizer tokenizer{[this](const std::string& text) {
        auto map = std::make_unique<TQPXStringValueMap>();
        map->SetDuplicates(ldIgnore);
        for (const auto& [name, value] : Lines(text))
            map->Add(name, value);
        elements.push_back(std::move(map));
    }};

    void Parse(const std::string& text)
    {
        elements.clear();
        tokenizer.tokenizer.Parse(text);
    }
};

int MapsHoldingPairs(TQPXTable& table)
{
    int maps = table.AttributeStrings.Count() > 0 ? 1 : 0;
    for (int c = 0; c < table.ColCount(); ++c)
        maps += table.Columns.Items(c).AttributeStrings.Count() > 0 ? 1 : 0;
    for (int r = 0; r < table.RowCount(); ++r) {
        TQPXTableRow& row = table.Rows.Items(r);
        maps += row.AttributeStrings.Count() > 0 ? 1 : 0;
        for (const auto& cell : row.Cells) {
            maps += cell->AttributeStrings.Count() > 0 ? 1 : 0;
            for (const auto& object : cell->ContentObjects)
                maps += object->Attributes.Count() > 0 ? 1 : 0;
        }
    }
    return maps;
}

int largest = 100000;

struct TFigures {
    double Model = 0;
    double Maps = 0; // 0: the maps could not be made
    double Floor = 0;
};

// One size: the best time of the model, the string maps and the floor, and what the string maps
// keep in memory; an error the string maps raise is printed.
TFigures Measure(int n, const std::string& definition)
{
    if (definition.size() > size_t(kMaxTableDefinitionLength))
        std::printf("  (the text of %zu bytes is read up to its limit)\n", definition.size());
    TFigures figures;
    int maps = 0;
    // The model keeps a string map per element too: where the process runs out of maps it
    // raises as the string maps below do.
    try {
        TQPXTable table;
        table.SetTableDefinition(definition);
        maps = MapsHoldingPairs(table);
        figures.Model = Best([&] { table.ParseDefinition(); });
    } catch (const std::exception& error) {
        std::printf("  %7d the model raised \"%s\"\n", n, error.what());
    }
    TPrivateMemory kept;
    std::string failure;
    try {
        const TPrivateMemory before = PrivateMemory();
        TStringMaps stringMaps;
        stringMaps.Parse(definition);
        const TPrivateMemory after = PrivateMemory();
        kept.Committed = after.Committed > before.Committed ? after.Committed - before.Committed : 0;
        kept.Reserved = after.Reserved > before.Reserved ? after.Reserved - before.Reserved : 0;
        figures.Maps = Best([&] { stringMaps.Parse(definition); });
    } catch (const std::exception& error) {
        failure = error.what();
    }
    TFloor plain;
    figures.Floor = Best([&] { plain.Parse(definition); });
    if (failure.empty())
        std::printf("  %7d %9.2f %9.2f %9.2f %10zu %10zu %7d\n", n, figures.Model, figures.Maps,
                    figures.Floor, kept.Committed / 1024, kept.Reserved / (1024 * 1024), maps);
    else
        std::printf("  %7d %9.2f %9s %9.2f   the string maps raised \"%s\"  %7d\n", n,
                    figures.Model, "-", figures.Floor, failure.c_str(), maps);
    return figures;
}

void Run(const char* name, const std::function<std::string(int)>& make)
{
    std::printf("%s\n  %7s %9s %9s %9s %10s %10s %7s\n", name, "n", "model ms", "maps ms",
                "floor ms", "maps KiB", "maps MiB", "maps");
    std::printf("  %7s %9s %9s %9s %10s %10s\n", "", "", "", "", "committed", "reserved");
    TFigures figures[3];
    const int sizes[3] = {largest / 100, largest / 10, largest};
    for (int k = 0; k < 3; ++k) {
        figures[k] = Measure(sizes[k], make(sizes[k]));
        std::fflush(stdout);
    }
    auto growth = [](double small, double large) { return small > 0 ? large / small : 0.0; };
    std::printf("  growth %d -> %d: model %.1fx, string maps %.1fx, floor %.1fx\n\n", sizes[1],
                sizes[2], growth(figures[1].Model, figures[2].Model),
                growth(figures[1].Maps, figures[2].Maps),
                growth(figures[1].Floor, figures[2].Floor));
}

} // namespace

int main(int argc, char** argv)
{
    const char* filter = argc > 1 ? argv[1] : "";
    if (argc > 2)
        largest = std::max(100, std::atoi(argv[2]));
    const std::pair<const char*, std::function<std::string(int)>> workloads[] = {
        {"cells with an attribute each", AttributedCells},
        {"cells holding a tag with an attribute each", CellsWithTags},
        {"one cell with n attributes in random order", OneCellManyAttributes},
    };
    for (const auto& [name, make] : workloads)
        if (std::strstr(name, filter) != nullptr)
            Run(name, make);
    return 0;
}
