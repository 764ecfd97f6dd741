#include "ui/controls/enhbuttons.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/core/systemlibraries.h"
#include "ui/bitmaps/drawingtools.h"

#include <shlwapi.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace ui {

using namespace forms;

namespace {

const char* const horizontalNames[] = {"haLeft", "haCenter", "haRight"};

rt::TSeam<TButtonThemePartSizeSource>& ThemePartSizeOverride()
{
    static rt::TSeam<TButtonThemePartSizeSource> seam;
    return seam;
}

rt::TSeam<TCommonControlsVersionSource>& ComCtlVersionOverride()
{
    static rt::TSeam<TCommonControlsVersionSource> seam;
    return seam;
}

std::optional<SIZE> ThemePartSize(HWND window, int part)
{
    if (const TButtonThemePartSizeSource hook = ThemePartSizeOverride().Get())
        return hook(window, part);
    if (!IsThemeActive() || !IsAppThemed())
        return std::nullopt;
    HTHEME theme = OpenThemeData(window, L"BUTTON");
    if (theme == nullptr)
        return std::nullopt;
    SIZE size{};
    const int state = part == BP_RADIOBUTTON ? int(RBS_UNCHECKEDNORMAL) : int(CBS_UNCHECKEDNORMAL);
    const bool measured = SUCCEEDED(
        GetThemePartSize(theme, rt::TWindowDC(window).Get(), part, state, nullptr, TS_DRAW, &size));
    CloseThemeData(theme);
    return measured ? std::optional<SIZE>(size) : std::nullopt;
}

// The picture's kind as the button class knows it: BS_BITMAP, BS_ICON or 0.
DWORD PictureStyle(const TPicture& picture)
{
    const TGraphic* graphic = picture.Graphic();
    if (dynamic_cast<const TBitmap*>(graphic) != nullptr)
        return BS_BITMAP;
    if (dynamic_cast<const TIcon*>(graphic) != nullptr)
        return BS_ICON;
    return 0;
}

bool IsControlColorNotification(UINT msg)
{
    switch (msg) {
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC:
        return true;
    }
    return false;
}

} // namespace

const rt::TEnumInfo HorizontalAlignmentInfo{"THorizontalAlignment", horizontalNames};

TButtonThemePartSizeSource SetButtonThemePartSizeOverride(TButtonThemePartSizeSource source)
{
    return ThemePartSizeOverride().Set(std::move(source));
}

TCommonControlsVersionSource SetCommonControlsVersionOverride(TCommonControlsVersionSource source)
{
    return ComCtlVersionOverride().Set(std::move(source));
}

std::pair<int, int> CommonControlsVersion()
{
    if (const TCommonControlsVersionSource hook = ComCtlVersionOverride().Get())
        return hook();
    // The library the controls' calls use (delay-loaded), loaded here if none was made yet.
    static const HMODULE module = rt::LoadSystemLibrary(L"comctl32.dll");
    if (module == nullptr)
        return {0, 0};
    const auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion")));
    if (getVersion == nullptr)
        return {0, 0};
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    if (FAILED(getVersion(&info)))
        return {0, 0};
    return {int(info.dwMajorVersion), int(info.dwMinorVersion)};
}

// --- TEnhancedButton -------------------------------------------------------------------------

template <class Base> int TEnhancedButton<Base>::ThemePart()
{
    return std::is_base_of_v<TRadioButton, Base> ? BP_RADIOBUTTON : BP_CHECKBOX;
}

template <class Base> TEnhancedButton<Base>::TEnhancedButton(TComponent* owner) : Base(owner)
{
    this->SetDoubleBuffered(true);
    picture_ = std::make_unique<TPicture>();
    picture_->OnChange = [this](rt::TPersistent*) { PictureChanged(); };
    this->SetAutoSize(true);
}

template <class Base> TEnhancedButton<Base>::~TEnhancedButton()
{
    picture_->OnChange = nullptr;
}

