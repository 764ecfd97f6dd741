// The partner firm's earlier toolbars: what the first one found stored (search history, popup
// exceptions, options, buttons, custom buttons) is carried into this toolbar's named values, then
// every earlier toolbar is hidden and uninstalled. Their keys and folders are fixed as the earlier
// products wrote them.
#pragma once

#include "config/configsection.h"

#include <array>
#include <memory>
#include <string>

namespace toolbarhost {

struct TOldToolbar {
    const char* RegistryKey; // below HKEY_CURRENT_USER
    const char* CacheFolder; // with a trailing backslash
    const char* InstallFolder;
    const char* EditionID; // the BrandingID that imports it (besides "MarloweToolbar")
    const char* BandClassID;
};

inline constexpr int kOldToolbarCount = 7;
// In the order they are tried. The band class ids are placeholders of our own: the products'
// real ones are not known here, and hiding a band that is not installed does nothing.
extern const std::array<TOldToolbar, kOldToolbarCount> kOldToolbars;
// "KLBar.dll" in the Windows system folder.
extern const char kKLBarBandClassID[];

#define V2_CONFIG_PROPS(P)                                                                         \
    P(Boolean, AutoHistory, 0, false)                                                              \
    P(Boolean, HighlightByDefault, 1, false)                                                       \
    P(Boolean, NewWindow, 2, false)                                                                \
    P(Boolean, PopupBlockerEnabled, 3, true)                                                       \
    P(Boolean, ShowCaptions, 4, true)                                                              \
    P(Boolean, ShowPopupCount, 5, true)                                                            \
    P(Boolean, StoreHistory, 6, true)                                                              \
    P(Boolean, UsePopupImage, 7, true)                                                             \
    P(Boolean, UsePopupSound, 8, true)                                                             \
    P(String, BoxSize, 9)

// The options of one earlier toolbar (its key + "\Options").
class TV2ConfigSection : public ::TBaseConfigSection {
    RT_PUBLISHED
public:
    using ::TBaseConfigSection::TBaseConfigSection;
    V2_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// The earlier toolbars' options, one section per row over a thread-safe registry storage on
// HKEY_CURRENT_USER. (The installer's configuration class of this name is another one.)
class TAppConfig {
public:
    TAppConfig();
    TV2ConfigSection& Section(int row) const { return *sections_.at(row); }

private:
    std::array<std::unique_ptr<TV2ConfigSection>, kOldToolbarCount> sections_;
};

// The process-wide instance, made on first use; freed by ReleaseOldToolbarsConfig (the library's
// finalisation, and tests, whose registry roots change between them) or at unloading.
TAppConfig& GetOldToolbarsConfig();
void ReleaseOldToolbarsConfig();

// Imports from the first row that answers, then uninstalls them all; false when no row was
// imported or the uninstalling failed.
bool ImportOldToolbars();
bool ImportOldToolbar(int row);
// Raises when an uninstaller cannot be started.
void UninstallOldToolbars();
void UninstallKLBarToolbar();

} // namespace toolbarhost
