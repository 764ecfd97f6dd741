// The dynamic skin: which root a file comes from, global colours, skins by service and by file,
// pictures loaded once and kept alive by the skins that show them, and the skin over a branding
// package in both forms (the sample's option-form skins included, with screenshots).
#include "runtime/core/seam.h"
#include "toolbar/lib/skinning/dynamicskin.h"
#include "toolbar/lib/skinning/toolbarxmlskins.h"
#include "toolbar/lib/skinning/toolbarxmltabskins.h"

#include "config/storages/compoundfile.h"
#include "config/storages/filesystemstorage.h"
#include "forms/drawing/bitmap.h"
#include "runtime/lists/stringlist.h"
#include "tests/brandingpackage.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"
#include "tests/support.h"
#include "tests/toolbar/tracefixture.h"
#include "tests/ui/uitest.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/skinning/skins.h"
#include "ui/skinning/xmltabskins.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace dynamicskin_test {

using namespace forms;
using namespace toolbarlib;

namespace {

// The toolkit's skins of the same names are in the global namespace.
using toolbarlib::IBaseSkin;
using toolbarlib::IDropDownButtonSkin;
using toolbarlib::IPanelSkin;
using toolbarlib::ITabControlButtonSkin;
using toolbarlib::ITabControlSkin;

rt::ComPtr<IStorage> FolderStorage(const std::string& path)
{
    rt::ComPtr<IStorage> storage;
    storage.Attach(static_cast<IStorage*>(new TFilesystemStorage(path, false)));
    return storage;
}

std::string PanelFile(int border, const std::string& inside = {})
{
    return "<XML><Skin BorderWidth=\"" + std::to_string(border) + "\">" + inside + "</Skin></XML>";
}

const std::string kTabFile = "<XML><TabControlSkin><TabButtons><TabButton States=\"tbsEnabled\"/>"
                             "</TabButtons></TabControlSkin></XML>";

// Two scratch roots, A searched before B.
class DynamicSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        root_ = std::string(temp) + "tb_skin_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        CreateDirectoryA(root_.c_str(), nullptr);
        CreateDirectoryA((root_ + "\\A").c_str(), nullptr);
        CreateDirectoryA((root_ + "\\B").c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(root_); }

    void Write(const std::string& path, const std::string& content)
    {
        WriteFileBytes(root_ + "\\" + path, content);
    }
    template <typename T = TQPXDynamicSkin> rt::ComPtr<T> Skin()
    {
        rt::ComPtr<T> skin;
        skin.Attach(new T({FolderStorage(root_ + "\\A"), FolderStorage(root_ + "\\B")}, "Test"));
        return skin;
    }

    std::string root_;
};

LONG PanelBorder(IUnknown* skin)
{
    rt::ComPtr<IPanelSkin> panel;
    if (skin == nullptr ||
        FAILED(skin->QueryInterface(__uuidof(IPanelSkin),
                                    reinterpret_cast<void**>(panel.GetAddressOf()))))
        return -1;
    return panel->GetMetric("QPXM_PANELBORDER");
}

TEST_F(DynamicSkin, FilesComeFromTheFirstRootThatHoldsThem)
{
    Write("A\\SkinName.txt", "Alpha\r\nsecond line");
    Write("B\\SkinName.txt", "Beta");
    Write("B\\SkinColors.txt", "clOne=#010203\r\nclTwo=#040506\r\n");
    // A has the file only outside the folder, or the folder without the file.
    Write("A\\Panel.skin", PanelFile(1));
    Write("A\\Sub\\Other.txt", "");
    Write("B\\Sub\\Panel.skin", PanelFile(2));
    auto skin = Skin();
    EXPECT_EQ(ui::TakeSkinText(skin->GetSkinName()), "Alpha");
    EXPECT_EQ(ui::TakeSkinText(skin->GetSkinID()), "Test");
    rt::TStringList colors;
    colors.Add("kept?");
    EXPECT_TRUE(skin->LoadColors(&colors));
    EXPECT_EQ(colors.Text(), "clOne=#010203\r\nclTwo=#040506\r\n");

    rt::ComPtr<IPanelSkin> panel;
    skin->GetSkinFromFile("Sub\\Panel.skin", __uuidof(IPanelSkin),
                          reinterpret_cast<void**>(panel.GetAddressOf()));
    EXPECT_EQ(PanelBorder(panel.Get()), 2);
    skin->GetSkinFromFile("Panel.skin", __uuidof(IPanelSkin),
                          reinterpret_cast<void**>(panel.ReleaseAndGetAddressOf()));
    EXPECT_EQ(PanelBorder(panel.Get()), 1);

    // Nothing in either root: no name, the list untouched.
    rt::ComPtr<TQPXDynamicSkin> empty;
    empty.Attach(new TQPXDynamicSkin(FolderStorage(root_ + "\\A\\Sub").Get(), "Empty"));
    EXPECT_EQ(ui::TakeSkinText(empty->GetSkinName()), "");
    EXPECT_FALSE(empty->LoadColors(&colors));
    EXPECT_EQ(colors.GetCount(), 2);
}

