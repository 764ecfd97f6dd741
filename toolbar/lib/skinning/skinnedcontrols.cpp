#include "toolbar/lib/skinning/skinnedcontrols.h"

#include "forms/framework/messages.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/skinning/skinnedframe.h"

#include <functional>

using namespace forms;

namespace toolbarlib {

namespace {

std::wstring Wide(const std::string& text)
{
    return rt::AnsiToWide(text);
}

} // namespace

WORD TabStateToSkinFlags(uint8_t state)
{
    WORD flags = (state & tsEnabled) ? sfEnabled : sfDisabled;
    const struct {
        uint8_t State;
        WORD Flag;
    } map[] = {{tsVisible, sfVisible},  {tsDown, sfDown},       {tsSelected, sfSelected},
               {tsHot, sfOver},         {tsFocused, sfFocused}, {tsSeparator, sfSeparator},
               {tsDropDown, sfDropDown}};
    for (const auto& m : map)
        if (state & m.State)
            flags |= m.Flag;
    return flags;
}

// --- TQPXSkinnedTabControlTab ----------------------------------------------------------------

TQPXSkinnedTabControlTab::TQPXSkinnedTabControlTab() : icon_(std::make_unique<TIcon>())
{
}

void TQPXSkinnedTabControlTab::SetNamedText(const std::string& name, const std::string& value)
{
    texts_[name] = value;
    if (textView_)
        textView_->SetText(Wide(name).c_str(), Wide(value).c_str());
}

void TQPXSkinnedTabControlTab::SetNamedPicture(const std::string& name,
                                               std::unique_ptr<TGraphic> picture)
{
    std::erase_if(pictures_, [&](const auto& entry) { return entry.first == name; });
    TGraphic* lent = picture.get();
    pictures_.emplace_back(name, std::move(picture));
    if (graphicView_)
        graphicView_->SetGraphic(Wide(name).c_str(), lent);
}

TGraphic* TQPXSkinnedTabControlTab::NamedPicture(const std::string& name) const
{
    for (const auto& entry : pictures_)
        if (entry.first == name)
            return entry.second.get();
    return nullptr;
}

void TQPXSkinnedTabControlTab::ApplySkin(ITabControlSkin* skin, TCanvas&)
{
    graphicView_.Reset();
    textView_.Reset();
    buttonSkin_.Reset();
    if (skin == nullptr)
        return;
    skin->CreateButtonSkin(Wide(Caption()).c_str(), icon_.get(), buttonSkin_.GetAddressOf());
    if (!buttonSkin_)
        return;
    if (buttonSkin_.As(&textView_) == S_OK) {
        textView_->ClearTexts();
        for (const auto& [name, value] : texts_)
            textView_->SetText(Wide(name).c_str(), Wide(value).c_str());
    }
    if (buttonSkin_.As(&graphicView_) == S_OK) {
        graphicView_->ClearGraphics();
        for (const auto& [name, picture] : pictures_)
            graphicView_->SetGraphic(Wide(name).c_str(), picture.get());
    }
    RECT prepared{};
    buttonSkin_->GetButtonRect(TabStateToSkinFlags(State()), &prepared);
}

void TQPXSkinnedTabControlTab::Changed()
{
    TQPXCustomTab::Changed();
    if (!buttonSkin_)
        return;
    buttonSkin_->SetCaption(Wide(Caption()).c_str());
    // A button skin only keeps a new caption; its picture asks for the texts again once they
    // are lent anew, so that a caption set after the tab was skinned shows at once.
    if (textView_) {
        textView_->ClearTexts();
        for (const auto& [name, value] : texts_)
            textView_->SetText(Wide(name).c_str(), Wide(value).c_str());
    }
}

void TQPXSkinnedTabControlTab::Paint(TQPXCustomTabControl& control, TCanvas& canvas,
                                     const TRect& rect)
{
    const HDC dc = canvas.Handle();
    const int saved = SaveDC(dc);
    TFont font;
    font.Assign(&canvas.Font());
    const auto restore = rt::ScopeExit([&] {
        canvas.Font().Assign(&font);
        RestoreDC(dc, saved);
        // The restored DC holds other objects than the canvas last selected.
        canvas.Refresh();
    });
    canvas.Font().Assign(&control.Font());
    if (buttonSkin_)
        buttonSkin_->Paint(TabStateToSkinFlags(State()), rect, &canvas);
    else
        PaintClassic(control, canvas, rect);
}

void TQPXSkinnedTabControlTab::PaintClassic(TQPXCustomTabControl& control, TCanvas& canvas,
                                            const TRect& rect)
{
    const bool selected = (State() & tsSelected) != 0;
    const TColor fill = selected ? ::BlendColorsPercent(clSilver, clWhite, 25) : clSilver;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(fill);
    canvas.FillRect(rect);
    canvas.Brush().SetColor(clBlack);
    canvas.FrameRect(rect);
    canvas.Brush().SetColor(fill);
    const int position = control.TabPosition();
    if (selected && position == 0)
        canvas.FillRect(Rect(rect.left + 1, rect.top + 1, rect.right, rect.bottom - 1));
    else if (selected && position == 2)
        canvas.FillRect(Rect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom));
    if (position != 0 && position != 2)
        return;
    canvas.Font().SetStyle(selected ? forms::FontStyle(fsBold) : 0);
    const HDC dc = canvas.Handle();
    const rt::TSelectObject selectedFont(dc, canvas.Font().Handle());
    SetTextColor(dc, ColorToRGB(selected ? clWindowText : clBlack));
    SetBkMode(dc, TRANSPARENT);
    TRect text = rect;
    const std::string caption = Caption();
    DrawTextA(dc, caption.c_str(), -1, &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

int TQPXSkinnedTabControlTab::GetWidth(TQPXCustomTabControl& control, TCanvas& canvas)
{
    if (buttonSkin_) {
        RECT rect{};
        buttonSkin_->GetButtonRect(TabStateToSkinFlags(State()), &rect);
        return rect.right - rect.left;
    }
    const int position = control.TabPosition();
    if (position != 0 && position != 2)
        return 18;
    if (Caption().empty())
        return 0;
    const TFontStyles style = canvas.Font().Style();
    canvas.Font().SetStyle((State() & tsSelected) ? style | forms::FontStyle(fsBold)
                                                  : style & ~forms::FontStyle(fsBold));
    const int width = canvas.TextWidth(Caption());
    canvas.Font().SetStyle(style);
    return width + 12;
}

int TQPXSkinnedTabControlTab::GetHeight(TQPXCustomTabControl& control, TCanvas&)
{
    if (buttonSkin_) {
        RECT rect{};
        buttonSkin_->GetButtonRect(TabStateToSkinFlags(State()), &rect);
        return rect.bottom - rect.top;
    }
    const int position = control.TabPosition();
    return (State() & tsSelected) && (position == 0 || position == 2) ? 22 : 18;
}

// --- TQPXSkinnedTabControl -------------------------------------------------------------------

RT_PUBLISH(TQPXSkinnedTabControl, TQPXCustomTabControl)

TQPXSkinnedTabControl::TQPXSkinnedTabControl(TComponent* owner) : TQPXCustomTabControl(owner)
{
    SetTabSpacing(4);
}

int TQPXSkinnedTabControl::GetMetric(const std::string& name)
{
    return skin_ ? skin_->GetMetric(name.c_str()) : 0;
}

void TQPXSkinnedTabControl::SetSkin(ITabControlSkin* skin)
{
    if (skin == skin_.Get())
        return;
    BeginUpdate();
    // Ending the update lays the strip out; a failure of that reaches the caller.
    auto endUpdate = rt::ScopeExit([this] { EndUpdate(); });
    skin_ = rt::ComPtr<ITabControlSkin>(skin);
    SetTabSpacing(GetMetric("QPXM_TABSSPACING"));
    // The skin counts sides from the top (top, bottom, left, right).
    static const int positions[] = {2, 3, 0, 1};
    const int side = GetMetric("QPXM_TABPOSITION");
    if (side >= 0 && side < 4)
        SetTabPosition(positions[side]);
    SetXBorder(GetMetric("QPXM_TABSXBORDER"));
    SetYBorder(GetMetric("QPXM_TABSYBORDER"));
    for (int i = 0; i < GetTabCount(); ++i)
        SkinnedTab(i)->ApplySkin(skin_.Get(), MeasureCanvas());
    if (HandleAllocated())
        RecreateWnd();
}

int TQPXSkinnedTabControl::AddTab()
{
    const int index = TQPXCustomTabControl::AddTab();
    SkinnedTab(index)->ApplySkin(skin_.Get(), MeasureCanvas());
    return index;
}

TQPXTabClass TQPXSkinnedTabControl::GetTabClass()
{
    return [] { return std::make_unique<TQPXSkinnedTabControlTab>(); };
}

TGraphic* TQPXSkinnedTabControl::GetTabImage(int index)
{
    TQPXSkinnedTabControlTab* tab = SkinnedTab(index);
    if (!tab->Icon().Empty())
        return &tab->Icon();
    return tab->NamedPicture("TabButtonIcon");
}

void TQPXSkinnedTabControl::PaintBackground(TCanvas& canvas, const TRect& rect)
{
    if (skin_) {
        skin_->PaintBackground(rect, &canvas);
        return;
    }
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(clBlack);
    if (TabPosition() == 0) {
        canvas.MoveTo(rect.right - 1, rect.top);
        canvas.LineTo(rect.right - 1, rect.bottom - 1);
    } else if (TabPosition() == 2) {
        canvas.MoveTo(rect.left, rect.bottom - 1);
        canvas.LineTo(rect.right - 1, rect.bottom - 1);
    }
}

void TQPXSkinnedTabControl::PaintOverflowButton(TCanvas& canvas, const TRect& rect)
{
    if (skin_)
        skin_->PaintDropDownButton(TabStateToSkinFlags(OverflowButtonState()), &canvas, rect);
    else
        TQPXCustomTabControl::PaintOverflowButton(canvas, rect);
}

void TQPXSkinnedTabControl::EraseGainedArea(TMessage& message)
{
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    const TRect bounds = BoundsRect();
    // The gained part of the bounds, moved into the control's own coordinates, one pixel larger
    // to the right and below.
    const HRGN gained = CreateRectRgnIndirect(&bounds);
    const HRGN before = CreateRectRgnIndirect(&erasedBounds_);
    CombineRgn(gained, gained, before, RGN_DIFF);
    OffsetRgn(gained, -bounds.left, -bounds.top);
    const HRGN grown = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(grown, gained, nullptr, RGN_COPY);
    for (const POINT shift : {POINT{1, 0}, POINT{0, 1}, POINT{1, 1}}) {
        CombineRgn(before, gained, nullptr, RGN_COPY);
        OffsetRgn(before, shift.x, shift.y);
        CombineRgn(grown, grown, before, RGN_OR);
    }
    rt::TSavedDC saved(dc);
    ExtSelectClipRgn(dc, grown, RGN_AND);
    DeleteObject(grown);
    DeleteObject(before);
    DeleteObject(gained);
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        PaintBackground(canvas, Rect(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top));
        canvas.SetHandle(nullptr);
    }
    saved.Restore();
    erasedBounds_ = bounds;
    message.Result = 1;
}

void TQPXSkinnedTabControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (HandleAllocated() && WindowFromDC(reinterpret_cast<HDC>(message.WParam)) == Handle())
            EraseGainedArea(message);
        else
            TQPXCustomTabControl::Dispatch(message);
        return;
    case WM_SIZE:
        TQPXCustomTabControl::Dispatch(message);
        ui::InvalidateSkinnedResize(*this, skin_.Get(), lastWidth_, lastHeight_);
        return;
    case WM_SIZING:
        lastWidth_ = Width();
        lastHeight_ = Height();
        TQPXCustomTabControl::Dispatch(message);
        return;
    default:
        TQPXCustomTabControl::Dispatch(message);
    }
}

