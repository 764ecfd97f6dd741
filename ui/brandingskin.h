// The branding's skin: skin files, colour lists and pictures read from folders of the branding
// package searched in a fixed order, so a brand replaces any file while the rest comes from the
// shared resources. GetDefaultSkin opens the one the installer's windows use ("DefaultSkin",
// then "Resources").
#pragma once

#include "runtime/com.h"
#include "runtime/stream.h"
#include "ui/skins.h"
#include "ui/xmlgraphic.h"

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

class TMVRDynamicSkin : public TMVRCustomSkin {
public:
    // Empty entries (a folder the branding lacks) are skipped.
    TMVRDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& storages, const std::string& id);
    ~TMVRDynamicSkin() override;

    void STDMETHODCALLTYPE GetSkinName(BSTR* name) override;
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) override;
    COLORREF STDMETHODCALLTYPE GetColor(LPCSTR name) override;
    void STDMETHODCALLTYPE GetSkinService(LPCSTR serviceName, IBaseSkin** service) override;
    void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR fileName, REFIID iid, void** service) override;
    forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) override;

    // The file (a "\" path descended from each storage) from the first storage that has it,
    // translated; null when none has it.
    std::unique_ptr<rt::TStream> OpenSkinFile(const std::string& fileName);
    // The file read as a skin of the kind: a missing file gives an empty panel skin and no
    // tab-control or drop-down skin; an unusable one gives null. Other errors propagate.
    rt::ComPtr<IBaseSkin> LoadSkin(const std::string& fileName, TSkinServiceKind kind);
    // The picture of that name, loaded on first request and kept as long as the skin (an absent
    // picture is remembered too).
    forms::TGraphic* GetCachedGraphic(const std::string& name);
    int StorageCount() const { return static_cast<int>(storages_.size()); }

private:
    struct TNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // The picture handler of the skins read here. It keeps this skin alive, so a service the
    // caller holds after releasing the skin still finds its pictures.
    TXMLGraphicExternalDataEvent PictureHandler();

    std::map<std::string, std::unique_ptr<forms::TGraphic>, TNameLess> graphicsCache_;
    std::vector<rt::ComPtr<IStorage>> storages_;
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
