#include "ui/bitmaps/colorlibrary.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using forms::TColor;

namespace {

// ---- the library -------------------------------------------------------------------------------

std::unique_ptr<std::vector<TColorConstRec>>& Library()
{
    static std::unique_ptr<std::vector<TColorConstRec>> library;
    return library;
}

std::vector<TColorConstRec>::iterator LowerBound(std::vector<TColorConstRec>& list,
                                                 const std::string& name)
{
    return std::lower_bound(list.begin(), list.end(), name,
                            [](const TColorConstRec& rec, const std::string& key) {
                                return rt::CompareText(rec.Name, key) < 0;
                            });
}

// ---- identifiers -------------------------------------------------------------------------------

struct TIdent {
    const char* Name;
    TColor Value;
};

constexpr TIdent colorIdents[] = {
    {"clBlack", forms::clBlack},
    {"clMaroon", forms::clMaroon},
    {"clGreen", forms::clGreen},
    {"clOlive", forms::clOlive},
    {"clNavy", forms::clNavy},
    {"clPurple", forms::clPurple},
    {"clTeal", forms::clTeal},
    {"clGray", forms::clGray},
    {"clSilver", forms::clSilver},
    {"clRed", forms::clRed},
    {"clLime", forms::clLime},
    {"clYellow", forms::clYellow},
    {"clBlue", forms::clBlue},
    {"clFuchsia", forms::clFuchsia},
    {"clAqua", forms::clAqua},
    {"clWhite", forms::clWhite},
    {"clMoneyGreen", forms::clMoneyGreen},
    {"clSkyBlue", forms::clSkyBlue},
    {"clCream", forms::clCream},
    {"clMedGray", forms::clMedGray},
    {"clScrollBar", forms::clScrollBar},
    {"clBackground", forms::clBackground},
    {"clActiveCaption", forms::clActiveCaption},
    {"clInactiveCaption", forms::clInactiveCaption},
    {"clMenu", forms::clMenu},
    {"clWindow", forms::clWindow},
    {"clWindowFrame", forms::clWindowFrame},
    {"clMenuText", forms::clMenuText},
    {"clWindowText", forms::clWindowText},
    {"clCaptionText", forms::clCaptionText},
    {"clActiveBorder", forms::clActiveBorder},
    {"clInactiveBorder", forms::clInactiveBorder},
    {"clAppWorkSpace", forms::clAppWorkSpace},
    {"clHighlight", forms::clHighlight},
    {"clHighlightText", forms::clHighlightText},
    {"clBtnFace", forms::clBtnFace},
    {"clBtnShadow", forms::clBtnShadow},
    {"clGrayText", forms::clGrayText},
    {"clBtnText", forms::clBtnText},
    {"clInactiveCaptionText", forms::clInactiveCaptionText},
    {"clBtnHighlight", forms::clBtnHighlight},
    {"cl3DDkShadow", forms::cl3DDkShadow},
    {"cl3DLight", forms::cl3DLight},
    {"clInfoText", forms::clInfoText},
    {"clInfoBk", forms::clInfoBk},
    {"clHotLight", forms::clHotLight},
    {"clGradientActiveCaption", forms::clGradientActiveCaption},
    {"clGradientInactiveCaption", forms::clGradientInactiveCaption},
    {"clMenuHighlight", forms::clMenuHighlight},
    {"clMenuBar", forms::clMenuBar},
    {"clNone", forms::clNone},
    {"clDefault", forms::clDefault},
    {"clHyperlink", forms::SysColor(0x82)},
    {"clHyperlinkVisited", forms::SysColor(0x83)},
    {"clHyperlinkHover", forms::SysColor(0x84)},
};
static_assert(std::size(colorIdents) == 55);

bool IdentValue(const std::string& text, TColor& value)
{
    for (const TIdent& ident : colorIdents)
        if (rt::SameText(text, ident.Name)) {
            value = ident.Value;
            return true;
        }
    return false;
}

// HLS lightness on the 0-240 scale.
int Lightness(TColor rgb)
{
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    return ((high + low) * 240 + 255) / 510;
}

} // namespace

// ---- named colours -----------------------------------------------------------------------------

void AddNamedColor(const std::string& name, TColor value)
{
    auto& library = Library();
    if (!library)
        library = std::make_unique<std::vector<TColorConstRec>>();
    const auto at = LowerBound(*library, name);
    if (at != library->end() && rt::SameText(at->Name, name))
        at->Value = value;
    else
        library->insert(at, TColorConstRec{name, value});
}

const TColorConstRec* FindNamedColor(const std::string& name)
{
    auto& library = Library();
    if (!library)
        return nullptr;
    const auto at = LowerBound(*library, name);
    return at != library->end() && rt::SameText(at->Name, name) ? &*at : nullptr;
}

bool LookupNamedColor(const std::string& name, TColor& value)
{
    const TColorConstRec* rec = FindNamedColor(name);
    if (rec)
        value = rec->Value;
    return rec != nullptr;
}

