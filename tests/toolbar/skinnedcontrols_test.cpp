// The skinned tab strip, panel and frame: metrics to layout (and back to the classic look without
// a skin), the state flags the tabs and the overflow button hand their skins, the classic sizes,
// the overflow menu's picture, erasing only the area the strip gained (at and away from its
// parent's origin), repainting what the skin says changes with the size, the panel's sizes and
// colour, the frame's transparency and margins, and screenshots from the sample's option-form
// skins.
#include "toolbar/lib/skinning/skinnedcontrols.h"

#include "forms/drawing/bitmap.h"
#include "forms/framework/messages.h"
#include "forms/framework/panels.h"
#include "runtime/core/seam.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/skinning/dynamicskin.h"
#include "ui/bitmaps/colorlibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace skinnedcontrols_test {

using namespace forms;
using toolbarlib::ITabControlButtonSkin;
using toolbarlib::ITabControlSkin;
using toolbarlib::TQPXSkinnedPanel;
using toolbarlib::TQPXSkinnedTabControl;
using toolbarlib::TSkinnedFrm;

namespace {

// A tab button skin of a fixed size that fills its rectangle and records what it was told.
class TFakeButtonSkin
    : public rt::TInterfacedObject<rt::ComChain<ITabControlButtonSkin, toolbarlib::IBaseSkin>> {
public:
    int W = 50, H = 20;
    WORD LastFlags = 0;
    std::wstring Caption;
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE GetButtonRect(WORD flags, RECT* rect) override
    {
        LastFlags = flags;
        *rect = RECT{0, 0, W, H};
        return TRUE;
    }
    void STDMETHODCALLTYPE Paint(WORD flags, RECT rect, TCanvas* canvas) override
    {
        LastFlags = flags;
        canvas->Brush().SetColor(clBlue);
        canvas->FillRect(rect);
    }
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { Caption = caption; }
};

// A tab-control skin of named metrics, a lime background and a changed area for size changes.
class TFakeTabSkin
    : public rt::TInterfacedObject<rt::ComChain<ITabControlSkin, toolbarlib::IBaseSkin>> {
public:
    std::map<std::string, int> Metrics;
    RECT Changed{5, 5, 15, 15};
    std::vector<std::pair<POINT, POINT>> SizeChanges;
    std::vector<WORD> DropDownFlags;
    std::vector<TFakeButtonSkin*> Buttons;
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override
    {
        const auto found = Metrics.find(name);
        return found != Metrics.end() ? found->second : 0;
    }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        SizeChanges.push_back({oldSize, newSize});
        *rect = Changed;
        return TRUE;
    }
    void STDMETHODCALLTYPE PaintDropDownButton(WORD flags, TCanvas*, RECT) override
    {
        DropDownFlags.push_back(flags);
    }
    void STDMETHODCALLTYPE PaintBackground(RECT rect, TCanvas* canvas) override
    {
        canvas->Brush().SetColor(clLime);
        canvas->FillRect(rect);
    }
    void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, TGraphic*,
                                            ITabControlButtonSkin** buttonSkin) override
    {
        auto* button = new TFakeButtonSkin;
        button->Caption = caption;
        Buttons.push_back(button);
        *buttonSkin = button;
    }
};

class TFakePanelSkin
    : public rt::TInterfacedObject<rt::ComChain<toolbarlib::IPanelSkin, toolbarlib::IBaseSkin>> {
public:
    std::map<std::string, int> Metrics;
    std::wstring Caption;
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override
    {
        const auto found = Metrics.find(name);
        return found != Metrics.end() ? found->second : 0;
    }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { Caption = caption; }
    BOOL STDMETHODCALLTYPE IsTransparent() override { return FALSE; }
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override
    {
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
};

template <typename T> rt::ComPtr<T> Make()
{
    rt::ComPtr<T> skin;
    skin.Attach(new T);
    return skin;
}

class SkinnedControlsTest : public FormsTest {
protected:
    // Shows the form, paints it anew and saves what its window shows.
    static std::unique_ptr<TBitmap> ShowAndShoot(TForm& form, const std::string& name)
    {
        form.Show();
        Pump(100);
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        auto shot = std::make_unique<TBitmap>(form.Width(), form.Height(), pf24bit);
        {
            rt::TWindowDC dc(form.Handle());
            BitBlt(shot->Canvas().Handle(), 0, 0, form.Width(), form.Height(), dc.Get(), 0, 0,
                   SRCCOPY);
        }
        SaveScreenshot(*shot, name);
        return shot;
    }
};

} // namespace

