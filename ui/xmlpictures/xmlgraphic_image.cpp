// The image layer and its stretch information: pictures supplied by name, drawn as nine-slice
// sprites.
#include "forms/drawing/icon.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/bitmaps/qpxspritebitmap.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

using forms::TRect;
using namespace xmlgraphic;

// ---- external data and holder ------------------------------------------------------------------

TXMLGraphicImageExternalData::~TXMLGraphicImageExternalData()
{
    if (owns_)
        delete graphic_;
}

void TXMLGraphicImageExternalData::SetGraphic(forms::TGraphic* graphic, bool owns)
{
    if (owns_ && graphic_ != graphic)
        delete graphic_;
    graphic_ = nullptr;
    owns_ = false;
    if (graphic) {
        graphic_ = graphic;
        owns_ = owns;
    }
}

forms::TGraphic* TXMLGraphicImageExternalData::TakeGraphic(bool& owns)
{
    owns = owns_;
    owns_ = false;
    return std::exchange(graphic_, nullptr);
}

void TGraphicHolder::Reset(forms::TGraphic* graphic, bool owns)
{
    if (owns_ && graphic_ != graphic)
        delete graphic_;
    graphic_ = graphic;
    owns_ = graphic && owns;
}

// ---- stretch information -----------------------------------------------------------------------

void TImageStretchInfos::LoadFromXML(IXMLDOMNode* element)
{
    NoStretch = GetXMLAttributeInteger("NoStretch", element, 0) != 0;
    const int width = GetXMLAttributeInteger("Width", element, -1);
    if (width == -1) {
        MinWidth = GetXMLAttributeInteger("MinWidth", element, 0);
        MaxWidth = GetXMLAttributeInteger("MaxWidth", element, 2147483647);
    } else
        MinWidth = MaxWidth = width;
    const int height = GetXMLAttributeInteger("Height", element, -1);
    if (height == -1) {
        MinHeight = GetXMLAttributeInteger("MinHeight", element, 0);
        MaxHeight = GetXMLAttributeInteger("MaxHeight", element, 2147483647);
    } else
        MinHeight = MaxHeight = height;
    TopLineHeight = GetXMLAttributeInteger("TopLineHeight", element, 0);
    BottomLineHeight = GetXMLAttributeInteger("BottomLineHeight", element, 0);
    LeftColumnWidth = GetXMLAttributeInteger("LeftColumnWidth", element, 0);
    RightColumnWidth = GetXMLAttributeInteger("RightColumnWidth", element, 0);
    Proportional = GetXMLAttributeInteger("Proportional", element, 0) != 0;
}

void TImageStretchInfos::GetImageRect(const forms::TGraphic* picture, TRect& rect) const
{
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0 || RectWidth(rect) <= 0 ||
        RectHeight(rect) <= 0)
        return;
    int width = RectWidth(rect);
    int height = RectHeight(rect);
    if (NoStretch) {
        width = picture->Width();
        height = picture->Height();
    } else if (Proportional) {
        const float e = float(width) / float(height);
        const float f = float(picture->Width()) / float(picture->Height());
        if (e > f)
            width = ClampCoordinate((long long)(float(height) * f));
        else if (e < f)
            height = ClampCoordinate((long long)(float(width) / f));
    }
    if (width < MinWidth)
        width = MinWidth;
    else if (width > MaxWidth)
        width = MaxWidth;
    if (height < MinHeight)
        height = MinHeight;
    else if (height > MaxHeight)
        height = MaxHeight;
    rect.right = ClampCoordinate((long long)rect.left + width);
    rect.bottom = ClampCoordinate((long long)rect.top + height);
}

std::unique_ptr<TQPXSpriteBitmap> TImageStretchInfos::CreateSprite(forms::TGraphic& picture) const
{
    std::unique_ptr<TQPXSpriteBitmap> made;
    TQPXSpriteBitmap* sprite = dynamic_cast<TQPXSpriteBitmap*>(&picture);
    if (!sprite) {
        made = std::make_unique<TQPXSpriteBitmap>();
        sprite = made.get();
        if (auto* bitmap = dynamic_cast<forms::TBitmap*>(&picture)) {
            sprite->SetBitmap(bitmap);
            if (bitmap->TransparentMode() == forms::tmFixed)
                sprite->SetTransparentColor(bitmap->TransparentColor());
            sprite->forms::TGraphic::SetTransparent(bitmap->Transparent());
        } else {
            // An icon picks the image of the fixed size asked for before it is copied.
            if (auto* icon = dynamic_cast<forms::TIcon*>(&picture);
                icon && !icon->HandleAllocated()) {
                if (MinWidth == MaxWidth)
                    icon->SetWidth(MinWidth);
                if (MinHeight == MaxHeight)
                    icon->SetHeight(MinHeight);
            }
            TQPXBitmap copy;
            copy.Assign(&picture);
            sprite->SetBitmap(&copy);
        }
    }
    rt::TStringList grid;
    if (sprite->Bitmap())
        BuildSpriteGrid(TopLineHeight, BottomLineHeight, LeftColumnWidth, RightColumnWidth,
                        *sprite->Bitmap(), grid);
    sprite->LoadGrid(grid);
    return made;
}

