// The skin the toolbar uses: its files are read at run time from one or more storage roots
// (such as the branding package's "DefaultSkin" folder), the first root holding a file winning.
// It answers the skin's name, colour list and global colours ("SkinName.txt", "SkinColors.txt",
// "Global.skin"), makes panel, tab-control and drop-down button skins from ".skin" files (by a
// registered service name or by file name), and serves the pictures those skins ask for.
#pragma once

#include "toolbar/lib/skinning/toolbarskins.h"
#include "ui/skinning/brandingskin.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <objidl.h>

#include <memory>
#include <string>
#include <vector>

namespace toolbarlib {

// The kind of skin a ".skin" file is read as.
enum TSkinKind : uint8_t { skPanel, skTabControl, skDropDownButton };

struct TDynamicSkinIdentifier {
    std::string ServiceName;
    std::string FileName;
    TSkinKind SkinClass;
};

// Global colours answered when "Global.skin" has none (or 0).
constexpr COLORREF DefaultToolbarColor = 0x00C5FF;
constexpr COLORREF DefaultApplicationMainColor = 0xD6D6D6;

// The toolkit's storage skin (ui::TDynamicSkinCore) under the toolbar's interface, with its own
// file source (files read as they are stored), its registered services and colour defaults.
class TQPXDynamicSkin : public TQPXCustomSkin, public ui::TDynamicSkinCore {
public:
    // Null roots are left out.
    TQPXDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& roots, const std::string& id);
    TQPXDynamicSkin(IStorage* root, const std::string& id);
    ~TQPXDynamicSkin() override;

    // Nothing changes when a service of that name (ignoring case) is registered already.
    void RegisterSkinFile(const std::string& serviceName, const std::string& fileName,
                          TSkinKind skinClass);

    // The first line of "SkinName.txt"; empty when absent or empty.
    BSTR STDMETHODCALLTYPE GetSkinName() override;
    // The lines of "SkinColors.txt" replace the list's; False (list untouched) without the file.
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) override { return ReadColors(lines); }
    // A non-zero metric of that name in "Global.skin" (read on every call), else the default
    // colours ("TOOLBARS_BGCOLOR1", "TOOLBARS_BGCOLOR2", "TOOLBARS_BORDERCOLOR",
    // "APPLICATION_MAINCOLOR"), else 0. A broken file counts as missing (traced at level 1).
    COLORREF STDMETHODCALLTYPE GetColor(LPCSTR name) override;
    // A new skin of the registered service's class from its file; null for an unknown service,
    // a broken file, and a missing tab-control or drop-down file (a missing panel file gives an
    // empty panel skin). Errors other than invalid graphics reach the caller.
    void STDMETHODCALLTYPE GetSkinService(LPCSTR serviceName, IUnknown** skin) override;
    // The same by file name and IPanelSkin, ITabControlSkin or IDropDownButtonSkin.
    void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR fileName, REFIID iid, void** skin) override;
    // The first picture LoadGraphicFromStorage finds for the name's file part in the name's
    // folder of each root in turn; owned by the caller.
    forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) override;

    // The picture of a file in a root's folder (storage is null when the root lacks the folder).
    // This class loads none; TQPXStorageDynamicSkin does.
    std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& fileName,
                                                            IStorage* storage) override;

    // The file from the first root that holds it, positioned at 0; null when none does.
    std::unique_ptr<rt::TStream> OpenFile(const std::string& fileName)
    {
        return OpenSkinFile(fileName);
    }
    // The skin of the kind read from the file (the rules of GetSkinService).
    rt::ComPtr<IUnknown> CreateSkin(const std::string& fileName, TSkinKind skinClass);
    const std::vector<TDynamicSkinIdentifier>& Registrations() const { return registrations_; }

protected:
    // Whether this skin still exists, for handlers of pictures that may outlive it.
    std::shared_ptr<TQPXDynamicSkin*> AliveToken() const { return alive_; }

    std::unique_ptr<rt::TStream> ReadSkinFile(IStorage* storage, const std::string& name) override;
    forms::TGraphic* LoadNamedGraphic(const std::string& name) override
    {
        return LoadGraphic(name.c_str());
    }
    IUnknown* SkinObject() override { return static_cast<IQPXSkin*>(this); }

private:
    std::vector<TDynamicSkinIdentifier> registrations_;
    std::shared_ptr<TQPXDynamicSkin*> alive_;
};

// The dynamic skin that finds the pictures skin files name in its roots: an XML picture
// (".xgr"), PNG, BMP or ICO, the first form present (a name with an extension only in that
// form). Images an XML picture names come from the same roots.
class TQPXStorageDynamicSkin : public TQPXDynamicSkin {
public:
    TQPXStorageDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& roots, const std::string& id);
    TQPXStorageDynamicSkin(IStorage* root, const std::string& id);

    std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& fileName,
                                                            IStorage* storage) override;

private:
    int nesting_ = 0; // XML pictures naming XML pictures
};

} // namespace toolbarlib