// A folder storage that notes the modes its sub-storages are asked for.
class TModeNotingStorage : public TFilesystemStorage {
public:
    using TFilesystemStorage::TFilesystemStorage;
    std::vector<DWORD> Modes;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode,
                                          SNB exclude, DWORD reserved, IStorage** storage) override
    {
        Modes.push_back(mode);
        return TFilesystemStorage::OpenStorage(name, priority, mode, exclude, reserved, storage);
    }
};

// Folders are opened for reading with no further flags, as the streams are; a docfile, which
// refuses that mode for its sub-storages, still serves its folders.
TEST_F(DynamicSkin, FoldersOpenForSharedReadingAlsoFromADocfile)
{
    Write("A\\Sub\\Panel.skin", PanelFile(3));
    rt::ComPtr<TModeNotingStorage> noting;
    noting.Attach(new TModeNotingStorage(root_ + "\\A", false));
    const std::wstring docfileName = rt::AnsiToWide(root_ + "\\skins.dat");
    {
        rt::ComPtr<IStorage> docfile, folder;
        rt::ComPtr<IStream> stream;
        ASSERT_EQ(StgCreateDocfile(docfileName.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   docfile.GetAddressOf()),
                  S_OK);
        ASSERT_EQ(docfile->CreateStorage(L"Packed",
                                         STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                         folder.GetAddressOf()),
                  S_OK);
        ASSERT_EQ(folder->CreateStream(L"Panel.skin",
                                       STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       stream.GetAddressOf()),
                  S_OK);
        const std::string content = PanelFile(4);
        ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), nullptr), S_OK);
    }
    rt::ComPtr<IStorage> docfile;
    ASSERT_EQ(StgOpenStorage(docfileName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, docfile.GetAddressOf()),
              S_OK);
    rt::ComPtr<TQPXDynamicSkin> skin;
    skin.Attach(new TQPXDynamicSkin(
        {rt::ComPtr<IStorage>(noting.Get()), rt::ComPtr<IStorage>(docfile.Get())}, "Modes"));
    rt::ComPtr<IPanelSkin> panel;
    skin->GetSkinFromFile("Sub\\Panel.skin", __uuidof(IPanelSkin),
                          reinterpret_cast<void**>(panel.GetAddressOf()));
    EXPECT_EQ(PanelBorder(panel.Get()), 3);
    skin->GetSkinFromFile("Packed\\Panel.skin", __uuidof(IPanelSkin),
                          reinterpret_cast<void**>(panel.ReleaseAndGetAddressOf()));
    EXPECT_EQ(PanelBorder(panel.Get()), 4);
    ASSERT_FALSE(noting->Modes.empty());
    for (const DWORD mode : noting->Modes)
        EXPECT_EQ(mode, 0u);
}

