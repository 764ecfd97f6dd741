// The branding skin set: file search across the brand's folders, services by name, global
// colours and the picture cache.
#include "ui/skinning/brandingskin.h"

#include "config/brandinggraphics.h"
#include "config/brandingmanager.h"
#include "config/brandingtexts.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/pngimagetools.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/skinning/skincontroller.h"
#include "ui/skinning/xmlskins.h"
#include "ui/skinning/xmltabskins.h"

#include <oleauto.h>

namespace ui {

using namespace forms;

namespace {

// Skin and text files of a branding are a few kilobytes; nothing larger is read.
constexpr ULONGLONG kMaxSkinFileBytes = 8ull * 1024 * 1024;

std::string SkinText(LPCSTR text)
{
    return text == nullptr ? std::string() : std::string(text);
}

// The folder part (up to the last "\") and the name part of a file name.
void SplitSkinFileName(const std::string& fileName, std::string& folder, std::string& name)
{
    const size_t slash = fileName.rfind('\\');
    folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
    name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

const std::vector<TSkinServiceEntry>& SkinServices()
{
    static const std::vector<TSkinServiceEntry> services = {
        {"MVRPreviewHighlightBarSkinService", "ActionsPanel.skin", sskPanel},
        {"MVRPreviewPanelSkinService", "PreviewPanel.skin", sskPanel},
        {"MVRRefinePanelSkinService", "RefinePanel.skin", sskPanel},
        {"MVRSearchFrameSkinService", "SearchFrameBackground.skin", sskPanel},
        {"MVRMainSearchPanelSkinService", "MainSearchFieldBackground.skin", sskPanel},
        {"CMVRMainToolbarPanelBackgroundSkinService", "MainToolbarPanelBackground.skin", sskPanel},
        {"MVROptionFormBackgroundPanelSkinService", "OptionFormBackground.skin", sskPanel},
        {"MVRMainCategoryToolbarSkinService", "MainCategoryToolbar.skin", sskTabControl},
        {"MVRMainCategoryToolbarIconSkinService", "MainCategoryToolbarIcon.skin", sskTabControl},
        {"CMVRWebCategoryButtonSkinService", "WebCategoryButton.skin", sskDropDownButton},
        {"CMVRWebCategoryButtonIconSkinService", "WebCategoryButtonIcon.skin", sskDropDownButton},
        {"MVRStandardToolbarSkinService", "StandardToolbar.skin", sskTabControl},
        {"MVROptionFormOptionTabSkinService", "OptionFormToolbar.skin", sskTabControl},
        {"MVRSmartSuggestionBackground", "SmartSuggestionBackground.skin", sskPanel},
        {"MVRTopPanelSkinService", "MainFormHeader.skin", sskPanel},
        {"MVRSetupPanelSkinService", "Setup.skin", sskPanel},
        {"MVRSetupPanelIconOverlayService", "SetupIconOverlay.skin", sskPanel},
        {"MVRSetupPanelStopperFormService", "SetupStopperForm.skin", sskPanel},
        {"DeskbandBackgroundPanelSkinService", "DeskbandPanelbackground.skin", sskPanel},
        {"DeskbandTopPanelSkinService", "DeskbandTopPanel.skin", sskPanel},
        {"DeskbandFloatingSkinService", "DeskbandQuickBar.skin", sskPanel},
        {"DeskbandFloatingBottomSkinService", "DeskbandQuickBarBottom.skin", sskPanel},
        {"DeskbandWebCategoriesFrameService", "DeskbandWebCategoriesFrame.skin", sskPanel},
        {"DeskbandWebCategoryButtonService", "DeskbandWebCatButton.skin", sskDropDownButton},
        {"DeskbandWebCategoryButtonSmallService", "DeskbandWebCatButtonSmall.skin",
         sskDropDownButton},
        {"DeskbandWebSearchTopPanelSkinService", "DeskbandWebSearchTopPanel.skin", sskPanel},
        {"MVRPublicityPanelSkinService", "PublicityPanel.skin", sskPanel},
        {"MVRPublicityPreviewPanelSkinService", "PublicityPreviewPanel.skin", sskPanel},
        {"DeskbandPublicityFrameService", "DeskbandPublicityFrame.skin", sskPanel},
    };
    return services;
}

// ---- the skins read from storages ------------------------------------------------------------

bool TDynamicSkinCore::TNameLess::operator()(const std::string& a, const std::string& b) const
{
    return rt::CompareText(a, b) < 0;
}

TDynamicSkinCore::TDynamicSkinCore(const std::vector<rt::ComPtr<IStorage>>& roots,
                                   TColorDefaults defaults)
    : defaults_(defaults)
{
    for (const auto& root : roots)
        if (root)
            roots_.push_back(root);
}

rt::ComPtr<IStorage> DescendStorage(IStorage* storage, const std::string& folder)
{
    return rt::OpenStoragePath(storage, folder);
}

std::unique_ptr<rt::TStream> TDynamicSkinCore::OpenSkinFile(const std::string& fileName)
{
    std::string folder, name;
    SplitSkinFileName(fileName, folder, name);
    for (const auto& root : roots_) {
        const rt::ComPtr<IStorage> place = DescendStorage(root.Get(), folder);
        if (!place)
            continue;
        if (std::unique_ptr<rt::TStream> stream = ReadSkinFile(place.Get(), name))
            return stream;
    }
    return nullptr;
}

std::string TDynamicSkinCore::ReadSkinName()
{
    std::string first;
    if (std::unique_ptr<rt::TStream> stream = OpenSkinFile("SkinName.txt")) {
        rt::TStringList lines;
        lines.LoadFromStream(*stream);
        if (lines.GetCount() > 0)
            first = lines.Get(0);
    }
    return first;
}

BOOL TDynamicSkinCore::ReadColors(rt::TStrings* lines)
{
    std::unique_ptr<rt::TStream> stream = OpenSkinFile("SkinColors.txt");
    if (!stream || lines == nullptr)
        return FALSE;
    lines->LoadFromStream(*stream);
    return lines->GetCount() > 0;
}

COLORREF TDynamicSkinCore::ColorOrDefault(const std::string& name, COLORREF value) const
{
    if (value != 0)
        return value;
    if (rt::SameText(name, "TOOLBARS_BGCOLOR1") || rt::SameText(name, "TOOLBARS_BGCOLOR2") ||
        rt::SameText(name, "TOOLBARS_BORDERCOLOR"))
        return defaults_.Toolbar;
    if (rt::SameText(name, "APPLICATION_MAINCOLOR"))
        return defaults_.ApplicationMain;
    return 0;
}

TGraphic* TDynamicSkinCore::LoadGraphicFromRoots(const std::string& fileName)
{
    std::string folder, name;
    SplitSkinFileName(fileName, folder, name);
    for (const auto& root : roots_) {
        const rt::ComPtr<IStorage> place = DescendStorage(root.Get(), folder);
        if (std::unique_ptr<TGraphic> graphic = LoadGraphicFromStorage(name, place.Get()))
            return graphic.release();
    }
    return nullptr;
}

TGraphic* TDynamicSkinCore::GetCachedGraphic(const std::string& name)
{
    auto found = cache_.find(name);
    if (found != cache_.end())
        return found->second.get();
    // The entry comes first, so a picture that names itself finds none instead of looping.
    found = cache_.emplace(name, nullptr).first;
    found->second.reset(LoadNamedGraphic(name));
    return found->second.get();
}

TXMLGraphicExternalDataEvent TDynamicSkinCore::PictureHandler()
{
    const rt::ComPtr<IUnknown> keep(SkinObject());
    TDynamicSkinCore* self = this;
    return [keep, self](TXMLGraphic&, TXMLGraphicExternalData& request) {
        if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request))
            image->SetGraphic(self->GetCachedGraphic(image->Name), false);
    };
}

// ---- the branding's skin set -------------------------------------------------------------------

TMVRDynamicSkin::TMVRDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& storages,
                                 const std::string& id)
    : TDynamicSkinCore(storages, {DefaultToolbarColor, DefaultApplicationMainColor})
{
    RegisterBrandingGraphicKinds();
    SetSkinID(id);
}

