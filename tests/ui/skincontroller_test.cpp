// The panel skin controller on real panels: registration errors, painting through the service,
// controls without skin or service painting as if unregistered, resizes repainting only what
// the skin reports, the double-buffered erase, and the text colour handed to children.
#include "ui/skinning/skincontroller.h"

#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "ui/controls/qpxpanels.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

#include <vector>

namespace skincontroller_test {

using namespace forms;
using namespace ui;

namespace {

// A panel service filling its rectangle with one colour; records size changes and paints.
class TFlatPanelSkin : public rt::TInterfacedObject<rt::ComChain<IPanelSkin, IBaseSkin>> {
public:
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override
    {
        return std::string(name) == "TEXTCOLOR" ? static_cast<LONG>(textColor) : 0;
    }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        sizes.push_back({oldSize, newSize});
        *rect = changed;
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE IsTransparent() override { return FALSE; }
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override
    {
        if (throws)
            throw rt::Exception("skin failed");
        ++paints;
        rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(255, 0, 0)));
        FillRect(dc, &rect, brush.Get());
    }
    std::vector<std::pair<POINT, POINT>> sizes;
    RECT changed{0, 0, 10, 10};
    TColor textColor = RGB(0x20, 0x20, 0x30);
    int paints = 0;
    bool throws = false;
};

// A service of another kind: no panel interface.
class TOtherService : public rt::TInterfacedObject<IBaseSkin> {
public:
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
};

// Answers "Panel" with its one panel service and "Other" with a service of another kind.
class TFakeSkin : public rt::TInterfacedObject<IMVRSkin> {
public:
    TFakeSkin() { panel.Attach(new TFlatPanelSkin); }
    void STDMETHODCALLTYPE GetSkinName(BSTR* name) override { *name = nullptr; }
    void STDMETHODCALLTYPE GetSkinID(BSTR* id) override { *id = nullptr; }
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings*) override { return FALSE; }
    COLORREF STDMETHODCALLTYPE GetColor(LPCSTR) override { return 0; }
    void STDMETHODCALLTYPE GetSkinService(LPCSTR name, IBaseSkin** service) override
    {
        *service = nullptr;
        if (std::string(name) == "Panel") {
            *service = panel.Get();
            panel->AddRef();
        } else if (std::string(name) == "Other") {
            *service = new TOtherService;
        }
    }
    void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR, REFIID, void** service) override
    {
        *service = nullptr;
    }
    TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR) override { return nullptr; }
    rt::ComPtr<TFlatPanelSkin> panel;
};

class SkinControllerTest : public FormOnScreenTest {
protected:
    void SetUp() override
    {
        FormOnScreenTest::SetUp();
        panel = new TQPXPanel(form);
        panel->SetParent(form);
        panel->SetColor(clLime);
        panel->SetBevelOuter(bvNone);
        panel->SetBounds(20, 20, 120, 80);
        controller = new TQPXPanelSkinController(form);
        skin.Attach(new TFakeSkin);
    }
    std::unique_ptr<TBitmap> Shot(const std::string& name)
    {
        form->Show();
        panel->Invalidate();
        form->Repaint();
        Pump(20);
        return CaptureWindow(panel->Handle(), name);
    }
    std::string RegisterError(TWinControl* control, const std::string& service)
    {
        try {
            controller->RegisterControl(control, service);
        } catch (const EQPXSkinControllerException& e) {
            return e.Message();
        }
        return {};
    }
    TQPXPanel* panel = nullptr;
    TQPXPanelSkinController* controller = nullptr;
    rt::ComPtr<TFakeSkin> skin;
};