template <class Base> void TEnhancedButton<Base>::SetPicture(TPicture* value)
{
    picture_->Assign(value);
}

template <class Base> void TEnhancedButton<Base>::PictureChanged()
{
    const DWORD needed = PictureStyle(*picture_);
    // A window showing a picture must lose its picture style when the picture goes: it would
    // keep drawing a handle that no longer exists.
    if ((imageStyle_ & (BS_BITMAP | BS_ICON)) == needed)
        SetButtonImage();
    else
        RecreateWithImage();
}

template <class Base> void TEnhancedButton<Base>::CreateParams(TCreateParams& params)
{
    Base::CreateParams(params);
    if (wordWrap_)
        params.Style |= BS_MULTILINE;
    if (likeButton_)
        params.Style |= BS_PUSHLIKE;
    static constexpr DWORD horizontal[] = {BS_LEFT, BS_CENTER, BS_RIGHT};
    static constexpr DWORD vertical[] = {BS_TOP, BS_VCENTER, BS_BOTTOM};
    params.Style |= horizontal[horzAlignment_] | vertical[vertAlignment_];
    params.Style |= PictureStyle(*picture_);
    imageStyle_ = params.Style;
}

template <class Base> void TEnhancedButton<Base>::CreateWnd()
{
    Base::CreateWnd();
    SetButtonImage();
}

template <class Base> void TEnhancedButton<Base>::SetButtonImage()
{
    if (!this->HandleAllocated())
        return;
    TGraphic* graphic = picture_->Graphic();
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic))
        SendMessageA(this->Handle(), BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(bitmap->Handle()));
    else if (auto* icon = dynamic_cast<TIcon*>(graphic))
        SendMessageA(this->Handle(), BM_SETIMAGE, IMAGE_ICON,
                     reinterpret_cast<LPARAM>(icon->Handle()));
}

template <class Base> void TEnhancedButton<Base>::RecreateWithImage()
{
    this->RecreateWnd();
    SetButtonImage();
}

template <class Base> void TEnhancedButton<Base>::SetLikeButton(bool value)
{
    if (value == likeButton_)
        return;
    likeButton_ = value;
    RecreateWithImage();
}

template <class Base> void TEnhancedButton<Base>::SetHorzAlignment(THorizontalAlignment value)
{
    if (value == horzAlignment_)
        return;
    horzAlignment_ = value;
    RecreateWithImage();
}

template <class Base> void TEnhancedButton<Base>::SetVertAlignment(TVerticalAlignment value)
{
    if (value == vertAlignment_)
        return;
    if (value == vaTop)
        this->SetTop(this->Top() + 1);
    else if (vertAlignment_ == vaTop)
        this->SetTop(this->Top() - 1);
    vertAlignment_ = value;
    RecreateWithImage();
}

template <class Base> void TEnhancedButton<Base>::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    RecreateWithImage();
    this->AdjustSize();
}

template <class Base> void TEnhancedButton<Base>::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    this->Invalidate();
    needsParentBackground_ = true;
}

template <class Base> void TEnhancedButton<Base>::SetEnabled(bool value)
{
    Base::SetEnabled(value);
    this->Invalidate();
}

template <class Base> bool TEnhancedButton<Base>::CanAutoSize(int& newWidth, int& newHeight)
{
    // Measured on the window's device context, or the screen's while there is no window yet.
    const HWND window = this->HandleAllocated() ? this->Handle() : nullptr;
    const rt::TWindowDC dc(window);
    const int ppi = Screen().PixelsPerInch();
    SIZE glyph{};
    int gap = 0;
    if (const std::optional<SIZE> themed = ThemePartSize(window, ThemePart())) {
        glyph = *themed;
        gap = MulDiv(4, ppi, 96);
    } else {
        glyph.cx = glyph.cy = MulDiv(13, ppi, 96);
        gap = MulDiv(7, ppi, 96);
    }
    RECT text{glyph.cx + gap, 0, newWidth, newHeight};
    const rt::TSelectObject font(dc.Get(), this->Font().Handle());
    UINT flags = DT_CALCRECT | DT_EXPANDTABS;
    if (wordWrap_)
        flags |= DT_WORDBREAK;
    const std::string caption = this->Caption();
    DrawTextA(dc.Get(), caption.c_str(), -1, &text, flags);
    newWidth = (text.right - text.left) + glyph.cx + gap;
    newHeight = std::max<int>(glyph.cy, (text.bottom - text.top) + 4);
    return true;
}