TEST_F(DynamicSkin, GlobalColoursAndTheirDefaults)
{
    auto skin = Skin();
    // Without Global.skin.
    EXPECT_EQ(skin->GetColor("TOOLBARS_BORDERCOLOR"), DefaultToolbarColor);
    EXPECT_EQ(skin->GetColor("application_maincolor"), DefaultApplicationMainColor);
    Write("B\\Global.skin", "<XML><Skin><Metric Name=\"TOOLBARS_BGCOLOR1\" Value=\"0\"/>"
                            "<Metric Name=\"APPLICATION_MAINCOLOR\" Value=\"#112233\"/>"
                            "<Metric Name=\"Accent\" Value=\"7\"/></Skin></XML>");
    EXPECT_EQ(skin->GetColor("toolbars_bgcolor1"), DefaultToolbarColor); // 0 counts as absent
    EXPECT_EQ(skin->GetColor("TOOLBARS_BGCOLOR2"), DefaultToolbarColor);
    EXPECT_EQ(skin->GetColor("APPLICATION_MAINCOLOR"), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(skin->GetColor("Accent"), 7u);
    EXPECT_EQ(skin->GetColor("Unlisted"), 0u);
    // Read on every call: a new file counts at once.
    Write("A\\Global.skin", "<XML><Skin><Metric Name=\"Accent\" Value=\"9\"/></Skin></XML>");
    EXPECT_EQ(skin->GetColor("Accent"), 9u);
}

TEST_F(DynamicSkin, ABrokenGlobalSkinCountsAsMissingAndIsTraced)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    FinalizeTraceSink();
    TraceServer server;
    ASSERT_TRUE(TraceServer::Register());
    auto skin = Skin();
    for (const char* broken : {"<XML><Skin>", "<XML><Panel/></XML>"}) {
        Write("A\\Global.skin", broken);
        EXPECT_EQ(skin->GetColor("TOOLBARS_BGCOLOR2"), DefaultToolbarColor);
        EXPECT_EQ(skin->GetColor("Other"), 0u);
    }
    const std::string log = server.Log();
    EXPECT_EQ(log.rfind("create 1\ntrace 1 Unable to read the colors of skin \"Test\" from "
                        "Global.skin: TXMLGraphic: Invalid XML.",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("trace 1 Unable to read the colors of skin \"Test\" from Global.skin: "
                       "Skin file holds no Skin element."),
              std::string::npos)
        << log;
    FinalizeTraceSink();
    CoUninitialize();
}

TEST_F(DynamicSkin, SkinsByServiceAndByFile)
{
    Write("B\\Tabs.skin", kTabFile);
    Write("A\\Drop.skin", "<XML><DropDownButtonSkin><Buttons><Button States=\"bsEnabled\"/>"
                          "</Buttons></DropDownButtonSkin></XML>");
    Write("A\\NoButtons.skin", "<XML><TabControlSkin/></XML>");
    Write("A\\Broken.skin", "<XML><Skin></XML>");
    auto skin = Skin();
    skin->RegisterSkinFile("Tabs", "Tabs.skin", skTabControl);
    skin->RegisterSkinFile("TABS", "Other.skin", skPanel); // the first registration stays
    skin->RegisterSkinFile("MissingTabs", "Missing.skin", skTabControl);
    skin->RegisterSkinFile("MissingPanel", "Missing.skin", skPanel);
    skin->RegisterSkinFile("NoButtons", "NoButtons.skin", skTabControl);
    skin->RegisterSkinFile("Broken", "Broken.skin", skPanel);
    ASSERT_EQ(skin->Registrations().size(), 5u);
    EXPECT_EQ(skin->Registrations()[0].FileName, "Tabs.skin");

    rt::ComPtr<IUnknown> service;
    skin->GetSkinService("tabs", service.GetAddressOf());
    rt::ComPtr<ITabControlSkin> tabs;
    ASSERT_TRUE(service);
    EXPECT_EQ(service.As(&tabs), S_OK);
    // Each request reads the file anew.
    rt::ComPtr<IUnknown> again;
    skin->GetSkinService("Tabs", again.GetAddressOf());
    EXPECT_NE(again.Get(), service.Get());

    for (const char* none : {"MissingTabs", "NoButtons", "Broken", "Unknown"}) {
        skin->GetSkinService(none, service.ReleaseAndGetAddressOf());
        EXPECT_FALSE(service) << none;
    }
    // A missing panel file gives an empty panel skin: transparent, every metric 0.
    skin->GetSkinService("missingpanel", service.ReleaseAndGetAddressOf());
    rt::ComPtr<IPanelSkin> panel;
    ASSERT_TRUE(service);
    ASSERT_EQ(service.As(&panel), S_OK);
    EXPECT_TRUE(panel->IsTransparent());
    EXPECT_EQ(panel->GetMetric("QPXM_PANELBORDER"), 0);
    EXPECT_EQ(panel->GetMetric("TEXTCOLOR"), 0);

    rt::ComPtr<IDropDownButtonSkin> drop;
    skin->GetSkinFromFile("Drop.skin", __uuidof(IDropDownButtonSkin),
                          reinterpret_cast<void**>(drop.GetAddressOf()));
    EXPECT_TRUE(drop);
    rt::ComPtr<IUnknown> other;
    skin->GetSkinFromFile("Tabs.skin", __uuidof(IBaseSkin),
                          reinterpret_cast<void**>(other.GetAddressOf()));
    EXPECT_FALSE(other) << "only the three skin interfaces";
    skin->GetSkinFromFile("Tabs.skin", __uuidof(::ITabControlSkin),
                          reinterpret_cast<void**>(other.GetAddressOf()));
    EXPECT_FALSE(other) << "the toolkit's skins are another family";
}

// Counts the pictures asked for and answers "logo" with a green bitmap.
class TCountingSkin : public TQPXDynamicSkin {
public:
    using TQPXDynamicSkin::TQPXDynamicSkin;
    TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) override
    {
        ++Loads[fileName];
        if (std::string(fileName) != "logo")
            return nullptr;
        auto* bitmap = new TBitmap(8, 8, pf24bit);
        bitmap->Canvas().Brush().SetColor(clLime);
        bitmap->Canvas().FillRect(Rect(0, 0, 8, 8));
        return bitmap;
    }
    std::map<std::string, int> Loads;
};

