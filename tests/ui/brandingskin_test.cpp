// The branding skin set: the search order of skin files across the brand's folders, service
// names, global colours and their fallbacks, pictures loaded once per skin, skins kept alive by
// their services, and the sample branding's default skin in both package forms.
#include "ui/skinning/brandingskin.h"

#include "config/storages/filesystemstorage.h"
#include "runtime/lists/stringlist.h"
#include "tests/support.h"
#include "tests/testpaths.h"
#include "tests/ui/uitest.h"
#include "ui/skinning/xmlskins.h"
#include "ui/skinning/xmltabskins.h"

#include <gtest/gtest.h>

namespace brandingskin_test {

using namespace forms;
using namespace ui;

namespace {

rt::ComPtr<IStorage> FolderStorage(const std::string& path)
{
    rt::ComPtr<IStorage> storage;
    storage.Attach(static_cast<IStorage*>(new TFilesystemStorage(path, false)));
    return storage;
}

class TScratchFolders {
public:
    TScratchFolders()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "skinset" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(GetTickCount());
        CreateDirectoryA(root.c_str(), nullptr);
        for (const char* name : {"\\Brand", "\\Shared", "\\Shared\\Sub"})
            CreateDirectoryA((root + name).c_str(), nullptr);
    }
    ~TScratchFolders() { RemoveTree(root); }
    void Write(const std::string& path, const std::string& content) const
    {
        std::ofstream(root + "\\" + path, std::ios::binary) << content;
    }
    void Remove(const std::string& path) const { DeleteFileA((root + "\\" + path).c_str()); }
    rt::ComPtr<IStorage> Storage(const std::string& folder) const
    {
        return FolderStorage(root + "\\" + folder);
    }
    // A skin over Brand, then Shared (the default skin's order).
    rt::ComPtr<TMVRDynamicSkin> Skin() const
    {
        rt::ComPtr<TMVRDynamicSkin> skin;
        skin.Attach(new TMVRDynamicSkin({Storage("Brand"), Storage("Shared")}, "Test"));
        return skin;
    }
    std::string root;
};

std::string PanelFile(int border, const std::string& graphic = {})
{
    return "<XML><Skin BorderWidth=\"" + std::to_string(border) + "\">" + graphic +
           "</Skin></XML>";
}

rt::ComPtr<IPanelSkin> PanelService(IMVRSkin* skin, const char* name)
{
    rt::ComPtr<IBaseSkin> service;
    skin->GetSkinService(name, service.GetAddressOf());
    rt::ComPtr<IPanelSkin> panel;
    if (service)
        rt::Supports(service.Get(), panel);
    return panel;
}

TEST(BrandingSkin, FilesComeFromTheFirstFolderThatHasThem)
{
    TScratchFolders folders;
    folders.Write("Brand\\Setup.skin", PanelFile(1));
    folders.Write("Shared\\Setup.skin", PanelFile(2));
    folders.Write("Shared\\Sub\\Deep.skin", PanelFile(3));
    folders.Write("Shared\\SkinName.txt", "Shared Look\r\nsecond line\r\n");
    auto skin = folders.Skin();

    EXPECT_EQ(PanelService(skin.Get(), "MVRSetupPanelSkinService")->GetMetric("MVRM_PANELBORDER"),
              1);
    BSTR name = nullptr;
    skin->GetSkinName(&name);
    EXPECT_EQ(TakeSkinText(name), "Shared Look");
    rt::ComPtr<IPanelSkin> deep;
    skin->GetSkinFromFile("Sub\\Deep.skin", __uuidof(IPanelSkin),
                          reinterpret_cast<void**>(deep.GetAddressOf()));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GetMetric("MVRM_PANELBORDER"), 3);
    // Services are read anew on every request.
    folders.Remove("Brand\\Setup.skin");
    EXPECT_EQ(PanelService(skin.Get(), "MVRSetupPanelSkinService")->GetMetric("MVRM_PANELBORDER"),
              2);
    // In neither folder: an empty, transparent panel service.
    folders.Remove("Shared\\Setup.skin");
    auto empty = PanelService(skin.Get(), "MVRSetupPanelSkinService");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->IsTransparent());
    EXPECT_EQ(empty->GetMetric("MVRM_PANELBORDER"), 0);
}