void ClearNamedColors()
{
    Library().reset();
}

void LoadNamedColors(const rt::TStrings& lines)
{
    const int count = lines.Count();
    std::vector<std::string> names(static_cast<size_t>(count));
    std::vector<std::string> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string line = lines.Strings(i);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            names[size_t(i)] = line.substr(0, equals);
            values[size_t(i)] = line.substr(equals + 1);
        }
    }
    for (int i = 0; i < count; ++i) {
        const std::string line = lines.Strings(i);
        if (line.starts_with("//") || line.starts_with(' ') || line.starts_with('\t') ||
            rt::Trim(line).empty())
            continue;
        const std::string& name = names[size_t(i)];
        // The first line of the name gives the value, as a name-value lookup of the list would.
        std::string value;
        for (int j = 0; j < count; ++j)
            if (!names[size_t(j)].empty() && rt::SameText(names[size_t(j)], name)) {
                value = values[size_t(j)];
                break;
            }
        if (rt::Trim(name).empty() || rt::Trim(value).empty())
            continue;
        AddNamedColor(name, ParseColorText(value));
    }
}

// ---- colour texts ------------------------------------------------------------------------------

TColor ParseHtmlColor(const std::string& text)
{
    if (text.empty() || text[0] != '#')
        return forms::clNone;
    int32_t number = 0;
    if (!rt::TryStrToInt("$" + text.substr(1), number))
        return forms::clNone;
    return TColor(SwapRedBlue(uint32_t(number) & 0xFFFFFF));
}

TColor ParseColorValue(const std::string& text)
{
    if (text.starts_with('#'))
        return forms::ColorToRGB(ParseHtmlColor(text));
    TColor value = 0;
    if (!IdentValue(text, value) && !LookupNamedColor(text, value))
        value = rt::StrToIntDef(text, 0);
    return forms::ColorToRGB(value);
}

TColor ParseColorText(const std::string& text)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return ParseColorValue(text);
    const std::string inner = text.substr(1, text.size() - 2);
    unsigned red = 0, green = 0, blue = 0, count = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        const std::string piece = rt::Trim(
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const TColor rgb = forms::ColorToRGB(ParseColorValue(piece));
        red += GetRValue(rgb);
        green += GetGValue(rgb);
        blue += GetBValue(rgb);
        ++count;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return TColor(RGB(red / count, green / count, blue / count));
}

namespace {

bool IsColorLiteral(const std::string& text)
{
    if (text.starts_with('#'))
        return ParseHtmlColor(text) != forms::clNone;
    TColor color = 0;
    int32_t number = 0;
    return ParseColorValue(text) != 0 || rt::TryStrToInt(text, number) ||
           forms::IdentToColor(text, color) || LookupNamedColor(text, color);
}

} // namespace

bool IsColorText(const std::string& text)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return IsColorLiteral(text);
    const std::string inner = text.substr(1, text.size() - 2);
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        const std::string piece = rt::Trim(
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!IsColorLiteral(piece))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool TryParseColorText(const std::string& text, TColor& color)
{
    if (!IsColorText(text))
        return false;
    color = ParseColorText(text);
    return true;
}

// ---- arithmetic --------------------------------------------------------------------------------

TColor BlendColors(TColor color1, TColor color2, uint8_t weight)
{
    const TColor c1 = forms::ColorToRGB(color1);
    const TColor c2 = forms::ColorToRGB(color2);
    const auto mix = [weight](unsigned a, unsigned b) {
        return (weight * a + (255u - weight) * b) / 255u;
    };
    return TColor(RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
                      mix(GetBValue(c1), GetBValue(c2))));
}

TColor BlendColorsPercent(TColor color1, TColor color2, int percent)
{
    if (percent < 0 || percent > 100)
        throw rt::ERangeError("Range check error");
    return BlendColors(color1, color2, uint8_t(percent * 255 / 100));
}

TColor GetContrastingTextColor(TColor textColor, TColor backColor)
{
    const int textLight = Lightness(forms::ColorToRGB(textColor));
    const TColor back = forms::ColorToRGB(backColor);
    const int backLight = Lightness(back);
    if (std::abs(textLight - backLight) / 255.0 >= 0.37)
        return textColor;
    const double toBlack = backLight / 255.0;
    const double toWhite = std::abs(240 - backLight) / 255.0;
    if (std::abs(toBlack - toWhite) <= 0.05)
        return GetGValue(back) >= 96 ? forms::clBlack : forms::clWhite;
    return toBlack > toWhite ? forms::clBlack : forms::clWhite;
}

TColor GetNearestSolidColor(TColor color)
{
    if (color == forms::clNone)
        return color;
    const rt::TWindowDC dc;
    if (!dc)
        return color;
    const COLORREF nearest = GetNearestColor(dc.Get(), COLORREF(forms::ColorToRGB(color)));
    return nearest == CLR_INVALID ? color : TColor(nearest);
}

uint32_t SwapRedBlue(uint32_t value)
{
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}