TEST_F(DynamicSkin, PicturesLoadOnceAndLiveAsLongAsTheSkinsThatShowThem)
{
    Write("A\\Panel.skin",
          PanelFile(0, "<XMLGraphic Width=\"20\" Height=\"20\"><Image Name=\"logo\"/>"
                       "<Image Name=\"gone\"/></XMLGraphic>"));
    Write("A\\Other.skin",
          PanelFile(0, "<XMLGraphic Width=\"20\" Height=\"20\"><Image Name=\"LOGO\"/>"
                       "</XMLGraphic>"));
    std::vector<rt::ComPtr<IPanelSkin>> panels;
    TCountingSkin* counting = nullptr;
    {
        auto skin = Skin<TCountingSkin>();
        counting = skin.Get();
        for (const char* file : {"Panel.skin", "Panel.skin", "Other.skin"}) {
            rt::ComPtr<IPanelSkin> panel;
            skin->GetSkinFromFile(file, __uuidof(IPanelSkin),
                                  reinterpret_cast<void**>(panel.GetAddressOf()));
            ASSERT_TRUE(panel);
            panels.push_back(panel);
        }
        // The dynamic skin is released here; the panels keep it.
    }
    for (int round = 0; round < 2; ++round)
        for (const auto& panel : panels) {
            TSurface surface(20, 20);
            panel->PaintBackground(surface.DC(), RECT{0, 0, 20, 20});
            EXPECT_EQ(surface.At(10, 10), clLime);
        }
    // Names ignore case; an absent picture is remembered too.
    EXPECT_EQ(counting->Loads, (std::map<std::string, int>{{"gone", 1}, {"logo", 1}}));
    panels.clear(); // the last panel frees the dynamic skin with its pictures
}

TEST_F(DynamicSkin, TheBaseSkinLoadsNoPictureFromItsRoots)
{
    Write("A\\logo.bmp", "BM");
    auto skin = Skin();
    EXPECT_EQ(skin->LoadGraphic("logo.bmp"), nullptr);
    EXPECT_EQ(skin->LoadGraphic("Missing\\logo.bmp"), nullptr);
}

// ---- the skin over a branding package --------------------------------------------------------

