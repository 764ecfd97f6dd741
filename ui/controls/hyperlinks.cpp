#include "ui/controls/hyperlinks.h"

#include "forms/framework/menus.h"
#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "runtime/core/handles.h"
#include "ui/controls/cursorpos.h"
#include "ui/bitmaps/drawingtools.h"

namespace ui {

using namespace forms;

namespace {
const char* const ellipsisNames[] = {"elNone", "elEnd", "elPath"};
const char* const verticalAlignmentNames[] = {"vaTop", "vaCenter", "vaBottom"};
} // namespace

const rt::TEnumInfo EllipsisInfo{"TEllipsis", ellipsisNames};
const rt::TEnumInfo VerticalAlignmentInfo{"TVerticalAlignment", verticalAlignmentNames};

// AutoSize is the link's own; it, Cursor and TabStop declare what a new link starts with.
RT_PUBLISH(
    THyperLink, TCustomControl,
    rt::BooleanProp("AutoSize").Access<&Self::AutoSize, &Self::SetAutoSize>().WithDefault(true),
    rt::IntegerProp("Cursor").Access<&Self::Cursor, &Self::SetCursor>().WithDefault(crHandPoint),
    rt::BooleanProp("TabStop").Access<&Self::TabStop, &Self::SetTabStop>().WithDefault(true),
    rt::BooleanProp("WordWrap").Access<&Self::WordWrap, &Self::SetWordWrap>(),
    rt::EnumerationProp("Ellipsis", EllipsisInfo)
        .Access<&Self::Ellipsis, &Self::SetEllipsis>()
        .WithDefault(elNone),
    rt::IntegerProp("LinkColor")
        .Access<&Self::LinkColor, &Self::SetLinkColor>()
        .WithDefault(clLinkColor),
    rt::BooleanProp("ForceUnderline")
        .Access<&Self::ForceUnderline, &Self::SetForceUnderline>()
        .WithDefault(true),
    rt::BooleanProp("Hottrack").Access<&Self::Hottrack, &Self::SetHottrack>().WithDefault(false),
    rt::ClassProp<TFont>("HottrackFont")
        .Access<&Self::HottrackFontPtr, &Self::SetHottrackFontPtr>(),
    rt::EnumerationProp("VerticalAlignment", VerticalAlignmentInfo)
        .Access<&Self::VerticalAlignment, &Self::SetVerticalAlignment>()
        .WithDefault(vaTop),
    FORMS_BIDI_PROPS, FORMS_DRAG_PROPS, FORMS_FONT_CONSTRAINTS_PROPS,
    rt::ClassProp<TPopupMenu>("PopupMenu").Access<&Self::PopupMenu, &Self::SetPopupMenu>())

namespace {

constexpr unsigned kHoverPollMs = 55;

// A font object made from a font's description, deleted with this.
class TPaintFont {
public:
    explicit TPaintFont(TFont& source, bool underline)
    {
        LOGFONTA description{};
        GetObjectA(source.Handle(), sizeof(description), &description);
        if (underline)
            description.lfUnderline = TRUE;
        font_.Reset(CreateFontIndirectA(&description));
    }
    HFONT Get() const { return font_.Get(); }

private:
    rt::TGdiObject<HFONT> font_;
};

} // namespace

THyperLink::THyperLink(TComponent* owner) : TCustomControl(owner)
{
    controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    SetCursor(crHandPoint);
    SetDoubleBuffered(true);
    SetBounds(Left(), Top(), 65, 17);
    SetTabStop(true);
    autoSize_ = true;
    linkColor_ = clLinkColor;
    AdjustBounds();
    forceUnderline_ = true;
    hottrackFont_ = std::make_unique<TFont>();
    hottrackFont_->OnChange = [this](rt::TPersistent* sender) { HottrackFontChanged(sender); };
    hoverTimer_ = new TTimer(this);
    hoverTimer_->SetEnabled(false);
    hoverTimer_->SetInterval(kHoverPollMs);
    hoverTimer_->SetOnTimer([this](rt::TPersistent*) { UpdateMouseInside(); });
}

THyperLink::~THyperLink()
{
    hottrackFont_->OnChange = nullptr;
}

UINT THyperLink::DrawFlags() const
{
    UINT flags = DT_NOPREFIX | DT_NOCLIP;
    flags |= wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE;
    if (ellipsis_ == elEnd)
        flags |= DT_END_ELLIPSIS;
    else if (ellipsis_ == elPath)
        flags |= DT_PATH_ELLIPSIS;
    return flags;
}

void THyperLink::AdjustBounds()
{
    if ((ComponentState() & (csLoading | csReading)) || !autoSize_)
        return;
    TFont& font = Hot() ? *hottrackFont_ : Font();
    const std::string caption = Caption().empty() ? std::string(" ") : Caption();
    RECT box{0, 0, 4096, 4096};
    {
        const rt::TWindowDC dc;
        const rt::TSelectObject selected(dc.Get(), font.Handle());
        DrawTextA(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &box,
                  DrawFlags() | DT_CALCRECT);
    }
    const int width = Caption().empty() ? 0 : box.right - box.left;
    SetBounds(Left(), Top(), width + 2, box.bottom - box.top + 2);
}

void THyperLink::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustBounds();
}

