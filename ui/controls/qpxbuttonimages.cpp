#include "ui/controls/qpxbuttonimages.h"

#include "forms/drawing/bitmap.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/module.h"
#include "runtime/core/seam.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace ui {

namespace {

constexpr int kImageSize = 16;
constexpr int kImageCount = 8;
constexpr const char* kWindowClass = "NexoraButtonImagesNotify";

rt::TSeam<TThemeActiveOverride>& ThemeOverride()
{
    static rt::TSeam<TThemeActiveOverride> seam;
    return seam;
}

std::unique_ptr<TButtonImageList>& ButtonImageListInstance()
{
    static std::unique_ptr<TButtonImageList> list;
    return list;
}

} // namespace

TButtonImageList::TButtonImageList() : TCustomImageList(kImageSize, kImageSize)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);
    });
    // A hidden top-level window, not a message-only one: only top-level windows receive the
    // system's colour and theme broadcasts.
    window_.Reset(CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr));
    SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TButtonImageList::~TButtonImageList()
{
    if (window_.Get() != nullptr)
        SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK TButtonImageList::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    if (message == WM_SYSCOLORCHANGE || message == WM_THEMECHANGED) {
        auto* list = reinterpret_cast<TButtonImageList*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (list != nullptr)
            list->RefreshImages();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void TButtonImageList::RefreshImages()
{
    forms::TBitmap strip;
    strip.SetPixelFormat(forms::pf24bit);
    strip.SetSize(kImageSize * kImageCount, kImageSize);
    forms::TColor transparent = forms::clFuchsia;
    if (ThemesActive() && DrawThemed(strip)) {
        transparent = forms::ColorToRGB(forms::clWindow);
    } else {
        DrawClassic(strip);
    }
    // The list keeps its system handle (trees hold it); only its images are replaced.
    Clear();
    AddMasked(strip, transparent);
}

bool TButtonImageList::DrawThemed(forms::TBitmap& strip)
{
    HTHEME theme = OpenThemeData(window_.Get(), L"BUTTON");
    if (theme == nullptr)
        return false;
    auto& canvas = strip.Canvas();
    canvas.Brush().SetColor(forms::clWindow);
    canvas.FillRect(forms::TRect{0, 0, kImageSize * kImageCount, kImageSize});
    const struct {
        int Part;
        int State;
    } parts[kImageCount] = {{0, 0},
                            {BP_CHECKBOX, CBS_UNCHECKEDNORMAL},
                            {BP_CHECKBOX, CBS_CHECKEDNORMAL},
                            {BP_CHECKBOX, CBS_MIXEDNORMAL},
                            {BP_CHECKBOX, CBS_UNCHECKEDDISABLED},
                            {BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL},
                            {BP_RADIOBUTTON, RBS_CHECKEDNORMAL},
                            {BP_CHECKBOX, CBS_CHECKEDDISABLED}};
    bool drawn = true;
    for (int slot = 1; slot < kImageCount; ++slot) {
        RECT cell{slot * kImageSize, 0, (slot + 1) * kImageSize, kImageSize};
        drawn = drawn && SUCCEEDED(DrawThemeBackground(theme, canvas.Handle(), parts[slot].Part,
                                                       parts[slot].State, &cell, nullptr));
    }
    CloseThemeData(theme);
    return drawn;
}

void TButtonImageList::DrawClassic(forms::TBitmap& strip)
{
    // The artwork's four greys become the current button colours; everything else, the fuchsia
    // background included, stays as drawn.
    using forms::ColorToRGB;
    const struct {
        forms::TColor From, To;
    } mapping[] = {{forms::clBlack, ColorToRGB(forms::clBtnText)},
                   {forms::clWhite, ColorToRGB(forms::clBtnHighlight)},
                   {forms::clGray, ColorToRGB(forms::clBtnShadow)},
                   {forms::clSilver, ColorToRGB(forms::clBtnFace)}};
    strip.Canvas().Brush().SetColor(forms::clFuchsia);
    strip.Canvas().FillRect(forms::TRect{0, 0, strip.Width(), strip.Height()});
    forms::TBitmap art;
    try {
        art.LoadFromResourceName(rt::ThisModule(), "CHECKBOXIMAGES");
    } catch (const rt::Exception&) {
        return; // a program without the resource shows blank boxes
    }
    art.SetPixelFormat(forms::pf24bit);
    const int width = std::min(art.Width(), strip.Width());
    for (int y = 0; y < std::min(art.Height(), strip.Height()); ++y) {
        const auto* from = static_cast<const BYTE*>(art.ScanLine(y));
        auto* to = static_cast<BYTE*>(strip.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            forms::TColor color = RGB(from[x * 3 + 2], from[x * 3 + 1], from[x * 3]);
            for (const auto& pair : mapping)
                if (color == pair.From) {
                    color = pair.To;
                    break;
                }
            to[x * 3] = GetBValue(color);
            to[x * 3 + 1] = GetGValue(color);
            to[x * 3 + 2] = GetRValue(color);
        }
    }
}

TButtonImageList* GetButtonImages()
{
    auto& list = ButtonImageListInstance();
    if (!list) {
        list = std::make_unique<TButtonImageList>();
        list->RefreshImages();
    }
    return list.get();
}

bool ThemesActive()
{
    if (const TThemeActiveOverride hook = ThemeOverride().Get())
        return hook();
    return IsThemeActive() != FALSE && IsAppThemed() != FALSE;
}

TThemeActiveOverride SetThemeActiveOverride(TThemeActiveOverride source)
{
    return ThemeOverride().Set(std::move(source));
}

} // namespace ui
