// The branding's skin: skin files, colour lists and pictures read from folders of the branding
// package searched in a fixed order, so a brand replaces any file while the rest comes from the
// shared resources. GetDefaultSkin opens the one the installer's windows use ("DefaultSkin",
// then "Resources").
#pragma once

#include "runtime/com/com.h"
#include "runtime/streams/stream.h"
#include "ui/skinning/skins.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <objidl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// The skin kinds a service is read as.
enum TSkinServiceKind : uint8_t { sskPanel, sskTabControl, sskDropDownButton };

struct TSkinServiceEntry {
    const char* ServiceName;
    const char* FileName;
    TSkinServiceKind Kind;
};
// The services by name (compared ignoring case) with their skin files.
const std::vector<TSkinServiceEntry>& SkinServices();

// Global colours a skin answers when its "Global.skin" has none (or 0).
constexpr COLORREF DefaultToolbarColor = 0x00C5FF;
constexpr COLORREF DefaultApplicationMainColor = 0xD6D6D6;

// What the skins read from storages have in common in both skin families: the roots searched
// in order (a "\" path descends into sub-storages, a root without it is passed over), the
// skin's name ("SkinName.txt") and colour list ("SkinColors.txt"), the default global colours,
// the picture handler of the skins read here and the pictures they name, loaded once per name.
// The family's skin adds its interface, how it reads a file and a picture from one storage, and
// what it counts as its default colours.
class TDynamicSkinCore {
public:
    // The default global colours, for "TOOLBARS_BGCOLOR1", "TOOLBARS_BGCOLOR2" and
    // "TOOLBARS_BORDERCOLOR", and for "APPLICATION_MAINCOLOR" (names ignoring case).
    struct TColorDefaults {
        COLORREF Toolbar;
        COLORREF ApplicationMain;
    };

    TDynamicSkinCore(const TDynamicSkinCore&) = delete;
    TDynamicSkinCore& operator=(const TDynamicSkinCore&) = delete;

    // The file from the first root that holds it; null when none does.
    std::unique_ptr<rt::TStream> OpenSkinFile(const std::string& fileName);
    // The picture of that name: loaded on first request (through the skin's LoadGraphic) and
    // kept, an absent one too, as long as the skin.
    forms::TGraphic* GetCachedGraphic(const std::string& name);
    int StorageCount() const { return static_cast<int>(roots_.size()); }

    // The picture of a file in a root's folder (storage is null when the root lacks the folder).
    virtual std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& fileName,
                                                                    IStorage* storage) = 0;

protected:
    // Null roots are left out.
    TDynamicSkinCore(const std::vector<rt::ComPtr<IStorage>>& roots, TColorDefaults defaults);
    virtual ~TDynamicSkinCore() = default;

    // The file of that name in one storage; null without it.
    virtual std::unique_ptr<rt::TStream> ReadSkinFile(IStorage* storage,
                                                      const std::string& name) = 0;
    // The skin's own LoadGraphic (what the cache holds).
    virtual forms::TGraphic* LoadNamedGraphic(const std::string& name) = 0;
    // The skin as a counted object: the picture handler keeps it alive.
    virtual IUnknown* SkinObject() = 0;

    // The first line of "SkinName.txt"; empty when absent or empty.
    std::string ReadSkinName();
    // The lines of "SkinColors.txt" replace the list's; False (list untouched) without the file.
    BOOL ReadColors(rt::TStrings* lines);
    // value, else the default colour of the name, else 0.
    COLORREF ColorOrDefault(const std::string& name, COLORREF value) const;
    // The first picture LoadGraphicFromStorage gives for the name's file part in the name's
    // folder of each root in turn; owned by the caller.
    forms::TGraphic* LoadGraphicFromRoots(const std::string& fileName);
    // Answers the image requests of the skins read here from the cache; keeps this skin alive as
    // long as the skin that holds it.
    TXMLGraphicExternalDataEvent PictureHandler();

private:
    struct TNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::vector<rt::ComPtr<IStorage>> roots_;
    const TColorDefaults defaults_;
    std::map<std::string, std::unique_ptr<forms::TGraphic>, TNameLess> cache_;
};

class TMVRDynamicSkin : public TMVRCustomSkin, public TDynamicSkinCore {
public:
    // Empty entries (a folder the branding lacks) are skipped.
    TMVRDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& storages, const std::string& id);
    ~TMVRDynamicSkin() override;

    void STDMETHODCALLTYPE GetSkinName(BSTR* name) override;
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) override { return ReadColors(lines); }
    COLORREF STDMETHODCALLTYPE GetColor(LPCSTR name) override;
    void STDMETHODCALLTYPE GetSkinService(LPCSTR serviceName, IBaseSkin** service) override;
    void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR fileName, REFIID iid, void** service) override;
    forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) override;

    // The file read as a skin of the kind: a missing file gives an empty panel skin and no
    // tab-control or drop-down skin; an unusable one gives null. Other errors propagate.
    rt::ComPtr<IBaseSkin> LoadSkin(const std::string& fileName, TSkinServiceKind kind);

    // The branding graphics' picture of the file; null without the folder.
    std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& fileName,
                                                            IStorage* storage) override;

protected:
    // Files pass the branding translation step; a file above the skin file limit is none.
    std::unique_ptr<rt::TStream> ReadSkinFile(IStorage* storage, const std::string& name) override;
    forms::TGraphic* LoadNamedGraphic(const std::string& name) override
    {
        return LoadGraphic(name.c_str());
    }
    IUnknown* SkinObject() override { return static_cast<IMVRSkin*>(this); }
};

// The storage reached from storage along the non-empty "\" steps of folder (opened for reading,
// exclusively, as compound files demand); storage itself for an empty folder, null when a step
// is missing.
rt::ComPtr<IStorage> DescendStorage(IStorage* storage, const std::string& folder);

// The branding's default skin over its "DefaultSkin" and "Resources" folders; null when the
// branding has neither.
rt::ComPtr<IMVRSkin> GetDefaultSkin();

// Hands the toolkit's picture kinds (XML picture, its bitmap) to the branding graphics of the
// configuration layer. Called by GetDefaultSkin and at program start; repeated calls do nothing.
void RegisterBrandingGraphicKinds();

} // namespace ui
