// The text layer: a literal text or one supplied by name, with a style, alignment, wrapping and
// ellipsis.
#include "forms/drawing/bitmap.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

using forms::TRect;
using namespace xmlgraphic;

TXMLGraphicText::TXMLGraphicText(TXMLGraphic& owner)
    : TBaseSizableXMLGraphicLayer(owner), style_(std::make_unique<TStyleObject>())
{
}

TXMLGraphicText::~TXMLGraphicText() = default;

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicText::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicText>(owner);
}

void TXMLGraphicText::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseSizableXMLGraphicLayer::LoadFromXML(element, depth);
    style_->Clear();
    name_ = GetXMLAttributeString("Name", element, {});
    if (FindXMLAttribute("Value", element, text_))
        state_ = tsLiteral;
    else {
        text_.clear();
        state_ = tsToFetch;
    }
    const std::string ellipsis = GetXMLAttributeString("Ellipsis", element, {});
    Ellipsis = rt::SameText(ellipsis, "Path")   ? tePath
               : rt::SameText(ellipsis, "End")  ? teEnd
               : rt::SameText(ellipsis, "Word") ? teWord
                                                : teNone;
    const std::string align = GetXMLAttributeString("Align", element, {});
    Align = rt::SameText(align, "Right")  ? taRight
            : rt::SameText(align, "Left") ? taLeft
                                          : taCenter;
    const std::string valign = GetXMLAttributeString("VAlign", element, {});
    VAlign = rt::SameText(valign, "Bottom")                                     ? tvBottom
             : rt::SameText(valign, "Middle") || rt::SameText(valign, "Center") ? tvMiddle
                                                                                : tvTop;
    Wrap = GetXMLAttributeBoolean("Wrap", element, false);
    ForEachXMLAttribute(element, [this](const std::string& name, const std::string& value) {
        style_->Attributes().Add(name + "=" + value);
    });
    style_->LoadFromAttributes("font");
    IgnoreWhenEmpty = GetXMLAttributeInteger("IgnoreWhenEmpty", element, 0) != 0;
}

void TXMLGraphicText::Assign(const rt::TPersistent* source)
{
    TBaseSizableXMLGraphicLayer::Assign(source);
    if (const auto* text = dynamic_cast<const TXMLGraphicText*>(source)) {
        style_->Assign(*text->style_);
        name_ = text->name_;
        Align = text->Align;
        VAlign = text->VAlign;
        Wrap = text->Wrap;
        text_ = text->text_;
        state_ = text->state_;
        Ellipsis = text->Ellipsis;
        IgnoreWhenEmpty = text->IgnoreWhenEmpty;
    }
}

void TXMLGraphicText::ResetCache()
{
    if (state_ == tsFetched) {
        state_ = tsToFetch;
        text_.clear();
    }
}

const std::string& TXMLGraphicText::GetText()
{
    if (state_ == tsToFetch && Owner().OnExternalData) {
        TXMLGraphicTextExternalData request(name_);
        Owner().OnExternalData(Owner(), request);
        text_ = request.Text;
        state_ = tsFetched;
    }
    return text_;
}

UINT TXMLGraphicText::GetDrawTextFlags() const
{
    UINT flags = Align == taRight ? DT_RIGHT : Align == taCenter ? DT_CENTER : DT_LEFT;
    flags |= VAlign == tvBottom ? DT_BOTTOM : VAlign == tvMiddle ? DT_VCENTER : DT_TOP;
    flags |= Wrap ? DT_WORDBREAK : DT_SINGLELINE;
    if (Ellipsis == teEnd)
        flags |= DT_END_ELLIPSIS;
    else if (Ellipsis == tePath)
        flags |= DT_PATH_ELLIPSIS;
    else if (Ellipsis == teWord)
        flags |= DT_WORD_ELLIPSIS;
    return flags;
}

TRect TXMLGraphicText::MeasureText()
{
    forms::TBitmap bitmap(1, 1);
    forms::TCanvas& canvas = bitmap.Canvas();
    style_->State().SelectInto(canvas);
    const std::string text = GetText();
    // An empty text still has the height of a line.
    const std::string measured = text.empty() ? std::string(" ") : text;
    TRect r{};
    const HDC dc = canvas.Handle();
    {
        const rt::TSelectObject font(dc, canvas.Font().Handle());
        DrawTextA(dc, measured.data(), int(measured.size()), &r, DT_CALCRECT | GetDrawTextFlags());
    }
    if (text.empty())
        r.right = r.left;
    return r;
}

int TXMLGraphicText::Width() const
{
    auto* self = const_cast<TXMLGraphicText*>(this);
    if (IgnoreWhenEmpty && self->GetText().empty())
        return 0;
    return ClampCoordinate((long long)RectWidth(self->MeasureText()) +
                           ToPixelsDef(Evaluate(leftText_, 0), 0));
}

int TXMLGraphicText::Height() const
{
    return RectHeight(const_cast<TXMLGraphicText*>(this)->MeasureText());
}

void TXMLGraphicText::Draw(forms::TCanvas& canvas, const TRect& container)
{
    TCanvasLock lock(canvas);
    TRect r = ComputeLayerRect(container);
    if (Align != taLeft)
        r.right = container.right;
    if (VAlign != tvTop)
        r.bottom = container.bottom;
    const HDC dc = canvas.Handle();
    if (!RectVisible(dc, &r))
        return;
    TDCStateGuard state(dc, &canvas);
    style_->State().SelectInto(canvas);
    canvas.Brush().SetStyle(forms::bsClear);
    const std::string text = GetText();
    TRect box = r;
    if (!Wrap && Align == taCenter) {
        const int w = canvas.TextWidth(text);
        const int d = RectWidth(r) - w;
        const TRect centred = forms::Bounds(r.left + d - d / 2, r.top, w, RectHeight(r));
        IntersectRect(&box, &centred, &r);
    }
    const rt::TSelectObject selectedFont(dc, canvas.Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, COLORREF(forms::ColorToRGB(canvas.Font().Color())));
    DrawTextA(dc, text.data(), int(text.size()), &box, GetDrawTextFlags());
}