TEST_F(SkinnedControlsTest, StateFlagsOfTabsAndTheOverflowButton)
{
    using namespace toolbarlib;
    struct {
        uint8_t State;
        WORD Flags;
    } const table[] = {
        {0, 0x0010},
        {tsEnabled | tsVisible, 0x0420},
        {tsEnabled | tsVisible | tsSelected | tsHot, 0x05A0},
        {tsVisible | tsDown, 0x0450},
        {tsEnabled | tsFocused | tsSeparator | tsDropDown, 0x1A20},
        // The overflow button: pressed and hot, never enabled.
        {tsDown | tsHot, 0x00D0},
    };
    for (const auto& row : table)
        EXPECT_EQ(TabStateToSkinFlags(row.State), row.Flags) << int(row.State);
}

TEST_F(SkinnedControlsTest, TheSkinsMetricsLayTheStripOutAndNoSkinGivesTheClassicLook)
{
    TForm form(nullptr);
    auto* tabs = new TQPXSkinnedTabControl(&form);
    tabs->SetParent(&form);
    tabs->SetBounds(0, 0, 300, 30);
    EXPECT_EQ(tabs->TabSpacing(), 4);
    tabs->AddTab();
    tabs->GetTab(0)->SetCaption("Home");
    tabs->AddTab();
    tabs->GetTab(1)->SetCaption("Search");

    // The skin's side (top, bottom, left, right) becomes the strip's (2, 3, 0, 1).
    struct {
        int Side, Position;
    } const sides[] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {7, 1}};
    for (const auto& s : sides) {
        SCOPED_TRACE(s.Side);
        auto skin = Make<TFakeTabSkin>();
        skin->Metrics = {{"QPXM_TABSSPACING", 6},
                         {"QPXM_TABPOSITION", s.Side},
                         {"QPXM_TABSXBORDER", 3},
                         {"QPXM_TABSYBORDER", 5}};
        tabs->SetSkin(skin.Get());
        EXPECT_EQ(tabs->TabSpacing(), 6);
        EXPECT_EQ(tabs->TabPosition(), s.Position); // 7 leaves the last one
        EXPECT_EQ(tabs->XBorder(), 3);
        EXPECT_EQ(tabs->YBorder(), 5);
        ASSERT_EQ(skin->Buttons.size(), 2u);
        EXPECT_EQ(skin->Buttons[1]->Caption, L"Search");
        // The button skin prepared its picture for the tab's state, and measures the tab.
        EXPECT_EQ(skin->Buttons[0]->LastFlags, 0x0520);
        TRect rect;
        tabs->GetTabRect(1, rect);
        EXPECT_EQ(rect.right - rect.left, tabs->Vertical() ? 50 : 50);
    }

    // The caption follows the tab; the same skin again keeps the window.
    auto skin = Make<TFakeTabSkin>();
    tabs->SetSkin(skin.Get());
    tabs->GetTab(0)->SetCaption("Start");
    EXPECT_EQ(skin->Buttons[0]->Caption, L"Start");
    const HWND window = tabs->Handle();
    tabs->SetSkin(skin.Get());
    EXPECT_EQ(tabs->Handle(), window);
    EXPECT_EQ(skin->Buttons.size(), 2u);
    // A third tab is skinned as it comes.
    tabs->AddTab();
    EXPECT_EQ(skin->Buttons.size(), 3u);

    // No skin: spacing, position and borders from metrics that read 0; classic sizes.
    tabs->SetTabPosition(0);
    tabs->SetSkin(nullptr);
    EXPECT_EQ(tabs->TabSpacing(), 0);
    EXPECT_EQ(tabs->TabPosition(), 2);
    EXPECT_EQ(tabs->XBorder(), 0);
    EXPECT_EQ(tabs->YBorder(), 0);
    EXPECT_EQ(tabs->SkinnedTab(0)->ButtonSkin(), nullptr);
    TBitmap measure(1, 1);
    measure.Canvas().Font().Assign(&tabs->Font());
    const int regular = measure.Canvas().TextWidth("Search");
    measure.Canvas().Font().SetStyle(forms::FontStyle(fsBold));
    const int bold = measure.Canvas().TextWidth("Start");
    TRect rect;
    tabs->GetTabRect(0, rect); // selected: bold, 22 high
    EXPECT_EQ(rect.right - rect.left, bold + 12);
    EXPECT_EQ(rect.bottom - rect.top, 22);
    tabs->GetTabRect(1, rect);
    EXPECT_EQ(rect.right - rect.left, regular + 12);
    EXPECT_EQ(rect.bottom - rect.top, 18);
    tabs->GetTabRect(2, rect); // no caption
    EXPECT_EQ(rect.right - rect.left, 0);
    tabs->SetTabPosition(3); // bottom: 18 x 18 without captions
    tabs->GetTabRect(0, rect);
    EXPECT_EQ(rect.right - rect.left, 18);
    EXPECT_EQ(rect.bottom - rect.top, 18);
}

