// A branding without the default skin folder and without the product logo: the wizard paints
// its panels unskinned, shows no logo and still walks its pages. The branding is read beside the
// program, so a copy of the test program runs beside a copy of the sample branding without them.
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "setup/wizard/installpages.h"
#include "tests/setupwizard/wizardtest.h"

#include <cstdlib>

namespace unskinned_test {

using namespace forms;

namespace {

constexpr char kChildVariable[] = "NEXORA_UNSKINNED_WIZARD_CHILD";

TEST(UnskinnedWizard, ABrandingWithoutSkinAndLogoLeavesThePanelsPlain)
{
    const std::string folder =
        GetTempFolder() + "NexoraUnskinnedWizard." + std::to_string(GetCurrentProcessId());
    RemoveTree(folder);
    ASSERT_TRUE(ForceFolderExists(folder));
    ASSERT_TRUE(CopyFolder(std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding",
                           folder + "\\Branding", true));
    RemoveTree(folder + "\\Branding\\DefaultSkin");
    ASSERT_TRUE(DeleteFileA((folder + "\\Branding\\Resources\\installer-productlogo.png").c_str()));
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string child = folder + "\\unskinnedchild.exe";
    ASSERT_TRUE(CopyFileA(program, child.c_str(), FALSE));

    SetEnvironmentVariableA(kChildVariable, "1");
    const std::string output = folder + "\\output.txt";
    const int code =
        RunChildProcess("\"" + child + "\" --gtest_filter=UnskinnedWizardChild.Child", output);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    EXPECT_EQ(code, 0) << ReadAll(output);
    EXPECT_NE(ReadAll(output).find("[  PASSED  ] 1 test"), std::string::npos) << ReadAll(output);
    RemoveTree(folder);
}

class UnskinnedWizardChild : public WizardTest {};

// The child of the test above.
TEST_F(UnskinnedWizardChild, Child)
{
    if (GetEnvironmentVariableA(kChildVariable, nullptr, 0) == 0)
        GTEST_SKIP() << "runs in the child process of UnskinnedWizard";
    EXPECT_EQ(wizard->ApplicationLogoImage->Picture().Graphic(), nullptr);
    // A real page, as a user of such a branding meets it.
    Add<TInstallFinishedPageFrm>();
    Add<TPage<1>>();
    wizard->SetSetupManager(manager.get());
    wizard->Show();
    Pump(100);
    wizard->Repaint();
    auto shot = CaptureWithChildren(wizard->BackgroundPanel->Handle(), "wizard_unskinned");
    // No band: the panel's own colour where the skin would paint its header.
    EXPECT_FALSE(Near(PixelAt(*shot, 300, 20), RGB(0x2A, 0x6D, 0x7D), 40));
    EXPECT_EQ(PixelAt(*shot, 300, 20), ColorToRGB(wizard->BackgroundPanel->Color()));
    wizard->NextBtnClick();
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->ModalResult(), mrOk);
    EXPECT_EQ(script.Count("P1.Save"), 1);
    wizard->Hide();
}

} // namespace

}  // namespace unskinned_test
