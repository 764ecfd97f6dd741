// Fonts, pens and brushes: attributes, handles made on demand, change notification.
#include "forms/drawing/graphics.h"
#include "forms/drawing/graphics_internal.h"
#include "forms/drawing/screen.h"

#include <cstring>

namespace forms {

namespace {

const char* const fontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
const char* const fontPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
const char* const penStyleNames[] = {"psSolid",       "psDash",       "psDot",
                                     "psDashDot",     "psDashDotDot", "psClear",
                                     "psInsideFrame", "psUserStyle",  "psAlternate"};
const char* const penModeNames[] = {
    "pmBlack",       "pmWhite",      "pmNop",         "pmNot",        "pmCopy",  "pmNotCopy",
    "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
    "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};
const char* const brushStyleNames[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                       "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};

constexpr int penModeROP2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                               R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                               R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                               R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};

} // namespace

const rt::TEnumInfo FontStyleInfo{"TFontStyle", fontStyleNames};
const rt::TEnumInfo FontPitchInfo{"TFontPitch", fontPitchNames};
const rt::TEnumInfo PenStyleInfo{"TPenStyle", penStyleNames};
const rt::TEnumInfo PenModeInfo{"TPenMode", penModeNames};
const rt::TEnumInfo BrushStyleInfo{"TBrushStyle", brushStyleNames};

int PenModeToROP2(TPenMode mode)
{
    return mode >= pmBlack && mode <= pmNotXor ? penModeROP2[mode] : R2_COPYPEN;
}

RT_PUBLISH(TGraphicsObject, rt::TPersistent)
RT_PUBLISH(TFont, TGraphicsObject)
RT_PUBLISH(TPen, TGraphicsObject)
RT_PUBLISH(TBrush, TGraphicsObject)

void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

// --- TFont ---------------------------------------------------------------------------------

TFontData DefaultFontData()
{
    TFontData data;
    data.Name = "MS Sans Serif";
    data.Height = -MulDiv(8, Screen().PixelsPerInch(), 72);
    return data;
}

TFont::TFont() : data_(DefaultFontData()), pixelsPerInch_(Screen().PixelsPerInch())
{
}

TFont::~TFont() = default;

void TFont::Changed()
{
    // The old handle lives until the listeners have deselected it or taken it.
    released_ = std::move(handle_);
    TGraphicsObject::Changed();
    released_.Reset();
}

void TFont::Assign(const rt::TPersistent* source)
{
    const auto* font = dynamic_cast<const TFont*>(source);
    if (font == nullptr) {
        rt::TPersistent::Assign(source);
        return;
    }
    if (font == this)
        return;
    data_ = font->data_;
    color_ = font->color_;
    // A font made for another density keeps its point size here.
    if (pixelsPerInch_ != font->pixelsPerInch_)
        data_.Height = -MulDiv(font->Size(), pixelsPerInch_, 72);
    Changed();
}

HFONT TFont::Handle()
{
    if (!handle_) {
        LOGFONTA log{};
        log.lfHeight = data_.Height;
        log.lfWeight = (data_.Style & FontStyle(fsBold)) ? FW_BOLD : FW_NORMAL;
        log.lfItalic = (data_.Style & FontStyle(fsItalic)) ? 1 : 0;
        log.lfUnderline = (data_.Style & FontStyle(fsUnderline)) ? 1 : 0;
        log.lfStrikeOut = (data_.Style & FontStyle(fsStrikeOut)) ? 1 : 0;
        log.lfCharSet = data_.Charset;
        log.lfOutPrecision = OUT_DEFAULT_PRECIS;
        log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        log.lfQuality = DEFAULT_QUALITY;
        log.lfPitchAndFamily = data_.Pitch == fpVariable ? VARIABLE_PITCH
                               : data_.Pitch == fpFixed  ? FIXED_PITCH
                                                         : DEFAULT_PITCH;
        const std::string name = data_.Name == "Default" ? DefaultFontData().Name : data_.Name;
        std::strncpy(log.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        handle_.Reset(CreateFontIndirectA(&log));
    }
    return handle_.Get();
}

void TFont::SetHandle(HFONT font)
{
    LOGFONTA log{};
    if (font == nullptr || GetObjectA(font, sizeof(log), &log) == 0)
        return;
    TFontData data;
    data.Height = log.lfHeight;
    data.Style = (log.lfWeight >= FW_BOLD ? FontStyle(fsBold) : 0) |
                 (log.lfItalic ? FontStyle(fsItalic) : 0) |
                 (log.lfUnderline ? FontStyle(fsUnderline) : 0) |
                 (log.lfStrikeOut ? FontStyle(fsStrikeOut) : 0);
    data.Charset = log.lfCharSet;
    const int pitch = log.lfPitchAndFamily & 3;
    data.Pitch = pitch == VARIABLE_PITCH ? fpVariable : pitch == FIXED_PITCH ? fpFixed : fpDefault;
    data.Name.assign(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
    data_ = data;
    Changed();
}

void TFont::SetData(const TFontData& data)
{
    if (data == data_)
        return;
    data_ = data;
    Changed();
}

void TFont::SetName(const std::string& name)
{
    if (name.empty() || name == data_.Name)
        return;
    data_.Name = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == data_.Height)
        return;
    data_.Height = height;
    Changed();
}

int TFont::Size() const
{
    return -MulDiv(data_.Height, 72, pixelsPerInch_);
}

void TFont::SetSize(int size)
{
    SetHeight(-MulDiv(size, pixelsPerInch_, 72));
}

void TFont::SetStyle(TFontStyles style)
{
    style &= 0xF;
    if (style == data_.Style)
        return;
    data_.Style = style;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    TGraphicsObject::Changed(); // the handle does not carry the colour
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == data_.Charset)
        return;
    data_.Charset = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == data_.Pitch)
        return;
    data_.Pitch = pitch;
    Changed();
}

// --- TPen ----------------------------------------------------------------------------------

void TPen::Changed()
{
    rt::TGdiObject<HPEN> old = std::move(handle_);
    TGraphicsObject::Changed();
}

void TPen::Assign(const rt::TPersistent* source)
{
    const auto* pen = dynamic_cast<const TPen*>(source);
    if (pen == nullptr) {
        rt::TPersistent::Assign(source);
        return;
    }
    if (pen == this)
        return;
    data_ = pen->data_;
    mode_ = pen->mode_;
    Changed();
}

HPEN TPen::Handle()
{
    if (!handle_ && data_.Style == psAlternate) {
        // Only a cosmetic pen sets every other pixel, and a cosmetic pen is 1 pixel wide.
        LOGBRUSH brush{BS_SOLID, static_cast<COLORREF>(ColorToRGB(data_.Color)), 0};
        handle_.Reset(ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr));
    }
    if (!handle_) {
        LOGPEN log{};
        // psSolid..psInsideFrame match PS_SOLID..PS_INSIDEFRAME; a user style without dashes
        // is solid.
        log.lopnStyle = data_.Style <= psInsideFrame ? static_cast<UINT>(data_.Style) : PS_SOLID;
        log.lopnWidth.x = data_.Width;
        log.lopnColor = static_cast<COLORREF>(ColorToRGB(data_.Color));
        handle_.Reset(CreatePenIndirect(&log));
    }
    return handle_.Get();
}