TEST_F(SkinnedControlsTest, TheOverflowButtonAndTheTabPictures)
{
    TQPXSkinnedTabControl tabs(nullptr);
    tabs.SetBounds(0, 0, 130, 24);
    auto skin = Make<TFakeTabSkin>();
    tabs.SetSkin(skin.Get());
    for (int i = 0; i < 4; ++i)
        tabs.AddTab();
    ASSERT_TRUE(tabs.HasOverflow());
    EXPECT_EQ(tabs.GetTabImage(3), nullptr);
    // A tab without an icon offers its "TabButtonIcon" picture; an icon comes first.
    auto picture = std::make_unique<TBitmap>(8, 8);
    TGraphic* lent = picture.get();
    tabs.SkinnedTab(3)->SetNamedPicture("TabButtonIcon", std::move(picture));
    EXPECT_EQ(tabs.GetTabImage(3), lent);
    tabs.SkinnedTab(2)->SetNamedPicture("TabButtonIcon", std::make_unique<TBitmap>(8, 8));
    tabs.SkinnedTab(2)->Icon().SetHandle(CopyIcon(LoadIconA(nullptr, IDI_ASTERISK)));
    EXPECT_EQ(tabs.GetTabImage(2), &tabs.SkinnedTab(2)->Icon());
    tabs.BuildOverflowMenu();
    EXPECT_EQ(tabs.OverflowMenu().Items()->Count(), 2);
    EXPECT_EQ(tabs.OverflowImages().Count(), 2);

    // The skin paints the overflow button with its flags.
    auto shot = RenderToBitmap(
        130, 24, [&](TCanvas& canvas) { tabs.PaintOverflowButton(canvas, Rect(110, 2, 130, 22)); });
    ASSERT_EQ(skin->DropDownFlags.size(), 1u);
    EXPECT_EQ(skin->DropDownFlags[0], 0x0010);
}

TEST_F(SkinnedControlsTest, ErasingPaintsOnlyTheGainedAreaAtAndAwayFromTheParentsOrigin)
{
    for (const POINT at : {POINT{0, 0}, POINT{20, 10}}) {
        SCOPED_TRACE(at.x);
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(40, 40, 260, 80);
        auto* tabs = new TQPXSkinnedTabControl(&form);
        tabs->SetParent(&form);
        tabs->SetBounds(at.x, at.y, 100, 30);
        auto skin = Make<TFakeTabSkin>();
        tabs->SetSkin(skin.Get());
        form.Show();
        Pump(50);
        const HWND window = tabs->Handle();
        tabs->SetBounds(at.x, at.y, 150, 30);
        ValidateRect(window, nullptr);
        rt::TWindowDC dc(window);
        const RECT all{0, 0, 150, 30};
        FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0);
        EXPECT_EQ(GetPixel(dc.Get(), 50, 15), RGB(0, 0, 0)) << "the old area stays";
        EXPECT_EQ(GetPixel(dc.Get(), 99, 29), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc.Get(), 100, 15), RGB(0, 255, 0)) << "the gained area is erased";
        EXPECT_EQ(GetPixel(dc.Get(), 110, 15), RGB(0, 255, 0));
        EXPECT_EQ(GetPixel(dc.Get(), 149, 29), RGB(0, 255, 0));

        // Shrinking repaints what the skin names, without erasing.
        skin->SizeChanges.clear();
        tabs->SetBounds(at.x, at.y, 120, 30);
        RECT update{};
        EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
        EXPECT_EQ(update.left, 5);
        EXPECT_EQ(update.bottom, 15);
        ASSERT_FALSE(skin->SizeChanges.empty());
        EXPECT_EQ(skin->SizeChanges.back().first.x, 150);
        EXPECT_EQ(skin->SizeChanges.back().second.x, 120);
    }
}

