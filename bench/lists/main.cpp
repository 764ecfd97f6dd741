// Sorted inserts and lookups of 32-bit integers and short strings: the typed record list against
// std::vector with std::sort / lower_bound and std::set, in one run. Prints ns per operation and
// the list's Find and sort against their std floors.
// Usage: bench_lists [count]   (default 1000000)
#include "foundation/lists/typedlist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class TIntegerList : public TQPXTypedList<int32_t> {
protected:
    int32_t Compare(const int32_t& a, const int32_t& b) override
    {
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

class TShortStringList : public TQPXTypedList<std::string> {
protected:
    int32_t Compare(const std::string& a, const std::string& b) override { return a.compare(b); }
};

template <class T> struct TListFor;
template <> struct TListFor<int32_t> {
    using Type = TIntegerList;
};
template <> struct TListFor<std::string> {
    using Type = TShortStringList;
};

// Distinct keys in a scrambled order.
std::vector<int32_t> ScrambledIntegers(size_t count, uint32_t seed)
{
    std::vector<int32_t> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = static_cast<int32_t>(uint32_t(i) * 2654435761u);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

template <class T> std::vector<T> Keys(size_t count, uint32_t seed);

template <> std::vector<int32_t> Keys<int32_t>(size_t count, uint32_t seed)
{
    return ScrambledIntegers(count, seed);
}

template <> std::vector<std::string> Keys<std::string>(size_t count, uint32_t seed)
{
    std::vector<std::string> keys;
    keys.reserve(count);
    char text[16];
    for (int32_t value : ScrambledIntegers(count, seed)) {
        std::snprintf(text, sizeof(text), "k%08x", static_cast<uint32_t>(value));
        keys.emplace_back(text); // 9 characters: a short string
    }
    return keys;
}

double NsPerOperation(size_t operations, const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(operations);
}

void Row(const char* what, size_t operations, double ns)
{
    std::printf("  %-58s %9zu  %9.1f ns/op\n", what, operations, ns);
}

size_t checksum = 0; // keeps the lookups from being optimised away

template <class T> void Run(const char* typeName, size_t count, size_t randomInserts)
{
    using TList = typename TListFor<T>::Type;
    const std::vector<T> keys = Keys<T>(count, 1);
    std::vector<T> ascending = keys;
    std::sort(ascending.begin(), ascending.end());
    std::vector<T> probes = keys;
    std::shuffle(probes.begin(), probes.end(), std::mt19937(2));

    std::printf("%s, %zu keys\n", typeName, count);

    {
        TList list;
        list.SetSorted(true);
        Row("TQPXTypedList: sorted Add, ascending keys", count, NsPerOperation(count, [&] {
                for (const T& key : ascending)
                    list.Add(key);
            }));
    }

    TList list;
    const double listSort = NsPerOperation(count, [&] {
        for (const T& key : keys)
            list.Add(key);
        list.SetSorted(true);
    });
    Row("TQPXTypedList: Add, then Sorted := True, scrambled keys", count, listSort);

    std::vector<T> vector;
    const double vectorSort = NsPerOperation(count, [&] {
        for (const T& key : keys)
            vector.push_back(key);
        std::sort(vector.begin(), vector.end());
    });
    Row("std::vector: push_back, then std::sort, scrambled keys", count, vectorSort);

    std::set<T> set;
    Row("std::set: insert, scrambled keys", count, NsPerOperation(count, [&] {
            for (const T& key : keys)
                set.insert(key);
        }));

    {
        // Every insert shifts the records behind it: quadratic, so fewer keys.
        TList sortedAdds;
        sortedAdds.SetSorted(true);
        Row("TQPXTypedList: sorted Add, scrambled keys", randomInserts,
            NsPerOperation(randomInserts, [&] {
                for (size_t i = 0; i < randomInserts; ++i)
                    sortedAdds.Add(keys[i]);
            }));
        std::vector<T> sortedInserts;
        Row("std::vector: insert at lower_bound, scrambled keys", randomInserts,
            NsPerOperation(randomInserts, [&] {
                for (size_t i = 0; i < randomInserts; ++i)
                    sortedInserts.insert(
                        std::lower_bound(sortedInserts.begin(), sortedInserts.end(), keys[i]),
                        keys[i]);
            }));
    }

    const double listFind = NsPerOperation(count, [&] {
        int32_t index = 0;
        for (const T& key : probes) {
            list.Find(key, index);
            checksum += size_t(index);
        }
    });
    Row("TQPXTypedList: Find", count, listFind);
    const double lowerBound = NsPerOperation(count, [&] {
        for (const T& key : probes)
            checksum +=
                size_t(std::lower_bound(vector.begin(), vector.end(), key) - vector.begin());
    });
    Row("std::vector: lower_bound", count, lowerBound);
    Row("std::set: find", count, NsPerOperation(count, [&] {
            for (const T& key : probes)
                checksum += set.find(key) != set.end();
        }));
    std::printf("  Find / lower_bound: %.2fx\n", listFind / lowerBound);
    std::printf("  Add + Sorted / push_back + std::sort: %.2fx\n\n", listSort / vectorSort);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    if (count == 0) {
        std::fprintf(stderr, "usage: bench_lists [count]\n");
        return 2;
    }
    Run<int32_t>("32-bit integers", count, std::min<size_t>(count, 100000));
    Run<std::string>("short strings", count, std::min<size_t>(count, 50000));
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