TMVRDynamicSkin::~TMVRDynamicSkin() = default;

std::unique_ptr<rt::TStream> TMVRDynamicSkin::ReadSkinFile(IStorage* storage,
                                                           const std::string& fileName)
{
    const std::wstring name = rt::AnsiToWide(fileName);
    rt::ComPtr<IStream> stream;
    STATSTG stat{};
    if (FAILED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   stream.GetAddressOf())) ||
        !stream || FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
        stat.cbSize.QuadPart > kMaxSkinFileBytes) {
        SetErrorInfo(0, nullptr);
        return nullptr;
    }
    std::string content(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    if (!content.empty() &&
        (FAILED(stream->Read(content.data(), static_cast<ULONG>(content.size()), &read)) ||
         read != content.size())) {
        SetErrorInfo(0, nullptr);
        return nullptr;
    }
    if (StartsTranslationBlock(content))
        content = ApplyTranslationBlock(content);
    return std::make_unique<rt::TStringStream>(std::move(content));
}

rt::ComPtr<IBaseSkin> TMVRDynamicSkin::LoadSkin(const std::string& fileName,
                                                TSkinServiceKind kind)
{
    std::unique_ptr<rt::TStream> stream = OpenSkinFile(fileName);
    try {
        switch (kind) {
        case sskPanel: {
            rt::ComPtr<TXMLPanelSkin> skin;
            skin.Attach(new TXMLPanelSkin);
            skin->OnExternalData = PictureHandler();
            if (stream)
                LoadSkinFromStream(*skin.Get(), *stream);
            return rt::ComPtr<IBaseSkin>(static_cast<IPanelSkin*>(skin.Get()));
        }
        case sskTabControl: {
            if (!stream)
                return {};
            rt::ComPtr<TXMLTabControlSkin> skin;
            skin.Attach(new TXMLTabControlSkin);
            skin->OnExternalData = PictureHandler();
            LoadSkinFromStream(*skin.Get(), *stream);
            return rt::ComPtr<IBaseSkin>(static_cast<ITabControlSkin*>(skin.Get()));
        }
        case sskDropDownButton: {
            if (!stream)
                return {};
            rt::ComPtr<TXMLDropDownButtonSkin> skin;
            skin.Attach(new TXMLDropDownButtonSkin);
            skin->OnExternalData = PictureHandler();
            LoadSkinFromStream(*skin.Get(), *stream);
            return rt::ComPtr<IBaseSkin>(static_cast<IDropDownButtonSkin*>(skin.Get()));
        }
        }
    } catch (const EInvalidXMLGraphic&) {
        // A broken skin file: no service, the control draws unskinned.
    }
    return {};
}