// --- TQPXSkinnedPanel ------------------------------------------------------------------------

RT_PUBLISH(TQPXSkinnedPanel, ui::TQPXPanel)

TQPXSkinnedPanel::TQPXSkinnedPanel(TComponent* owner) : TQPXPanel(owner)
{
    SetWidth(100);
}

int TQPXSkinnedPanel::GetMetric(const std::string& name)
{
    return skin_ ? skin_->GetMetric(name.c_str()) : 0;
}

void TQPXSkinnedPanel::SetSkin(IPanelSkin* skin)
{
    if (designWidth_ == 0)
        designWidth_ = Width();
    if (designHeight_ == 0)
        designHeight_ = Height();
    if (skin == skin_.Get())
        return;
    skin_ = rt::ComPtr<IPanelSkin>(skin);
    if (skin_)
        skin_->SetCaption(Wide(Caption()).c_str());
    DisableAlign();
    {
        // Enabling aligns the children; a failure of that reaches the caller.
        auto enableAlign = rt::ScopeExit([this] { EnableAlign(); });
        SetBorderWidth(GetMetric("QPXM_PANELBORDER"));
        SetLeftMargin(GetMetric("QPXM_PANELLEFTMARGIN"));
        SetRightMargin(GetMetric("QPXM_PANELRIGHTMARGIN"));
        SetTopMargin(GetMetric("QPXM_PANELTOPMARGIN"));
        SetBottomMargin(GetMetric("QPXM_PANELBOTTOMMARGIN"));
        Font().SetColor(static_cast<TColor>(GetMetric("TEXTCOLOR")));
        const int width = GetMetric("QPXM_PANELWIDTH");
        const int height = GetMetric("QPXM_PANELHEIGHT");
        SetBounds(Left(), Top(), width != 0 ? width : designWidth_,
                  height != 0 ? height : designHeight_);
        SetColor(static_cast<TColor>(GetMetric("COLOR")));
    }
    Realign();
    Invalidate();
}