TEST_F(SkinControllerTest, RegistrationErrorsNameTheClasses)
{
    controller->SetSkin(skin.Get());
    controller->RegisterControl(panel, "Panel");
    EXPECT_EQ(RegisterError(panel, "Panel"), "Control (TQPXPanel) is already registered.");
    auto* button = new TButton(form);
    button->SetParent(form);
    EXPECT_EQ(RegisterError(button, "Panel"),
              "The Skin Controller \"TQPXPanelSkinController\" doesn't support \"TButton\" "
              "controls.");
    auto* other = new TPanel(form);
    other->SetParent(form);
    EXPECT_EQ(RegisterError(other, "Other"),
              "This Skin Service is not supported by this controller.");
    EXPECT_EQ(controller->Records().size(), 1u);
}

TEST_F(SkinControllerTest, RegisteredPanelPaintsThroughItsService)
{
    controller->SetSkin(skin.Get());
    controller->RegisterControl(panel, "Panel");
    auto shot = Shot("skincontroller_skinned");
    EXPECT_EQ(PixelAt(*shot, 60, 40), TColor(RGB(255, 0, 0)));
    EXPECT_GT(skin->panel->paints, 0);
    // The service's text colour went to the panel.
    EXPECT_EQ(panel->Font().Color(), TColor(RGB(0x20, 0x20, 0x30)));
}

TEST_F(SkinControllerTest, WithoutSkinOrServiceThePanelPaintsItself)
{
    panel->Font().SetColor(clRed);
    panel->SetCaption("Caption");
    auto unregistered = Shot("skincontroller_unregistered");
    const RECT expected = BoundsOfColor(*unregistered, clRed);
    ASSERT_LT(expected.left, expected.right);

    controller->RegisterControl(panel, "Panel"); // no skin yet
    auto noSkin = Shot("skincontroller_noskin");
    EXPECT_EQ(PixelAt(*noSkin, 5, 5), TColor(clLime));
    EXPECT_EQ(BoundsOfColor(*noSkin, clRed).left, expected.left);

    // A skin without that service: the panel's own painting still gets a live context.
    auto* second = new TQPXPanel(form);
    second->SetParent(form);
    second->SetBevelOuter(bvNone);
    second->SetColor(clLime);
    second->SetBounds(150, 20, 80, 80);
    controller->SetSkin(skin.Get());
    controller->RegisterControl(second, "NoSuchService");
    panel->Hide();
    form->Show();
    second->Invalidate();
    form->Repaint();
    Pump(20);
    second->Font().SetColor(clRed);
    second->SetCaption("Caption");
    second->Invalidate();
    Pump(20);
    auto noService = CaptureWindow(second->Handle(), "skincontroller_noservice");
    EXPECT_EQ(PixelAt(*noService, 3, 3), TColor(clLime));
    const RECT text = BoundsOfColor(*noService, clRed);
    EXPECT_LT(text.left, text.right);
    EXPECT_EQ(skin->panel->paints, 0);
}