void STDMETHODCALLTYPE TMVRDynamicSkin::GetSkinName(BSTR* name)
{
    if (name != nullptr)
        *name = MakeSkinText(ReadSkinName());
}

COLORREF STDMETHODCALLTYPE TMVRDynamicSkin::GetColor(LPCSTR name)
{
    const std::string text = SkinText(name);
    rt::ComPtr<TXMLPanelSkin> global;
    global.Attach(new TXMLPanelSkin);
    global->OnExternalData = PictureHandler();
    if (std::unique_ptr<rt::TStream> stream = OpenSkinFile("Global.skin"))
        LoadSkinFromStream(*global.Get(), *stream); // a broken file raises to the caller
    return ColorOrDefault(text, static_cast<COLORREF>(global->GetMetric(text.c_str())));
}

void STDMETHODCALLTYPE TMVRDynamicSkin::GetSkinService(LPCSTR serviceName, IBaseSkin** service)
{
    if (service == nullptr)
        return;
    *service = nullptr;
    const std::string name = SkinText(serviceName);
    for (const auto& entry : SkinServices())
        if (rt::SameText(name, entry.ServiceName)) {
            *service = LoadSkin(entry.FileName, entry.Kind).Detach();
            return;
        }
}

void STDMETHODCALLTYPE TMVRDynamicSkin::GetSkinFromFile(LPCSTR fileName, REFIID iid,
                                                        void** service)
{
    if (service == nullptr)
        return;
    *service = nullptr;
    rt::ComPtr<IBaseSkin> skin;
    if (iid == __uuidof(IPanelSkin))
        skin = LoadSkin(SkinText(fileName), sskPanel);
    else if (iid == __uuidof(ITabControlSkin))
        skin = LoadSkin(SkinText(fileName), sskTabControl);
    if (skin)
        skin->QueryInterface(iid, service);
}

