// The enhanced check box and radio button over the real BUTTON class: style bits, the one-pixel
// move of top alignment, bitmap versus icon pictures, auto-size arithmetic (classic sizes for
// real, theme sizes through the seam), the transparent colour answer and the declared defaults.
#include "ui/controls/enhbuttons.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "tests/forms/framework.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>
#include <vsstyle.h>

#include <string>

namespace enhbuttons_test {

using namespace forms;

namespace {

constexpr TColor kFormColor = 0x3060C0;
constexpr DWORD kButtonStyleBits = 0x3FC0; // picture, alignment, push-like and multi-line bits

// Gives back the seams a test changes. The classic sizes are measured at 96 pixels per inch
// and without a theme (Wine here reports an active one).
struct TSeams {
    const rt::TScopedSeam<int> density{&forms::TScreen::SetPixelsPerInchOverride, 96};
    const rt::TScopedSeam<ui::TButtonThemePartSizeSource> themePartSize{
        ui::SetButtonThemePartSizeOverride, [](HWND, int) { return std::optional<SIZE>(); }};
    const rt::TScopedSeam<ui::TCommonControlsVersionSource> commonControls{
        ui::SetCommonControlsVersionOverride, nullptr};
    const rt::TScopedSeam<std::optional<TRunningWindowsVersion>> version{
        SetRunningWindowsVersionOverride, std::nullopt};
};

class EnhancedButtonTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetColor(kFormColor);
        form->SetBounds(40, 40, 320, 200);
        check = new ui::TCheckBox95(form);
        check->SetParent(form);
        check->SetBounds(10, 10, 100, 20);
        check->SetCaption("Index the following file &types:");
        radio = new ui::TRadioButton95(form);
        radio->SetParent(form);
        radio->SetBounds(10, 60, 100, 20);
        radio->SetCaption("&Music");
        form->Show();
        Pump(20);
    }
    // The caption's size as DrawText measures it in the control's font.
    static SIZE Text(TControl& control, UINT flags = 0, int width = 4096)
    {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, control.Font().Handle());
        RECT r{0, 0, width, 4096};
        const std::string caption = control.Caption();
        DrawTextA(dc, caption.c_str(), -1, &r, DT_CALCRECT | DT_EXPANDTABS | flags);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return {r.right - r.left, r.bottom - r.top};
    }
    static DWORD WindowStyle(TWinControl& control)
    {
        return DWORD(GetWindowLongPtrA(control.Handle(), GWL_STYLE));
    }

    TSeams seams;
    TForm* form = nullptr;
    ui::TCheckBox95* check = nullptr;
    ui::TRadioButton95* radio = nullptr;
};

} // namespace