TEST_F(SkinControllerTest, ResizeInvalidatesOnlyTheReportedRectangle)
{
    auto* plain = new TPanel(form);
    plain->SetParent(form);
    plain->SetFullRepaint(false);
    plain->SetBounds(10, 10, 100, 60);
    controller->SetSkin(skin.Get());
    form->Show();
    Pump(20);
    controller->RegisterControl(plain, "Panel");
    skin->panel->sizes.clear();
    Pump(20);
    ValidateRect(plain->Handle(), nullptr);
    skin->panel->changed = RECT{90, 0, 130, 60};
    SetWindowPos(plain->Handle(), nullptr, 0, 0, 130, 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    ASSERT_FALSE(skin->panel->sizes.empty());
    // The first change is measured against (0, 0).
    EXPECT_EQ(skin->panel->sizes.front().first.x, 0);
    EXPECT_EQ(skin->panel->sizes.front().first.y, 0);
    EXPECT_EQ(skin->panel->sizes.back().second.x, 130);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(plain->Handle(), &update, FALSE));
    EXPECT_EQ(update.left, 90);
    EXPECT_EQ(update.right, 130);

    // After a WM_SIZING the next change is measured from the size then.
    ValidateRect(plain->Handle(), nullptr);
    SendMessageA(plain->Handle(), WM_SIZING, WMSZ_RIGHT, 0);
    SetWindowPos(plain->Handle(), nullptr, 0, 0, 140, 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    EXPECT_EQ(skin->panel->sizes.back().first.x, 130);
    EXPECT_EQ(skin->panel->sizes.back().second.x, 140);
}

TEST_F(SkinControllerTest, DoubleBufferedPanelIsErasedThroughTheSkinOnce)
{
    panel->SetDoubleBuffered(true);
    controller->SetSkin(skin.Get());
    controller->RegisterControl(panel, "Panel");
    auto shot = Shot("skincontroller_doublebuffered");
    EXPECT_EQ(PixelAt(*shot, 60, 40), TColor(RGB(255, 0, 0)));
    ASSERT_TRUE(controller->FindRecord(panel)->Erased);
    const int paints = skin->panel->paints;
    const HDC dc = GetDC(panel->Handle());
    EXPECT_EQ(SendMessageA(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(panel->Handle(), dc);
    EXPECT_EQ(skin->panel->paints, paints);
}

TEST_F(SkinControllerTest, ChildrenTakeTheServiceTextColour)
{
    auto* label = new TLabel(form);
    label->SetParent(panel);
    auto* light = new TEdit(form);
    light->SetParent(panel);
    light->SetColor(clWhite);
    auto* dark = new TEdit(form);
    dark->SetParent(panel);
    dark->SetColor(RGB(0, 0, 0x40));
    controller->SetSkin(skin.Get());
    controller->RegisterControl(panel, "Panel");
    EXPECT_EQ(label->Font().Color(), TColor(RGB(0x20, 0x20, 0x30)));
    // Edits keep the colour where it reads on their background, else black or white.
    EXPECT_EQ(light->Font().Color(), TColor(RGB(0x20, 0x20, 0x30)));
    EXPECT_EQ(dark->Font().Color(), TColor(clWhite));

    // A page placed on the panel takes its colour.
    auto* page = new TPanel(form);
    page->SetParent(panel);
    auto* pageLabel = new TLabel(form);
    pageLabel->SetParent(page);
    InheritParentFontColor(page);
    EXPECT_EQ(pageLabel->Font().Color(), TColor(RGB(0x20, 0x20, 0x30)));
}

} // namespace

// A skin that throws while painting leaves no paint begun, no context, selection or saved
// state behind: the next paint works and the process holds no more GDI objects than before.
TEST_F(SkinControllerTest, ThrowingSkinLeavesNothingBehind)
{
    controller->SetSkin(skin.Get());
    controller->RegisterControl(panel, "Panel");
    for (const bool doubleBuffered : {false, true}) {
        SCOPED_TRACE(doubleBuffered ? "double-buffered" : "direct");
        panel->SetDoubleBuffered(doubleBuffered);
        Shot("skincontroller_beforethrow");
        const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        skin->panel->throws = true;
        errors.clear();
        for (int i = 0; i < 50; ++i)
            RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // A double-buffered paint erases through the skin first, which throws too.
        EXPECT_EQ(errors.size(), doubleBuffered ? 100u : 50u);
        EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);

        // Printing into a context of ours: its saved states are all given back.
        rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
        const int level = SaveDC(memory.Get());
        RestoreDC(memory.Get(), -1);
        SendMessageA(panel->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()),
                     PRF_CLIENT);
        EXPECT_EQ(SaveDC(memory.Get()), level);

        skin->panel->throws = false;
        auto shot = Shot(doubleBuffered ? "skincontroller_afterthrow_buffered"
                                        : "skincontroller_afterthrow");
        EXPECT_EQ(PixelAt(*shot, 60, 40), TColor(RGB(255, 0, 0)));
    }
}

}  // namespace skincontroller_test