TEST(BrandingSkin, MissingFoldersAreSkipped)
{
    TScratchFolders folders;
    folders.Write("Shared\\Setup.skin", PanelFile(2));
    rt::ComPtr<TMVRDynamicSkin> skin;
    skin.Attach(new TMVRDynamicSkin({nullptr, folders.Storage("Shared")}, "Test"));
    EXPECT_EQ(skin->StorageCount(), 1);
    EXPECT_EQ(PanelService(skin.Get(), "MVRSetupPanelSkinService")->GetMetric("MVRM_PANELBORDER"),
              2);
    // A folder step that does not exist: the file is missing, nothing more.
    EXPECT_EQ(skin->OpenSkinFile("Nowhere\\Setup.skin"), nullptr);
    EXPECT_EQ(skin->LoadGraphic("Nowhere\\Pic.png"), nullptr);
}

TEST(BrandingSkin, ServiceNamesAndKinds)
{
    TScratchFolders folders;
    folders.Write("Shared\\MainCategoryToolbar.skin",
                  "<?xml version=\"1.0\"?><XML><TabControlSkin/></XML>");
    folders.Write("Shared\\StandardToolbar.skin", "<XML><TabControlSkin><TabButtons>"
                                                  "<TabButton/></TabButtons></TabControlSkin>"
                                                  "</XML>");
    folders.Write("Shared\\OptionFormToolbar.skin", "<XML><TabControlSkin/></XML>");
    folders.Write("Shared\\WebCategoryButton.skin", "<XML><DropDownButtonSkin><Buttons><Button/>"
                                                    "</Buttons></DropDownButtonSkin></XML>");
    folders.Write("Shared\\PreviewPanel.skin", "<XML><Skin>");
    auto skin = folders.Skin();
    auto service = [&](const char* name) {
        rt::ComPtr<IBaseSkin> result;
        skin->GetSkinService(name, result.GetAddressOf());
        return result;
    };
    EXPECT_TRUE(PanelService(skin.Get(), "mvrsetuppanelskinservice"));
    EXPECT_TRUE(PanelService(skin.Get(), "CMVRMainToolbarPanelBackgroundSkinService"));
    EXPECT_FALSE(service("MVRMainToolbarPanelBackgroundSkinService"));
    EXPECT_FALSE(service("NoSuchService"));

    rt::ComPtr<ITabControlSkin> tab;
    EXPECT_TRUE(rt::Supports(service("MVRStandardToolbarSkinService").Get(), tab));
    // A declaration beside the root loads nothing: an empty tab-control skin, no error.
    EXPECT_TRUE(rt::Supports(service("MVRMainCategoryToolbarSkinService").Get(), tab));
    EXPECT_TRUE(static_cast<TXMLTabControlSkin*>(tab.Get())->TabButtonDefinitions().empty());
    EXPECT_FALSE(service("MVROptionFormOptionTabSkinService")); // no buttons
    EXPECT_FALSE(service("MVRMainCategoryToolbarIconSkinService")); // no file
    rt::ComPtr<IDropDownButtonSkin> dropDown;
    EXPECT_TRUE(rt::Supports(service("CMVRWebCategoryButtonSkinService").Get(), dropDown));
    EXPECT_FALSE(service("MVRPreviewPanelSkinService")); // broken XML

    rt::ComPtr<IUnknown> other;
    skin->GetSkinFromFile("StandardToolbar.skin", __uuidof(IDropDownButtonSkin),
                          reinterpret_cast<void**>(other.GetAddressOf()));
    EXPECT_FALSE(other);
    skin->GetSkinFromFile("StandardToolbar.skin", __uuidof(ITabControlSkin),
                          reinterpret_cast<void**>(other.GetAddressOf()));
    EXPECT_TRUE(other);
}

