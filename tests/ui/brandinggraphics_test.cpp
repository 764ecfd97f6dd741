// Branding graphics through the toolkit's picture kinds: the first form present wins, a name
// with an extension tries only that form, a broken form falls through to the next. Without the
// toolkit registered the framework's own kinds serve and ".xgr" yields nothing.
#include "config/brandinggraphics.h"

#include "config/storages/filesystemstorage.h"
#include "forms/drawing/bitmap.h"
#include "runtime/core/seam.h"
#include "tests/support.h"
#include "tests/testpaths.h"
#include "ui/skinning/brandingskin.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <gtest/gtest.h>

namespace brandinggraphics_test {

namespace {

class BrandingGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "brandgfx" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string png = ReadAll(NEXORA_SOURCE_DIR +
                                        std::string("\\samples\\branding\\Branding\\Resources\\"
                                                    "installer-productlogo.png"));
        Write("Logo.png", png);
        Write("Logo.xgr", "<XML><XMLGraphic Width=\"20\" Height=\"10\"><Image Name=\"Nowhere\"/>"
                          "</XMLGraphic></XML>");
        Write("Pic.png", "not a picture");
        Write("Pic.bmp", std::string("BM") + std::string(60, '\0')); // broken too
        Write("Shot.xgr", "<XML><XMLGraphic>");
        Write("Shot.png", png);
        storage.Attach(static_cast<IStorage*>(new TFilesystemStorage(folder, false)));
    }
    void TearDown() override
    {
        storage.Reset();
        RemoveTree(folder);
    }
    void Write(const std::string& name, const std::string& content)
    {
        std::ofstream(folder + "\\" + name, std::ios::binary) << content;
    }
    std::unique_ptr<forms::TGraphic> Load(const std::string& name)
    {
        return LoadGraphicFromStorage(name, storage.Get(), {});
    }
    std::string folder;
    rt::ComPtr<IStorage> storage;
};

// The toolkit registers its kinds once per process and they stay: no test takes them away for
// good, or a later test (or a later repetition) would find nothing registered.
TEST_F(BrandingGraphicsTest, ToolkitKindsFirstFormPresentWins)
{
    ui::RegisterBrandingGraphicKinds();
    auto logo = Load("Logo");
    EXPECT_NE(dynamic_cast<TXMLGraphic*>(logo.get()), nullptr); // missing image: loads anyway
    auto png = Load("Logo.png");
    ASSERT_NE(dynamic_cast<TQPXBitmap*>(png.get()), nullptr);
    EXPECT_GT(png->Width(), 0);
    auto shot = Load("Shot"); // a broken XML picture falls through to the PNG
    EXPECT_NE(dynamic_cast<TQPXBitmap*>(shot.get()), nullptr);
    EXPECT_EQ(Load("Pic"), nullptr); // every form broken
    EXPECT_EQ(Load("Nothing"), nullptr);
    EXPECT_EQ(Load("Logo.ico"), nullptr);
}

TEST_F(BrandingGraphicsTest, FrameworkKindsWithoutTheToolkit)
{
    const auto framework = rt::ScopedSeam(SetBrandingGraphicKinds, nullptr);
    auto logo = Load("Logo");
    EXPECT_NE(dynamic_cast<forms::TPNGObject*>(logo.get()), nullptr);
    EXPECT_EQ(Load("Logo.xgr"), nullptr);
}

} // namespace

}  // namespace brandinggraphics_test
