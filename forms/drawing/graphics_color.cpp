// Colours: RGB values of system colours and the colour identifiers.
#include "forms/drawing/graphics.h"

#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

namespace forms {

namespace {

rt::TSeam<TColorToRGBHook> colorToRGBHook;

struct TColorIdent {
    TColor Value;
    const char* Name;
};

// The platform's identifiers in its order: the sixteen VGA colours, four more, then the system
// colours and markers in alphabetical order.
constexpr TColorIdent colorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

} // namespace

TColor ColorToRGB(TColor color)
{
    if (color >= 0)
        return color;
    if (const TColorToRGBHook hook = colorToRGBHook.Get()) {
        TColor rgb = 0;
        if (hook(color, rgb))
            return rgb;
    }
    return static_cast<TColor>(GetSysColor(color & 0xFF));
}

TColorToRGBHook SetColorToRGBHook(TColorToRGBHook hook)
{
    return colorToRGBHook.Set(std::move(hook));
}

bool ColorToIdent(TColor color, std::string& ident)
{
    for (const TColorIdent& entry : colorIdents)
        if (entry.Value == color) {
            ident = entry.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::string& ident, TColor& color)
{
    for (const TColorIdent& entry : colorIdents)
        if (rt::SameText(ident, entry.Name)) {
            color = entry.Value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color)
{
    std::string ident;
    if (ColorToIdent(color, ident))
        return ident;
    return "$" + rt::IntToHex(color, 8);
}

TColor StringToColor(const std::string& text)
{
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    return rt::StrToInt(text);
}

void GetColorValues(const std::function<void(const std::string& ident)>& proc)
{
    for (const TColorIdent& entry : colorIdents)
        proc(entry.Name);
}

} // namespace forms
