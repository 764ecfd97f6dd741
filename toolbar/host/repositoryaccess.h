// The toolbar's live-content repository as the form and the installer operations open it: the
// branding names its folders, updater and key, and signed definitions are checked against the
// branding's public key.
#pragma once

#include "network/repository/livecontentengineinterface.h"
#include "runtime/com/com.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <string>

namespace toolbarhost {

// The branding file Keys\ContentRepository.key (a CryptoAPI public-key blob). Empty when the
// branding lacks it, and then no signed content passes.
std::string RepositoryPublicKey(const toolbarlib::TBrandingManager& branding);

// FileRepositoryUpdateBaseFolder after path-macro expansion: the repository's update folder.
std::wstring RepositoryUpdateFolder(const toolbarlib::TBrandingManager& branding);

// Initialises the engine's repository and updater: FileRepositoryBaseFolder and
// FileRepositoryUpdateBaseFolder after path-macro expansion, "VersionDefinition.xml", the updater
// mutex, FileRepositoryUpdaterDelay (0 when not a number) and UserToolbarConfigKeyLocation. The
// engine's answer; E_FAIL without branding.
HRESULT InitializeRepository(ILiveContentEngine* engine, const toolbarlib::TBrandingManager& branding);

// A live-content engine for the length of one operation: made with checks on and initialised
// (no integrity check); uninitialised and released with the object, whatever happened.
class TRepositoryAccess {
public:
    TRepositoryAccess();
    ~TRepositoryAccess();
    TRepositoryAccess(const TRepositoryAccess&) = delete;
    TRepositoryAccess& operator=(const TRepositoryAccess&) = delete;

    bool Initialized() const { return initialized_; }
    // The update folder the repository was initialised with.
    const std::wstring& UpdateFolder() const { return updateFolder_; }
    ILiveContentEngine* Engine() const { return engine_.Get(); }
    // A text value of the repository's "Config\ApplicationConfig.ini" (section
    // "ApplicationConfig"); empty when the repository, the file or the value is missing.
    std::string ApplicationConfigText(const std::string& name) const;

private:
    rt::ComPtr<ILiveContentEngine> engine_;
    bool initialized_ = false;
    std::wstring updateFolder_;
};

} // namespace toolbarhost