TGraphic* STDMETHODCALLTYPE TMVRDynamicSkin::LoadGraphic(LPCSTR fileName)
{
    return LoadGraphicFromRoots(SkinText(fileName));
}

std::unique_ptr<TGraphic> TMVRDynamicSkin::LoadGraphicFromStorage(const std::string& fileName,
                                                                  IStorage* storage)
{
    if (storage == nullptr)
        return nullptr;
    return ::LoadGraphicFromStorage(fileName, storage, {});
}

rt::ComPtr<IMVRSkin> GetDefaultSkin()
{
    TBrandingManager* branding = GetBrandingManager();
    std::vector<rt::ComPtr<IStorage>> storages = {branding->OpenSubStorage("DefaultSkin"),
                                                  branding->OpenSubStorage("Resources")};
    if (!storages[0] && !storages[1])
        return {};
    rt::ComPtr<IMVRSkin> skin;
    skin.Attach(new TMVRDynamicSkin(storages, "DefaultSkin"));
    return skin;
}

void SkinPanelWithDefaultSkin(TComponent& form, TWinControl& panel, const std::string& serviceName)
{
    rt::ComPtr<IMVRSkin> skin = GetDefaultSkin();
    if (!skin)
        return;
    rt::TStringList colors;
    if (skin->LoadColors(&colors))
        LoadNamedColors(colors);
    auto* controller = new TQPXPanelSkinController(&form);
    controller->SetSkin(skin.Get());
    controller->RegisterControl(&panel, serviceName);
}

// ---- the toolkit's picture kinds for branding graphics -----------------------------------------

namespace {

class TToolkitGraphicKinds : public IBrandingGraphicKinds {
public:
    std::unique_ptr<TGraphic> LoadXMLPicture(
        rt::TStream& stream, const TXMLGraphicBrandingExternalDataLoader& loader) override
    {
        auto picture = std::make_unique<TXMLGraphic>();
        // Images are fetched when first drawn (and again after the layers are invalidated), so
        // the picture keeps its own copy of the loader.
        picture->OnExternalData = [loader](TXMLGraphic&, TXMLGraphicExternalData& request) {
            if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request))
                if (std::unique_ptr<TGraphic> graphic = loader.LoadImage(image->Name))
                    image->SetGraphic(graphic.release(), true);
        };
        picture->LoadFromStream(stream);
        return picture;
    }
    std::unique_ptr<TGraphic> BitmapFromPng(TPNGObject& png) override
    {
        auto bitmap = std::make_unique<TQPXBitmap>();
        AssignPngToBitmap(*bitmap, png);
        return bitmap;
    }
    std::unique_ptr<TGraphic> NewBitmap() override { return std::make_unique<TQPXBitmap>(); }

};

} // namespace

void RegisterBrandingGraphicKinds()
{
    static TToolkitGraphicKinds kinds;
    static const bool registered = (SetBrandingGraphicKinds(&kinds), true);
    (void)registered;
}

} // namespace ui