TEST_F(EnhancedButtonTest, StyleBitsFollowTheProperties)
{
    struct Case {
        const char* Name;
        void (*Apply)(ui::TCheckBox95&);
        DWORD Bits;
    } const cases[] = {
        {"defaults", [](ui::TCheckBox95&) {}, BS_LEFT | BS_VCENTER},
        {"word wrap", [](ui::TCheckBox95& c) { c.SetWordWrap(true); },
         BS_LEFT | BS_VCENTER | BS_MULTILINE},
        {"like button", [](ui::TCheckBox95& c) { c.SetLikeButton(true); },
         BS_LEFT | BS_VCENTER | BS_PUSHLIKE},
        {"centre", [](ui::TCheckBox95& c) { c.SetHorzAlignment(ui::haCenter); },
         BS_CENTER | BS_VCENTER},
        {"right, top",
         [](ui::TCheckBox95& c) {
             c.SetHorzAlignment(ui::haRight);
             c.SetVertAlignment(ui::vaTop);
         },
         BS_RIGHT | BS_TOP},
        {"bottom", [](ui::TCheckBox95& c) { c.SetVertAlignment(ui::vaBottom); },
         BS_LEFT | BS_BOTTOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* box = new ui::TCheckBox95(form);
        box->SetParent(form);
        box->HandleNeeded();
        c.Apply(*box);
        EXPECT_EQ(WindowStyle(*box) & kButtonStyleBits, c.Bits);
        EXPECT_EQ(box->ImageStyle() & kButtonStyleBits, c.Bits);
        // The platform's kind of button stays.
        EXPECT_EQ(WindowStyle(*box) & BS_TYPEMASK, DWORD(BS_3STATE));
        delete box;
    }
    radio->SetLikeButton(true);
    radio->SetHorzAlignment(ui::haRight);
    EXPECT_EQ(WindowStyle(*radio) & kButtonStyleBits, DWORD(BS_PUSHLIKE | BS_RIGHT | BS_VCENTER));
    EXPECT_EQ(WindowStyle(*radio) & BS_TYPEMASK, DWORD(BS_RADIOBUTTON));
    // The state survives the new windows.
    check->SetChecked(true);
    check->SetLikeButton(true);
    EXPECT_EQ(SendMessageA(check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(EnhancedButtonTest, TopAlignmentSitsOnePixelLower)
{
    check->SetAutoSize(false);
    check->SetTop(30);
    check->SetVertAlignment(ui::vaTop);
    EXPECT_EQ(check->Top(), 31);
    check->SetVertAlignment(ui::vaTop); // unchanged: no move
    EXPECT_EQ(check->Top(), 31);
    check->SetVertAlignment(ui::vaCenter);
    EXPECT_EQ(check->Top(), 30);
    check->SetVertAlignment(ui::vaBottom);
    EXPECT_EQ(check->Top(), 30);
    check->SetVertAlignment(ui::vaCenter);
    EXPECT_EQ(check->Top(), 30);
    check->SetVertAlignment(ui::vaBottom);
    check->SetVertAlignment(ui::vaTop);
    EXPECT_EQ(check->Top(), 31);
    check->SetVertAlignment(ui::vaBottom);
    EXPECT_EQ(check->Top(), 30);
}

TEST_F(EnhancedButtonTest, BitmapOnlySetsTheImageIconRecreatesAndClearingDropsThePictureStyle)
{
    TBitmap first(16, 16), second(20, 20);
    check->Picture().SetGraphic(&first);
    EXPECT_EQ(WindowStyle(*check) & (BS_BITMAP | BS_ICON), DWORD(BS_BITMAP));
    const HWND window = check->Handle();
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(window, BM_GETIMAGE, IMAGE_BITMAP, 0)),
              static_cast<TBitmap*>(check->Picture().Graphic())->Handle());

    // A second bitmap: the window keeps its style, only the image changes.
    int creates = 0;
    const TWndMethod previous = check->WindowProc;
    check->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_CREATE)
            ++creates;
        previous(message);
    };
    check->Picture().SetGraphic(&second);
    EXPECT_EQ(creates, 0);
    EXPECT_EQ(check->Handle(), window);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(window, BM_GETIMAGE, IMAGE_BITMAP, 0)),
              static_cast<TBitmap*>(check->Picture().Graphic())->Handle());

    // An icon needs BS_ICON: a new window.
    TIcon icon;
    icon.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    check->Picture().SetGraphic(&icon);
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(WindowStyle(*check) & (BS_BITMAP | BS_ICON), DWORD(BS_ICON));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(check->Handle(), BM_GETIMAGE, IMAGE_ICON, 0)),
              static_cast<TIcon*>(check->Picture().Graphic())->Handle());

    // Emptied: the caption comes back instead of a handle that no longer exists.
    check->Picture().SetGraphic(static_cast<const TGraphic*>(nullptr));
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(WindowStyle(*check) & (BS_BITMAP | BS_ICON), 0u);
    check->WindowProc = previous;
}

TEST_F(EnhancedButtonTest, AutoSizeAddsGlyphAndGapToTheCaption)
{
    EXPECT_TRUE(check->AutoSize());
    SIZE text = Text(*check);
    EXPECT_EQ(check->Width(), text.cx + 13 + 7);
    EXPECT_EQ(check->Height(), std::max<int>(13, text.cy + 4));
    EXPECT_EQ(check->Left(), 10);
    EXPECT_EQ(check->Top(), 10);

    // The caption, the font and word wrap size it again.
    radio->SetCaption("&Pictures and more");
    text = Text(*radio);
    EXPECT_EQ(radio->Width(), text.cx + 20);
    radio->Font().SetSize(16);
    text = Text(*radio);
    EXPECT_EQ(radio->Width(), text.cx + 20);
    EXPECT_EQ(radio->Height(), text.cy + 4);

    // Word wrap breaks the caption inside the width the control has when it sizes itself.
    check->SetAutoSize(false);
    check->SetWidth(120);
    check->SetCaption("A long caption that cannot stay on one line of this check box");
    check->SetWordWrap(true);
    check->SetAutoSize(true);
    const SIZE wrapped = Text(*check, DT_WORDBREAK, 100);
    EXPECT_EQ(check->Width(), wrapped.cx + 20);
    EXPECT_LE(check->Width(), 120);
    EXPECT_EQ(check->Height(), wrapped.cy + 4);
    EXPECT_GT(wrapped.cy, Text(*check).cy);

    // An empty caption: glyph and gap wide, the glyph or the measured text + 4 high.
    check->SetWordWrap(false);
    check->SetCaption("");
    text = Text(*check);
    EXPECT_EQ(check->Width(), 20);
    EXPECT_EQ(check->Height(), std::max<int>(13, text.cy + 4));
}

TEST_F(EnhancedButtonTest, GlyphAndGapsScaleWithTheScreenDensityAndComeFromTheThemeWhenActive)
{
    const auto density = rt::ScopedSeam(&TScreen::SetPixelsPerInchOverride, 120);
    check->SetCaption("&Documents");
    SIZE text = Text(*check);
    EXPECT_EQ(check->Width(), text.cx + 16 + 9); // 13 and 7 x 120 / 96, rounded
    EXPECT_EQ(check->Height(), std::max<int>(16, text.cy + 4));

    std::vector<int> parts;
    const auto themed = rt::ScopedSeam(ui::SetButtonThemePartSizeOverride,
                                       [&](HWND, int part) -> std::optional<SIZE> {
                                           parts.push_back(part);
                                           return SIZE{20, 30};
                                       });
    check->SetCaption("&Videos");
    radio->SetCaption("&Videos");
    text = Text(*check);
    // The theme's size stands as it is; the gap of 4 is scaled (5 at 120 pixels per inch).
    EXPECT_EQ(check->Width(), text.cx + 20 + 5);
    EXPECT_EQ(check->Height(), std::max<int>(30, text.cy + 4));
    EXPECT_EQ(radio->Width(), text.cx + 20 + 5);
    ASSERT_FALSE(parts.empty());
    EXPECT_NE(std::find(parts.begin(), parts.end(), int(BP_CHECKBOX)), parts.end());
    EXPECT_NE(std::find(parts.begin(), parts.end(), int(BP_RADIOBUTTON)), parts.end());
}

