// The product's wizard pages are the UI toolkit's skinned frame: transparent, so that erasing a
// page paints the panel behind it.
#include "setup/wizard/mvrsetupbasepage.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace pageframe_test {

using namespace forms;

namespace {

class TBarePage : public TMVRSetupBasePageFrm {
public:
    using TMVRSetupBasePageFrm::TMVRSetupBasePageFrm;
    void GetCaption(std::string& Text) override { Text = "Bare"; }
    void GetDescription(std::string& Text) override { Text.clear(); }
    int GetLogoFlags() override { return 0; }
};

class ProductPage : public FormsTest {};

TEST_F(ProductPage, IsTheToolkitsTransparentSkinnedFrame)
{
    const TColor panelColor = RGB(10, 200, 30);
    TSetupManager manager;
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 280, 160);
    panel->SetColor(panelColor);
    auto* page = new TBarePage(&form, &manager);
    page->SetParent(panel);
    page->SetBounds(20, 20, 200, 100);
    SetControlsDoubleBuffered(*page);

    auto* frame = dynamic_cast<ui::TSkinnedPageFrame*>(page->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(page->TransparentBackground());
    EXPECT_TRUE(frame->Core().Transparent());
    EXPECT_EQ(frame->Core().Skin(), nullptr);
    form.Show();
    Application().ProcessMessages();

    // The erase of a double-buffered paint goes to a memory context: the panel shows there.
    TBitmap shot(200, 100, pf24bit);
    shot.Canvas().Brush().SetColor(clBlack);
    shot.Canvas().FillRect(Rect(0, 0, 200, 100));
    SendMessageA(page->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(shot.Canvas().Handle()),
                 reinterpret_cast<LPARAM>(shot.Canvas().Handle()));
    EXPECT_TRUE(frame->Core().Erased());
    EXPECT_EQ(PixelAt(shot, 5, 5), panelColor);
    EXPECT_EQ(PixelAt(shot, 195, 95), panelColor);
    page->SetBounds(20, 20, 210, 100);
    EXPECT_EQ(frame->Core().LastSizedWidth(), 210);
}

} // namespace

} // namespace pageframe_test