void TQPXSkinnedPanel::Paint()
{
    TCanvas& canvas = Canvas();
    if (!skin_ || skin_->IsTransparent())
        ::PaintParentBackground(Handle(), canvas.Handle());
    if (skin_)
        skin_->PaintBackground(canvas.Handle(), RECT{0, 0, Width(), Height()});
}

void TQPXSkinnedPanel::Dispatch(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && skin_) {
        ui::EraseThroughSkin(*this, message, erasedOnce_, [this](TCanvas& canvas) {
            skin_->PaintBackground(canvas.Handle(), RECT{0, 0, Width(), Height()});
        });
        return;
    }
    TQPXPanel::Dispatch(message);
}

// --- TSkinnedFrm -----------------------------------------------------------------------------

RT_PUBLISH(TSkinnedFrm, TFrame)

TSkinnedFrm::TSkinnedFrm(TComponent* owner) : ui::TMarginFrame(owner)
{
}

void TSkinnedFrm::SetSkin(IPanelSkin* skin)
{
    if (skin == skin_.Get())
        return;
    skin_ = rt::ComPtr<IPanelSkin>(skin);
    SkinChanged(skin);
    Invalidate();
}

void TSkinnedFrm::SkinChanged(IPanelSkin*)
{
}

void TSkinnedFrm::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Invalidate();
}

void TSkinnedFrm::PaintBackground(TCanvas& canvas)
{
    if (skin_)
        skin_->PaintBackground(canvas.Handle(), RECT{0, 0, Width(), Height()});
}

void TSkinnedFrm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (!skin_ && !transparent_) {
            TFrame::Dispatch(message);
            return;
        }
        ui::EraseThroughSkin(*this, message, erasedOnce_, [this](TCanvas& canvas) {
            ::PaintParentBackground(Handle(), canvas.Handle());
            PaintBackground(canvas);
        });
        return;
    case WM_SIZE:
        TFrame::Dispatch(message);
        ui::InvalidateSkinnedResize(*this, skin_.Get(), lastWidth_, lastHeight_);
        return;
    case WM_SIZING:
        lastWidth_ = Width();
        lastHeight_ = Height();
        TFrame::Dispatch(message);
        return;
    default:
        TFrame::Dispatch(message);
    }
}

} // namespace toolbarlib