TEST_F(EnhancedButtonTest, TransparentControlsAnswerTheHollowBrushOverTheParentsBackground)
{
    TSurface surface(40, 20);
    const auto colorRequest = [&](TWinControl& control) {
        surface.Fill(clWhite);
        SetBkMode(surface.DC(), OPAQUE);
        SetTextColor(surface.DC(), 0);
        return control.Perform(CN_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(surface.DC()),
                               reinterpret_cast<LPARAM>(control.Handle()));
    };
    const LRESULT hollow = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    check->Font().SetColor(0x00A000);

    // Not transparent: the platform's answer, nothing painted.
    EXPECT_NE(colorRequest(*check), hollow);
    EXPECT_EQ(surface.At(5, 5), clWhite);

    // Older common controls: the parent's background only when the control asks for it.
    const auto olderControls = rt::ScopedSeam(ui::SetCommonControlsVersionOverride, [] {
        return std::pair{5, 81};
    });
    check->SetTransparent(true);
    EXPECT_TRUE(check->NeedsParentBackground());
    EXPECT_EQ(colorRequest(*check), hollow);
    EXPECT_EQ(surface.At(5, 5), kFormColor);
    EXPECT_EQ(GetTextColor(surface.DC()), COLORREF(0x00A000));
    EXPECT_EQ(GetBkMode(surface.DC()), TRANSPARENT);
    EXPECT_FALSE(check->NeedsParentBackground());
    EXPECT_EQ(colorRequest(*check), hollow);
    EXPECT_EQ(surface.At(5, 5), clWhite);
    check->Perform(WM_KILLFOCUS);
    EXPECT_TRUE(check->NeedsParentBackground());
    colorRequest(*check);
    EXPECT_EQ(surface.At(5, 5), kFormColor);

    // Version 6 on Windows XP or later: every time.
    const auto version6 = rt::ScopedSeam(ui::SetCommonControlsVersionOverride, [] {
        return std::pair{6, 0};
    });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(colorRequest(*check), hollow);
        EXPECT_EQ(surface.At(5, 5), kFormColor);
    }
    // ... but not on Windows 2000.
    const auto windows2000 = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                            TRunningWindowsVersion{OSVersionWindows2000, true});
    colorRequest(*check);
    EXPECT_EQ(surface.At(5, 5), clWhite);

    // Erasing paints the parent's background whether transparent or not.
    radio->SetTransparent(false);
    surface.Fill(clWhite);
    EXPECT_EQ(radio->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.DC()),
                             reinterpret_cast<LPARAM>(surface.DC())),
              1);
    EXPECT_EQ(surface.At(5, 5), kFormColor);
    EXPECT_TRUE(radio->BackgroundPainted());
}

TEST_F(EnhancedButtonTest, DeclaredDefaultsAreWhatANewControlStartsWith)
{
    struct Expected {
        const char* Name;
        int64_t Default;
    } const expected[] = {{"AutoSize", 1},   {"HorzAlignment", ui::haLeft},
                          {"LikeButton", 0}, {"VertAlignment", ui::vaCenter},
                          {"WordWrap", 0},   {"Transparent", 0}};
    ui::TCheckBox95 freshCheck(nullptr);
    ui::TRadioButton95 freshRadio(nullptr);
    for (rt::TPersistent* control :
         {static_cast<rt::TPersistent*>(&freshCheck), static_cast<rt::TPersistent*>(&freshRadio)}) {
        for (const Expected& e : expected) {
            SCOPED_TRACE(std::string(control->ClassName()) + "." + e.Name);
            const rt::TPropInfo* prop = control->ClassInfo().FindProp(e.Name);
            ASSERT_NE(prop, nullptr);
            EXPECT_TRUE(prop->HasDefault);
            EXPECT_EQ(prop->Default, e.Default);
            EXPECT_TRUE(rt::IsDefaultPropValue(*control, *prop));
        }
        const rt::TPropInfo* picture = control->ClassInfo().FindProp("Picture");
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->HasDefault);
    }
    EXPECT_EQ(rt::GetEnumProp(freshCheck, *freshCheck.ClassInfo().FindProp("VertAlignment")),
              "vaCenter");
    rt::SetEnumProp(freshCheck, *freshCheck.ClassInfo().FindProp("HorzAlignment"), "haRight");
    EXPECT_EQ(freshCheck.HorzAlignment(), ui::haRight);
}

}  // namespace enhbuttons_test
