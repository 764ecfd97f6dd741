#include "toolbar/lib/branding/resourcestrings.h"

#include "runtime/text/sysutils.h"

#include <algorithm>

namespace toolbarlib {

std::vector<std::wstring> SplitUtf16Lines(const std::string& bytes)
{
    size_t pos = 0;
    bool bigEndian = false;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            pos = 2;
            bigEndian = true;
        }
    }
    std::vector<std::wstring> lines;
    std::wstring line;
    bool pendingCR = false;
    for (; pos + 1 < bytes.size(); pos += 2) {
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? pos + 1 : pos]);
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? pos : pos + 1]);
        const wchar_t c = static_cast<wchar_t>(lo | (hi << 8));
        if (c == L'\n' && pendingCR) {
            pendingCR = false;
            continue;
        }
        pendingCR = c == L'\r';
        if (c == L'\r' || c == L'\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

void ParseResourceStrings(const std::string& bytes, TQPXWideStringValueMap& map,
                          const std::function<void(const std::string& name)>& onDuplicate)
{
    struct TEntry {
        std::string Name;
        std::wstring Value;
    };
    std::vector<TEntry> entries;
    for (const std::wstring& line : SplitUtf16Lines(bytes)) {
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        TEntry entry{rt::WideToAnsi(line.substr(0, equals)), {}};
        // The text sits between the quotes that follow "=" and end the line.
        const size_t first = equals + 2;
        if (line.size() > first + 1)
            entry.Value = line.substr(first, line.size() - first - 1);
        entries.push_back(std::move(entry));
    }

    // Sorted by the map's rule, lines of one name stay in file order: the first of each name
    // is kept unless the map holds it already. Added in that order, each add is an append
    // rather than a shift of every later record.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return map.CompareKeys(entries[a].Name, entries[b].Name) < 0;
    });
    std::vector<bool> repeated(entries.size(), false);
    std::vector<size_t> kept;
    for (size_t i = 0; i < order.size(); ++i) {
        const TEntry& entry = entries[order[i]];
        int32_t index = 0;
        if (i > 0 && map.CompareKeys(entries[order[i - 1]].Name, entry.Name) == 0)
            repeated[order[i]] = true;
        else if (map.Find(entry.Name, index))
            repeated[order[i]] = true;
        else
            kept.push_back(order[i]);
    }
    for (size_t i : kept)
        map.Add(entries[i].Name, entries[i].Value);
    if (onDuplicate)
        for (size_t i = 0; i < entries.size(); ++i)
            if (repeated[i])
                onDuplicate(entries[i].Name);
}

} // namespace toolbarlib