// ---- image layer -------------------------------------------------------------------------------

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicImage::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicImage>(owner);
}

void TXMLGraphicImage::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseSizableXMLGraphicLayer::LoadFromXML(element, depth);
    picture_.Reset();
    loaded_ = false;
    name_ = GetXMLAttributeString("Name", element, {});
    xPos_ = GetXMLAttributeString("XPos", element, "0");
    yPos_ = GetXMLAttributeString("YPos", element, "0");
    stretchInfos_ = TImageStretchInfos();
    if (TXMLNode info = FindXMLChild(element, "StretchInfo"))
        stretchInfos_.LoadFromXML(info.Get());
    LoadImage();
    MakeSprite();
}

void TXMLGraphicImage::MakeSprite()
{
    if (!picture_.Get())
        return;
    if (std::unique_ptr<TQPXSpriteBitmap> sprite = stretchInfos_.CreateSprite(*picture_.Get()))
        picture_.Reset(sprite.release(), true);
}

forms::TGraphic* TXMLGraphicImage::LoadImage()
{
    if (!loaded_ && Owner().OnExternalData) {
        TXMLGraphicImageExternalData request(name_);
        Owner().OnExternalData(Owner(), request);
        bool owns = false;
        forms::TGraphic* graphic = request.TakeGraphic(owns);
        picture_.Reset(graphic, owns);
        loaded_ = true;
        MakeSprite();
    }
    return picture_.Get();
}

void TXMLGraphicImage::ResetCache()
{
    picture_.Reset();
    loaded_ = false;
}

rt::Variant TXMLGraphicImage::ResolveVariable(const std::string& name,
                                              const rt::Variant& defaultValue)
{
    if (rt::SameText(name, "Width"))
        return Width();
    if (rt::SameText(name, "Height"))
        return Height();
    return TBaseSizableXMLGraphicLayer::ResolveVariable(name, defaultValue);
}

int TXMLGraphicImage::Extent(bool horizontal)
{
    forms::TGraphic* picture = LoadImage();
    if (!picture)
        return horizontal ? TBaseSizableXMLGraphicLayer::Width()
                          : TBaseSizableXMLGraphicLayer::Height();
    TRect r = forms::Rect(0, 0, picture->Width(), picture->Height());
    stretchInfos_.GetImageRect(picture, r);
    const int position = ToPixelsDef(Evaluate(horizontal ? xPos_ : yPos_, 0), 0);
    return ClampCoordinate((long long)(horizontal ? RectWidth(r) : RectHeight(r)) + position);
}

int TXMLGraphicImage::Width() const
{
    return const_cast<TXMLGraphicImage*>(this)->Extent(true);
}

int TXMLGraphicImage::Height() const
{
    return const_cast<TXMLGraphicImage*>(this)->Extent(false);
}

bool TXMLGraphicImage::Empty() const
{
    forms::TGraphic* picture = const_cast<TXMLGraphicImage*>(this)->LoadImage();
    return !picture || picture->Empty();
}

bool TXMLGraphicImage::Transparent() const
{
    forms::TGraphic* picture = const_cast<TXMLGraphicImage*>(this)->LoadImage();
    return !picture || picture->Transparent();
}

void TXMLGraphicImage::Draw(forms::TCanvas& canvas, const TRect& container)
{
    TCanvasLock lock(canvas);
    forms::TGraphic* picture = LoadImage();
    if (!picture)
        return;
    const int cw = RectWidth(container);
    const int ch = RectHeight(container);
    TRect s = forms::Rect(0, 0, cw, ch);
    stretchInfos_.GetImageRect(picture, s);
    auto place = [this](const std::string& text, const char* farKeyword, int space) {
        if (rt::SameText(text, farKeyword))
            return space;
        if (rt::SameText(text, "Center"))
            return space / 2;
        const int v = ToPixelsDef(ResolveVariable(text, 0), 0);
        return v >= 0 ? v : ClampCoordinate((long long)space + v);
    };
    const int x = place(xPos_, "Right", cw - RectWidth(s));
    const int y = place(yPos_, "Bottom", ch - RectHeight(s));
    TRect r = forms::Bounds(x, y, RectWidth(s), RectHeight(s));
    stretchInfos_.GetImageRect(picture, r);
    OffsetRect(&r, container.left, container.top);
    const TRect clip = canvas.ClipRect();
    TRect visible{};
    if (IntersectRect(&visible, &r, &clip))
        picture->Draw(canvas, r);
}

void TXMLGraphicImage::Assign(const rt::TPersistent* source)
{
    TBaseSizableXMLGraphicLayer::Assign(source);
    const auto* image = dynamic_cast<const TXMLGraphicImage*>(source);
    if (!image)
        return;
    name_ = image->name_;
    loaded_ = image->loaded_;
    xPos_ = image->xPos_;
    yPos_ = image->yPos_;
    picture_.Reset();
    if (forms::TGraphic* picture = image->picture_.Get()) {
        std::unique_ptr<forms::TGraphic> copy = NewGraphicOfClass(*picture);
        copy->Assign(picture);
        picture_.Reset(copy.release(), true);
    }
    stretchInfos_.Assign(image->stretchInfos_);
}