void THyperLink::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    AdjustBounds();
}

void THyperLink::SetEllipsis(TEllipsis value)
{
    if (value == ellipsis_)
        return;
    ellipsis_ = value;
    Invalidate();
}

void THyperLink::SetLinkColor(TColor value)
{
    if (value == linkColor_)
        return;
    linkColor_ = value;
    Invalidate();
}

void THyperLink::SetForceUnderline(bool value)
{
    forceUnderline_ = value;
    Invalidate();
}

void THyperLink::SetHottrack(bool value)
{
    hottrack_ = value;
    Invalidate();
}

void THyperLink::SetVerticalAlignment(TVerticalAlignment value)
{
    if (value == verticalAlignment_)
        return;
    verticalAlignment_ = value;
    Invalidate();
}

void THyperLink::HottrackFontChanged(rt::TPersistent*)
{
    if (Hot()) {
        AdjustBounds();
        Invalidate();
    }
}

void THyperLink::UpdateMouseInside()
{
    POINT point{};
    bool inside = false;
    if (GetMouseCursorPos(point)) {
        const TPoint client = ScreenToClient(TPoint{point.x, point.y});
        inside = client.x >= 0 && client.y >= 0 && client.x < Width() && client.y < Height();
    }
    if (inside == mouseInside_)
        return;
    mouseInside_ = inside;
    if (hottrack_) {
        // Polling notices the mouse leaving when no further message comes.
        hoverTimer_->SetEnabled(false);
        hoverTimer_->SetEnabled(inside);
        AdjustBounds();
        Invalidate();
    }
}

void THyperLink::Loaded()
{
    TCustomControl::Loaded();
    AdjustBounds();
}

void THyperLink::KeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_RETURN) {
        key = 0;
        Click();
        return;
    }
    TCustomControl::KeyDown(key, shift);
}

void THyperLink::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_WANTSPECIALKEY:
        if (message.WParam == VK_RETURN) {
            message.Result = 1;
            return;
        }
        break;
    case CM_PARENTFONTCHANGED:
        if (ParentFont() && Parent() != nullptr) {
            // The hot font follows the parent's face and size but keeps its style and colour.
            const TFont* source = message.LParam != 0
                                      ? reinterpret_cast<const TFont*>(message.LParam)
                                      : &Parent()->Font();
            const TFontStyles style = hottrackFont_->Style();
            const TColor color = hottrackFont_->Color();
            hottrackFont_->Assign(*source);
            hottrackFont_->SetStyle(style);
            hottrackFont_->SetColor(color);
        }
        break;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(message);
        AdjustBounds();
        Invalidate();
        return;
    case CM_ENABLEDCHANGED:
    case CM_FOCUSCHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        Invalidate();
        return;
    case WM_WINDOWPOSCHANGED:
        Invalidate();
        break;
    case WM_MOUSEMOVE:
        UpdateMouseInside();
        break;
    case WM_ERASEBKGND: {
        const auto dc = reinterpret_cast<HDC>(message.WParam);
        const bool ownWindow = HandleAllocated() && WindowFromDC(dc) == Handle();
        if (!(backgroundPainted_ && DoubleBuffered() && ownWindow))
            PaintParentBackground(Handle(), dc);
        backgroundPainted_ = true;
        message.Result = 1;
        return;
    }
    }
    TCustomControl::Dispatch(message);
}

void THyperLink::Paint()
{
    TRect box = ClientRect();
    OffsetRect(&box, 1, 1);
    TFont& source = Hot() ? *hottrackFont_ : Font();
    const TPaintFont font(source, !Hot() && !hottrack_ && forceUnderline_);
    const HDC dc = Canvas().Handle();
    const rt::TSelectObject selected(dc, font.Get());
    const std::string caption = Caption();
    if (verticalAlignment_ != vaTop) {
        RECT measured = box;
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                  DrawFlags() | DT_CALCRECT);
        const int room = (box.bottom - box.top) - (measured.bottom - measured.top);
        OffsetRect(&box, 0, verticalAlignment_ == vaCenter ? room / 2 : room);
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(dc);
    if (Enabled()) {
        const TColor color = Hot() ? hottrackFont_->Color() : linkColor_;
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &box, DrawFlags());
    } else {
        RECT shifted = box;
        OffsetRect(&shifted, 1, 1);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &shifted, DrawFlags());
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &box, DrawFlags());
    }
    // The focus rectangle unless the keyboard cues are hidden.
    if (Focused() && !(SendMessageA(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        const RECT client = ClientRect();
        DrawFocusRect(dc, &client);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

} // namespace ui