TEST_F(SkinnedControlsTest, ThePanelTakesItsSizeAndLookFromTheSkin)
{
    TForm form(nullptr);
    auto* panel = new TQPXSkinnedPanel(&form);
    panel->SetParent(&form);
    EXPECT_EQ(panel->Width(), 100);
    panel->SetCaption("General");
    panel->SetBounds(0, 0, 130, 40);
    auto skin = Make<TFakePanelSkin>();
    skin->Metrics = {{"QPXM_PANELBORDER", 2},    {"QPXM_PANELLEFTMARGIN", 8},
                     {"QPXM_PANELTOPMARGIN", 6}, {"QPXM_PANELHEIGHT", 60},
                     {"TEXTCOLOR", 0x00336699},  {"COLOR", 0x00F4F1EA}};
    panel->SetSkin(skin.Get());
    EXPECT_EQ(skin->Caption, L"General");
    EXPECT_EQ(panel->DesignWidth(), 130);
    EXPECT_EQ(panel->Width(), 130) << "no width metric: the width before the first skin";
    EXPECT_EQ(panel->Height(), 60);
    EXPECT_EQ(panel->BorderWidth(), 2);
    EXPECT_EQ(panel->LeftMargin(), 8);
    EXPECT_EQ(panel->TopMargin(), 6);
    EXPECT_EQ(panel->Font().Color(), TColor(0x00336699));
    EXPECT_EQ(panel->Color(), TColor(0x00F4F1EA));
    EXPECT_EQ(panel->GetMetric("QPXM_PANELLEFTMARGIN"), 8);
    // No skin: every metric reads 0, the sizes go back to the first ones.
    panel->SetSkin(nullptr);
    EXPECT_EQ(panel->GetMetric("QPXM_PANELLEFTMARGIN"), 0);
    EXPECT_EQ(panel->LeftMargin(), 0);
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_EQ(panel->Color(), TColor(0));
}

TEST_F(SkinnedControlsTest, TheFrameShowsItsParentWhenTransparentAndKeepsItsMargins)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetColor(clAqua);
    form.SetBounds(60, 60, 200, 100);
    auto* frame = new TSkinnedFrm(&form);
    frame->SetParent(&form);
    frame->SetBounds(10, 10, 120, 60);
    frame->SetColor(clRed);
    frame->SetParentBackground(false);
    auto* child = new TPanel(&form);
    child->SetParent(frame);
    child->SetAlign(alClient);
    frame->SetMargins(3, 4, 5, 6);
    EXPECT_EQ(child->Left(), 3);
    EXPECT_EQ(child->Top(), 4);
    EXPECT_EQ(child->Width(), 120 - 3 - 5);
    EXPECT_EQ(child->Height(), 60 - 4 - 6);
    child->SetAlign(alNone);
    child->SetBounds(0, 0, 0, 0);
    form.Show();
    auto colorAt = [&](int x, int y) {
        RedrawWindow(form.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        rt::TWindowDC dc(form.Handle());
        return static_cast<TColor>(GetPixel(dc.Get(), x, y));
    };
    EXPECT_EQ(colorAt(60, 40), clRed);
    frame->SetTransparent(true);
    EXPECT_EQ(colorAt(60, 40), clAqua);
    auto skin = Make<TFakePanelSkin>();
    frame->SetSkin(skin.Get());
    EXPECT_EQ(colorAt(60, 40), clBlack);
    EXPECT_TRUE(frame->ErasedOnce());
}