TEST(BrandingSkin, GlobalColoursAndTheirFallbacks)
{
    TScratchFolders folders;
    auto skin = folders.Skin();
    EXPECT_EQ(skin->GetColor("TOOLBARS_BORDERCOLOR"), 0x00C5FFu);
    EXPECT_EQ(skin->GetColor("toolbars_bgcolor1"), 0x00C5FFu);
    EXPECT_EQ(skin->GetColor("APPLICATION_MAINCOLOR"), 0xD6D6D6u);
    EXPECT_EQ(skin->GetColor("ANYTHING_ELSE"), 0u);

    folders.Write("Shared\\Global.skin",
                  "<XML><Skin BorderWidth=\"7\"><Metric Name=\"TOOLBARS_BORDERCOLOR\" Value=\"0\"/>"
                  "<Metric Name=\"TOOLBARS_BGCOLOR2\" Value=\"$123456\"/>"
                  "<Metric Name=\"LINK\" Value=\"clRed\"/></Skin></XML>");
    EXPECT_EQ(skin->GetColor("TOOLBARS_BORDERCOLOR"), 0x00C5FFu); // 0 counts as absent
    EXPECT_EQ(skin->GetColor("TOOLBARS_BGCOLOR2"), 0x123456u);
    EXPECT_EQ(skin->GetColor("LINK"), 0x0000FFu);
    EXPECT_EQ(skin->GetColor("MVRM_PANELBORDER"), 7u);

    folders.Write("Shared\\Global.skin", "<XML><Skin>");
    EXPECT_THROW(skin->GetColor("TOOLBARS_BORDERCOLOR"), EInvalidXMLGraphic);
}

TEST(BrandingSkin, ColourListFillsLines)
{
    TScratchFolders folders;
    auto skin = folders.Skin();
    rt::TStringList lines;
    lines.Add("old");
    EXPECT_FALSE(skin->LoadColors(&lines));
    folders.Write("Brand\\SkinColors.txt", "clrOne=#102030\r\nclrTwo=clRed\r\n");
    EXPECT_TRUE(skin->LoadColors(&lines));
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_EQ(lines.Get(0), "clrOne=#102030");
}

// A 2 x 2 BMP of one colour (bottom-up, 24-bit).
std::string SolidBmp(uint8_t r, uint8_t g, uint8_t b)
{
    std::string pixels;
    for (int row = 0; row < 2; ++row)
        pixels += std::string{char(b), char(g), char(r), char(b), char(g), char(r), 0, 0};
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = 2;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    return std::string(reinterpret_cast<const char*>(&file), sizeof(file)) +
           std::string(reinterpret_cast<const char*>(&info), sizeof(info)) + pixels;
}

TEST(BrandingSkin, PicturesAreLoadedOncePerSkin)
{
    TScratchFolders folders;
    folders.Write("Shared\\Pic.bmp", SolidBmp(0x20, 0x80, 0x40));
    auto skin = folders.Skin();
    TGraphic* first = skin->GetCachedGraphic("Pic.bmp");
    ASSERT_NE(first, nullptr);
    folders.Remove("Shared\\Pic.bmp");
    EXPECT_EQ(skin->GetCachedGraphic("PIC.BMP"), first); // names ignore case
    std::unique_ptr<TGraphic> fresh(skin->LoadGraphic("Pic.bmp"));
    EXPECT_EQ(fresh, nullptr);
    // An absent picture is remembered as absent.
    EXPECT_EQ(skin->GetCachedGraphic("Missing"), nullptr);
    folders.Write("Shared\\Missing.bmp", SolidBmp(0, 0, 0));
    EXPECT_EQ(skin->GetCachedGraphic("Missing"), nullptr);
    // Another skin object loads its own.
    folders.Write("Shared\\Pic.bmp", SolidBmp(0x20, 0x80, 0x40));
    EXPECT_NE(folders.Skin()->GetCachedGraphic("Pic.bmp"), nullptr);
}

TEST(BrandingSkin, ServiceOutlivesTheSkinItCameFrom)
{
    TScratchFolders folders;
    folders.Write("Shared\\Pic.bmp", SolidBmp(0x20, 0x80, 0x40));
    folders.Write("Shared\\Setup.skin",
                  PanelFile(0, "<XMLGraphic><Image Name=\"Pic.bmp\"/></XMLGraphic>"));
    rt::ComPtr<IPanelSkin> service;
    {
        auto skin = folders.Skin();
        service = PanelService(skin.Get(), "MVRSetupPanelSkinService");
    }
    ASSERT_TRUE(service);
    TSurface surface(20, 20);
    service->PaintBackground(surface.DC(), RECT{0, 0, 20, 20});
    EXPECT_TRUE(Near(surface.At(10, 10), RGB(0x20, 0x80, 0x40), 2));
}

