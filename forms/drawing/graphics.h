// The drawing objects of the forms layer: colours, fonts, pens, brushes and the canvas that
// draws with them on a device context. Pictures (TGraphic and its kinds) live in graphic.h and
// the files beside it.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/handles.h"
#include "runtime/persistence/typinfo.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace forms {

// --- geometry ------------------------------------------------------------------------------

using TRect = RECT;
using TPoint = POINT;
using TSize = SIZE;

inline TRect Rect(int left, int top, int right, int bottom)
{
    return TRect{left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height)
{
    return TRect{left, top, left + width, top + height};
}
inline TPoint Point(int x, int y)
{
    return TPoint{x, y};
}

// --- colours -------------------------------------------------------------------------------

// A colour: 0x00BBGGRR, or 0x80000000 | a system colour index (COLOR_...), or one of the two
// markers clNone and clDefault.
using TColor = int32_t;

constexpr TColor SysColor(int index)
{
    return static_cast<TColor>(0x80000000u | unsigned(index));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours through GetSysColor of their low byte, others as
// they are. A hook installed with SetColorToRGBHook sees every system colour first and may
// answer it (the foundation resolves its link colours this way).
TColor ColorToRGB(TColor color);
using TColorToRGBHook = std::function<bool(TColor color, TColor& rgb)>;
// Installs (or, with an empty hook, removes) the hook; returns the one it replaces.
TColorToRGBHook SetColorToRGBHook(TColorToRGBHook hook);

// Colour texts: the identifier ("clBtnFace") where the colour has one, else "$" and eight hex
// digits. StringToColor accepts identifiers (ignoring case) and integer texts ("$FF", "255");
// anything else raises EConvertError.
std::string ColorToString(TColor color);
TColor StringToColor(const std::string& text);
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(const std::string& ident, TColor& color);
// Calls proc with every colour identifier, in the platform's order.
void GetColorValues(const std::function<void(const std::string& ident)>& proc);

// --- fonts, pens, brushes ------------------------------------------------------------------

using TNotifyEvent = std::function<void(rt::TPersistent* sender)>;

// Base of fonts, pens and brushes: a change notification and a lock for use across threads.
class TGraphicsObject : public rt::TPersistent {
    RT_PUBLISHED
public:
    TGraphicsObject() = default;
    TGraphicsObject(const TGraphicsObject&) = delete;
    TGraphicsObject& operator=(const TGraphicsObject&) = delete;

    TNotifyEvent OnChange;

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    // Whether the object's Handle has been made (and not dropped by a change since).
    virtual bool HandleAllocated() const = 0;

protected:
    // Runs OnChange. The subclass drops its handle after this, so that a canvas listening to
    // OnChange can deselect the old handle before it is deleted.
    virtual void Changed();

private:
    std::recursive_mutex mutex_;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// Set of TFontStyle, bit N standing for style N.
using TFontStyles = uint32_t;
constexpr TFontStyles FontStyle(TFontStyle style)
{
    return TFontStyles(1) << style;
}
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

extern const rt::TEnumInfo FontStyleInfo;
extern const rt::TEnumInfo FontPitchInfo;

// What makes two fonts draw alike, apart from the colour.
struct TFontData {
    int Height = 0;
    TFontPitch Pitch = fpDefault;
    TFontStyles Style = 0;
    TFontCharset Charset = DEFAULT_CHARSET;
    std::string Name;
    bool operator==(const TFontData&) const = default;
};

// The face and size used for new fonts ("MS Sans Serif", 8 points at the screen's density).
TFontData DefaultFontData();

class TFont : public TGraphicsObject {
    RT_PUBLISHED
public:
    TFont();
    ~TFont() override;

    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;
    void Assign(const TFont& source) { Assign(static_cast<const rt::TPersistent*>(&source)); }

    // The font's handle, made on first use and kept until an attribute changes.
    HFONT Handle();
    // Takes the attributes of an existing font; the handle passed stays the caller's.
    void SetHandle(HFONT font);
    bool HandleAllocated() const override { return handle_.Valid(); }

    const std::string& Name() const { return data_.Name; }
    void SetName(const std::string& name);
    // Height in pixels (negative: character height, positive: cell height).
    int Height() const { return data_.Height; }
    void SetHeight(int height);
    // Size in points: -Height * 72 / PixelsPerInch, rounded; setting it sets Height.
    int Size() const;
    void SetSize(int size);
    TFontStyles Style() const { return data_.Style; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontCharset Charset() const { return data_.Charset; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const { return data_.Pitch; }
    void SetPitch(TFontPitch pitch);
    // The density Size converts with: the screen's when the font was made.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value > 0 ? value : 96; }

    const TFontData& Data() const { return data_; }
    void SetData(const TFontData& data);

    // An object told of changes on behalf of an outside holder of the font; kept and handed
    // back, not copied by Assign.
    IUnknown* FontAdapter() const { return adapter_.Get(); }
    void SetFontAdapter(IUnknown* adapter) { adapter_ = rt::ComPtr<IUnknown>(adapter); }

    // Inside OnChange: the handle the change let go, for a listener that still has it selected
    // and deletes it once another font took its place; else empty.
    rt::TGdiObject<HFONT> TakeReleasedHandle() { return std::move(released_); }

protected:
    void Changed() override;

private:
    rt::ComPtr<IUnknown> adapter_;
    TFontData data_;
    TColor color_ = clWindowText;
    int pixelsPerInch_;
    rt::TGdiObject<HFONT> handle_;
    rt::TGdiObject<HFONT> released_;
};

// In the order of the platform's PS_ styles. psUserStyle needs dash and gap lengths, which a pen
// here does not carry, so it draws solid; psAlternate sets every other pixel (cosmetic, 1 pixel).
enum TPenStyle {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame,
    psUserStyle,
    psAlternate
};
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
extern const rt::TEnumInfo PenStyleInfo;
extern const rt::TEnumInfo PenModeInfo;
// The raster operation (R2_...) of a pen mode.
int PenModeToROP2(TPenMode mode);

struct TPenData {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    bool operator==(const TPenData&) const = default;
};

class TPen : public TGraphicsObject {
    RT_PUBLISHED
public:
    TPen() = default;

    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;
    void Assign(const TPen& source) { Assign(static_cast<const rt::TPersistent*>(&source)); }

    HPEN Handle();
    // Takes the attributes of an existing pen; the handle passed stays the caller's.
    void SetHandle(HPEN pen);
    bool HandleAllocated() const override { return handle_.Valid(); }

    TColor Color() const { return data_.Color; }
    void SetColor(TColor color);
    int Width() const { return data_.Width; }
    void SetWidth(int width);
    TPenStyle Style() const { return data_.Style; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode mode);

    const TPenData& Data() const { return data_; }

protected:
    void Changed() override;

private:
    TPenData data_;
    TPenMode mode_ = pmCopy;
    rt::TGdiObject<HPEN> handle_;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
extern const rt::TEnumInfo BrushStyleInfo;

class TBitmap;

struct TBrushData {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    TBitmap* Bitmap = nullptr;
    bool operator==(const TBrushData&) const = default;
};

class TBrush : public TGraphicsObject {
    RT_PUBLISHED
public:
    TBrush() = default;

    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;
    void Assign(const TBrush& source) { Assign(static_cast<const rt::TPersistent*>(&source)); }

    HBRUSH Handle();
    // Takes the attributes of an existing solid, hollow or hatched brush; the handle passed
    // stays the caller's.
    void SetHandle(HBRUSH brush);
    bool HandleAllocated() const override { return handle_.Valid(); }

    TColor Color() const { return data_.Color; }
    // Setting a colour makes a clear brush solid.
    void SetColor(TColor color);
    TBrushStyle Style() const { return data_.Style; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap, not owned: it must outlive the brush or be replaced first.
    TBitmap* Bitmap() const { return data_.Bitmap; }
    void SetBitmap(TBitmap* bitmap);

    const TBrushData& Data() const { return data_; }

protected:
    void Changed() override;

private:
    TBrushData data_;
    rt::TGdiObject<HBRUSH> handle_;
};

// --- canvas --------------------------------------------------------------------------------

class TGraphic;

// Raster operations of CopyRect.
using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// Drawing on a device context with a font, a pen and a brush. The device context is borrowed
// (SetHandle: never deleted or released by the canvas), owned (TakeHandle: deleted), or made by
// a descendant on demand (CreateHandle: a window's DC, a bitmap's memory DC). Font, pen and
// brush are selected into the DC only when an operation needs them, and deselected when they
// change or the DC goes.
class TCanvas : public rt::TPersistent {
    RT_PUBLISHED
public:
    TCanvas();
    explicit TCanvas(HDC borrowed);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context; a descendant makes it here on first use. EInvalidOperation "Canvas
    // does not allow drawing" when there is none.
    HDC Handle();
    // The device context with the font selected and its colour set, for the Windows text
    // functions; the font stays selected until it changes.
    HDC TextHandle();
    void SetHandle(HDC borrowed);
    void TakeHandle(rt::TMemoryDC owned);
    bool HandleAllocated() const { return handle_ != nullptr; }

    TFont& Font() { return font_; }
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    // Copies of the given objects (Assign). An equal font keeps its handle selected, and one
    // that differs only in colour too: selecting a font again is costly on some displays.
    void SetFont(const TFont& font);
    void SetPen(const TPen& pen) { pen_.Assign(pen); }
    void SetBrush(const TBrush& brush) { brush_.Assign(brush); }

    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
    // ExtTextOut options of TextOut and TextRect (ETO_...).
    int TextFlags() const { return textFlags_; }
    void SetTextFlags(int flags) { textFlags_ = flags; }

    // Serialises drawing from several threads; counted and reentrant.
    void Lock();
    bool TryLock();
    void Unlock();
    int LockCount() const { return lockCount_; }

    // Forgets what is selected: the next operation selects font, pen and brush again.
    void Refresh();

    // The clip box of the device context in logical units.
    TRect ClipRect();
    TPoint PenPos();
    void SetPenPos(TPoint position) { MoveTo(position.x, position.y); }

    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    // The dotted focus frame (drawn by inverting: drawing it twice restores the pixels).
    void DrawFocusRect(const TRect& rect);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
    void Polygon(std::span<const TPoint> points);
    void Polyline(std::span<const TPoint> points);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // A pixel's colour; -1 (as GetPixel's CLR_INVALID) outside the clip region.
    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor color);

    TSize TextExtent(const std::string& text);
    TSize TextExtent(const std::wstring& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
    // Draws the text with its top-left corner at x, y; the background is filled with the brush
    // unless its style is bsClear. The pen position moves to the end of the text.
    void TextOut(int x, int y, const std::string& text);
    void TextOut(int x, int y, const std::wstring& text);
    // Draws the text at x, y clipped to rect; a brush that is not clear fills rect first.
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    void TextRect(const TRect& rect, int x, int y, const std::wstring& text);

    // Draws a picture at its own size, or stretched into rect; an empty picture draws nothing.
    void Draw(int x, int y, TGraphic& graphic);
    void StretchDraw(const TRect& rect, TGraphic& graphic);
    // Copies (stretching) a rectangle of another canvas with CopyMode.
    void CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source);

    // Run before and after each drawing operation (a bitmap learns that its pixels changed).
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    enum TCanvasStates : unsigned {
        csHandleValid = 1,
        csFontValid = 2,
        csPenValid = 4,
        csBrushValid = 8
    };
    // Makes sure the DC exists and the named objects are selected.
    void RequiredState(unsigned state);
    // Descendants that make their DC on demand override this and call SetHandle or TakeHandle.
    virtual void CreateHandle() {}
    // Deselects everything and lets go of the DC (released by the owner's own means).
    void DropHandle();
    virtual void Changing();
    virtual void Changed();

private:
    void FontChanged();
    void PenChanged();
    void BrushChanged();
    void DeselectHandles();

    HDC handle_ = nullptr;
    rt::TMemoryDC owned_;
    unsigned state_ = 0;
    // A font that changed while selected: it stays selected until the next one replaces it,
    // which saves selecting a stand-in in between (selecting a font is costly on some displays).
    rt::TGdiObject<HFONT> retiredFont_;
    TFont font_;
    TPen pen_;
    TBrush brush_;
    TCopyMode copyMode_ = cmSrcCopy;
    int textFlags_ = 0;
    std::recursive_mutex lock_;
    int lockCount_ = 0;
};

// A canvas on a window's client area: the DC comes from GetDC on first use and goes back with
// ReleaseDC when the window changes, FreeHandle is called or the canvas goes.
class TWindowCanvas : public TCanvas {
    RT_PUBLISHED
public:
    TWindowCanvas() = default;
    explicit TWindowCanvas(HWND window) : window_(window) {}
    ~TWindowCanvas() override;

    HWND Window() const { return window_; }
    void SetWindow(HWND window);
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    HWND window_ = nullptr;
    rt::TWindowDC windowDC_{nullptr, nullptr};
};

} // namespace forms