TEST_F(SkinnedControlsTest, ScreenshotOfTheSampleOptionFormSkins)
{
    using namespace toolbarlib;
    const auto brandingFolder = rt::ScopedSeam(
        SetBrandingFolderOverride, std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding");
    {
        rt::ComPtr<IStorage> root = GetBrandingManager()->OpenSubStorage("DefaultSkin");
        ASSERT_TRUE(root);
        rt::ComPtr<TQPXStorageDynamicSkin> skin;
        skin.Attach(new TQPXStorageDynamicSkin(root.Get(), "DefaultSkin"));
        skin->RegisterSkinFile("OptionFormToolbar.skin", "OptionFormToolbar.skin", skTabControl);
        skin->RegisterSkinFile("OptionFormBackground.skin", "OptionFormBackground.skin", skPanel);
        rt::ComPtr<IUnknown> service;
        rt::ComPtr<ITabControlSkin> strip;
        skin->GetSkinService("OptionFormToolbar.skin", service.GetAddressOf());
        ASSERT_TRUE(service);
        ASSERT_EQ(service.As(&strip), S_OK);
        rt::ComPtr<toolbarlib::IPanelSkin> page;
        skin->GetSkinService("OptionFormBackground.skin", service.ReleaseAndGetAddressOf());
        ASSERT_TRUE(service);
        ASSERT_EQ(service.As(&page), S_OK);

        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetColor(clBtnFace);
        form.SetBounds(30, 30, 520, 260);
        auto* frame = new TSkinnedFrm(&form);
        frame->SetParent(&form);
        frame->SetAlign(alClient);
        frame->SetSkin(page.Get());
        auto* tabs = new TQPXSkinnedTabControl(&form);
        tabs->SetParent(frame);
        tabs->SetBounds(0, 0, 360, 40);
        tabs->SetSkin(strip.Get());
        for (const char* caption : {"General", "Search", "Popups", "Buttons", "Privacy"}) {
            const int index = tabs->AddTab();
            tabs->GetTab(index)->SetCaption(caption);
        }
        tabs->SetActiveTabIndex(1);
        auto* panel = new TQPXSkinnedPanel(&form);
        panel->SetParent(frame);
        panel->SetBounds(20, 60, 300, 160);
        panel->SetCaption("Search");
        panel->SetSkin(page.Get());
        const auto captured = ShowAndShoot(form, "toolbar_skinnedcontrols");
        TBitmap& shot = *captured;
        EXPECT_TRUE(tabs->HasOverflow());
        // The page's paper in the frame and in the panel; the selected tab's amber rule.
        EXPECT_EQ(PixelAt(shot, 450, 240), RGB(0xF4, 0xF1, 0xEA));
        EXPECT_EQ(PixelAt(shot, 20 + 250, 60 + 140), RGB(0xF4, 0xF1, 0xEA));
        bool rule = false;
        for (int x = 0; x < 360 && !rule; ++x)
            for (int y = 0; y < 40 && !rule; ++y)
                rule = PixelAt(shot, x, y) == RGB(0xE0, 0xA0, 0x30);
        EXPECT_TRUE(rule);
        // A caption given after the tab was skinned shows: the caption colour in the third tab.
        TRect third;
        tabs->GetTabRect(2, third);
        bool text = false;
        for (int x = third.left; x < third.right && !text; ++x)
            for (int y = third.top; y < third.bottom && !text; ++y)
                text = PixelAt(shot, x, y) == PixelAt(shot, 30, 22);
        EXPECT_TRUE(text);
    }
    ReleaseBrandingManager();
}

TEST_F(SkinnedControlsTest, ClassicStripsOnEachSideWithOverflow)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetColor(clWhite);
    form.SetBounds(40, 40, 420, 300);
    struct {
        int Position;
        TRect Bounds;
    } const strips[] = {{0, Rect(10, 10, 90, 110)},
                        {1, Rect(100, 10, 130, 110)},
                        {2, Rect(140, 10, 400, 40)},
                        {3, Rect(140, 60, 240, 90)}};
    std::vector<TQPXSkinnedTabControl*> controls;
    for (const auto& s : strips) {
        auto* tabs = new TQPXSkinnedTabControl(&form);
        tabs->SetParent(&form);
        tabs->SetBoundsRect(s.Bounds);
        tabs->SetTabPosition(s.Position);
        for (const char* caption : {"General", "Search", "Popups", "Buttons", "Privacy", "About"}) {
            const int index = tabs->AddTab();
            tabs->GetTab(index)->SetCaption(caption);
        }
        tabs->SetActiveTabIndex(1);
        controls.push_back(tabs);
    }
    const auto captured = ShowAndShoot(form, "toolbar_tabcontrol_sides");
    TBitmap& shot = *captured;
    const TColor selected = ::BlendColorsPercent(clSilver, clWhite, 25);
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(strips[i].Position);
        TQPXSkinnedTabControl& tabs = *controls[i];
        EXPECT_TRUE(tabs.HasOverflow());
        TRect tab, button;
        tabs.GetTabRect(0, tab);
        EXPECT_EQ(PixelAt(shot, tabs.Left() + tab.left + 2, tabs.Top() + tab.top + 2), clSilver);
        tabs.GetTabRect(1, tab);
        EXPECT_EQ(PixelAt(shot, tabs.Left() + tab.left + 2, tabs.Top() + tab.top + 2), selected);
        tabs.GetOverflowButtonRect(button);
        bool arrow = false;
        for (int x = button.left; x < button.right && !arrow; ++x)
            for (int y = button.top; y < button.bottom && !arrow; ++y)
                arrow =
                    PixelAt(shot, tabs.Left() + x, tabs.Top() + y) == clBtnText ||
                    PixelAt(shot, tabs.Left() + x, tabs.Top() + y) == TColor(ColorToRGB(clBtnText));
        EXPECT_TRUE(arrow);
    }
}

}  // namespace skinnedcontrols_test