std::string Bytes(const TBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class BrandedSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "tb_brandskin_" + std::to_string(GetCurrentProcessId()) +
                  "_" + std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        SetCompoundFileLibraryFolder(NEXORA_STANDINS_BIN);
        ReleaseBrandingManager();
    }
    void TearDown() override
    {
        ReleaseBrandingManager();
        brandingFolder_.reset();
        SetCompoundFileLibraryFolder("");
        RemoveTree(folder_);
    }
    // The storage skin over the package's DefaultSkin folder.
    rt::ComPtr<TQPXStorageDynamicSkin> OpenSkin(const std::string& brandingFolder)
    {
        brandingFolder_.emplace(SetBrandingFolderOverride, brandingFolder);
        rt::ComPtr<IStorage> root = GetBrandingManager()->OpenSubStorage("DefaultSkin");
        EXPECT_TRUE(root);
        rt::ComPtr<TQPXStorageDynamicSkin> skin;
        skin.Attach(new TQPXStorageDynamicSkin(root.Get(), "DefaultSkin"));
        return skin;
    }
    std::string folder_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

TEST_F(BrandedSkin, PicturesNamedBySkinFilesComeFromTheRootsInBothForms)
{
    // A panel showing a PNG and an XML picture that itself shows a BMP of the same folder.
    const TBytes blueBmp = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    const TBrandingFiles files = {
        {"ApplicationCore.ini", "[ApplicationCore]\r\n"},
        {"DefaultSkin\\SkinName.txt", "Packaged"},
        {"DefaultSkin\\Mark.skin",
         PanelFile(0,
                   "<XMLGraphic Width=\"20\" Height=\"20\"><Image Name=\"Mark\"/></XMLGraphic>")},
        {"DefaultSkin\\Badge.skin",
         PanelFile(0, "<XMLGraphic Width=\"20\" Height=\"20\"><Image Name=\"Badge.xgr\"/>"
                      "</XMLGraphic>")},
        {"DefaultSkin\\Mark.png",
         Bytes(MakePng(2, 2, 8, 2, {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}))},
        {"DefaultSkin\\Badge.xgr",
         "<XML><XMLGraphic Width=\"20\" Height=\"20\"><Image "
         "Name=\"Dot.bmp\" Width=\"20\" Height=\"20\"/></XMLGraphic></XML>"},
        {"DefaultSkin\\Dot.bmp", Bytes(MakeBmp(2, 2, 24, {}, blueBmp))},
    };
    for (bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "compound file" : "folder");
        ReleaseBrandingManager();
        RemoveTree(folder_);
        CreateDirectoryA(folder_.c_str(), nullptr);
        if (compound)
            WriteBrandingCompoundFile(folder_, files);
        else
            WriteBrandingFolder(folder_, files);
        {
            auto skin = OpenSkin(folder_);
            EXPECT_EQ(ui::TakeSkinText(skin->GetSkinName()), "Packaged");
            std::unique_ptr<TGraphic> mark(skin->LoadGraphic("Mark"));
            ASSERT_TRUE(mark);
            EXPECT_EQ(mark->Width(), 2);
            EXPECT_EQ(std::unique_ptr<TGraphic>(skin->LoadGraphic("Mark.bmp")), nullptr);
            for (const auto& [file, colour] :
                 {std::pair<const char*, TColor>{"Mark.skin", clRed}, {"Badge.skin", clBlue}}) {
                rt::ComPtr<IPanelSkin> panel;
                skin->GetSkinFromFile(file, __uuidof(IPanelSkin),
                                      reinterpret_cast<void**>(panel.GetAddressOf()));
                ASSERT_TRUE(panel);
                TSurface surface(20, 20);
                panel->PaintBackground(surface.DC(), RECT{0, 0, 20, 20});
                EXPECT_EQ(surface.At(10, 10), colour) << file;
            }
        }
        ReleaseBrandingManager();
    }
}

