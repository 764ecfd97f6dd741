#include "toolbar/lib/resourcestrings.h"

#include "runtime/sysutils.h"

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
    for (const std::wstring& line : SplitUtf16Lines(bytes)) {
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        const std::string name = rt::WideToAnsi(line.substr(0, equals));
        // The text sits between the quotes that follow "=" and end the line.
        const size_t first = equals + 2;
        std::wstring value;
        if (line.size() > first + 1)
            value = line.substr(first, line.size() - first - 1);
        int32_t index = 0;
        if (map.Find(name, index)) {
            if (onDuplicate)
                onDuplicate(name);
            continue;
        }
        map.Add(name, value);
    }
}

} // namespace toolbarlib