template <class Base> void TEnhancedButton<Base>::WndProc(TMessage& message)
{
    if (!transparent_ || !IsControlColorNotification(message.Msg)) {
        Base::WndProc(message);
        return;
    }
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    const std::pair<int, int> comctl = CommonControlsVersion();
    const bool themedControls = IsWindowsVersionAtLeast(OSVersionWindowsXP) && comctl.first >= 6;
    if (themedControls) {
        PaintParentBackground(this->Handle(), dc);
    } else if (needsParentBackground_) {
        needsParentBackground_ = false;
        PaintParentBackground(this->Handle(), dc);
    }
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(this->Font().Color())));
    SetBkMode(dc, TRANSPARENT);
    message.Result = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
}

template <class Base> void TEnhancedButton<Base>::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!(backgroundPainted_ && this->DoubleBuffered() && WindowFromDC(dc) == this->Handle())) {
            PaintParentBackground(this->Handle(), dc);
            backgroundPainted_ = true;
        }
        message.Result = 1;
        return;
    }
    case WM_KILLFOCUS:
        Base::Dispatch(message);
        needsParentBackground_ = true;
        return;
    case CM_FONTCHANGED:
        Base::Dispatch(message);
        this->AdjustSize();
        needsParentBackground_ = true;
        return;
    case CM_TEXTCHANGED:
        Base::Dispatch(message);
        this->Invalidate();
        this->AdjustSize();
        needsParentBackground_ = true;
        return;
    }
    Base::Dispatch(message);
}

template class TEnhancedButton<TCheckBox>;
template class TEnhancedButton<TRadioButton>;

// --- published classes -----------------------------------------------------------------------

#define ENHANCED_BUTTON_PROPERTIES                                                                 \
    rt::BooleanProp("AutoSize").Access<&Self::AutoSize, &Self::SetAutoSize>().WithDefault(true),   \
        rt::EnumerationProp("HorzAlignment", HorizontalAlignmentInfo)                              \
            .Access<&Self::HorzAlignment, &Self::SetHorzAlignment>()                               \
            .WithDefault(haLeft),                                                                  \
        rt::BooleanProp("LikeButton")                                                              \
            .Access<&Self::LikeButton, &Self::SetLikeButton>()                                     \
            .WithDefault(false),                                                                   \
        rt::ClassProp<TPicture>("Picture").Access<&Self::PicturePtr, &Self::SetPicture>(),         \
        rt::EnumerationProp("VertAlignment", VerticalAlignmentInfo)                                \
            .Access<&Self::VertAlignment, &Self::SetVertAlignment>()                               \
            .WithDefault(vaCenter),                                                                \
        rt::BooleanProp("WordWrap")                                                                \
            .Access<&Self::WordWrap, &Self::SetWordWrap>()                                         \
            .WithDefault(false),                                                                   \
        rt::BooleanProp("Transparent")                                                             \
            .Access<&Self::Transparent, &Self::SetTransparent>()                                   \
            .WithDefault(false)

RT_PUBLISH(TCheckBox95, TCheckBox, ENHANCED_BUTTON_PROPERTIES)
RT_PUBLISH(TRadioButton95, TRadioButton, ENHANCED_BUTTON_PROPERTIES)

} // namespace ui