// The sample branding's option-form skins, as the options dialog will show them.
TEST_F(BrandedSkin, SampleOptionFormSkinsInBothForms)
{
    const std::string forms[] = {std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding",
                                 std::string(NEXORA_BUILD_DIR) + "\\samples"};
    const char* const captions[] = {"Normal", "Hot", "Pressed", "Selected", "Disabled"};
    const WORD flags[] = {0x0420, 0x04A0, 0x0460, 0x0520, 0x0410};
    // The skin's colours: normal, hot, pressed, selected (paper under an amber rule), disabled.
    const TColor faces[] = {RGB(0xE6, 0xE0, 0xD2), RGB(0xF4, 0xF1, 0xEA), RGB(0x2F, 0x7A, 0x8A),
                            RGB(0xF4, 0xF1, 0xEA), RGB(0xC8, 0xC2, 0xB4)};
    for (size_t f = 0; f < std::size(forms); ++f) {
        SCOPED_TRACE(forms[f]);
        {
            auto skin = OpenSkin(forms[f]);
            EXPECT_EQ(ui::TakeSkinText(skin->GetSkinName()), "Quillfen Paper");
            skin->RegisterSkinFile("OptionFormToolbar.skin", "OptionFormToolbar.skin",
                                   skTabControl);
            skin->RegisterSkinFile("OptionFormBackground.skin", "OptionFormBackground.skin",
                                   skPanel);
            rt::ComPtr<IUnknown> service;
            skin->GetSkinService("OptionFormBackground.skin", service.GetAddressOf());
            rt::ComPtr<IPanelSkin> page;
            ASSERT_TRUE(service);
            ASSERT_EQ(service.As(&page), S_OK);
            EXPECT_EQ(page->GetMetric("QPXM_PANELLEFTMARGIN"), 8);
            EXPECT_FALSE(page->IsTransparent());
            page->SetCaption(L"General");
            auto shot = RenderToBitmap(
                200, 120,
                [&](TCanvas& canvas) {
                    page->PaintBackground(canvas.Handle(), RECT{0, 0, 200, 120});
                },
                f == 0 ? "toolbar_optionform_background" : "");
            EXPECT_EQ(PixelAt(*shot, 100, 1), RGB(0xE0, 0xA0, 0x30));
            EXPECT_EQ(PixelAt(*shot, 150, 100), RGB(0xF4, 0xF1, 0xEA));
            const RECT title = BoundsOfColor(*shot, RGB(0x1E, 0x4D, 0x5C));
            EXPECT_GE(title.left, 8) << "the caption is drawn";
            EXPECT_LT(title.left, title.right);

            skin->GetSkinService("OptionFormToolbar.skin", service.ReleaseAndGetAddressOf());
            rt::ComPtr<ITabControlSkin> strip;
            ASSERT_TRUE(service);
            ASSERT_EQ(service.As(&strip), S_OK);
            EXPECT_EQ(strip->GetMetric("QPXM_TABSXBORDER"), 4);
            EXPECT_EQ(strip->GetMetric("QPXM_TABSSPACING"), 2);
            const int border = strip->GetMetric("QPXM_TABSXBORDER");
            const int spacing = strip->GetMetric("QPXM_TABSSPACING");
            std::vector<RECT> places;
            auto strips = RenderToBitmap(
                480, 40,
                [&](TCanvas& canvas) {
                    strip->PaintBackground(RECT{0, 0, 480, 40}, &canvas);
                    int x = border;
                    for (size_t i = 0; i < std::size(flags); ++i) {
                        rt::ComPtr<ITabControlButtonSkin> tab;
                        const std::wstring caption = rt::AnsiToWide(captions[i]);
                        strip->CreateButtonSkin(caption.c_str(), nullptr, tab.GetAddressOf());
                        RECT size{};
                        ASSERT_TRUE(tab->GetButtonRect(flags[i], &size));
                        const RECT place{x, border, x + size.right, border + size.bottom};
                        tab->Paint(flags[i], place, &canvas);
                        places.push_back(place);
                        x = place.right + spacing;
                    }
                },
                f == 0 ? "toolbar_optionform_tabs" : "");
            ASSERT_EQ(places.size(), std::size(flags));
            EXPECT_TRUE(Near(PixelAt(*strips, 1, 1), RGB(0x1E, 0x4D, 0x5C), 2))
                << "the gradient's start";
            for (size_t i = 0; i < places.size(); ++i) {
                EXPECT_EQ(places[i].right - places[i].left >= 90, true) << captions[i];
                // A pixel of the face right of the caption, in each state.
                EXPECT_EQ(PixelAt(*strips, places[i].right - 3, places[i].top + 12), faces[i])
                    << captions[i];
            }
            EXPECT_EQ(PixelAt(*strips, places[3].left + 40, places[3].top + 1),
                      RGB(0xE0, 0xA0, 0x30))
                << "the selected tab's rule";
        }
        ReleaseBrandingManager();
    }
}

} // namespace

}  // namespace dynamicskin_test