// The sample branding's default skin, from the folder and from the packed Branding.dat.
void CheckSampleSkin(IStorage* defaultSkin, IStorage* resources)
{
    ASSERT_TRUE(defaultSkin);
    ASSERT_TRUE(resources);
    rt::ComPtr<TMVRDynamicSkin> skin;
    skin.Attach(new TMVRDynamicSkin({defaultSkin, resources}, "DefaultSkin"));
    BSTR name = nullptr;
    skin->GetSkinName(&name);
    EXPECT_EQ(TakeSkinText(name), "Quillfen Paper");
    BSTR id = nullptr;
    skin->GetSkinID(&id);
    EXPECT_EQ(TakeSkinText(id), "DefaultSkin");
    rt::TStringList colors;
    EXPECT_TRUE(skin->LoadColors(&colors));
    EXPECT_GE(colors.IndexOf("clrQuillfenTeal=#1E4D5C"), 0);
    EXPECT_EQ(skin->GetColor("APPLICATION_MAINCOLOR"), RGB(0x2F, 0x7A, 0x8A));
    EXPECT_EQ(skin->GetColor("TOOLBARS_BORDERCOLOR"), RGB(0x1E, 0x4D, 0x5C));
    for (const char* service : {"MVRSetupPanelSkinService", "MVRSetupPanelIconOverlayService",
                                "MVRSetupPanelStopperFormService"}) {
        auto panel = PanelService(skin.Get(), service);
        ASSERT_TRUE(panel) << service;
        TSurface surface(120, 80, clFuchsia);
        panel->PaintBackground(surface.DC(), RECT{0, 0, 120, 80});
        int painted = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                painted += surface.At(x, y) != TColor(clFuchsia);
        EXPECT_GT(painted, 0) << service;
    }
    auto setup = PanelService(skin.Get(), "MVRSetupPanelSkinService");
    EXPECT_FALSE(setup->IsTransparent());
    EXPECT_EQ(setup->GetMetric("TEXTCOLOR"), static_cast<LONG>(RGB(0x1E, 0x2A, 0x30)));
    EXPECT_EQ(setup->GetMetric("HeaderHeight"), 60);
    TSurface surface(300, 100);
    setup->PaintBackground(surface.DC(), RECT{0, 0, 300, 100});
    EXPECT_TRUE(Near(surface.At(1, 20), RGB(0x1E, 0x4D, 0x5C), 8));
    EXPECT_TRUE(Near(surface.At(150, 59), RGB(0xE0, 0xA0, 0x30), 2));
    EXPECT_TRUE(Near(surface.At(150, 90), RGB(0xF4, 0xF1, 0xEA), 2));
    // The brand's mark (a picture file of the skin) sits in the header's right part.
    bool amber = false;
    for (int x = 240; x < 300 && !amber; ++x)
        for (int y = 10; y < 50 && !amber; ++y)
            amber = Near(surface.At(x, y), RGB(0xE0, 0xA0, 0x30), 24);
    EXPECT_TRUE(amber);
}

TEST(BrandingSkin, SampleBrandingServesItsDefaultSkinInBothForms)
{
    const std::string folder = NEXORA_SOURCE_DIR + std::string("\\samples\\branding\\Branding");
    {
        SCOPED_TRACE("folder");
        CheckSampleSkin(FolderStorage(folder + "\\DefaultSkin").Get(),
                        FolderStorage(folder + "\\Resources").Get());
    }
    {
        SCOPED_TRACE("Branding.dat");
        const std::wstring packed =
            rt::AnsiToWide(NEXORA_BUILD_DIR + std::string("\\samples\\Branding.dat"));
        rt::ComPtr<IStorage> root, defaultSkin, resources;
        ASSERT_EQ(StgOpenStorage(packed.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                 nullptr, 0, root.GetAddressOf()),
                  S_OK);
        root->OpenStorage(L"DefaultSkin", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                          defaultSkin.GetAddressOf());
        root->OpenStorage(L"Resources", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                          resources.GetAddressOf());
        CheckSampleSkin(defaultSkin.Get(), resources.Get());
    }
}

} // namespace

}  // namespace brandingskin_test
