// A wizard-sized skinned frame painted by the sample branding's setup skin, with a header panel
// on it, saved as build/screenshots/skins_wizard_sample.png; a few pixels checked against the
// skin's colours.
#include "config/storages/filesystemstorage.h"
#include "forms/framework/forms.h"
#include "forms/drawing/icon.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/testpaths.h"
#include "tests/ui/uitest.h"
#include "ui/skinning/brandingskin.h"
#include "ui/controls/headerpanel.h"
#include "ui/skinning/skinnedframe.h"

#include <gtest/gtest.h>

namespace skinscreenshot_test {

using namespace forms;
using namespace ui;

namespace {

rt::ComPtr<IStorage> SampleFolder(const char* name)
{
    rt::ComPtr<IStorage> storage;
    storage.Attach(static_cast<IStorage*>(new TFilesystemStorage(
        NEXORA_SOURCE_DIR + std::string("\\samples\\branding\\Branding\\") + name, false)));
    return storage;
}

class SkinScreenshotTest : public FormsTest {};

TEST_F(SkinScreenshotTest, WizardFrameWithHeaderPanelFromTheSampleBranding)
{
    rt::ComPtr<IMVRSkin> skin;
    skin.Attach(new TMVRDynamicSkin({SampleFolder("DefaultSkin"), SampleFolder("Resources")},
                                    "DefaultSkin"));
    rt::ComPtr<IBaseSkin> service;
    skin->GetSkinService("MVRSetupPanelSkinService", service.GetAddressOf());
    rt::ComPtr<IPanelSkin> panelSkin;
    ASSERT_TRUE(rt::Supports(service.Get(), panelSkin));

    auto* form = new TForm(&Application());
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 497, 360);
    auto* frame = new TSkinnedFrm(form);
    frame->SetParent(form);
    frame->SetAlign(alClient);
    frame->SetSkin(panelSkin.Get());
    auto* header = new TQPXPanel2004(frame);
    header->SetParent(frame);
    header->SetBounds(24, 84, 449, 220);
    header->SetCaption("Ready to install Quillfen Search");
    TIcon icon;
    icon.LoadFromFile(NEXORA_SOURCE_DIR +
                      std::string("\\samples\\branding\\Branding\\Resources\\ApplicationIcon.ico"));
    header->SetIcon(&icon);
    form->Show();
    form->Repaint();
    Pump(50);
    auto shot = CaptureWithChildren(frame->Handle(), "skins_wizard_sample");

    EXPECT_TRUE(Near(PixelAt(*shot, 1, 20), RGB(0x1E, 0x4D, 0x5C), 8));    // header band
    EXPECT_TRUE(Near(PixelAt(*shot, 495, 5), RGB(0x2F, 0x7A, 0x8A), 8));   // its right end
    EXPECT_TRUE(Near(PixelAt(*shot, 200, 58), RGB(0xE0, 0xA0, 0x30), 2));  // amber rule
    EXPECT_TRUE(Near(PixelAt(*shot, 10, 340), RGB(0xF4, 0xF1, 0xEA), 2));  // paper body
    EXPECT_TRUE(Near(PixelAt(*shot, 24 + 40, 84 + 12), header->BandColorLeft(), 2));
    EXPECT_EQ(PixelAt(*shot, 24 + 200, 84 + 150), ColorToRGB(clWindow));
}

} // namespace

}  // namespace skinscreenshot_test
