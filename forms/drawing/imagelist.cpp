// TCustomImageList over comctl32's image lists.
#include "forms/drawing/imagelist.h"

#include "forms/drawing/icon.h"
#include "runtime/core/handles.h"

#include <algorithm>

namespace forms {

RT_PUBLISH(TCustomImageList, rt::TPersistent)

namespace {

COLORREF ListColor(TColor color)
{
    return color == clNone      ? CLR_NONE
           : color == clDefault ? CLR_DEFAULT
                                : COLORREF(ColorToRGB(color));
}

} // namespace

TCustomImageList::TCustomImageList(int width, int height) : width_(width), height_(height)
{
}

TChangeLink::~TChangeLink()
{
    if (sender_ != nullptr)
        sender_->UnRegisterChanges(this);
}

TCustomImageList::~TCustomImageList()
{
    // A link's handler may unregister other links: take the list first.
    const std::vector<TChangeLink*> links = std::move(links_);
    links_.clear();
    for (TChangeLink* link : links)
        link->sender_ = nullptr;
    for (TChangeLink* link : links)
        if (link->OnFree)
            link->OnFree(this);
    if (handle_ != nullptr)
        ImageList_Destroy(handle_);
}

HIMAGELIST TCustomImageList::Handle()
{
    if (handle_ == nullptr) {
        handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4);
        if (handle_ == nullptr)
            throw rt::EOutOfResources("Out of system resources");
        ImageList_SetBkColor(handle_, ListColor(bkColor_));
    }
    return handle_;
}

void TCustomImageList::Changed()
{
    if (OnChange)
        OnChange(this);
    // A handler may unregister (or free) links: call only those still registered.
    const std::vector<TChangeLink*> links = links_;
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end() && link->OnChange)
            link->OnChange(this);
}

void TCustomImageList::RegisterChanges(TChangeLink* link)
{
    if (link == nullptr || link->sender_ == this)
        return;
    if (link->sender_ != nullptr)
        link->sender_->UnRegisterChanges(link);
    link->sender_ = this;
    links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link)
{
    if (link == nullptr)
        return;
    const auto found = std::find(links_.begin(), links_.end(), link);
    if (found == links_.end())
        return;
    links_.erase(found);
    link->sender_ = nullptr;
}

void TCustomImageList::SetSize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    if (handle_ != nullptr) {
        ImageList_Destroy(handle_);
        handle_ = nullptr;
    }
    width_ = width;
    height_ = height;
    Changed();
}

int TCustomImageList::Count() const
{
    return handle_ != nullptr ? ImageList_GetImageCount(handle_) : 0;
}

int TCustomImageList::Add(TBitmap& image, TBitmap* mask)
{
    // The list keeps its own copies; the bitmaps must not stay selected in their canvases.
    image.Canvas().FreeContext();
    if (mask != nullptr)
        mask->Canvas().FreeContext();
    const int index =
        ImageList_Add(Handle(), image.Handle(), mask != nullptr ? mask->Handle() : nullptr);
    Changed();
    return index;
}

int TCustomImageList::AddMasked(TBitmap& image, TColor maskColor)
{
    // ImageList_AddMasked blacks out the masked pixels of the bitmap it is given: use a copy.
    TBitmap copy;
    copy.Assign(&image);
    if (copy.PixelFormat() != pf24bit)
        copy.SetPixelFormat(pf24bit);
    copy.Canvas().FreeContext();
    const int index = ImageList_AddMasked(Handle(), copy.Handle(), COLORREF(ColorToRGB(maskColor)));
    Changed();
    return index;
}

int TCustomImageList::AddIcon(TIcon& icon)
{
    const int index = ImageList_ReplaceIcon(Handle(), -1, icon.Handle());
    Changed();
    return index;
}

void TCustomImageList::Delete(int index)
{
    if (handle_ != nullptr && ImageList_Remove(handle_, index))
        Changed();
}

void TCustomImageList::Clear()
{
    if (handle_ != nullptr && ImageList_Remove(handle_, -1))
        Changed();
}

void TCustomImageList::SetBkColor(TColor color)
{
    if (color == bkColor_)
        return;
    bkColor_ = color;
    if (handle_ != nullptr)
        ImageList_SetBkColor(handle_, ListColor(color));
    Changed();
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled)
{
    if (handle_ == nullptr || index < 0 || index >= Count())
        return;
    const HDC dc = canvas.Handle();
    if (enabled) {
        ImageList_DrawEx(handle_, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
        return;
    }
    // Disabled: the image's opaque shape, first in the highlight colour one pixel down and
    // right, then in the shadow colour in place.
    TBitmap shape(width_, height_, pf24bit);
    shape.Canvas().Brush().SetColor(clWhite);
    shape.Canvas().FillRect(Rect(0, 0, width_, height_));
    ImageList_DrawEx(handle_, index, shape.Canvas().Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE,
                     ILD_MASK);
    // The mask: black where the image is opaque. Make it monochrome for the raster operation.
    TBitmap mono;
    mono.Assign(&shape);
    mono.SetPixelFormat(pf1bit);
    const HDC source = mono.Canvas().Handle();
    const COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = ::SetBkColor(dc, RGB(255, 255, 255));
    // Paints the pattern brush where the mask is black, keeps the target where it is white.
    constexpr DWORD ropPSDPxax = 0x00B8074A;
    for (const auto& [offset, color] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}}) {
        rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(COLORREF(ColorToRGB(color))));
        const rt::TSelectObject selected(dc, brush.Get());
        BitBlt(dc, x + offset, y + offset, width_, height_, source, 0, 0, ropPSDPxax);
    }
    SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    canvas.Refresh();
}

void TCustomImageList::Assign(const rt::TPersistent* source)
{
    const auto* list = dynamic_cast<const TCustomImageList*>(source);
    if (list == nullptr) {
        rt::TPersistent::Assign(source);
        return;
    }
    if (list == this)
        return;
    if (handle_ != nullptr)
        ImageList_Destroy(handle_);
    handle_ = list->handle_ != nullptr ? ImageList_Duplicate(list->handle_) : nullptr;
    width_ = list->width_;
    height_ = list->height_;
    bkColor_ = list->bkColor_;
    Changed();
}

} // namespace forms
