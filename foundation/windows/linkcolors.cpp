#include "foundation/windows/linkcolors.h"

#include "runtime/core/handles.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

constexpr forms::TColor kPureBlue = 0xFF0000;
constexpr forms::TColor kNotRead = 0x1FFFFFFF;
const char* const kValueNames[] = {"Anchor Color", "Anchor Color Visited", "Anchor Color Hover"};

bool ParseByte(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

forms::TColor Cached(int index)
{
    static std::atomic<forms::TColor> cache[3] = {kNotRead, kNotRead, kNotRead};
    if (cache[index] == kNotRead)
        cache[index] = ReadIELinkColor(index);
    return cache[index];
}

} // namespace

forms::TColor ParseRGBColorText(const std::string& text)
{
    long parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        if (start > text.size())
            return kPureBlue;
        const size_t comma = text.find(',', start);
        const std::string field =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ParseByte(field, parts[i]))
            return kPureBlue;
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    return static_cast<forms::TColor>(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

forms::TColor ReadIELinkColor(int index)
{
    if (index < 0 || index > 2)
        return kPureBlue;
    rt::TRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Settings", 0,
                      KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return kPureBlue;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), kValueNames[index], nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return kPureBlue;
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key.Get(), kValueNames[index], nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return kPureBlue;
    return ParseRGBColorText(std::string(data.data())); // cut at the first NUL
}

forms::TColor GetIELinkColor()
{
    return Cached(0);
}

forms::TColor GetIEVisitedLinkColor()
{
    return Cached(1);
}

forms::TColor GetIEHoverLinkColor()
{
    return Cached(2);
}

void InstallLinkColorHook()
{
    forms::SetColorToRGBHook([](forms::TColor color, forms::TColor& rgb) {
        switch (static_cast<uint32_t>(color)) {
        case 0x80000082:
            rgb = GetIELinkColor();
            return true;
        case 0x80000083:
            rgb = GetIEVisitedLinkColor();
            return true;
        case 0x80000084:
            rgb = GetIEHoverLinkColor();
            return true;
        }
        return false;
    });
}