void TPen::SetHandle(HPEN pen)
{
    LOGPEN log{};
    if (pen == nullptr || GetObjectA(pen, sizeof(log), &log) == 0)
        return;
    data_.Color = static_cast<TColor>(log.lopnColor);
    data_.Width = log.lopnWidth.x;
    data_.Style = log.lopnStyle <= PS_INSIDEFRAME ? static_cast<TPenStyle>(log.lopnStyle) : psSolid;
    Changed();
}

void TPen::SetColor(TColor color)
{
    if (color == data_.Color)
        return;
    data_.Color = color;
    Changed();
}

void TPen::SetWidth(int width)
{
    if (width < 0 || width == data_.Width)
        return;
    data_.Width = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == data_.Style)
        return;
    data_.Style = style;
    Changed();
}

void TPen::SetMode(TPenMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    TGraphicsObject::Changed(); // the mode is a DC setting, not part of the handle
}

// --- TBrush --------------------------------------------------------------------------------

void TBrush::Changed()
{
    rt::TGdiObject<HBRUSH> old = std::move(handle_);
    TGraphicsObject::Changed();
}

void TBrush::Assign(const rt::TPersistent* source)
{
    const auto* brush = dynamic_cast<const TBrush*>(source);
    if (brush == nullptr) {
        rt::TPersistent::Assign(source);
        return;
    }
    if (brush == this)
        return;
    data_ = brush->data_;
    Changed();
}

HBRUSH TBrush::Handle()
{
    if (!handle_) {
        if (data_.Bitmap != nullptr)
            handle_.Reset(CreatePatternBrush(BrushPatternHandle(*data_.Bitmap)));
        if (!handle_) {
            LOGBRUSH log{};
            log.lbColor = static_cast<COLORREF>(ColorToRGB(data_.Color));
            switch (data_.Style) {
            case bsSolid:
                log.lbStyle = BS_SOLID;
                break;
            case bsClear:
                log.lbStyle = BS_HOLLOW;
                break;
            default:
                log.lbStyle = BS_HATCHED;
                log.lbHatch = static_cast<ULONG_PTR>(data_.Style - bsHorizontal);
                break;
            }
            handle_.Reset(CreateBrushIndirect(&log));
        }
    }
    return handle_.Get();
}

void TBrush::SetHandle(HBRUSH brush)
{
    LOGBRUSH log{};
    if (brush == nullptr || GetObjectA(brush, sizeof(log), &log) == 0)
        return;
    TBrushData data;
    data.Color = static_cast<TColor>(log.lbColor);
    if (log.lbStyle == BS_HOLLOW)
        data.Style = bsClear;
    else if (log.lbStyle == BS_HATCHED && log.lbHatch <= HS_DIAGCROSS)
        data.Style = static_cast<TBrushStyle>(bsHorizontal + log.lbHatch);
    data_ = data;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    if (color == data_.Color && data_.Style != bsClear)
        return;
    data_.Color = color;
    if (data_.Style == bsClear)
        data_.Style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == data_.Style)
        return;
    data_.Style = style;
    Changed();
}

void TBrush::SetBitmap(TBitmap* bitmap)
{
    if (bitmap == data_.Bitmap)
        return;
    data_.Bitmap = bitmap;
    Changed();
}

} // namespace forms
