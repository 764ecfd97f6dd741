#include "ui/controls/qpxbuttonimages.h"

#include "forms/drawing/bitmap.h"
#include "runtime/core/seam.h"

#include <uxtheme.h>
#include <vssym32.h>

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

// The artwork's palette: each letter is one of the four greys of a classic button (mapped to the
// current system colours when drawn) or the transparent background.
//   K black -> button text, W white -> button highlight, G grey -> button shadow,
//   S silver -> button face, . fuchsia (transparent)
const char* const kCheckBox[kImageSize] = {
    "................", "................", "..GGGGGGGGGGGG..", "..GKKKKKKKKKKW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKSSSSSSSSSW..", "..GWWWWWWWWWWW..", "................", "................"};
// Check mark inside the box (columns 5..11, rows 6..11).
const char* const kCheckMark[6] = {"......x", ".....xx", "x...xx.",
                                   "xx.xx..", ".xxx...", "..x...."};
const char* const kRadio[kImageSize] = {
    "................", "................", "......GGGG......", "....GGKKKKGG....",
    "...GKKwwwwKKW...", "...GKwwwwwwSW...", "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..",
    "..GKwwwwwwwwSW..", "..GKwwwwwwwwSW..", "...GKwwwwwwSW...", "...GSSwwwwSSW...",
    "....WWSSSSWW....", "......WWWW......", "................", "................"};

enum class TBox { Blank, CheckBox, Radio };
struct TImageArt {
    TBox Box;
    bool Disabled;
    char Mark; // 0 none, 'c' check, 'm' mixed check, 'd' radio dot
};
const TImageArt kArt[kImageCount] = {{TBox::Blank, false, 0},      {TBox::CheckBox, false, 0},
                                     {TBox::CheckBox, false, 'c'}, {TBox::CheckBox, false, 'm'},
                                     {TBox::CheckBox, true, 0},    {TBox::Radio, false, 0},
                                     {TBox::Radio, false, 'd'},    {TBox::CheckBox, true, 'c'}};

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
    using forms::ColorToRGB;
    const forms::TColor text = ColorToRGB(forms::clBtnText);
    const forms::TColor light = ColorToRGB(forms::clBtnHighlight);
    const forms::TColor shadow = ColorToRGB(forms::clBtnShadow);
    const forms::TColor face = ColorToRGB(forms::clBtnFace);
    auto colorOf = [&](char code, bool disabled) {
        switch (code) {
        case 'K':
            return text;
        case 'W':
            return light;
        case 'G':
            return shadow;
        case 'S':
            return face;
        case 'w': // the box's inside: white, silver when disabled
            return disabled ? face : light;
        default:
            return forms::TColor(forms::clFuchsia);
        }
    };
    HDC dc = strip.Canvas().Handle();
    for (int slot = 0; slot < kImageCount; ++slot) {
        const TImageArt& art = kArt[slot];
        const int left = slot * kImageSize;
        for (int y = 0; y < kImageSize; ++y)
            for (int x = 0; x < kImageSize; ++x) {
                const char code = art.Box == TBox::CheckBox ? kCheckBox[y][x]
                                  : art.Box == TBox::Radio  ? kRadio[y][x]
                                                            : '.';
                SetPixel(dc, left + x, y, colorOf(code, art.Disabled));
            }
        if (art.Mark == 'c' || art.Mark == 'm') {
            // A mixed box shows its check in the shadow grey, a disabled one too.
            const forms::TColor mark = art.Mark == 'm' || art.Disabled ? shadow : text;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 7; ++x)
                    if (kCheckMark[y][x] == 'x')
                        SetPixel(dc, left + 5 + x, 6 + y, mark);
        } else if (art.Mark == 'd') {
            for (int y = 6; y < 10; ++y)
                for (int x = 6; x < 10; ++x)
                    SetPixel(dc, left + x, y, text);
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
